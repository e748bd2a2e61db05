#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text from outside (coin names, a server's reason or reply) written out for where it goes, so that it is
// read as text there and never obeyed.

/// Whether XML 1.0 allows the character: tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD and
/// U+10000..U+10FFFF.
bool IsXmlCharacter(char32_t c);

/// Text as XML character data or an attribute value: "&", "<", ">", '"' and "'" as entity references; tab, line
/// feed and carriage return as character references, so that a reader gets them back as they were; characters
/// XML 1.0 does not allow (the other C0 controls, U+FFFE, U+FFFF, a surrogate without its pair) left out.
QString XmlText(QStringView text);

/// UTF-8 bytes with every character XML 1.0 does not allow left out; bytes that are no UTF-8 become U+FFFD.
/// Markup stays as it is: for a document whose own writer escaped its texts but kept control characters.
QByteArray XmlCharactersOnly(QByteArrayView utf8);

enum class TerminalLineBreaks {
    Escaped, ///< one line stays one line: a line feed is written "\n"
    Kept, ///< line feeds (and a carriage return before one) start new lines, as in a reply's text
};

/// Text as a terminal shows it without obeying it: control characters are written visibly, as C escapes, so
/// that nothing in it moves the cursor, colours the terminal or (unless kept) starts a new line. Tab, line feed
/// and carriage return are written "\t", "\n" and "\r"; the other C0 controls and DEL "\xHH" (escape is "\x1b");
/// the C1 controls U+0080..U+009F, which some terminals obey in UTF-8 too, "\u00HH"; a backslash "\\", so that
/// the escapes can be told from the text. Every other character is written as it is.
QString TerminalText(QStringView text, TerminalLineBreaks lineBreaks = TerminalLineBreaks::Escaped);
