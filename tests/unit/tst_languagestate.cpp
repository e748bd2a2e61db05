/*
 * Checks how a translation file is found, decoded and asked for texts. Most tests write files into
 * a temporary folder, let ChooseLanguageFile pick one by preferred name or through the table
 * LanguageCodes.csv, and then compare the name, path, list and lookups of the state. The folder is
 * made anew for each test row, so no row sees the files of another. The tests of the translators,
 * of the stored choice and of the folder beside the program call free functions instead.
 */
#include "core/inifile.h"
#include "i18n/languagefiles.h"
#include "i18n/languagefolder.h"
#include "i18n/languagestate.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the bytes of a UTF-16 file with its byte-order mark. Writing the two halves of each code
// unit by hand makes the result independent of the machine's byte order: ç, U+00E7, becomes E7 00
// little-endian and 00 E7 big-endian.
QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        // A QChar is one UTF-16 code unit, so a character beyond U+FFFF would pass through as its
        // two surrogates.
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

} // namespace

class TestLanguageState : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row. Replacing the pointer
    // destroys the previous QTemporaryDir, which removes its folder from the disk.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + QStringLiteral("/Languages");
        // A failure here makes QtTest skip the test that would follow, so the tests can take the
        // folder as existing.
        QVERIFY(QDir().mkpath(m_folder));
    }

    // A key without a usable line comes back unchanged, so the expected text "OK" for the key "OK"
    // means that no translation was found.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("translated") << QByteArray("{OK}Tamam\r\n") << "OK"
                                    << "Tamam";
        // The first line with the key decides even when its text is empty: the key comes back, not
        // "Evet" from the second line.
        QTest::newRow("empty translation gives the key") << QByteArray("{OK}\n{OK}Evet\n") << "OK"
                                                         << "OK";
        QTest::newRow("first of two wins") << QByteArray("{OK}Tamam\n{OK}Evet\n") << "OK"
                                           << "Tamam";
        QTest::newRow("keys are case-sensitive") << QByteArray("{ok}Tamam\n") << "OK"
                                                 << "OK";
        // The text is not trimmed at either end; the space before the line end stays as well.
        QTest::newRow("leading space kept") << QByteArray("{OK} Tamam \n") << "OK"
                                            << " Tamam ";
        // The key ends at the brace that directly follows it, and later braces belong to the text.
        QTest::newRow("brace inside the translation") << QByteArray("{OK}a}b{c}\n") << "OK"
                                                      << "a}b{c}";
        // The closing brace takes part in the match, so "OK" does not hit the line of "OK?".
        QTest::newRow("prefix of a longer key") << QByteArray("{OK?}Tamam?\n") << "OK"
                                                << "OK";
        QTest::newRow("line not at its start") << QByteArray(" {OK}Tamam\n") << "OK"
                                               << "OK";
        // C4 B1 is ı in UTF-8. The last line counts although no line end follows it.
        QTest::newRow("placeholder") << QByteArray("{About %s}%s Hakk\xc4\xb1nda") << "About %s"
                                     << "%s Hakkında";
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF{OK}Tamam") << "OK"
                                                 << "Tamam";
        // If a lone CR did not end a line, {OK} would stand in the middle of the first line and
        // not be found.
        QTest::newRow("CR line ends") << QByteArray("{No}Hay\xc4\xb1r\r{OK}Tamam\r") << "OK"
                                      << "Tamam";
        QTest::newRow("no line") << QByteArray("comment\n\n") << "OK"
                                 << "OK";
    }

    void lookup()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, text);
        WriteFileBytes(m_folder + QStringLiteral("/Turkish.lang.txt"), file);
        LanguageState state;
        // The file is picked by name, so no code table is needed. The return value is an error
        // text, empty on success.
        QCOMPARE(state.ChooseLanguageFile(QStringLiteral("Turkish.lang.txt"), m_folder, 1033), QString());
        QCOMPARE(state.LanguageName(), QStringLiteral("Turkish"));
        QCOMPARE(state.lookup(key), text);
        // The function made by LookupOf works on a shared copy of the state, so this also checks
        // that a copy takes the loaded lines with it.
        QCOMPARE(LookupOf(std::make_shared<LanguageState>(state))(key), text);
    }

    // With neither a preferred name nor a code table nothing is loaded: the German file is listed,
    // yet "OK" does not become "Gut".
    void noFileInUseGivesEveryKeyBack()
    {
        WriteFileBytes(m_folder + QStringLiteral("/German.lang.txt"), "{OK}Gut\n");
        LanguageState state;
        QCOMPARE(state.ChooseLanguageFile(QString(), m_folder, 1033), QString());
        QCOMPARE(state.LanguageFilePath(), QString());
        QCOMPARE(state.LanguageFiles(), QStringList { "German.lang.txt" });
        QCOMPARE(state.lookup(QStringLiteral("OK")), QStringLiteral("OK"));
    }

    // Each row is the content of LanguageCodes.csv, the language code asked for and the language
    // that must result from it.
    void codeTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("languageId");
        QTest::addColumn<QString>("chosen"); // the language name, empty for none

        QTest::newRow("plain") << QByteArray("1031,German.lang.txt\r\n") << 1031 << "German";
        QTest::newRow("spaces and tabs around both parts")
            << QByteArray("\t 1031 , German.lang.txt \t\r\n") << 1031 << "German";
        // The match ignores ASCII case, but the name is taken from the folder's list, so the
        // result is "German" and not "GERMAN".
        QTest::newRow("capitals in the file name take the listed name")
            << QByteArray("1031,GERMAN.LANG.TXT\n") << 1031 << "German";
        // The literals are split because a hex escape in C++ takes every hex digit that follows:
        // after \xBF the 1 of 1036, and after \xA7 the A of AIS, would be swallowed.
        QTest::newRow("ASCII capitals of a non-ASCII name") << QByteArray("\xEF\xBB\xBF"
                                                                          "1036,FRAN\xC3\xA7"
                                                                          "AIS.lang.txt\n")
                                                            << 1036 << "Français";
        // C3 87 is the capital Ç. It is not lowered to ç, so the name differs from the file in the
        // folder and nothing is chosen.
        QTest::newRow("only ASCII letters are lowered") << QByteArray("\xEF\xBB\xBF"
                                                                      "1036,FRAN\xC3\x87"
                                                                      "AIS.lang.txt\n")
                                                        << 1036 << "";
        QTest::newRow("semicolon is no separator") << QByteArray("1031;German.lang.txt\n") << 1031 << "";
        // The file part becomes "German.lang.txt,Turkish.lang.txt", which is no file in the
        // folder.
        QTest::newRow("the first comma splits") << QByteArray("1031,German.lang.txt,Turkish.lang.txt\n") << 1031 << "";
        QTest::newRow("first line of a code counts")
            << QByteArray("1055,Turkish.lang.txt\n1055,German.lang.txt\n") << 1055 << "Turkish";
        // Lines without a comma and empty lines are passed over, and the last line counts without
        // a line end.
        QTest::newRow("header and comments never match")
            << QByteArray("code,file\nno comma here\n\n1055,Turkish.lang.txt") << 1055 << "Turkish";
        // The code is compared as text, not as a number, so "01031" is not 1031.
        QTest::newRow("leading zero is another code") << QByteArray("01031,German.lang.txt\n") << 1031 << "";
        QTest::newRow("unknown code") << QByteArray("1031,German.lang.txt\n") << 1049 << "";
        QTest::newRow("file not in the folder") << QByteArray("1049,Russian.lang.txt\n") << 1049 << "";
        QTest::newRow("CR line ends") << QByteArray("1055,Turkish.lang.txt\r1031,German.lang.txt\r") << 1031
                                      << "German";
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                                  "1036,Fran\xC3\xA7"
                                                                  "ais.lang.txt\n")
                                                    << 1036 << "Français";
        // A lone E7 before a letter is not valid UTF-8; without a byte-order mark it is read as
        // the Windows-1252 ç.
        QTest::newRow("Windows-1252 without one") << QByteArray("1036,Fran\xE7"
                                                                "ais.lang.txt\n")
                                                  << 1036 << "Français";
        QTest::newRow("UTF-16 little-endian")
            << Utf16(QStringLiteral("1031,German.lang.txt\r\n1036,Français.lang.txt\r\n"), true) << 1036 << "Français";
        QTest::newRow("UTF-16 big-endian")
            << Utf16(QStringLiteral("1031,German.lang.txt\r\n"), false) << 1031 << "German";
    }

    // The same three language files exist for every row and no file is preferred, so the table
    // alone decides.
    void codeTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(int, languageId);
        QFETCH(QString, chosen);
        WriteFileBytes(m_folder + QStringLiteral("/German.lang.txt"), "{OK}Gut\n");
        WriteFileBytes(m_folder + QStringLiteral("/Turkish.lang.txt"), "{OK}Tamam\n");
        WriteFileBytes(m_folder + QStringLiteral("/Français.lang.txt"), "{OK}D'accord\n");
        WriteFileBytes(m_folder + QStringLiteral("/LanguageCodes.csv"), table);
        LanguageState state;
        QCOMPARE(state.ChooseLanguageFile(QString(), m_folder, languageId), QString());
        QCOMPARE(state.LanguageName(), chosen);
        // Without a chosen language the path must be empty too, not a folder with a bare ending.
        QCOMPARE(state.LanguageFilePath(), chosen.isEmpty() ? QString() : m_folder + u'/' + chosen + ".lang.txt");
    }

    void missingTableOrFolderMeansNoLanguage()
    {
        WriteFileBytes(m_folder + QStringLiteral("/German.lang.txt"), "{OK}Gut\n");
        LanguageState state;
        QCOMPARE(state.ChooseLanguageFile(QString(), m_folder, 1031), QString());
        QCOMPARE(state.LanguageFilePath(), QString());
        QCOMPARE(state.LanguageFiles(), QStringList { "German.lang.txt" });

        // The same state is used again on purpose: the German file listed by the first call must
        // be gone after a folder that does not exist, and the missing folder is no error.
        QCOMPARE(state.ChooseLanguageFile(QString(), m_folder + QStringLiteral("/none"), 1031), QString());
        QCOMPARE(state.LanguageFiles(), QStringList());
        QCOMPARE(state.LanguageFilePath(), QString());
    }

    void preferredFile_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a listed file replaces the code table") << "Turkish.lang.txt"
                                                               << "Turkish";
        QTest::newRow("blanks around it") << " Turkish.lang.txt\t"
                                          << "Turkish";
        // The word "English" is a choice of its own. It leaves the state without a file although
        // the table would give German for 1031.
        QTest::newRow("the built-in English: no file") << "English"
                                                       << "";
        QTest::newRow("a file that has gone: the code table") << "Dutch.lang.txt"
                                                              << "German";
        // The path leads to a file that exists, but the preferred text is matched against the
        // listed names and none of them holds a slash.
        QTest::newRow("a path is never opened") << "../Languages/Turkish.lang.txt"
                                                << "German";
        QTest::newRow("nothing: the code table") << ""
                                                 << "German";
    }

    // The table maps 1031 to German in every row, so "German" shows that the preference was passed
    // over, and an empty name that neither source was used.
    void preferredFile()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, chosen);
        WriteFileBytes(m_folder + QStringLiteral("/German.lang.txt"), "{OK}Gut\n");
        WriteFileBytes(m_folder + QStringLiteral("/Turkish.lang.txt"), "{OK}Tamam\n");
        WriteFileBytes(m_folder + QStringLiteral("/LanguageCodes.csv"), "1031,German.lang.txt\n");
        LanguageState state;
        QCOMPARE(state.ChooseLanguageFile(preferred, m_folder, 1031), QString());
        QCOMPARE(state.LanguageName(), chosen);
    }

    // A name counts when it ends in lang.txt in small letters. Hidden files count, and so does
    // Xlang.txt with no dot before the ending; the .bak file, the capitals and the table do not.
    void findsLanguageFiles()
    {
        for (const char *name : { "b.lang.txt", ".hidden.lang.txt", "Xlang.txt", "a.lang.txt", "c.lang.txt.bak",
                 "d.LANG.TXT", "LanguageCodes.csv" })
            WriteFileBytes(m_folder + u'/' + QLatin1String(name), "");
        // A folder with a fitting name must not be listed as a file.
        QVERIFY(QDir(m_folder).mkdir(QStringLiteral("folder.lang.txt")));
        LanguageState state;
        state.FindLanguageFiles(m_folder);
        // The order is that of the character codes: the dot, then capitals, then small letters.
        QCOMPARE(state.LanguageFiles(), QStringList({ ".hidden.lang.txt", "Xlang.txt", "a.lang.txt", "b.lang.txt" }));
        // FindLanguageFiles appends to the list without clearing it, so a second call doubles the
        // four names to eight.
        state.FindLanguageFiles(m_folder);
        QCOMPARE(state.LanguageFiles().size(), 8);
    }

    void fileThatIsNotUtf8()
    {
        // E4 before a line end is not valid UTF-8. Unlike the code table, a language file is not
        // read as Windows-1252 instead; the one bad line costs the whole file, the good {OK} line
        // included.
        WriteFileBytes(m_folder + QStringLiteral("/German.lang.txt"), "{OK}Gut\n{Yes}J\xE4\n");
        WriteFileBytes(m_folder + QStringLiteral("/LanguageCodes.csv"), "1031,German.lang.txt\n");
        LanguageState state;
        const QString error = state.ChooseLanguageFile(QString(), m_folder, 1031);
        QVERIFY(error.contains(m_folder + QStringLiteral("/German.lang.txt")));
        QVERIFY(error.contains(QLatin1String("UTF-8")));
        // In use, but without lines: every text stays English.
        QCOMPARE(state.LanguageFilePath(), m_folder + QStringLiteral("/German.lang.txt"));
        QCOMPARE(state.LanguageLines(), QStringList());
        QCOMPARE(state.lookup(QStringLiteral("OK")), QStringLiteral("OK"));
    }

    // The names are one text, split at the commas and trimmed piece by piece.
    void translators_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("three, trimmed") << QByteArray("{INFO:Translated By} Anna ,\tBernd,Chris \n")
                                        << QStringList { "Anna", "Bernd", "Chris" };
        QTest::newRow("empty pieces stay")
            << QByteArray("{INFO:Translated By}Anna,,\n") << QStringList { "Anna", "", "" };
        // Without the line the key itself comes back, as in a lookup, and becomes the single name.
        QTest::newRow("no info line") << QByteArray("{OK}Gut\n") << QStringList { "INFO:Translated By" };
        // An empty first line gives no names at all; the second line is not tried.
        QTest::newRow("empty info line") << QByteArray("{INFO:Translated By}\n{INFO:Translated By}Anna\n")
                                         << QStringList();
    }

    void translators()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        // The decoded result is dereferenced unchecked, so each row must hold valid UTF-8.
        QCOMPARE(TranslatorsOf(*DecodeLanguageFile(file)), names);
    }

    // An empty ini gives an empty choice, while choosing no file is stored as the word "English".
    // The two must differ, since the first leaves the decision to the code table and the second
    // rules out any file.
    void keepsTheChoiceInItsOwnSection()
    {
        IniFile ini;
        QCOMPARE(StoredLanguageChoice(ini), QString());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Days"), QStringLiteral("7"));
        StoreLanguageChoice(ini, QString());
        QCOMPARE(ini.readString(QStringLiteral("Language"), QStringLiteral("File"), {}), QStringLiteral("English"));
        // A real file named English.lang.txt keeps its full name and so is not taken for the
        // built-in language.
        StoreLanguageChoice(ini, QStringLiteral("English.lang.txt"));
        QCOMPARE(StoredLanguageChoice(ini), QStringLiteral("English.lang.txt"));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Days"), {}), QStringLiteral("7"));
    }

    // A Languages folder next to the program comes first. Without one the answer is the share
    // folder one level up, which is given even though it does not exist here.
    void languageFolderBesideTheProgram()
    {
        const QString program = m_dir->path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(program));
        QCOMPARE(LanguageFolderBeside(program), m_dir->path() + QStringLiteral("/share/pricelume/Languages"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/Languages")));
        QCOMPARE(LanguageFolderBeside(program), program + QStringLiteral("/Languages"));
    }

private:
    // Owns the folder on disk; m_folder is a path inside it and is valid as long as this object
    // lives.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLanguageState)
#include "tst_languagestate.moc"
