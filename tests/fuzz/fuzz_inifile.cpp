// The INI reader behind settings.ini, endpoints.ini and the update store: no crash, and a document read
// from any bytes is saved and read back identical (and saved again byte for byte the same).

#include "core/inifile.h"
#include "core/utf8.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    IniFile first;
    if (!first.parse(bytes)) {
        FUZZ_REQUIRE(!DecodeUtf8Strictly(bytes));
        FUZZ_REQUIRE(first.sections().isEmpty());
        return 0;
    }
    const QByteArray saved = first.serialize();
    IniFile second;
    FUZZ_REQUIRE(second.parse(saved));
    FUZZ_REQUIRE(second.serialize() == saved);

    const QStringList sections = first.sections();
    FUZZ_REQUIRE(second.sections() == sections);
    for (const QString &section : sections) {
        const QStringList keys = first.keys(section);
        FUZZ_REQUIRE(second.keys(section) == keys);
        for (const QString &key : keys) {
            FUZZ_REQUIRE(first.contains(section, key));
            FUZZ_REQUIRE(
                second.readString(section, key, QStringLiteral("\n")) == first.readString(section, key, QString()));
            FUZZ_REQUIRE(first.readInteger(section, key, 7) == second.readInteger(section, key, 7));
        }
    }

    // A value written by the program reads back as written once its line breaks are spaces and its ends
    // trimmed, as the file format demands.
    const QString value = QString::fromUtf8(bytes.left(64));
    first.writeString(QStringLiteral("Settings"), QStringLiteral("Fuzz"), value);
    IniFile third;
    FUZZ_REQUIRE(third.parse(first.serialize()));
    QString expected = value;
    expected.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    FUZZ_REQUIRE(
        third.readString(QStringLiteral("Settings"), QStringLiteral("Fuzz"), QString()) == TrimIniText(expected));
    return 0;
}
