/*
 * Checks price alerts from the text in the settings file to the moment one is crossed. A
 * PriceAlertSet holds the prices in ascending order, each once, and is written to text and read
 * back, by itself or through an IniFile under a key made of coin and currency. CrossedAlerts
 * compares two prices with such a set. AlertWatch remembers the previous price between updates, so
 * the order of the calls in watch() matters. The last test covers the price picked for a spot on
 * the chart.
 */
#include "chart/fullprecision.h"
#include "chart/pricealerts.h"
#include "core/inifile.h"
#include "core/localeformats.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <random>

namespace {

/// "U100 U200" / "D200 D100": the crossings in the order reported.
QString crossingsText(const std::vector<AlertCrossing> &crossings)
{
    QStringList parts;
    // The order is kept as reported, since it is part of what the tests check. QString::number
    // writes six significant digits by default, enough for the round prices used here.
    for (const AlertCrossing &c : crossings)
        parts << QChar(c.direction == CrossDirection::Up ? u'U' : u'D') + QString::number(c.price);
    return parts.join(u' ');
}

} // namespace

class TestPriceAlerts : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip_data();
    void textRoundTrip();
    void handEdits_data();
    void handEdits();
    void readerSurvivesAnyText();
    void settingsRoundTrip();
    void keys_data();
    void keys();
    void addRemoveBetween();
    void crossings_data();
    void crossings();
    void watch();
    void alertPriceAt_data();
    void alertPriceAt();
};

void TestPriceAlerts::textRoundTrip_data()
{
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<double> {} << "";
    // The set sorts the prices and drops the second 42000. The small price is written without an
    // exponent, as is the one in the next row.
    QTest::newRow("sorted, each once") << QList<double> { 45123.5, 42000, 0.000012, 42000 } << "0.000012;42000;45123.5";
    QTest::newRow("a bitcoin price of a small coin") << QList<double> { 1.23456e-9 } << "0.00000000123456";
    QTest::newRow("shortest form that reads back") << QList<double> { 0.1 + 0.2 } << "0.30000000000000004";
    // Very small and very large prices do get an exponent, as written out in full they would be
    // long rows of zeros.
    QTest::newRow("beyond plain numbers") << QList<double> { 1e-20, 1e20 } << "1e-20;1e+20";
}

void TestPriceAlerts::textRoundTrip()
{
    QFETCH(QList<double>, prices);
    QFETCH(QString, text);
    // The set is built from prices in any order, with repeats, so the text also shows what
    // building it does to them.
    const PriceAlertSet set(std::vector<double>(prices.begin(), prices.end()));
    QCOMPARE(set.toText(), text);
    QCOMPARE(PriceAlertSet::fromText(text), set);
}

void TestPriceAlerts::handEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("blanks and empty entries") << " 45000 ; 42000;;  ;42000 "
                                              << "42000;45000";
    // A bad entry is dropped alone and its neighbours stay. Hex, the names of infinity and NaN,
    // and an exponent without digits are no prices, even where a C number reader would take some
    // of them.
    QTest::newRow("not numbers") << "abc;42000;0x10;inf;nan;INF;4e"
                                 << "42000";
    QTest::newRow("not above zero") << "-5;0;-0;3"
                                    << "3";
    // The entry is dropped as a whole. Reading it up to the comma would set an alert at 42000 that
    // nobody entered.
    QTest::newRow("a decimal comma is no price") << "42000,5;100"
                                                 << "100";
    // Other ways of writing a number are read, but the set writes its own form back: 1E3 becomes
    // 1000.
    QTest::newRow("exponents and a plus") << "1E3;+7;2.5e-1"
                                          << "0.25;7;1000";
    QTest::newRow("too large for a double") << "1e999;5"
                                            << "5";
    // 200 ones make a number of about 1.1e199, which a double can hold. It is the entry's length
    // that rules it out, not its size.
    QTest::newRow("an over-long entry") << QString(200, u'1') + QStringLiteral(";5") << "5";
}

void TestPriceAlerts::handEdits()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QCOMPARE(PriceAlertSet::fromText(text).toText(), read);
}

// Any text reads as a valid set (ascending, each once, finite, above zero) that survives its own round trip.
void TestPriceAlerts::readerSurvivesAnyText()
{
    // The characters are chosen so that chance often builds something close to a price: exponents,
    // signs, "inf", "nan" and "0x". The semicolon is there twice to give more entries.
    const QString alphabet = QStringLiteral("0123456789.;;eE+-, \tainfx\u00e9");
    // The seed is fixed and the standard defines this generator's output, so each run tries the
    // same 20000 texts and a failure can be repeated.
    std::mt19937 rng(13);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(rng() % 40);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(int(rng() % alphabet.size()));
        const PriceAlertSet set = PriceAlertSet::fromText(text);
        const auto &p = set.prices();
        for (size_t k = 0; k < p.size(); ++k) {
            QVERIFY2(p[k] > 0 && std::isfinite(p[k]), qPrintable(text));
            // Strictly greater than the price before it covers both rules at once, ascending order
            // and no repeats.
            QVERIFY2(k == 0 || p[k] > p[k - 1], qPrintable(text));
        }
        QCOMPARE(PriceAlertSet::fromText(set.toText()), set);
    }
}

// The file reads the same whatever the program's locale: the numbers are written in the C locale.
void TestPriceAlerts::settingsRoundTrip()
{
    // setlocale returns a pointer to storage that a later call may overwrite. The name is
    // therefore copied before the locale is changed.
    const QByteArray oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // when installed; the writer must not care either way
    // Qt's default locale is separate from the C library's. Both are set to German, so a decimal
    // comma from either would show in the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    IniFile ini;
    PriceAlertSet bitcoin;
    QVERIFY(bitcoin.add(42000.5));
    QVERIFY(bitcoin.add(45000));
    StorePriceAlerts(ini, QStringLiteral("bitcoin"), QStringLiteral("usd"), bitcoin);
    StorePriceAlerts(ini, QStringLiteral("ethereum"), QStringLiteral("btc"), PriceAlertSet({ 0.0523 }));
    // An empty set is stored too: its key stays in the file with nothing after the equals sign,
    // and it reads back as no alerts.
    StorePriceAlerts(ini, QStringLiteral("dogecoin"), QStringLiteral("eur"), PriceAlertSet());
    const QByteArray bytes = ini.serialize();

    // The locales are put back before the bytes are checked. A failing QVERIFY leaves the test at
    // once, and the tests after it would otherwise run in German.
    std::setlocale(LC_NUMERIC, oldLocale.constData());
    QLocale::setDefault(QLocale::c());

    QVERIFY(bytes.contains("[Alerts]\r\nbitcoin/usd=42000.5;45000\r\nethereum/btc=0.0523\r\ndogecoin/eur=\r\n"));
    IniFile back;
    QVERIFY(back.parse(bytes));
    QCOMPARE(LoadPriceAlerts(back, QStringLiteral("bitcoin"), QStringLiteral("usd")), bitcoin);
    QCOMPARE(LoadPriceAlerts(back, QStringLiteral("ethereum"), QStringLiteral("btc")).prices(),
        std::vector<double> { 0.0523 });
    QVERIFY(LoadPriceAlerts(back, QStringLiteral("dogecoin"), QStringLiteral("eur")).isEmpty());
    // A key the file doesn't have gives an empty set too. The alerts set in dollars aren't found
    // under euros.
    QVERIFY(LoadPriceAlerts(back, QStringLiteral("bitcoin"), QStringLiteral("eur")).isEmpty());
}

void TestPriceAlerts::keys_data()
{
    QTest::addColumn<QString>("coin");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain ids as they are") << "bitcoin"
                                           << "usd"
                                           << "bitcoin/usd";
    QTest::newRow("hyphens and dots") << "usd-coin.e"
                                      << "btc"
                                      << "usd-coin.e/btc";
    QTest::newRow("a blank") << "a b"
                             << "usd"
                             << "a%20b/usd";
    // The slash between coin and currency is the only one left unescaped, so "a/b" with "usd"
    // can't be mixed up with another pair.
    QTest::newRow("a slash can't split the key") << "a/b"
                                                 << "usd"
                                                 << "a%2Fb/usd";
    // In an ini file an equals sign ends the key and brackets mark a section, so all of them are
    // escaped as well.
    QTest::newRow("no equals sign or section") << "x=y]"
                                               << "[eur"
                                               << "x%3Dy%5D/%5Beur";
}

void TestPriceAlerts::keys()
{
    QFETCH(QString, coin);
    QFETCH(QString, currency);
    QFETCH(QString, key);
    QCOMPARE(PriceAlertKey(coin, currency), key);

    // Whatever the id, the alerts come back from the file under their key.
    IniFile ini;
    StorePriceAlerts(ini, coin, currency, PriceAlertSet({ 7.0 }));
    IniFile back;
    QVERIFY(back.parse(ini.serialize()));
    QCOMPARE(LoadPriceAlerts(back, coin, currency).prices(), std::vector<double> { 7.0 });
}

void TestPriceAlerts::addRemoveBetween()
{
    PriceAlertSet set;
    QVERIFY(set.add(200));
    QVERIFY(set.add(100));
    QVERIFY(set.add(300));
    // add() tells whether the set changed. A price already there is refused, and so is anything
    // not finite and above zero.
    QVERIFY(!set.add(200));
    QVERIFY(!set.add(0));
    QVERIFY(!set.add(-1));
    QVERIFY(!set.add(std::nan("")));
    QVERIFY(!set.add(std::numeric_limits<double>::infinity()));
    QCOMPARE(set.toText(), QStringLiteral("100;200;300"));
    // The result is a pair of indexes, the second one past the last match, and both bounds are
    // included. From 150 to 300 that is 200 and 300, at indexes 1 and 2, so (1, 3).
    QCOMPARE(set.between(150, 300), std::make_pair(1, 3));
    QCOMPARE(set.between(100, 100), std::make_pair(0, 1));
    // Nothing lies in this range, so both indexes are the same: the place where such prices would
    // stand.
    QCOMPARE(set.between(301, 400), std::make_pair(3, 3));
    // Bounds given the wrong way round are an empty range and aren't swapped.
    QCOMPARE(set.between(300, 100), std::make_pair(0, 0));
    QVERIFY(set.remove(200));
    QVERIFY(!set.remove(200));
    QCOMPARE(set.toText(), QStringLiteral("100;300"));
}

void TestPriceAlerts::crossings_data()
{
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("latest");
    QTest::addColumn<QString>("crossed");

    const double nan = std::nan("");
    QTest::newRow("up through one") << 90.0 << 110.0 << "U100";
    QTest::newRow("up through two, ascending") << 90.0 << 250.0 << "U100 U200";
    QTest::newRow("down through two, descending") << 250.0 << 90.0 << "D200 D100";
    QTest::newRow("up through all") << 0.0 << 1000.0 << "U100 U200 U300";
    // Reaching an alert counts, while starting on it doesn't. Upward an alert is crossed if
    // previous < alert <= latest, downward if latest <= alert < previous. A price that stops on an
    // alert and then moves on is so told once, not twice.
    QTest::newRow("touching from below counts") << 90.0 << 100.0 << "U100";
    QTest::newRow("touching from above counts") << 110.0 << 100.0 << "D100";
    QTest::newRow("leaving a touch upward does not") << 100.0 << 110.0 << "";
    QTest::newRow("leaving a touch downward does not") << 100.0 << 90.0 << "";
    QTest::newRow("from a touch through the next") << 100.0 << 200.0 << "U200";
    QTest::newRow("no move") << 100.0 << 100.0 << "";
    QTest::newRow("between alerts") << 120.0 << 180.0 << "";
    // Without a price on both sides there is no move to compare, so an unknown price crosses
    // nothing.
    QTest::newRow("no previous price") << nan << 150.0 << "";
    QTest::newRow("no latest price") << 150.0 << nan << "";
}

void TestPriceAlerts::crossings()
{
    QFETCH(double, previous);
    QFETCH(double, latest);
    QFETCH(QString, crossed);
    QCOMPARE(crossingsText(CrossedAlerts(PriceAlertSet({ 100, 200, 300 }), previous, latest)), crossed);
}

// A refresh sequence: each crossing is told once; the first price of a coin, and of a coin after a change
// of coin or currency, crosses nothing.
void TestPriceAlerts::watch()
{
    const PriceAlertSet alerts({ 100 });
    const QString btcUsd = PriceAlertKey(QStringLiteral("bitcoin"), QStringLiteral("usd"));
    const QString btcEur = PriceAlertKey(QStringLiteral("bitcoin"), QStringLiteral("eur"));
    AlertWatch w;
    QCOMPARE(crossingsText(w.update(btcUsd, 90, alerts)), QString()); // no previous price
    QCOMPARE(crossingsText(w.update(btcUsd, 100, alerts)), QStringLiteral("U100"));
    QCOMPARE(crossingsText(w.update(btcUsd, 100, alerts)), QString());
    QCOMPARE(crossingsText(w.update(btcUsd, 105, alerts)), QString());
    QCOMPARE(crossingsText(w.update(btcUsd, std::nan(""), alerts)), QString()); // not remembered
    // The unknown price before this left 105 as the previous one. Had it been remembered, this
    // fall through 100 would go untold.
    QCOMPARE(crossingsText(w.update(btcUsd, 95, alerts)), QStringLiteral("D100"));
    QCOMPARE(crossingsText(w.update(btcEur, 150, alerts)), QString()); // a new currency
    // Only one previous price is kept, not one for each key. If the 95 in dollars were still
    // known, the 150 would report U100.
    QCOMPARE(crossingsText(w.update(btcUsd, 150, alerts)), QString()); // and back: a new start
    QCOMPARE(crossingsText(w.update(btcUsd, 50, alerts)), QStringLiteral("D100"));
    // Without this the next update would go from 50 to 150 and report U100.
    w.forget();
    QCOMPARE(crossingsText(w.update(btcUsd, 150, alerts)), QString());
    QCOMPARE(w.previous(), std::optional<double>(150));
}

void TestPriceAlerts::alertPriceAt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("perPixel");
    QTest::addColumn<double>("price");
    // The price is rounded to the power of ten that fits into a pixel. At 23.7 a pixel that is 10,
    // giving 42010, and at 0.05 in the next row it is 0.01.
    QTest::newRow("tens a pixel") << 42013.5827 << 23.7 << 42010.0;
    QTest::newRow("cents a pixel") << 42013.5827 << 0.05 << 42013.58;
    QTest::newRow("never finer than cents from 1 up") << 42013.5827 << 1e-6 << 42013.58;
    QTest::newRow("a coin in bitcoin") << 0.0523456789 << 0.001 << 0.052;
    // Below 1 the limit is six significant digits, not cents, so that cheap coins keep a usable
    // price.
    QTest::newRow("never finer than six digits below 1") << 0.0523456789 << 1e-12 << 0.0523457;
    // Rounding 3.2 to tens would give 0, which can't be an alert. The first digit is kept instead.
    QTest::newRow("a coarse pixel keeps the first digit") << 3.2 << 50.0 << 3.0;
    // With a pixel size of 0 only the limit of six digits is left to round by.
    QTest::newRow("no pixel size given") << 1.23456789e-9 << 0.0 << 1.23457e-9;
    QTest::newRow("zero") << 0.0 << 1.0 << std::nan("");
    QTest::newRow("negative") << -5.0 << 1.0 << std::nan("");
}

void TestPriceAlerts::alertPriceAt()
{
    QFETCH(double, value);
    QFETCH(double, perPixel);
    QFETCH(double, price);
    const double got = AlertPriceAt(value, perPixel);
    if (std::isnan(price)) {
        QVERIFY(std::isnan(got));
        return;
    }
    // QCOMPARE allows doubles a tiny relative difference, so the rounded price needn't match the
    // table's to the last bit. The comparison of the vectors below is exact.
    QCOMPARE(got, price);
    // The menu's text names exactly the price that is kept.
    QCOMPARE(PriceAlertSet::fromText(PriceAlertSet({ got }).toText()).prices(), std::vector<double> { got });
    QString shown = FullPrecisionPrice(got, LocaleFormats::enUS());
    shown.remove(u',');
    QCOMPARE(shown.toDouble(), got);
}

QTEST_GUILESS_MAIN(TestPriceAlerts)
#include "tst_pricealerts.moc"
