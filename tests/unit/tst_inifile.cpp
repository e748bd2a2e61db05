/*
 * Checks IniFile from raw bytes to sections and keys and back to the bytes of a flushed file. The
 * table-driven tests cover parsing, integer conversion and UTF-8 checking, and take their rows
 * from the slot of the same name that ends in _data. The other tests check the exact output and
 * how load and flush behave on a real file system, and those that touch the disk make their own
 * temporary folder. The tests of a failing flush change process limits or folder permissions
 * through POSIX calls, so they must put these back before a check can leave the function early.
 */
#include "core/inifile.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace { } // namespace

// Qt Test runs the private slots as tests and calls a slot named like a test plus _data first to
// fill its table. Both names of such a pair must change together, or QFETCH finds no data.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsKeys_data();
    void readsKeys();
    void readsIntegers_data();
    void readsIntegers();
    void rejectsInvalidUtf8_data();
    void rejectsInvalidUtf8();
    void loadsFromDisk();
    void writesExactBytes();
    void lineBreaksInValuesStayOnOneLine();
    void failedFlushKeepsOldFileAndDocument();
    void flushIntoMissingOrBlockedFolderFails();
    void flushIntoReadOnlyFolderFails();
};

// In rows with present set to false the value column is not used, because readsKeys then expects
// the default text instead.
void TestIniFile::readsKeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[S]\r\nk=v\r\n") << "S"
                           << "k" << true << "v";
    // The second comment line has blanks before its semicolon, so indentation must not turn a
    // comment into a key.
    QTest::newRow("comment line skipped") << QByteArray("[S]\r\n;k=v\r\n  ; k=w\r\n") << "S"
                                          << "k" << false << "";
    QTest::newRow("blank lines and indentation") << QByteArray("\r\n   [S]   \r\n\r\n\t  k = v  \r\n\r\n") << "S"
                                                 << "k" << true << "v";
    QTest::newRow("section name ignores case") << QByteArray("[settings]\r\nDays=5\r\n") << "SETTINGS"
                                               << "Days" << true << "5";
    QTest::newRow("key name ignores case") << QByteArray("[S]\r\ndAyS=5\r\n") << "S"
                                           << "Days" << true << "5";
    // Only the first = separates key and value: " a=b = c" loses its outer blanks and keeps the
    // later = signs, which gives "a=b = c".
    QTest::newRow("first = splits") << QByteArray("[S]\r\nk = a=b = c\r\n") << "S"
                                    << "k" << true << "a=b = c";
    QTest::newRow("inner blanks kept") << QByteArray("[S]\r\nmy key =  a  b  \r\n") << "S"
                                       << "my key" << true << "a  b";
    // A key with nothing after the = counts as present and reads as an empty text, not as the
    // default.
    QTest::newRow("empty value is present") << QByteArray("[S]\r\nk=\r\n") << "S"
                                            << "k" << true << "";
    QTest::newRow("value case kept") << QByteArray("[S]\r\nk=MiXeD\r\n") << "S"
                                     << "K" << true << "MiXeD";
    QTest::newRow("section name trimmed") << QByteArray("[  S  ]\r\nk=v\r\n") << "S"
                                          << "k" << true << "v";
    QTest::newRow("key before any section ignored") << QByteArray("k=v\r\n[S]\r\n") << "S"
                                                    << "k" << false << "";
    QTest::newRow("line without = ignored") << QByteArray("[S]\r\nk\r\n") << "S"
                                            << "k" << false << "";
    // k and K are the same key because case is ignored, so the lookup gives 1 from the earlier
    // line and not 2.
    QTest::newRow("first duplicate wins") << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << "S"
                                          << "k" << true << "1";
    // [s] continues [S], so b is found there with the value 2, while b=0 stays with [T].
    QTest::newRow("repeated section merges") << QByteArray("[S]\r\na=1\r\n[T]\r\nb=0\r\n[s]\r\nb=2\r\n") << "S"
                                             << "b" << true << "2";
    QTest::newRow("key of another section") << QByteArray("[S]\r\n[T]\r\nk=v\r\n") << "S"
                                            << "k" << false << "";
    QTest::newRow("LF line ends") << QByteArray("[S]\nk=v\nx=y\n") << "S"
                                  << "x" << true << "y";
    // A lone CR ends a line too, and the last line counts although no line end follows it.
    QTest::newRow("CR line ends") << QByteArray("[S]\rk=v\rx=y") << "S"
                                  << "x" << true << "y";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[S]\r\nk=v") << "S"
                                     << "k" << true << "v";
    // The value mixes characters of two, three and four bytes. The last one lies outside the
    // 16-bit range and takes two QChars in a QString.
    QTest::newRow("non-ASCII") << QByteArray("[S]\r\nk=\xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80\r\n") << "S"
                               << "k" << true << QString::fromUtf8("\xC3\x9C \xE2\x82\xAC \xF0\x9F\x98\x80");
    // The brackets decide before the = does, so this line opens another section and adds no key to
    // S.
    QTest::newRow("bracket line is a section, not a key") << QByteArray("[S]\r\n[k=v]\r\n") << "S"
                                                          << "k" << false << "";
}

void TestIniFile::readsKeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    IniFile ini;
    QVERIFY(ini.parse(text));
    QCOMPARE(ini.contains(section, key), present);
    // No row has "<default>" as its value, so a key read as empty can't be mistaken for one that
    // fell back to the default.
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), present ? value : QStringLiteral("<default>"));
}

// Rows that expect 7 are those where the text isn't an integer that fits an int, since
// readsIntegers passes 7 as the default.
void TestIniFile::readsIntegers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("0x hex") << "0x1F" << 31;
    QTest::newRow("0X hex lower digits") << "0X1f" << 31;
    QTest::newRow("$ hex") << "$1F" << 31;
    // The sign comes before the hex prefix: $10 is 16, so -$10 gives -16.
    QTest::newRow("negative $ hex") << "-$10" << -16;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // 2147483648 doesn't fit an int, so the literal is written as a long long and converted after
    // the minus is applied.
    QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
    QTest::newRow("above int max") << "2147483648" << 7;
    // 0x80000000 is 2147483648, one above the largest int. It must give the default and not wrap
    // round to -2147483648.
    QTest::newRow("hex above int max") << "0x80000000" << 7;
    QTest::newRow("many digits") << "99999999999999999999999" << 7;
    QTest::newRow("trailing letters") << "12abc" << 7;
    QTest::newRow("empty") << "" << 7;
    QTest::newRow("prefix only") << "0x" << 7;
    QTest::newRow("dollar only") << "$" << 7;
    QTest::newRow("sign only") << "-" << 7;
    QTest::newRow("inner blank") << "1 2" << 7;
    QTest::newRow("decimal point") << "1.5" << 7;
    QTest::newRow("hex digit without prefix") << "1F" << 7;
    // These two bytes are U+0663, an Arabic-Indic digit. Unicode counts it as a digit, but only
    // ASCII digits are accepted here.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xD9\xA3") << 7;
}

void TestIniFile::readsIntegers()
{
    QFETCH(QString, value);
    QFETCH(int, expected);

    IniFile ini;
    // The value is set directly, without parse, so that the result depends on the conversion and
    // not on how a line is split.
    ini.writeString(QStringLiteral("S"), QStringLiteral("k"), value);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 7), expected);
    QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("absent"), 7), 7);
}

void TestIniFile::rejectsInvalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("four-byte character") << QByteArray("[S]\r\nk=\xF0\x9F\x98\x80\r\n") << true;
    QTest::newRow("Latin-1 byte") << QByteArray("[S]\r\nk=caf\xE9\r\n") << false;
    QTest::newRow("lone continuation byte") << QByteArray("[S]\r\nk=\x80\r\n") << false;
    QTest::newRow("0xFF") << QByteArray("[S]\r\nk=\xFF\r\n") << false;
    // C0 AF would decode to 2F, the slash, which has a one-byte form. UTF-8 forbids such longer
    // forms, and the next row does the same with three bytes.
    QTest::newRow("overlong slash") << QByteArray("[S]\r\nk=\xC0\xAF\r\n") << false;
    QTest::newRow("overlong three bytes") << QByteArray("[S]\r\nk=\xE0\x80\xAF\r\n") << false;
    // ED A0 80 would decode to U+D800, a surrogate, which is not a character of its own in UTF-8.
    QTest::newRow("encoded surrogate") << QByteArray("[S]\r\nk=\xED\xA0\x80\r\n") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("[S]\r\nk=\xF4\x90\x80\x80\r\n") << false;
    // E2 announces three bytes, but the data ends after two.
    QTest::newRow("cut off at the end") << QByteArray("[S]\r\nk=\xE2\x82") << false;
    // The length is given because the text holds zero bytes, and without it QByteArray would stop
    // at the first one.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE[\0S\0]\0", 8) << false;
}

void TestIniFile::rejectsInvalidUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    IniFile ini;
    // The earlier section shows that parse replaces the document: valid bytes leave only S, and
    // rejected bytes leave no section at all.
    ini.writeString(QStringLiteral("Old"), QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(ini.parse(bytes), valid);
    QCOMPARE(ini.sections(), valid ? QStringList { QStringLiteral("S") } : QStringList());
}

void TestIniFile::loadsFromDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    IniFile missing(dir.filePath(QStringLiteral("missing.ini")));
    // A file that doesn't exist loads successfully as an empty document, and loading doesn't
    // create it.
    QVERIFY(missing.load());
    QVERIFY(missing.sections().isEmpty());
    QVERIFY(!QFile::exists(missing.path()));

    const QString good = dir.filePath(QStringLiteral("good.ini"));
    WriteFileBytes(good, "[S]\r\nk=v\r\n");
    IniFile ini(good);
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));

    const QString bad = dir.filePath(QStringLiteral("bad.ini"));
    WriteFileBytes(bad, "[S]\r\nk=\xFF\r\n");
    // The same object still holds the key from good.ini, so the empty section list below shows
    // that a failed load drops the earlier content.
    ini.setPath(bad);
    QVERIFY(!ini.load());
    QVERIFY(ini.sections().isEmpty());

    // A folder where the file should be can't be read.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkdir(folder));
    IniFile unreadable(folder);
    QVERIFY(!unreadable.load());
}

void TestIniFile::writesExactBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    // The input has LF line ends, a comment, indentation, a repeated key and no byte-order mark,
    // so that the output shows what flush normalises.
    WriteFileBytes(
        path, "; written by hand\n[Settings]\nDays=30\n  Theme = Dark\nDAYS=99\n\n[Other]\nx = 1\n[Empty]\n");

    IniFile ini(path);
    QVERIFY(ini.load());
    // The names differ in case from the file. The existing entry takes the new value in its place
    // and keeps its spelling, which gives Days=7.
    ini.writeString(QStringLiteral("settings"), QStringLiteral("days"), QStringLiteral("7"));
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Price"), QStringLiteral("EUR"));
    ini.writeInteger(QStringLiteral("New"), QStringLiteral("n"), -5);
    QVERIFY2(ini.flush(), qPrintable(ini.errorString()));

    // The comment and the repeated DAYS=99 are gone, new keys and sections come last, and a blank
    // line follows each section, even the empty one.
    const QByteArray expected("\xEF\xBB\xBF"
                              "[Settings]\r\nDays=7\r\nTheme=Dark\r\nPrice=EUR\r\n\r\n"
                              "[Other]\r\nx=1\r\n\r\n"
                              "[Empty]\r\n\r\n"
                              "[New]\r\nn=-5\r\n\r\n");
    QCOMPARE(ReadFileBytes(path), expected);
    QCOMPARE(ini.serialize(), expected);

    // What was written reads back to the same document.
    IniFile again(path);
    QVERIFY(again.load());
    QCOMPARE(again.serialize(), expected);

    IniFile empty(dir.filePath(QStringLiteral("empty.ini")));
    // An empty document still writes a file, which holds just the three bytes of the byte-order
    // mark.
    QVERIFY(empty.flush());
    QCOMPARE(ReadFileBytes(empty.path()), QByteArray("\xEF\xBB\xBF"));
}

void TestIniFile::lineBreaksInValuesStayOnOneLine()
{
    IniFile ini;
    // CR LF together becomes one space, and a lone LF or CR becomes one each. Written as they are,
    // these breaks would make [Evil] a section when the file is read again.
    ini.writeString(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("a\r\n[Evil]\nb=c\rd"));
    QCOMPARE(ini.serialize(), QByteArray("\xEF\xBB\xBF[S]\r\nname=a [Evil] b=c d\r\n\r\n"));

    IniFile again;
    QVERIFY(again.parse(ini.serialize()));
    QCOMPARE(again.sections(), QStringList { QStringLiteral("S") });
    QCOMPARE(again.keys(QStringLiteral("S")), QStringList { QStringLiteral("name") });
}

void TestIniFile::failedFlushKeepsOldFileAndDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));

    IniFile ini(path);
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Days"), QStringLiteral("30"));
    QVERIFY(ini.flush());
    const QByteArray before = ReadFileBytes(path);

    // A file size limit makes the write fail part-way, as a full disk would.
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("FavoriteNames"), QString(4096, u'x'));
    rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges can raise it again up
    // to the hard limit. The value of 4096 characters can't fit into 1024 bytes.
    small.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that flush can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored, since a
    // failing QVERIFY returns at once and would leave both in force for later tests.
    const bool flushed = ini.flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!flushed);
    QVERIFY2(ini.errorString().contains(QLatin1String("File too large")), qPrintable(ini.errorString()));
    QCOMPARE(ReadFileBytes(path), before);
    // Hidden files are listed too, so a partly written temporary file left in the folder would
    // show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("settings.ini") });
    QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("FavoriteNames"), QString()).size(), 4096);

    // The next flush tries again with the whole document.
    QVERIFY(ini.flush());
    QCOMPARE(ReadFileBytes(path), ini.serialize());
}

void TestIniFile::flushIntoMissingOrBlockedFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    WriteFileBytes(plainFile, "x");

    // The path treats a plain file as a folder, so the system refuses it whatever the permissions
    // are.
    IniFile blocked(plainFile + QStringLiteral("/settings.ini"));
    blocked.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(!blocked.flush());
    QVERIFY2(blocked.errorString().contains(QLatin1String("Not a directory")), qPrintable(blocked.errorString()));
    QCOMPARE(blocked.readString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));

    IniFile missing(dir.filePath(QStringLiteral("nowhere/settings.ini")));
    // flush doesn't create the missing parent folder, and it reports the failure even though this
    // document is empty.
    QVERIFY(!missing.flush());
    QVERIFY2(
        missing.errorString().contains(QLatin1String("No such file or directory")), qPrintable(missing.errorString()));
}

void TestIniFile::flushIntoReadOnlyFolderFails()
{
    // Root may write regardless of the permission bits, so the flush would succeed and the test
    // would prove nothing.
    if (::geteuid() == 0)
        QSKIP("folder permissions don't bind root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    IniFile ini(path);
    ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("old"));
    QVERIFY(ini.flush());
    const QByteArray before = ReadFileBytes(path);

    // Without the write permission no entry can be created or renamed in the folder, while the
    // execute permission still lets the file inside be read.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
    const bool flushed = ini.flush();
    // The write permission comes back before the checks, because QTemporaryDir needs it to delete
    // the file when the test ends, also after a failed check.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!flushed);
    QVERIFY2(ini.errorString().contains(QLatin1String("Permission denied")), qPrintable(ini.errorString()));
    QCOMPARE(ReadFileBytes(path), before);
}

// The tests need no window system, so this main creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
