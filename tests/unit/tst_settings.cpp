/*
 * Tests the settings store against real files in a temporary folder: defaults, tolerant reading,
 * exact bytes written, failures and several stores sharing one file. A test usually writes raw
 * bytes, opens a store on them, changes values and then compares the values read or the file's
 * bytes. Setters change memory until flush() writes, while the store calls change and write in one
 * go. The folder is made anew before each run, so no test sees another's file.
 */
#include "app/settings.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets the enum be a column type, which QTest::addColumn and QFETCH need because they carry values
// in a QVariant.
Q_DECLARE_METATYPE(SettingKey)

namespace {

/// A key of another section, as the price alerts keep theirs.
void StorePriceAlertsLike(IniFile &document)
{
    // The slash is part of the key, not a path: the file holds bitcoin/usd=50000 under [Alerts].
    document.writeString(QStringLiteral("Alerts"), QStringLiteral("bitcoin/usd"), QStringLiteral("50000"));
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaultsWhenAbsent();
    void defaultFavoritesLineUp();
    void switches_data();
    void switches();
    void integers_data();
    void integers();
    void favoritesFallBackEachOnItsOwn_data();
    void favoritesFallBackEachOnItsOwn();
    void openingWritesNothing();
    void invalidFileIsDeletedAndDefaultsApply();
    void unopenableStoreRunsInMemory();
    void writesAndReadsBack();
    void failedFlushKeepsValuesAndRetries();
    void storeMakesAMissingFolder();
    void storeReportsWhyAndKeepsTheValue();
    void storeTogetherIsAllOrNothing();
    void twoStoresKeepEachOthersChanges();
    void removedKeyLeavesTheFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Names the file without creating it, so a test that writes nothing first starts with no
    // settings file.
    QString path() const { return m_dir->filePath(QStringLiteral("settings.ini")); }
};

// Qt Test calls this before each test function and again before each data row.
void TestSettings::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder with
    // whatever the last run left there.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettings::defaultsWhenAbsent()
{
    Settings settings(path());
    settings.open();

    QCOMPARE(settings.integer(SettingKey::Days), 365);
    QCOMPARE(settings.text(SettingKey::Cryptocurrency), QStringLiteral("Bitcoin (btc)"));
    QCOMPARE(settings.text(SettingKey::Price), QString());
    // contains() tells a stored value from a default: Theme reads as Auto below although nothing
    // is stored.
    QVERIFY(!settings.contains(SettingKey::Theme));
    QCOMPARE(settings.text(SettingKey::Theme), QStringLiteral("Auto"));
    QVERIFY(!settings.isOn(SettingKey::StayOnTop));
    QVERIFY(!settings.isOn(SettingKey::View3D));
    QVERIFY(settings.isOn(SettingKey::Points));
    QVERIFY(settings.isOn(SettingKey::MarketCapitalization));
    QVERIFY(!settings.isOn(SettingKey::MinimizeToSystemTray));
    QVERIFY(!settings.isOn(SettingKey::AutoRefresh));
    QCOMPARE(settings.integer(SettingKey::AutoRefreshInterval), 60);
    // A position of 0 could also be a stored one, so only contains() shows that no position was
    // saved.
    QVERIFY(!settings.contains(SettingKey::Left));
    QCOMPARE(settings.integer(SettingKey::Left), 0);
    QCOMPARE(settings.integer(SettingKey::Top), 0);
    QCOMPARE(settings.integer(SettingKey::Width), 0);
    QCOMPARE(settings.integer(SettingKey::Height), 0);
    QCOMPARE(settings.text(SettingKey::WindowState), QStringLiteral("Normal"));
    QCOMPARE(settings.favorites(SettingKey::FavoriteIds),
        QStringLiteral("avalanche-2,binancecoin,bitcoin,cardano,dogecoin,ethereum,ethereum-classic,litecoin,"
                       "polkadot,ripple,solana,tether,usd-coin"));
    QCOMPARE(settings.favorites(SettingKey::FavoriteNames),
        QStringLiteral("Avalanche,BNB,Bitcoin,Cardano,Dogecoin,Ethereum,Ethereum Classic,Litecoin,Polkadot,XRP,"
                       "Solana,Tether,USD Coin"));
    QCOMPARE(settings.favorites(SettingKey::FavoriteSymbols),
        QStringLiteral("avax,bnb,btc,ada,doge,eth,etc,ltc,dot,xrp,sol,usdt,usdc"));
    // The name in the file differs from the enumerator, as a C++ identifier can't start with a
    // digit.
    QCOMPARE(Settings::keyName(SettingKey::View3D), QStringLiteral("3D"));
}

// The three lists belong together by position: entry 9 is ripple, XRP and xrp. A comma inside one
// of the names would shift the later entries, which the counts of 13 would show.
void TestSettings::defaultFavoritesLineUp()
{
    const QStringList ids = Settings::defaultFavoriteIds().split(u',');
    const QStringList names = Settings::defaultFavoriteNames().split(u',');
    const QStringList symbols = Settings::defaultFavoriteSymbols().split(u',');
    QCOMPARE(ids.size(), 13);
    QCOMPARE(names.size(), 13);
    QCOMPARE(symbols.size(), 13);
    QCOMPARE(ids.indexOf(QStringLiteral("ripple")), 9);
    QCOMPARE(names.at(9), QStringLiteral("XRP"));
    QCOMPARE(symbols.at(9), QStringLiteral("xrp"));
    // The stored default coin is one of the favourites.
    const int bitcoin = ids.indexOf(QStringLiteral("bitcoin"));
    // Builds "Bitcoin (btc)" from the lists, so changing the coin's name or symbol in one place
    // but not in the other fails here.
    QCOMPARE(names.at(bitcoin) + " (" + symbols.at(bitcoin) + ")", Settings::defaultText(SettingKey::Cryptocurrency));
}

// Each row gives one raw line of the file; an empty one leaves the key absent. Any unknown
// spelling must give the key's default, so the same word can count as on for one key and off for
// another.
void TestSettings::switches_data()
{
    QTest::addColumn<SettingKey>("key");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("on");

    // Off by default: only the exact "ON" turns it on.
    QTest::newRow("off-default absent") << SettingKey::StayOnTop << QByteArray() << false;
    QTest::newRow("off-default ON") << SettingKey::StayOnTop << QByteArray("StayOnTop=ON") << true;
    QTest::newRow("off-default on") << SettingKey::StayOnTop << QByteArray("StayOnTop=on") << false;
    QTest::newRow("off-default On") << SettingKey::AutoRefresh << QByteArray("AutoRefresh=On") << false;
    QTest::newRow("off-default empty") << SettingKey::MinimizeToSystemTray << QByteArray("MinimizeToSystemTray=")
                                       << false;
    QTest::newRow("off-default 1") << SettingKey::AutoRefresh << QByteArray("AutoRefresh=1") << false;
    // The lower-case name also shows that key names match regardless of case, unlike the values.
    QTest::newRow("3D ON") << SettingKey::View3D << QByteArray("3d=ON") << true;
    // On by default: only the exact "OFF" turns it off.
    QTest::newRow("on-default absent") << SettingKey::Points << QByteArray() << true;
    QTest::newRow("on-default OFF") << SettingKey::Points << QByteArray("Points=OFF") << false;
    QTest::newRow("on-default Off") << SettingKey::Points << QByteArray("Points=Off") << true;
    QTest::newRow("on-default off") << SettingKey::MarketCapitalization << QByteArray("MarketCapitalization=off")
                                    << true;
    QTest::newRow("on-default empty") << SettingKey::MarketCapitalization << QByteArray("MarketCapitalization=")
                                      << true;
    QTest::newRow("on-default 0") << SettingKey::Points << QByteArray("Points=0") << true;
}

void TestSettings::switches()
{
    QFETCH(SettingKey, key);
    QFETCH(QByteArray, line);
    QFETCH(bool, on);

    WriteFileBytes(path(), "[Settings]\r\n" + line + "\r\n");
    Settings settings(path());
    settings.open();
    QCOMPARE(settings.isOn(key), on);

    // Flipping happens in memory, with no flush. Whatever spelling was read, the new text is
    // exactly ON or OFF: a key read as on from "Points=Off" becomes "OFF".
    settings.setOn(key, !on);
    QCOMPARE(settings.isOn(key), !on);
    QCOMPARE(settings.text(key), on ? QStringLiteral("OFF") : QStringLiteral("ON"));
}

// Text that isn't wholly a number in range gives the default of 365, not a partial result.
void TestSettings::integers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("days");

    QTest::newRow("decimal") << QByteArray("Days=30") << 30;
    QTest::newRow("name in other case") << QByteArray("dAYS=30") << 30;
    // 1F is 1 × 16 + 15 = 31, with either prefix.
    QTest::newRow("0x hex") << QByteArray("Days=0x1F") << 31;
    QTest::newRow("$ hex") << QByteArray("Days=$1F") << 31;
    // integer() doesn't check whether the number makes sense for the key, so a caller has to
    // expect a negative count of days.
    QTest::newRow("negative") << QByteArray("Days=-4") << -4;
    QTest::newRow("trailing letters") << QByteArray("Days=12abc") << 365;
    QTest::newRow("empty") << QByteArray("Days=") << 365;
    // This is 2 to the power of 32. Cut to 32 bits it would read as 0, so the range has to be
    // checked before narrowing.
    QTest::newRow("out of range") << QByteArray("Days=4294967296") << 365;
}

void TestSettings::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, days);

    WriteFileBytes(path(), "[Settings]\r\n" + line + "\r\n");
    Settings settings(path());
    settings.open();
    QCOMPARE(settings.integer(SettingKey::Days), days);
}

void TestSettings::favoritesFallBackEachOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("symbols");

    // Taken from the store rather than spelled out, as these rows test when the fallback happens,
    // not what it contains.
    const QString defIds = Settings::defaultFavoriteIds();
    const QString defNames = Settings::defaultFavoriteNames();
    const QString defSymbols = Settings::defaultFavoriteSymbols();

    QTest::newRow("all stored") << QByteArray("FavoriteIds=bitcoin,ethereum\r\nFavoriteNames=Bitcoin,Ethereum\r\n"
                                              "FavoriteSymbols=btc,eth")
                                << "bitcoin,ethereum"
                                << "Bitcoin,Ethereum"
                                << "btc,eth";
    // Only the blank list is replaced. The stored ids and symbols stay, so the three lists can
    // differ in length after a fallback and a reader can't rely on equal counts.
    QTest::newRow("blank names") << QByteArray("FavoriteIds=bitcoin\r\nFavoriteNames=   \r\nFavoriteSymbols=btc")
                                 << "bitcoin" << defNames << "btc";
    QTest::newRow("empty ids, absent symbols")
        << QByteArray("FavoriteIds=\r\nFavoriteNames=Bitcoin") << defIds << "Bitcoin" << defSymbols;
    // Blank means empty or white space. A lone comma is kept as stored, although it splits into
    // two empty entries.
    QTest::newRow("only commas is not blank") << QByteArray("FavoriteSymbols=,") << defIds << defNames << ",";
}

void TestSettings::favoritesFallBackEachOnItsOwn()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, ids);
    QFETCH(QString, names);
    QFETCH(QString, symbols);

    WriteFileBytes(path(), "[Settings]\r\n" + lines + "\r\n");
    Settings settings(path());
    settings.open();
    QCOMPARE(settings.favorites(SettingKey::FavoriteIds), ids);
    QCOMPARE(settings.favorites(SettingKey::FavoriteNames), names);
    QCOMPARE(settings.favorites(SettingKey::FavoriteSymbols), symbols);

    // Blank set in memory falls back too.
    settings.setText(SettingKey::FavoriteIds, QStringLiteral(" \t "));
    QCOMPARE(settings.favorites(SettingKey::FavoriteIds), Settings::defaultFavoriteIds());
}

// Defaults are answered from memory, and merely starting the program leaves no trace in the
// folder.
void TestSettings::openingWritesNothing()
{
    Settings settings(path());
    settings.open();
    QVERIFY(!QFile::exists(path()));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestSettings::invalidFileIsDeletedAndDefaultsApply()
{
    // A lone E9 byte is an accented letter in Latin-1 but is not valid UTF-8. One such byte
    // condemns the whole file, so the readable Days=30 is lost as well.
    WriteFileBytes(path(), "[Settings]\r\nDays=30\r\nCryptocurrency=Caf\xE9\r\n");
    Settings settings(path());
    settings.open();
    QVERIFY(!QFile::exists(path()));
    QVERIFY(!settings.contains(SettingKey::Days));
    QCOMPARE(settings.integer(SettingKey::Days), 365);

    // The store stays usable after the deletion, and its next flush makes a new file with just the
    // value set since.
    settings.setInteger(SettingKey::Days, 10);
    QVERIFY(settings.flush());
    // The written form is a UTF-8 byte order mark, lines ending in CR LF and a blank line after
    // each section.
    QCOMPARE(ReadFileBytes(path()), QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=10\r\n\r\n"));
}

void TestSettings::unopenableStoreRunsInMemory()
{
    // A folder in the file's place can be neither read nor deleted.
    QVERIFY(QDir().mkdir(path()));
    Settings settings(path());
    settings.open();
    // Opening must leave the folder alone and still end with working defaults.
    QVERIFY(QFileInfo(path()).isDir());
    QCOMPARE(settings.integer(SettingKey::Days), 365);

    settings.setInteger(SettingKey::Days, 10);
    QCOMPARE(settings.integer(SettingKey::Days), 10);
    // The write fails, but the value set above was already readable: memory doesn't depend on the
    // file.
    QVERIFY(!settings.flush());
    QVERIFY(!settings.errorString().isEmpty());
}

void TestSettings::writesAndReadsBack()
{
    WriteFileBytes(path(), "[Settings]\r\nDays=30\r\nTheme=Dark\r\n\r\n[Language]\r\nFile=Deutsch.txt\r\n");
    Settings settings(path());
    settings.open();
    settings.setInteger(SettingKey::Days, 90);
    settings.setOn(SettingKey::View3D, true);
    settings.setText(SettingKey::Cryptocurrency, QStringLiteral("Ethereum (eth)"));
    settings.setInteger(SettingKey::Left, -20);
    QVERIFY2(settings.flush(), qPrintable(settings.errorString()));

    // Keys already in the file keep their places, new ones follow in the order they were set, and
    // the other section is carried over. The input had no byte order mark and no blank line at its
    // end; the output has both.
    QCOMPARE(ReadFileBytes(path()),
        QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=90\r\nTheme=Dark\r\n3D=ON\r\n"
                   "Cryptocurrency=Ethereum (eth)\r\nLeft=-20\r\n\r\n"
                   "[Language]\r\nFile=Deutsch.txt\r\n\r\n"));

    // A second store has nothing in memory, so these values can come only from the file.
    Settings again(path());
    again.open();
    QCOMPARE(again.integer(SettingKey::Days), 90);
    QVERIFY(again.isOn(SettingKey::View3D));
    QCOMPARE(again.text(SettingKey::Cryptocurrency), QStringLiteral("Ethereum (eth)"));
    QCOMPARE(again.integer(SettingKey::Left), -20);
    QVERIFY(!again.contains(SettingKey::Top));
    QCOMPARE(again.document().readString(QStringLiteral("Language"), QStringLiteral("File"), QString()),
        QStringLiteral("Deutsch.txt"));
}

// flush() doesn't create a missing folder, unlike the store calls tested further down.
void TestSettings::failedFlushKeepsValuesAndRetries()
{
    const QString folder = m_dir->filePath(QStringLiteral("later"));
    Settings settings(folder + QStringLiteral("/settings.ini"));
    settings.open();
    settings.setInteger(SettingKey::Days, 7);
    settings.setText(SettingKey::Price, QStringLiteral("EUR"));
    QVERIFY(!settings.flush());
    // This is the system's own wording for a missing path, passed on in the error text.
    QVERIFY2(settings.errorString().contains(QLatin1String("No such file or directory")),
        qPrintable(settings.errorString()));
    QCOMPARE(settings.integer(SettingKey::Days), 7);

    QVERIFY(QDir().mkdir(folder));
    // Nothing is set again between the two attempts, so the failed flush must have kept both
    // changes pending. Success then clears the old error.
    QVERIFY(settings.flush());
    QVERIFY(settings.errorString().isEmpty());
    QCOMPARE(ReadFileBytes(settings.filePath()), QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=7\r\nPrice=EUR\r\n\r\n"));
}

void TestSettings::storeMakesAMissingFolder()
{
    // Two levels are missing, so creating just the last folder wouldn't be enough.
    const QString folder = m_dir->filePath(QStringLiteral("a/b"));
    Settings settings(folder + QStringLiteral("/settings.ini"));
    settings.open();
    int reports = 0;
    // The handler is called on failed writes, so a count of 0 shows that making the folder wasn't
    // reported as a problem.
    settings.setWriteFailure([&](const QString &, const QString &) { ++reports; });
    QVERIFY(settings.storeInteger(SettingKey::Days, 30));
    QCOMPARE(reports, 0);
    QCOMPARE(ReadFileBytes(settings.filePath()), QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=30\r\n\r\n"));
}

void TestSettings::storeReportsWhyAndKeepsTheValue()
{
    // A file where the folder should be: the folder's reason is the one reported, not the file's.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    WriteFileBytes(blocker, "x");
    Settings settings(blocker + QStringLiteral("/settings.ini"));
    settings.open();
    QStringList reports;
    settings.setWriteFailure([&](const QString &path, const QString &reason) { reports << path << reason; });
    QVERIFY(!settings.storeOn(SettingKey::View3D, true));
    // One report adds two entries, the path and the reason, so a size of 2 means exactly one call.
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0], settings.filePath());
    QVERIFY2(reports[1].startsWith(QLatin1String("cannot create the folder")), qPrintable(reports[1]));
    // The value stays for the next write that works.
    QVERIFY(settings.isOn(SettingKey::View3D));
}

void TestSettings::storeTogetherIsAllOrNothing()
{
    Settings settings(path());
    settings.open();
    // Both lists change inside one call because they belong together by position; half a change
    // would pair ids with the wrong names.
    QVERIFY(settings.storeTogether([](Settings &s) {
        s.setText(SettingKey::FavoriteIds, QStringLiteral("bitcoin"));
        s.setText(SettingKey::FavoriteNames, QStringLiteral("Bitcoin"));
    }));
    QCOMPARE(settings.text(SettingKey::FavoriteNames), QStringLiteral("Bitcoin"));

    // A folder in the file's place: the write fails, and both changes are undone.
    QVERIFY(QFile::remove(path()));
    // The file written above is replaced by a folder of the same name, which makes the next write
    // fail after the changes were made in memory.
    QVERIFY(QDir().mkdir(path()));
    int reports = 0;
    settings.setWriteFailure([&](const QString &, const QString &) { ++reports; });
    QVERIFY(!settings.storeTogether([](Settings &s) {
        s.setText(SettingKey::FavoriteIds, QStringLiteral("ethereum"));
        s.setText(SettingKey::FavoriteNames, QStringLiteral("Ethereum"));
    }));
    // One report for the whole group, not one for each key.
    QCOMPARE(reports, 1);
    // The values go back to those before the call, not to the defaults. This differs from a single
    // store call, which keeps its value when the write fails.
    QCOMPARE(settings.text(SettingKey::FavoriteIds), QStringLiteral("bitcoin"));
    QCOMPARE(settings.text(SettingKey::FavoriteNames), QStringLiteral("Bitcoin"));
}

// Two windows on one settings folder, and a hand edit in between: each write keeps what the others
// changed, and a key changed by both holds the last writer's value.
void TestSettings::twoStoresKeepEachOthersChanges()
{
    WriteFileBytes(path(), "[Settings]\r\nDays=30\r\nTheme=Dark\r\n\r\n");
    Settings first(path());
    Settings second(path());
    first.open();
    second.open();

    QVERIFY(first.storeText(SettingKey::Theme, QStringLiteral("Light")));
    // The second store still has Theme=Dark from opening. Writing its whole memory would undo the
    // other's Light, so only its own change may go into the file.
    QVERIFY(second.storeInteger(SettingKey::Days, 90));
    QVERIFY(second.storeTogether([](Settings &s) {
        // Changes made straight to the document, in another section, are saved together with those
        // made through the setters.
        StorePriceAlertsLike(s.document());
        s.setOn(SettingKey::View3D, true);
    }));
    // By hand, while both run.
    QByteArray text = ReadFileBytes(path());
    // Changes one value and adds a key that neither store has seen.
    text.replace("Days=90", "Days=120\r\nPrice=EUR");
    WriteFileBytes(path(), text);
    QVERIFY(first.storeOn(SettingKey::StayOnTop, true));
    QVERIFY(second.storeText(SettingKey::Theme, QStringLiteral("Auto")));

    // Days and Price come from the hand edit, Theme from the second store's last write, and
    // StayOnTop from the first store's write just before it. No write brings back Days=90 or
    // Theme=Dark.
    QCOMPARE(ReadFileBytes(path()),
        QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=120\r\nPrice=EUR\r\nTheme=Auto\r\n3D=ON\r\nStayOnTop=ON\r\n\r\n"
                   "[Alerts]\r\nbitcoin/usd=50000\r\n\r\n"));
    // Each store reads what it wrote back as the file holds it.
    QCOMPARE(first.text(SettingKey::Theme), QStringLiteral("Light"));
    // The second store never set 120; it took the number over from the file during its last write.
    QCOMPARE(second.integer(SettingKey::Days), 120);
    QVERIFY(second.isOn(SettingKey::StayOnTop));
    // No lock file may stay behind once the writes are done.
    QVERIFY(!QFile::exists(path() + QStringLiteral(".lock")));
}

void TestSettings::removedKeyLeavesTheFile()
{
    WriteFileBytes(path(), "[Settings]\r\nCompareWith=ethereum\r\nDays=30\r\n\r\n");
    Settings first(path());
    Settings second(path());
    first.open();
    second.open();

    QVERIFY(second.storeInteger(SettingKey::Days, 90));
    // The first store read Days=30 at opening, yet removing its key must leave the 90 written
    // since.
    QVERIFY(first.storeRemoved(SettingKey::CompareWith));
    QCOMPARE(ReadFileBytes(path()), QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=90\r\n\r\n"));
    QVERIFY(!first.contains(SettingKey::CompareWith));
    QCOMPARE(first.text(SettingKey::CompareWith), QString());
    // The other store still held the key as it read it: its next write doesn't bring it back.
    QVERIFY(second.storeOn(SettingKey::StayOnTop, true));
    QCOMPARE(ReadFileBytes(path()), QByteArray("\xEF\xBB\xBF[Settings]\r\nDays=90\r\nStayOnTop=ON\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
