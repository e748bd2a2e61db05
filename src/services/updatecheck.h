#pragma once

#include "postform.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

/// The text between "<tag>" and "</tag>" of one reply line: empty when the line or the tag is empty, or
/// when the line doesn't begin with "<" + tag + ">" and end with "</" + tag + ">" (tag lower-cased, the
/// line compared case-sensitively). The rest is returned untrimmed.
QString TagValue(const QString &line, const QString &tag);

/// A reply's lines, split at CR LF, CR or LF; at most maxLines of them when maxLines is not negative.
QStringList ReplyLines(const QString &text, qsizetype maxLines = -1);

/// The values of the update store, as read (absent or unreadable values take these defaults).
struct UpdateStoreValues
{
    int showUpdate = 1; ///< 1: notices on; 0: off, no request at all; other values: asked but never shown
    QString lastUpdateCheck; ///< the date text of the last accepted reply
    int lastUpdateCheckCount = 0; ///< accepted replies on that date
};

/// What one update check did and found.
struct UpdateCheckResult
{
    bool requested = false; ///< the maker's service was asked
    bool checkFailed = false; ///< no reply, "ERROR...", or a fourth line that isn't <result>0</result> or 1
    bool counted = false; ///< the reply was accepted: the store takes the next two values
    QString lastUpdateCheck;
    int lastUpdateCheckCount = 0;
    QString newVersionText;
    QString newVersionURL;
    bool updateAvailable = false; ///< the notice is to be shown
};

/// The fields of the update request, in the order they are sent.
FormFields CheckFields(const QString &appName, const QString &versionText, const QString &os, const QString &locale);

/// True when the version text, with every "." removed, reads as a whole number that fits a signed 32-bit
/// integer ("2.5" gives 25; "2.5 beta" and "" never do).
bool IsNumericVersion(const QString &versionText);

/// The update check from the store's values on: no request when notices are off or five replies were
/// already accepted on today's date text; otherwise post() asks the service (nullopt: the exchange
/// failed), the reply is judged and counted, and the notice is due when the named version differs from
/// versionText (a lower one counts too), is numeric, notices are on (1) and this is not the fifth reply
/// of the date.
UpdateCheckResult RunUpdateCheck(const UpdateStoreValues &stored, const QString &today, const QString &versionText,
    const std::function<std::optional<QString>()> &post);
