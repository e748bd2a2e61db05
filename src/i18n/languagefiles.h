#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// The two kinds of files of the language folder and the rules that read them.
//
// A language file is UTF-8 text (a byte-order mark is skipped) of lines "{English text}translation";
// the first line that begins with "{" + key + "}" gives the key's translation. The code table
// "LanguageCodes.csv" maps a Windows language id (LANGID, decimal) to a language file: "1031,German.lang.txt".

/// The text's lines, ended by CR LF, LF or CR. A line end at the very end adds no empty line.
QStringList SplitTextLines(const QString &text);

/// A language file's lines; nullopt when the bytes are not valid UTF-8.
std::optional<QStringList> DecodeLanguageFile(QByteArrayView bytes);

/// The code table's lines. A UTF-8 or UTF-16 (either byte order) byte-order mark selects that encoding;
/// without one the bytes are read as Windows-1252, which stands in for the ANSI code page of the
/// desktop the table was written on.
QStringList DecodeCodeTable(QByteArrayView bytes);

/// The file name that the code table gives the language id code (its decimal text): the trimmed text
/// after the first "," of the first line whose trimmed text before it equals code. Lines without ","
/// are ignored. Empty when no line has that code.
QString CodeTableFile(const QStringList &lines, const QString &code);

/// The value of a key in a language file's lines: everything after the first "}" of the first line
/// that begins with "{" + key + "}", unchanged (also when empty); nullopt when no line begins so.
std::optional<QString> LanguageFileValue(const QStringList &lines, const QString &key);

/// The text lookup on a language file's lines: the key's value, or the key itself when the value is
/// empty or no line gives one.
QString LookUpText(const QStringList &lines, const QString &key);

/// The translators of a language file, one per entry: the value of "INFO:Translated By" (the key
/// itself when the file has no such line) split at every "," with each piece trimmed of blanks and
/// control characters. Empty pieces stay as empty entries; an empty value gives no entry.
QStringList TranslatorsOf(const QStringList &lines);

/// The text with A-Z lowered to a-z and every other character unchanged, as the code table's file
/// names are matched.
QString LowerAsciiLetters(const QString &text);

/// The language name of a language file name: the name up to the first ".lang.txt", or an empty text
/// when it has none ("Xlang.txt").
QString LanguageNameOf(const QString &fileName);
