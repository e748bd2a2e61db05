/*
 * Fits text to where it is shown. A text within both limits comes back as it is; otherwise its
 * start is kept and a count of the rest follows. Tooltip text is wrapped as HTML only where it
 * holds a character that could be taken for markup.
 */
#include "messagetext.h"

#include <algorithm>

QString MessageBoxText(const QString &text, const MessageTextLimits &limits)
{
    const qsizetype maxChars = std::max<qsizetype>(1, limits.maxChars);
    const int maxLines = std::max(1, limits.maxLines);
    const qsizetype lineChars = std::max(1, limits.lineChars);

    // Walk the text until it ends or a limit is reached; lines wider than the box count once per
    // lineChars started.
    qsizetype kept = 0;
    qsizetype lineStart = 0;
    int fullLines = 0; // lines before the current one, as the box wraps them
    const qsizetype size = text.size();
    // Each character is tested before it is kept, so the scan stops at the limit whatever the
    // text's size. With lineChars 80, column 160 gives 160 / 80 + 1 = 3, so a 200-character line
    // uses three lines.
    while (kept < size && kept < maxChars) {
        const qsizetype column = kept - lineStart;
        const int current = int(column / lineChars) + 1;
        if (fullLines + current > maxLines)
            break;
        if (text[kept] == u'\n') {
            fullLines += current;
            lineStart = kept + 1;
        }
        ++kept;
    }
    if (kept == size)
        return text;
    // The cut may fall inside a surrogate pair; stepping back moves the whole pair to the left-out
    // part.
    if (kept > 0 && text[kept].isLowSurrogate() && text[kept - 1].isHighSurrogate())
        --kept;
    const qsizetype left = size - kept;
    QString shown = text.left(kept);
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r'))
        shown.chop(1);
    shown += left == 1 ? QStringLiteral("\n\n(1 more character left out)")
                       : QStringLiteral("\n\n(%L1 more characters left out)").arg(qlonglong(left));
    return shown;
}

QString PlainToolTip(const QString &text)
{
    if (!text.contains(u'<') && !text.contains(u'&'))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString WriteFailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}
