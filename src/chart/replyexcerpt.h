#pragma once

#include <QString>

/// A reply's text as an error box or a terminal shows it: the whole text when it has at most maxChars
/// characters; else its first maxChars (a surrogate pair is never split), then a line saying how many
/// characters were left out, so that a huge unusable reply neither floods nor freezes what shows it.
QString ReplyExcerpt(const QString &text, qsizetype maxChars = 4000);
