#pragma once

#include <QString>
#include <functional>

/// A text passed through the program's language file: its translation, or the text itself when the
/// file has none or no language file is in use. Windows that show looked-up texts take one of these.
using TextLookup = std::function<QString(const QString &)>;

/// The lookup of a program that runs in English: every text comes back unchanged.
inline QString Untranslated(const QString &text)
{
    return text;
}
