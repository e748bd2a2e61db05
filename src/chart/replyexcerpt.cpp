/*
 * Shortens an overlong text to its beginning plus a closing note.
 */
#include "replyexcerpt.h"

QString ReplyExcerpt(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype kept = std::max<qsizetype>(0, maxChars);
    // Cutting after a high surrogate would orphan it, so 4000 becomes 3999.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    QString excerpt = text.left(kept);
    if (!excerpt.endsWith(u'\n'))
        excerpt += QStringLiteral("\r\n");
    return excerpt + QStringLiteral("[... %1 more characters left out]\r\n").arg(text.size() - kept);
}
