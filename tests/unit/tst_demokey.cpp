// The Demo API key goes to the configured CoinGecko API address only, and only a key that can't add a
// header of its own is sent.

#include "coingecko/demokey.h"

#include <QtTest>

// The two tests cover separate conditions: MaySendDemoKey() looks at where a request goes,
// IsUsableDemoKey() at the key itself.
class TestDemoKey : public QObject
{
    Q_OBJECT

private slots:
    void host_data();
    void host();
    void usableKey_data();
    void usableKey();
};

void TestDemoKey::host_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("send");
    const QString api = QStringLiteral("https://api.coingecko.test");
    const QString chart = QStringLiteral("/api/v3/coins/bitcoin/market_chart?vs_currency=usd&days=365");
    QTest::newRow("the chart request") << api << api + chart << true;
    QTest::newRow("the coin list request") << api << api + "/api/v3/coins/list" << true;
    QTest::newRow("host in capitals") << api << "https://API.CoinGecko.TEST" + chart << true;
    // 443 is the default port of https, so writing it out names the same address; the port 8443
    // below does not.
    QTest::newRow("the default port written out") << api << "https://api.coingecko.test:443" + chart << true;
    QTest::newRow("an address with a trailing slash") << api + '/' << api + chart << true;
    // The scheme has to agree as well as the host, or the key would travel unencrypted.
    QTest::newRow("plain http to the same host") << api << "http://api.coingecko.test" + chart << false;
    QTest::newRow("another port") << api << "https://api.coingecko.test:8443" + chart << false;
    QTest::newRow("the maker's site") << api << "https://quorvel.example/php/check2.php" << false;
    QTest::newRow("the paid API host") << api << "https://pro-api.coingecko.test" + chart << false;
    QTest::newRow("the site, not the API") << api << "https://www.coingecko.test/" << false;
    QTest::newRow("a look-alike ending") << api << "https://api.coingecko.test.example.net" + chart << false;
    // In a URL the part before the at sign is user information, so this request really goes to
    // example.net.
    QTest::newRow("the host as user name") << api << "https://api.coingecko.test@example.net" + chart << false;
    QTest::newRow("the host in the query") << api << "https://example.net/?to=https://api.coingecko.test" << false;
    // The dot makes it a different spelling of the host name, and the comparison does not treat
    // the two as equal.
    QTest::newRow("a trailing dot") << api << "https://api.coingecko.test." + chart << false;
    QTest::newRow("not a URL") << api << "api.coingecko.test" + chart << false;
    QTest::newRow("a backslash") << api << "https://example.net\\@api.coingecko.test/" << false;

    const QString demo = QStringLiteral("http://127.0.0.1:8765");
    QTest::newRow("the loopback demo") << demo << demo + chart << true;
    QTest::newRow("the loopback demo, other port") << demo << "http://127.0.0.1:8766" + chart << false;
    QTest::newRow("the loopback demo, other loopback name") << demo << "http://localhost:8765" + chart << false;
    QTest::newRow("IPv6 loopback") << "http://[::1]:8765"
                                   << "http://[::1]:8765" + chart << true;
    QTest::newRow("localhost") << "http://localhost:8765"
                               << "http://localhost:8765" + chart << true;
    // Request and configured address agree here, yet the key stays back: plain http is accepted
    // for loopback hosts only.
    QTest::newRow("plain http elsewhere is never trusted") << "http://api.coingecko.test"
                                                           << "http://api.coingecko.test" + chart << false;
    QTest::newRow("plain http to a 127 look-alike") << "http://127.0.0.1.example.net"
                                                    << "http://127.0.0.1.example.net" + chart << false;
    QTest::newRow("another scheme") << "ftp://api.coingecko.test"
                                    << "ftp://api.coingecko.test/x" << false;
    QTest::newRow("no address configured") << QString() << api + chart << false;
    // Neither side has a host, and two empty hosts must not pass as a match.
    QTest::newRow("an address without a host") << "https://"
                                               << "https:///api" << false;
}

void TestDemoKey::host()
{
    QFETCH(QString, api);
    QFETCH(QString, url);
    QFETCH(bool, send);
    // The request's URL comes first and the configured address second, the reverse of the columns.
    QCOMPARE(MaySendDemoKey(url, api), send);
}

void TestDemoKey::usableKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("problem"); ///< what the notice says instead of the key
    const QString control = QStringLiteral("it holds a blank or a control character");
    QTest::newRow("a demo key") << "CG-AbCdEfGhIjKlMnOpQrStUvWx" << true << QString();
    // 128 is the longest length accepted; the row with 129 marks the other side of the limit.
    QTest::newRow("128 characters") << QString(128, u'k') << true << QString();
    QTest::newRow("empty") << QString() << false << "it is empty";
    QTest::newRow("129 characters") << QString(129, u'k') << false << "it is longer than 128 characters";
    // A line break ends a header line, so whatever follows it in the key would go out as a header
    // of its own.
    QTest::newRow("a line break and a header") << "CG-abc\r\nX-Other: 1" << false << control;
    QTest::newRow("a blank inside") << "CG abc" << false << control;
    QTest::newRow("a tab") << "CG-abc\t" << false << control;
    // The length is given because the text would otherwise end at the NUL: six characters, the NUL
    // and the "x" make 8.
    QTest::newRow("a NUL") << QString::fromUtf8("CG-abc\0x", 8) << false << control;
    QTest::newRow("DEL") << "CG-abc\x7F" << false << control;
    QTest::newRow("a letter beyond ASCII") << "CG-äbc" << false << "it holds a character that is not ASCII";
}

void TestDemoKey::usableKey()
{
    QFETCH(QString, key);
    QFETCH(bool, usable);
    QFETCH(QString, problem);
    QCOMPARE(IsUsableDemoKey(key), usable);
    // The problem text is empty exactly for the usable keys. It has no full stop, since the notice
    // in Endpoints adds one.
    QCOMPARE(DemoKeyProblem(key), problem);
}

QTEST_GUILESS_MAIN(TestDemoKey)
#include "tst_demokey.moc"
