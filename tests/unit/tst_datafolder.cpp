/*
 * Checks where the program keeps its data and what it reads from there: the choice between the
 * executable's folder and the user's config home, the creation of folders, the version texts, and
 * the addresses and Demo key in endpoints.ini. init() makes a new temporary folder for each run,
 * data rows included, and the tests build their paths inside it with sub(), so no run sees
 * another's files. Tests that take write permission away give it back once the call under test is
 * done, and EnvOverride does the same for environment variables.
 */
#include "app/datafolder.h"
#include "app/versioninfo.h"
#include "coingecko/endpoints.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Replaces the content of a file, or makes the file; its folder must exist already. The file is
// closed when the helper returns, so the code under test finds the bytes on disk. A failed check
// here returns from the helper only and marks the test as failed, while the calling test runs on.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets an environment variable for one scope and puts the old value back.
class EnvOverride
{
public:
    // The old state is read in the initializer list, before the body overwrites the variable. The
    // name is kept as a pointer and not copied, so it has to outlive the object; a string literal
    // does.
    EnvOverride(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvOverride()
    {
        // qgetenv() gives an empty value both for a variable that is unset and for one that is set
        // to nothing. m_had keeps the two apart, so that a variable that was not there is removed
        // again instead of being left behind empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// QtTest runs the private slots in the order of their declaration and calls init() before each
// run. A slot ending in _data is no test of its own: it fills the table for the slot with the same
// name, which then runs once for each row.
class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writableFolderLeavesNoTrace();
    void leftoverCheckFileIsNoHindrance();
    void checksAtTheSameMomentAllSucceed();
    void unusableFolders_data();
    void unusableFolders();
    void createFolderSaysWhy_data();
    void createFolderSaysWhy();
    void choosesExecutableFolderWhenWritable();
    void fallsBackToConfigHome_data();
    void fallsBackToConfigHome();
    void installedCopyKeepsNothingBesideItself_data();
    void installedCopyKeepsNothingBesideItself();
    void userConfigHome_data();
    void userConfigHome();

    void versionStrings();

    void endpointsDefaultWithoutFile();
    void endpointsFromFile_data();
    void endpointsFromFile();
    void unusableDemoKeyIsNamed_data();
    void unusableDemoKeyIsNamed();

private:
    // Assigning a new folder in init() destroys the previous QTemporaryDir, which deletes its
    // folder from disk with all that the last run left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString sub(const QString &name) const { return m_dir->filePath(name); }
};

void TestDataFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDataFolder::writableFolderLeavesNoTrace()
{
    QVERIFY(IsFolderWritable(m_dir->path()));
    // Chosen data folders end in a slash, so the check has to take a path in that form as well.
    QVERIFY(IsFolderWritable(m_dir->path() + u'/'));
    // Hidden and system entries are counted too; otherwise a check file with a leading dot could
    // stay behind unnoticed.
    QVERIFY(QDir(m_dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// A copy killed during its check once left "chk.tmp" behind: the folder is still the portable copy's.
void TestDataFolder::leftoverCheckFileIsNoHindrance()
{
    const QString exe = sub(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(exe));
    // The content is made recognizable so that the end of the test can tell an untouched file from
    // one that was overwritten or made anew.
    WriteAll(exe + QStringLiteral("/chk.tmp"), "someone else's");
    QVERIFY(IsFolderWritable(exe));
    QCOMPARE(
        ChooseDataFolder(exe, sub(QStringLiteral("config")), QStringLiteral("QUORVEL"), QStringLiteral("Pricelume")),
        exe + u'/');
    // Choosing the executable's folder must not create the config home as a side effect.
    QVERIFY(!QFileInfo::exists(sub(QStringLiteral("config"))));
    QFile file(exe + QStringLiteral("/chk.tmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone else's"));
    // The leftover file is the only entry: the check neither removed it nor added one of its own.
    QCOMPARE(QDir(exe).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("chk.tmp") });
}

// Programs started together check the same folder at once; each must find it writable.
void TestDataFolder::checksAtTheSameMomentAllSucceed()
{
    const QString folder = m_dir->path();
    // The threads only count refusals, and the verdict is given in the test's own thread after
    // they have ended. A QVERIFY inside a lambda would merely return from that lambda.
    std::atomic<int> refused = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> checkers;
    for (int t = 0; t < 4; ++t) {
        checkers.emplace_back([&] {
            // The threads wait here until all four exist. Without this gate the first could be
            // through its 2000 rounds before the last one starts, and the checks would hardly
            // overlap.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) {
                if (!IsFolderWritable(folder))
                    ++refused;
            }
        });
    }
    go = true;
    // The lambdas hold references to the locals of this function, so they must all have ended
    // before it returns; joining also makes the count final.
    for (std::thread &checker : checkers)
        checker.join();
    QCOMPARE(refused.load(), 0);
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestDataFolder::unusableFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("regular file") << "plain";
    // A path that leads through a regular file cannot exist, whatever the permissions are, so this
    // row holds for the superuser too.
    QTest::newRow("below a regular file") << "plain/inner";
    QTest::newRow("empty path") << "";
}

void TestDataFolder::unusableFolders()
{
    QFETCH(QString, name);
    WriteAll(sub(QStringLiteral("plain")), "x");
    // An empty name has to bypass sub(), which would turn it into the path of the temporary folder
    // itself, and that one is writable.
    QVERIFY(!IsFolderWritable(name.isEmpty() ? QString() : sub(name)));
}

void TestDataFolder::createFolderSaysWhy_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("failing"); ///< the level the reason names; empty: created
    QTest::addColumn<QString>("reason");
    QTest::newRow("several levels made") << "a/b/c"
                                         << ""
                                         << "";
    // An existing folder counts as made even though nothing can be written into it: creating a
    // folder and being able to use it are separate questions.
    QTest::newRow("already there") << "ro"
                                   << ""
                                   << "";
    // The reason names the first level that could not be made, not the whole path asked for:
    // "plain" is there already, so the attempt stops at "plain/x" and never gets to "y".
    QTest::newRow("below a regular file") << "plain/x/y"
                                          << "plain/x"
                                          << "Not a directory";
    // Here the path itself is taken by a file, so the reason names that path and not a level below
    // it.
    QTest::newRow("a regular file") << "plain"
                                    << "plain"
                                    << "Not a directory";
    QTest::newRow("in a read-only folder") << "ro/QUORVEL/Pricelume"
                                           << "ro/QUORVEL"
                                           << "Permission denied";
}

void TestDataFolder::createFolderSaysWhy()
{
    QFETCH(QString, folder);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    if (reason == QLatin1String("Permission denied") && ::geteuid() == 0)
        QSKIP("the superuser may write into read-only folders");
    WriteAll(sub(QStringLiteral("plain")), "x");
    QVERIFY(QDir().mkpath(sub(QStringLiteral("ro"))));
    // Without the owner's write permission no entry can be added to "ro", while it can still be
    // listed and entered.
    QVERIFY(QFile::setPermissions(sub(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));

    QString error;
    const bool made = CreateFolder(sub(folder), &error);
    // Write permission comes back before the first comparison, because a failed one leaves the
    // function at once and the folder would stay read-only during the clean-up.
    QFile::setPermissions(sub(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty "failing" column stands for success, so one column gives both the expected result
    // and the level named in the message.
    QCOMPARE(made, failing.isEmpty());
    if (made) {
        QVERIFY(QFileInfo(sub(folder)).isDir());
        QVERIFY(error.isEmpty());
    } else {
        // For "ro/QUORVEL/Pricelume" the text ends in "/ro/QUORVEL: Permission denied". Passing
        // both values to one arg() call fills them in a single pass, so a percent sign in the path
        // cannot be taken for a place marker.
        QCOMPARE(error, QStringLiteral("cannot create the folder %1: %2").arg(sub(failing), reason));
    }
}

void TestDataFolder::choosesExecutableFolderWhenWritable()
{
    const QString exe = sub(QStringLiteral("bin"));
    const QString config = sub(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(exe));
    QCOMPARE(ChooseDataFolder(exe, config, QStringLiteral("QUORVEL"), QStringLiteral("Pricelume")), exe + u'/');
    // A slash that is already there must not be doubled: both spellings of the folder give the
    // same result, with one slash at the end.
    QCOMPARE(ChooseDataFolder(exe + u'/', config, QStringLiteral("QUORVEL"), QStringLiteral("Pricelume")), exe + u'/');
    QVERIFY(!QFileInfo::exists(config));
}

void TestDataFolder::fallsBackToConfigHome_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<bool>("configExists");

    // The executable's folder lies inside a regular file and so can never be made. Unlike a folder
    // without write permission, this refuses the superuser as well, so no skip is needed.
    QTest::newRow("folder inside a regular file") << "plain/bin" << true;
    QTest::newRow("config home not made yet") << "plain/bin" << false;
}

void TestDataFolder::fallsBackToConfigHome()
{
    QFETCH(QString, exe);
    QFETCH(bool, configExists);

    WriteAll(sub(QStringLiteral("plain")), "x");
    const QString config = sub(QStringLiteral("home/.config"));
    if (configExists)
        QVERIFY(QDir().mkpath(config));

    const QString chosen = ChooseDataFolder(sub(exe), config, QStringLiteral("QUORVEL"), QStringLiteral("Pricelume"));
    // The company and product names become two levels below the config home, and the result ends
    // in a slash so that file names can be appended to it.
    QCOMPARE(chosen, config + QStringLiteral("/QUORVEL/Pricelume/"));
    QVERIFY(QFileInfo(chosen).isDir());
    QVERIFY(IsFolderWritable(chosen));
    // A second start finds the folder in place.
    QCOMPARE(ChooseDataFolder(sub(exe), config + u'/', QStringLiteral("QUORVEL"), QStringLiteral("Pricelume")), chosen);
}

void TestDataFolder::installedCopyKeepsNothingBesideItself_data()
{
    // Being installed outranks being writable: the executable's folder is chosen only for a copy
    // that is not installed and whose folder can be written to.
    QTest::addColumn<QString>("exe"); ///< the program's folder, below the temporary folder
    QTest::addColumn<bool>("installed"); ///< "../share/pricelume" beside it
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("beside"); ///< the data stays in the program's folder

    // Run as root, an installed copy's folder is writable: it must still keep nothing there.
    QTest::newRow("installed, writable (root)") << "usr/bin" << true << true << false;
    QTest::newRow("installed, read-only") << "usr/bin" << true << false << false;
    QTest::newRow("portable, writable") << "Pricelume" << false << true << true;
    QTest::newRow("portable, read-only") << "Pricelume" << false << false << false;
    // A bin folder with a share folder that is not ours is still a folder of its own.
    QTest::newRow("bin beside another program's share") << "opt/bin" << false << true << true;
}

void TestDataFolder::installedCopyKeepsNothingBesideItself()
{
    QFETCH(QString, exe);
    QFETCH(bool, installed);
    QFETCH(bool, writable);
    QFETCH(bool, beside);
    if (!writable && ::geteuid() == 0)
        QSKIP("the superuser may write into read-only folders");

    const QString folder = sub(exe);
    QVERIFY(QDir().mkpath(folder));
    // Seen from "usr/bin", the first path is "../share/pricelume", the mark of an installed copy.
    // The other one gives "opt/bin" a share folder without that mark; for the rows that use
    // "Pricelume" it has no bearing.
    QVERIFY(QDir().mkpath(
        sub(installed ? QStringLiteral("usr/share/pricelume/Languages") : QStringLiteral("opt/share/other"))));
    if (!writable)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString config = sub(QStringLiteral("home/.config"));

    QCOMPARE(IsInstalledCopy(folder), installed);
    QCOMPARE(IsInstalledCopy(folder + u'/'), installed);
    QCOMPARE(IsFolderWritable(folder), writable);
    const QString chosen = ChooseDataFolder(folder, config, QStringLiteral("QUORVEL"), QStringLiteral("Pricelume"));
    // The choice has been made under the row's permissions by now, so they can be lifted for the
    // remaining checks and the removal of the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(chosen, beside ? folder + u'/' : config + QStringLiteral("/QUORVEL/Pricelume/"));
    // The config home comes into being exactly when the data goes there; a portable copy leaves no
    // folder in the user's home.
    QCOMPARE(QFileInfo::exists(config), !beside);
    // Even where the data belongs beside the program, choosing the folder writes nothing that
    // stays.
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

void TestDataFolder::userConfigHome_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");

    QTest::newRow("absolute XDG_CONFIG_HOME") << QByteArray("/x/cfg") << QByteArray("/home/u") << "/x/cfg";
    // A relative path would depend on the directory the program was started from, so it is treated
    // like a missing value and HOME decides.
    QTest::newRow("relative XDG_CONFIG_HOME ignored")
        << QByteArray("cfg") << QByteArray("/home/u") << "/home/u/.config";
    // EnvOverride sets the variable to an empty value here and does not remove it; set but empty
    // must count as not given.
    QTest::newRow("empty XDG_CONFIG_HOME") << QByteArray() << QByteArray("/home/u") << "/home/u/.config";
    QTest::newRow("HOME with slash") << QByteArray() << QByteArray("/home/u/") << "/home/u/.config";
}

void TestDataFolder::userConfigHome()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);

    // Both overrides last until the function returns, also when the comparison fails, so no later
    // test sees these values.
    EnvOverride xdgVar("XDG_CONFIG_HOME", xdg);
    EnvOverride homeVar("HOME", home);
    QCOMPARE(UserConfigHome(), expected);
}

void TestDataFolder::versionStrings()
{
    // The expected texts are written out, so a new version number has to be entered here as well:
    // in four parts for FileVersion, in two for ProductVersion and versionText.
    const TEXEVersionData data = GetEXEVersionData();
    QCOMPARE(data.CompanyName, QStringLiteral("QUORVEL"));
    QCOMPARE(data.ProductName, QStringLiteral("Pricelume"));
    QCOMPARE(data.FileVersion, QStringLiteral("2.4.0.0"));
    QCOMPARE(data.ProductVersion, QStringLiteral("2.4"));
    QCOMPARE(data.FileDescription, QStringLiteral("Pricelume"));
    QCOMPARE(data.InternalName, QStringLiteral("pricelume"));
    QCOMPARE(data.OriginalFileName, QStringLiteral("pricelume"));
    QCOMPARE(data.LegalCopyright, QStringLiteral("Copyright (C) QUORVEL"));
    QVERIFY(data.LegalTrademarks.isEmpty());
    QVERIFY(data.Comments.isEmpty());

    const VersionStrings strings = VersionStrings::current();
    QCOMPARE(strings.companyName, QStringLiteral("QUORVEL"));
    QCOMPARE(strings.productName, QStringLiteral("Pricelume"));
    QCOMPARE(strings.captionText, QStringLiteral("QUORVEL - Pricelume"));
    QCOMPARE(strings.versionText, QStringLiteral("2.4"));
}

void TestDataFolder::endpointsDefaultWithoutFile()
{
    const Endpoints endpoints = Endpoints::load(m_dir->path() + u'/');
    // Comparing with a default-constructed object keeps the addresses out of this test; changing a
    // built-in address needs no edit here as long as it stays https.
    const Endpoints defaults;
    QCOMPARE(endpoints.coinGeckoApi, defaults.coinGeckoApi);
    QCOMPARE(endpoints.makerSite, defaults.makerSite);
    QVERIFY(endpoints.demoApiKey.isEmpty());
    // The built-in services are reached over TLS only.
    QVERIFY(defaults.coinGeckoApi.startsWith(QLatin1String("https://")));
    QVERIFY(defaults.makerSite.startsWith(QLatin1String("https://")));
}

void TestDataFolder::endpointsFromFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("key");

    // Rows that expect the built-in addresses take them from a default object, so they follow any
    // change to the defaults.
    const QString api = Endpoints().coinGeckoApi;
    const QString maker = Endpoints().makerSite;
    QTest::newRow("both, trailing slashes") << QByteArray("[Endpoints]\r\nCoinGeckoApi=http://127.0.0.1:8080/\r\n"
                                                          "MakerSite=http://127.0.0.1:9090//\r\n")
                                            << "http://127.0.0.1:8080"
                                            << "http://127.0.0.1:9090" << QString();
    QTest::newRow("one key, names in other case")
        << QByteArray("[endpoints]\r\nmakersite = http://127.0.0.1:1\r\n") << api << "http://127.0.0.1:1" << QString();
    // A lone slash counts as blank too, since nothing is left of it once the trailing slashes are
    // gone.
    QTest::newRow("blank value keeps default")
        << QByteArray("[Endpoints]\r\nCoinGeckoApi=\r\nMakerSite=/\r\n") << api << maker << QString();
    QTest::newRow("other section only") << QByteArray("[Settings]\r\nCoinGeckoApi=http://x\r\n") << api << maker
                                        << QString();
    QTest::newRow("Demo key, blanks trimmed")
        << QByteArray("[Endpoints]\r\nDemoApiKey =  CG-k3y \r\n") << api << maker << "CG-k3y";
    // The byte 0xFF occurs nowhere in UTF-8, so the value cannot be decoded and the built-in
    // address stays in force.
    QTest::newRow("not UTF-8") << QByteArray("[Endpoints]\r\nCoinGeckoApi=http://\xFF\r\n") << api << maker
                               << QString();
}

void TestDataFolder::endpointsFromFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, api);
    QFETCH(QString, maker);
    QFETCH(QString, key);

    WriteAll(sub(QStringLiteral("endpoints.ini")), text);
    // The data folder may come with or without its trailing slash.
    for (const QString &folder : { m_dir->path(), m_dir->path() + u'/' }) {
        const Endpoints endpoints = Endpoints::load(folder);
        QCOMPARE(endpoints.coinGeckoApi, api);
        QCOMPARE(endpoints.makerSite, maker);
        QCOMPARE(endpoints.demoApiKey, key);
        // The key rides on requests to the API address, as its header.
        const HttpOptions options = endpoints.coinGeckoOptions();
        // headersFor may be unset, which counts as sending no header. With the key "CG-k3y" the
        // list holds the single entry "x-cg-demo-api-key: CG-k3y".
        const QList<QByteArray> headers
            = options.headersFor ? options.headersFor(api + QStringLiteral("/api/v3/ping")) : QList<QByteArray>();
        QCOMPARE(headers,
            key.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { "x-cg-demo-api-key: " + key.toLatin1() });
    }
    // Loading only reads: the user's file must still be there after both passes.
    QVERIFY(QFile::exists(sub(QStringLiteral("endpoints.ini"))));
}

void TestDataFolder::unusableDemoKeyIsNamed_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("notice");
    const QString api = QStringLiteral("https://api.coingecko.test");
    const QString start = QStringLiteral("The Demo API key in endpoints.ini is not used: ");
    // Having no key is the normal case and gives no notice, although DemoKeyProblem() does have a
    // text for an empty key.
    QTest::newRow("no key") << api << QString() << QString();
    QTest::newRow("a usable key") << api << "CG-s3cret" << QString();
    // Plain http is accepted for the loopback address, so the key is in use and there is nothing
    // to report.
    QTest::newRow("the offline demo") << "http://127.0.0.1:8765"
                                      << "CG-s3cret" << QString();
    QTest::newRow("a blank inside") << api << "CG-s3cret more" << start + "it holds a blank or a control character.";
    QTest::newRow("not ASCII") << api << "CG-s3cret-ä" << start + "it holds a character that is not ASCII.";
    // "CG-s3cret" has 9 characters, and 120 more make 129, one above the limit.
    QTest::newRow("too long") << api << "CG-s3cret" + QString(120, u'x') << start + "it is longer than 128 characters.";
    QTest::newRow("plain http elsewhere")
        << "http://api.coingecko.test"
        << "CG-s3cret" << start + "it goes only to a CoinGecko API address with https.";
}

void TestDataFolder::unusableDemoKeyIsNamed()
{
    QFETCH(QString, api);
    QFETCH(QString, key);
    QFETCH(QString, notice);
    Endpoints endpoints;
    endpoints.coinGeckoApi = api;
    endpoints.demoApiKey = key;
    QCOMPARE(endpoints.demoKeyNotice(), notice);
    // The notice is meant to be shown, so it must not give the key away. Each key in the table
    // contains "s3cret", which makes a leak of that part visible in any row that has a notice.
    QVERIFY(!endpoints.demoKeyNotice().contains(QLatin1String("s3cret")));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
