/*
 * Makes control characters in outside text visible, one character for one, so the result is as
 * long as the input.
 */
#include "terminaltext.h"

QString TerminalVisibleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ESC, 0x1B, becomes 0x2400 + 0x1B = U+241B.
        if (u == u'\n' || u == u'\t')
            out += c;
        else if (u < 0x20)
            out += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (u >= 0x80 && u <= 0x9F)
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
    }
    return out;
}
