#pragma once

#include <QLocale>

/// The Windows language id (LANGID) of a locale, as the code table's first column writes it: the id of
/// the locale's language and territory when the table knows that pair, else the language's primary id
/// (the territory left open), else 0, which no code table names. The C locale counts as US
/// English (1033).
int WindowsLanguageId(const QLocale &locale);

/// The LANGID of the user's interface language: the first of the languages that Qt reports for the
/// user interface (LANGUAGE, else LC_ALL, LC_MESSAGES or LANG).
int UserInterfaceLanguageId();
