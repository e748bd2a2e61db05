// The code table "LanguageCodes.csv": no crash, its encodings read as their byte-order mark says
// (Windows-1252 without one), and each language id finds the file that a plain scan finds.

#include "core/inifile.h"
#include "fuzzcheck.h"
#include "i18n/languagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QStringList lines = DecodeCodeTable(bytes);
    for (const QString &line : lines)
        FUZZ_REQUIRE(!line.contains(u'\r') && !line.contains(u'\n'));
    if (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        // One character per byte, line ends aside.
        qsizetype characters = 0;
        for (const QString &line : lines)
            characters += line.size();
        qsizetype breaks = bytes.count('\r') + bytes.count('\n') - bytes.count("\r\n");
        FUZZ_REQUIRE(characters == bytes.size() - bytes.count('\r') - bytes.count('\n'));
        FUZZ_REQUIRE(
            lines.size() == breaks + ((bytes.endsWith('\r') || bytes.endsWith('\n') || bytes.isEmpty()) ? 0 : 1));
    }

    // Every code of the table, and one it lacks, against a plain scan of the lines.
    QStringList codes = { QStringLiteral("1033"), QString() };
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 40); ++i) {
        const qsizetype comma = lines[i].indexOf(u',');
        if (comma >= 0)
            codes.append(TrimIniText(lines[i].left(comma)));
    }
    for (const QString &code : codes) {
        QString plain;
        for (const QString &line : lines) {
            const qsizetype comma = line.indexOf(u',');
            if (comma >= 0 && TrimIniText(line.left(comma)) == code) {
                plain = TrimIniText(line.mid(comma + 1));
                break;
            }
        }
        const QString file = CodeTableFile(lines, code);
        FUZZ_REQUIRE(file == plain);
        const QString name = LanguageNameOf(file);
        FUZZ_REQUIRE(name.isEmpty() || file.startsWith(name + QStringLiteral(".lang.txt")));
        FUZZ_REQUIRE(LowerAsciiLetters(file).size() == file.size());
    }
    return 0;
}
