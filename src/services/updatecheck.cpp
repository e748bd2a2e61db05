/*
 * Decides whether to ask for a newer version and judges the reply. RunUpdateCheck neither sends
 * nor stores anything itself: it takes the stored values and post(), and hands back the date and
 * count to save when counted is set. ReplyLines splits the reply, and TagValue takes the version,
 * link and result from lines one, two and four.
 */
#include "updatecheck.h"

#include "core/inifile.h"

namespace {

constexpr int RepliesPerDate = 5;

} // namespace

QString TagValue(const QString &line, const QString &tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return {};
    const QString name = tag.toLower();
    const QString open = u'<' + name + u'>';
    const QString close = QStringLiteral("</") + name + u'>';
    // "<url></url>" passes and gives an empty text, which a caller can't tell from a missing tag.
    if (line.size() < open.size() + close.size() || !line.startsWith(open) || !line.endsWith(close))
        return {};
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

QStringList ReplyLines(const QString &text, qsizetype maxLines)
{
    QStringList lines;
    qsizetype start = 0;
    // A negative maxLines never equals the size, so it sets no limit; 0 gives no lines.
    for (qsizetype i = 0; i < text.size() && lines.size() != maxLines; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break; taken as two, it would add an empty line after each line.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size() && lines.size() != maxLines)
        lines.append(text.mid(start));
    return lines;
}

FormFields CheckFields(const QString &appName, const QString &versionText, const QString &os, const QString &locale)
{
    return {
        { QStringLiteral("cmd"), QStringLiteral("check") },
        { QStringLiteral("appname"), appName },
        { QStringLiteral("version"), versionText },
        { QStringLiteral("os"), os },
        { QStringLiteral("local"), locale },
    };
}

bool IsNumericVersion(const QString &versionText)
{
    QString digits = versionText;
    digits.remove(u'.');
    return ParseIniInteger(digits).has_value();
}

UpdateCheckResult RunUpdateCheck(const UpdateStoreValues &stored, const QString &today, const QString &versionText,
    const std::function<std::optional<QString>()> &post)
{
    UpdateCheckResult result;
    if (stored.showUpdate == 0)
        return result;
    const bool sameDate = stored.lastUpdateCheck == today;
    if (sameDate && stored.lastUpdateCheckCount >= RepliesPerDate)
        return result;

    result.requested = true;
    const std::optional<QString> reply = post();
    const QString text = reply.value_or(QString());
    result.checkFailed = !reply.has_value();
    if (text.startsWith(QLatin1String("ERROR")))
        result.checkFailed = true;
    // Only the first four lines are read.
    const QStringList lines = ReplyLines(text, 4);
    // value(3) gives an empty text when there are fewer than four lines, so a short reply fails
    // the test below.
    const QString answer = TagValue(lines.value(3), QStringLiteral("result"));
    if (answer != QLatin1String("0") && answer != QLatin1String("1"))
        result.checkFailed = true;
    // A failed check returns with counted unset, so it uses up none of the date's replies.
    if (result.checkFailed)
        return result;

    result.counted = true;
    result.lastUpdateCheck = today;
    // A stored count of 4 on the same date becomes 5, which counts the reply but holds back the
    // notice; a new date starts at 1.
    result.lastUpdateCheckCount = sameDate ? stored.lastUpdateCheckCount + 1 : 1;
    result.newVersionText = TagValue(lines.value(0), QStringLiteral("version"));
    result.newVersionURL = TagValue(lines.value(1), QStringLiteral("url"));
    result.updateAvailable = result.newVersionText != versionText && IsNumericVersion(result.newVersionText)
        && stored.showUpdate == 1 && (!sameDate || result.lastUpdateCheckCount < RepliesPerDate);
    return result;
}
