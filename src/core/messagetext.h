#pragma once

#include <QString>

/// How much text a message box can show and still fit the screen.
struct MessageTextLimits
{
    qsizetype maxChars = 3000; ///< characters at most
    int maxLines = 30; ///< lines at most; a long line counts once for every lineChars characters it holds
    int lineChars = 80; ///< characters that one line of the box holds
};

/// The text as a message box shows it: the whole text when it keeps to the limits, else as much of
/// its start as does, followed by an empty line and "(N more characters left out)". A surrogate pair
/// is never split. Looks at no more of the text than it shows, so a reply of many megabytes costs
/// no more than a short one.
QString MessageBoxText(const QString &text, const MessageTextLimits &limits = {});

/// Text for a tooltip, shown as it is. A tooltip takes text that looks like markup for markup (a reason
/// phrase "<img src=...>" would load a picture), so text with a "<" or "&" in it is escaped, its line
/// breaks kept; any other text is returned unchanged.
QString PlainToolTip(const QString &text);

/// "Cannot write PATH: REASON", the box shown when a file of ours can't be written.
QString WriteFailureText(const QString &path, const QString &reason);
