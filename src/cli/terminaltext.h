#pragma once

#include <QString>

/// Text from outside as a terminal may show it: control characters are made visible, never obeyed. C0 controls
/// and DEL become their Control Pictures (U+2400 to U+241F, U+2421; ESC as "␛"), the C1 controls (U+0080 to
/// U+009F) U+FFFD; line feeds and tabs stay.
QString TerminalVisibleText(const QString &text);
