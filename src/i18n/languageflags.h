#pragma once

#include <QString>

/// The flag picture of a language window entry: "flag" for "English", "de" for "German" and so on for
/// the thirty languages the window knows (names compared exactly), else "xx".
QString FlagOfLanguage(const QString &entry);
