/*
 * Turns a Qt locale into the numeric language id that Windows uses, by way of a fixed table.
 * UserInterfaceLanguageId takes the system's preferred interface language and hands it to
 * WindowsLanguageId, which returns the id of the first row that fits. The order of the rows is
 * therefore part of the logic: within a language, rows for a certain territory or script come
 * before the catch-all row. The result is of the kind that LanguageState::ChooseLanguageFile
 * expects as uiLanguageId, where it is written out as a decimal number and looked up in the code
 * table.
 */
#include "uilanguage.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table: the conditions a locale must meet, and the id it then gets. A new row for
// a territory has to stand above its language's AnyTerritory row, which would otherwise match
// first and hide it. For the same reason the row for traditional Chinese characters stands above
// the general Chinese one: Chinese in an unlisted territory gets 31748 when written in traditional
// characters and 4 otherwise.
struct LanguageId
{
    // Norwegian takes up two languages here, as Qt tells Bokmål and Nynorsk apart: in Norway they
    // get 1044 and 2068, elsewhere both get 20.
    QLocale::Language language;
    // Set where the territory alone doesn't settle the id. Serbian in Serbia gets 9242 in Latin
    // script and 10266 in Cyrillic; Serbian in another territory gets 31770 whatever the script.
    QLocale::Script script; // AnyScript: any
    // A territory means something only together with the language: Switzerland gives 2055 for
    // German, 4108 for French and 2064 for Italian.
    QLocale::Territory territory; // AnyTerritory: the language's primary id
    // A Windows language id holds the primary language in its low ten bits and the variant above
    // them, so id = variant * 1024 + primary. German is 7: Germany has 1 * 1024 + 7 = 1031 and
    // Austria 3 * 1024 + 7 = 3079. The bare primary id has variant 0. This allows a new row to be
    // checked against the others of its language.
    int id;
};

using L = QLocale;

// The usual Windows language ids of the languages people run desktops in, with the territories they
// use. Each language's AnyTerritory row is its primary id, for territories not listed.
constexpr LanguageId LanguageIds[] = {
    { L::Albanian, L::AnyScript, L::Albania, 1052 },
    { L::Albanian, L::AnyScript, L::AnyTerritory, 28 },
    { L::Arabic, L::AnyScript, L::SaudiArabia, 1025 },
    { L::Arabic, L::AnyScript, L::Iraq, 2049 },
    { L::Arabic, L::AnyScript, L::Egypt, 3073 },
    { L::Arabic, L::AnyScript, L::Libya, 4097 },
    { L::Arabic, L::AnyScript, L::Algeria, 5121 },
    { L::Arabic, L::AnyScript, L::Morocco, 6145 },
    { L::Arabic, L::AnyScript, L::Tunisia, 7169 },
    { L::Arabic, L::AnyScript, L::Oman, 8193 },
    { L::Arabic, L::AnyScript, L::Yemen, 9217 },
    { L::Arabic, L::AnyScript, L::Syria, 10241 },
    { L::Arabic, L::AnyScript, L::Jordan, 11265 },
    { L::Arabic, L::AnyScript, L::Lebanon, 12289 },
    { L::Arabic, L::AnyScript, L::Kuwait, 13313 },
    { L::Arabic, L::AnyScript, L::UnitedArabEmirates, 14337 },
    { L::Arabic, L::AnyScript, L::Bahrain, 15361 },
    { L::Arabic, L::AnyScript, L::Qatar, 16385 },
    { L::Arabic, L::AnyScript, L::AnyTerritory, 1 },
    { L::Bulgarian, L::AnyScript, L::Bulgaria, 1026 },
    { L::Bulgarian, L::AnyScript, L::AnyTerritory, 2 },
    { L::Catalan, L::AnyScript, L::Spain, 1027 },
    { L::Catalan, L::AnyScript, L::AnyTerritory, 3 },
    { L::Chinese, L::AnyScript, L::Taiwan, 1028 },
    { L::Chinese, L::AnyScript, L::China, 2052 },
    { L::Chinese, L::AnyScript, L::HongKong, 3076 },
    { L::Chinese, L::AnyScript, L::Singapore, 4100 },
    { L::Chinese, L::AnyScript, L::Macao, 5124 },
    { L::Chinese, L::TraditionalHanScript, L::AnyTerritory, 31748 },
    { L::Chinese, L::AnyScript, L::AnyTerritory, 4 },
    { L::Croatian, L::AnyScript, L::Croatia, 1050 },
    { L::Croatian, L::AnyScript, L::AnyTerritory, 26 },
    { L::Czech, L::AnyScript, L::CzechRepublic, 1029 },
    { L::Czech, L::AnyScript, L::AnyTerritory, 5 },
    { L::Danish, L::AnyScript, L::Denmark, 1030 },
    { L::Danish, L::AnyScript, L::AnyTerritory, 6 },
    { L::Dutch, L::AnyScript, L::Netherlands, 1043 },
    { L::Dutch, L::AnyScript, L::Belgium, 2067 },
    { L::Dutch, L::AnyScript, L::AnyTerritory, 19 },
    { L::English, L::AnyScript, L::UnitedStates, 1033 },
    { L::English, L::AnyScript, L::UnitedKingdom, 2057 },
    { L::English, L::AnyScript, L::Australia, 3081 },
    { L::English, L::AnyScript, L::Canada, 4105 },
    { L::English, L::AnyScript, L::NewZealand, 5129 },
    { L::English, L::AnyScript, L::Ireland, 6153 },
    { L::English, L::AnyScript, L::SouthAfrica, 7177 },
    { L::English, L::AnyScript, L::Jamaica, 8201 },
    { L::English, L::AnyScript, L::Belize, 10249 },
    { L::English, L::AnyScript, L::TrinidadAndTobago, 11273 },
    { L::English, L::AnyScript, L::Zimbabwe, 12297 },
    { L::English, L::AnyScript, L::Philippines, 13321 },
    { L::English, L::AnyScript, L::India, 16393 },
    { L::English, L::AnyScript, L::Malaysia, 17417 },
    { L::English, L::AnyScript, L::Singapore, 18441 },
    { L::English, L::AnyScript, L::AnyTerritory, 9 },
    { L::Estonian, L::AnyScript, L::Estonia, 1061 },
    { L::Estonian, L::AnyScript, L::AnyTerritory, 37 },
    { L::Finnish, L::AnyScript, L::Finland, 1035 },
    { L::Finnish, L::AnyScript, L::AnyTerritory, 11 },
    { L::French, L::AnyScript, L::France, 1036 },
    { L::French, L::AnyScript, L::Belgium, 2060 },
    { L::French, L::AnyScript, L::Canada, 3084 },
    { L::French, L::AnyScript, L::Switzerland, 4108 },
    { L::French, L::AnyScript, L::Luxembourg, 5132 },
    { L::French, L::AnyScript, L::Monaco, 6156 },
    { L::French, L::AnyScript, L::AnyTerritory, 12 },
    { L::German, L::AnyScript, L::Germany, 1031 },
    { L::German, L::AnyScript, L::Switzerland, 2055 },
    { L::German, L::AnyScript, L::Austria, 3079 },
    { L::German, L::AnyScript, L::Luxembourg, 4103 },
    { L::German, L::AnyScript, L::Liechtenstein, 5127 },
    { L::German, L::AnyScript, L::AnyTerritory, 7 },
    { L::Greek, L::AnyScript, L::Greece, 1032 },
    { L::Greek, L::AnyScript, L::AnyTerritory, 8 },
    { L::Hebrew, L::AnyScript, L::Israel, 1037 },
    { L::Hebrew, L::AnyScript, L::AnyTerritory, 13 },
    { L::Hindi, L::AnyScript, L::India, 1081 },
    { L::Hindi, L::AnyScript, L::AnyTerritory, 57 },
    { L::Hungarian, L::AnyScript, L::Hungary, 1038 },
    { L::Hungarian, L::AnyScript, L::AnyTerritory, 14 },
    { L::Indonesian, L::AnyScript, L::Indonesia, 1057 },
    { L::Indonesian, L::AnyScript, L::AnyTerritory, 33 },
    { L::Italian, L::AnyScript, L::Italy, 1040 },
    { L::Italian, L::AnyScript, L::Switzerland, 2064 },
    { L::Italian, L::AnyScript, L::AnyTerritory, 16 },
    { L::Japanese, L::AnyScript, L::Japan, 1041 },
    { L::Japanese, L::AnyScript, L::AnyTerritory, 17 },
    { L::Korean, L::AnyScript, L::SouthKorea, 1042 },
    { L::Korean, L::AnyScript, L::AnyTerritory, 18 },
    { L::Latvian, L::AnyScript, L::Latvia, 1062 },
    { L::Latvian, L::AnyScript, L::AnyTerritory, 38 },
    { L::Lithuanian, L::AnyScript, L::Lithuania, 1063 },
    { L::Lithuanian, L::AnyScript, L::AnyTerritory, 39 },
    { L::Malay, L::AnyScript, L::Malaysia, 1086 },
    { L::Malay, L::AnyScript, L::AnyTerritory, 62 },
    { L::NorwegianBokmal, L::AnyScript, L::Norway, 1044 },
    { L::NorwegianBokmal, L::AnyScript, L::AnyTerritory, 20 },
    { L::NorwegianNynorsk, L::AnyScript, L::Norway, 2068 },
    { L::NorwegianNynorsk, L::AnyScript, L::AnyTerritory, 20 },
    { L::Persian, L::AnyScript, L::Iran, 1065 },
    { L::Persian, L::AnyScript, L::AnyTerritory, 41 },
    { L::Polish, L::AnyScript, L::Poland, 1045 },
    { L::Polish, L::AnyScript, L::AnyTerritory, 21 },
    { L::Portuguese, L::AnyScript, L::Brazil, 1046 },
    { L::Portuguese, L::AnyScript, L::Portugal, 2070 },
    { L::Portuguese, L::AnyScript, L::AnyTerritory, 22 },
    { L::Romanian, L::AnyScript, L::Romania, 1048 },
    { L::Romanian, L::AnyScript, L::Moldova, 2072 },
    { L::Romanian, L::AnyScript, L::AnyTerritory, 24 },
    { L::Russian, L::AnyScript, L::Russia, 1049 },
    { L::Russian, L::AnyScript, L::Moldova, 2073 },
    { L::Russian, L::AnyScript, L::AnyTerritory, 25 },
    { L::Serbian, L::LatinScript, L::Serbia, 9242 },
    { L::Serbian, L::CyrillicScript, L::Serbia, 10266 },
    { L::Serbian, L::AnyScript, L::AnyTerritory, 31770 },
    { L::Slovak, L::AnyScript, L::Slovakia, 1051 },
    { L::Slovak, L::AnyScript, L::AnyTerritory, 27 },
    { L::Slovenian, L::AnyScript, L::Slovenia, 1060 },
    { L::Slovenian, L::AnyScript, L::AnyTerritory, 36 },
    { L::Spanish, L::AnyScript, L::Spain, 3082 },
    { L::Spanish, L::AnyScript, L::Mexico, 2058 },
    { L::Spanish, L::AnyScript, L::Guatemala, 4106 },
    { L::Spanish, L::AnyScript, L::CostaRica, 5130 },
    { L::Spanish, L::AnyScript, L::Panama, 6154 },
    { L::Spanish, L::AnyScript, L::DominicanRepublic, 7178 },
    { L::Spanish, L::AnyScript, L::Venezuela, 8202 },
    { L::Spanish, L::AnyScript, L::Colombia, 9226 },
    { L::Spanish, L::AnyScript, L::Peru, 10250 },
    { L::Spanish, L::AnyScript, L::Argentina, 11274 },
    { L::Spanish, L::AnyScript, L::Ecuador, 12298 },
    { L::Spanish, L::AnyScript, L::Chile, 13322 },
    { L::Spanish, L::AnyScript, L::Uruguay, 14346 },
    { L::Spanish, L::AnyScript, L::Paraguay, 15370 },
    { L::Spanish, L::AnyScript, L::Bolivia, 16394 },
    { L::Spanish, L::AnyScript, L::ElSalvador, 17418 },
    { L::Spanish, L::AnyScript, L::Honduras, 18442 },
    { L::Spanish, L::AnyScript, L::Nicaragua, 19466 },
    { L::Spanish, L::AnyScript, L::PuertoRico, 20490 },
    { L::Spanish, L::AnyScript, L::UnitedStates, 21514 },
    { L::Spanish, L::AnyScript, L::LatinAmerica, 22538 },
    { L::Spanish, L::AnyScript, L::AnyTerritory, 10 },
    { L::Swedish, L::AnyScript, L::Sweden, 1053 },
    { L::Swedish, L::AnyScript, L::Finland, 2077 },
    { L::Swedish, L::AnyScript, L::AnyTerritory, 29 },
    { L::Thai, L::AnyScript, L::Thailand, 1054 },
    { L::Thai, L::AnyScript, L::AnyTerritory, 30 },
    { L::Turkish, L::AnyScript, L::Turkey, 1055 },
    { L::Turkish, L::AnyScript, L::AnyTerritory, 31 },
    { L::Ukrainian, L::AnyScript, L::Ukraine, 1058 },
    { L::Ukrainian, L::AnyScript, L::AnyTerritory, 34 },
    { L::Vietnamese, L::AnyScript, L::Vietnam, 1066 },
    { L::Vietnamese, L::AnyScript, L::AnyTerritory, 42 },
};

} // namespace

// Goes through the table from the top and takes the first fit. German in Austria fails the rows
// for Germany and Switzerland and stops at 3079; German in Belgium has no row of its own, runs on
// to the AnyTerritory row and gets 7. The result is 0 for a language that the table lacks.
int WindowsLanguageId(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    // The C locale has no language of its own and would match no row, so it counts as English of
    // the United States. Qt also falls back to this locale for a name it can't make out, which
    // then ends up here too.
    if (language == QLocale::C)
        return 1033;
    // The first row of the language whose script and territory fit; the rows run from the most
    // detailed to the primary id.
    const auto fits = [&](const LanguageId &row) {
        // The language must always match, while AnyScript and AnyTerritory in a row accept
        // whatever the locale has. The rows for Hong Kong, Taiwan and China leave the script open,
        // so Chinese in Hong Kong gets 3076 in either script and doesn't reach the row for
        // traditional characters.
        return row.language == language && (row.script == QLocale::AnyScript || row.script == locale.script())
            && (row.territory == QLocale::AnyTerritory || row.territory == locale.territory());
    };
    const auto row = std::find_if(std::begin(LanguageIds), std::end(LanguageIds), fits);
    // No row has the id 0, so a caller can tell an unknown language from a found one.
    return row == std::end(LanguageIds) ? 0 : row->id;
}

// Asks the system anew at each call and keeps nothing.
int UserInterfaceLanguageId()
{
    // The languages for texts come in order of preference. They can differ from the locale used
    // for dates and numbers, so the system locale itself serves only when this list is empty.
    const QStringList languages = QLocale::system().uiLanguages();
    // A name without a territory gets the usual one for its language from Qt: "de" becomes German
    // in Germany and gives 1031, not the primary id 7.
    return WindowsLanguageId(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
}
