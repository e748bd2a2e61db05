/*
 * Maps a language's display name to the base name of its flag picture by searching a fixed table
 * from the top. The language window puts the result into a resource path: "German" gives "de", and
 * the icon is then read from ":/flags/de.svg".
 */
#include "languageflags.h"

#include <algorithm>
#include <iterator>

namespace {

struct LanguageFlag
{
    const char16_t *entry;
    const char *picture;
};

// The names differ from one another, so the order of the rows has no effect on the result.
constexpr LanguageFlag LanguageFlags[] = {
    { u"English", "flag" },
    { u"German", "de" },
    { u"French", "fr" },
    { u"Turkish", "tr" },
    { u"Albanian", "al" },
    { u"Arabic", "sa" },
    { u"Bulgarian", "bg" },
    { u"ChineseSimplified", "cn" },
    { u"ChineseTraditional", "tw" },
    { u"Czech", "cz" },
    { u"Dutch", "nl" },
    { u"Finnish", "fi" },
    { u"Greek", "gr" },
    { u"Hebrew", "il" },
    { u"Hungarian", "hu" },
    { u"Italian", "it" },
    { u"Japanese", "jp" },
    { u"Korean", "kr" },
    { u"Persian", "ir" },
    { u"Polish", "pl" },
    { u"PortugueseBrazil", "br" },
    { u"PortuguesePortugal", "pt" },
    { u"Romanian", "ro" },
    { u"Russian", "ru" },
    { u"Slovenian", "si" },
    { u"Spanish", "es" },
    { u"Swedish", "se" },
    { u"Ukrainian", "ua" },
    { u"Vietnamese", "vi" },
    { u"Slovak", "sk" },
};

} // namespace

QString FlagOfLanguage(const QString &entry)
{
    const auto row = std::find_if(std::begin(LanguageFlags), std::end(LanguageFlags),
        [&](const LanguageFlag &flag) { return entry == QStringView(flag.entry); });
    // The comparison heeds case, so "german" matches no row and gets "xx", as does any unlisted
    // name.
    return QLatin1String(row == std::end(LanguageFlags) ? "xx" : row->picture);
}
