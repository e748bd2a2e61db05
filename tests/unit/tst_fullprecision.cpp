/*
 * Checks the text made for prices, and for the hover line that joins date, price and unit, in
 * American and German form. The rows of prices_data feed prices, which formats one value in both
 * locales and compares the exact text, so that digits, rounding and form are tested together with
 * the separators. The hover check goes through a separate function and uses fixed moments and
 * amounts. The tests share no state and may run in any order.
 */
#include "chart/fullprecision.h"
#include "core/localeformats.h"

#include <QtTest>

#include <cmath>

class TestFullPrecision : public QObject
{
    Q_OBJECT

private slots:
    void prices_data();
    void prices();
    void hoverText();
};

void TestFullPrecision::prices_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("enUS");
    QTest::addColumn<QString>("deDE");

    // From one upwards the form is fixed at two decimals, so 43012.5 gains a zero.
    QTest::newRow("bitcoin: grouped, two decimals") << 43012.5 << "43,012.50"
                                                    << "43.012,50";
    QTest::newRow("millions") << 1234567.891 << "1,234,567.89"
                              << "1.234.567,89";
    QTest::newRow("below a thousand: no separator") << 999.994 << "999.99"
                                                    << "999,99";
    QTest::newRow("one") << 1.0 << "1.00"
                         << "1,00";
    QTest::newRow("zero") << 0.0 << "0.00"
                          << "0,00";
    // Below one, six significant digits count from the first digit that isn't zero: 0.0523456789
    // keeps 523456, and the next digit, 7, rounds it up to 523457.
    QTest::newRow("a coin in bitcoin: six digits") << 0.0523456789 << "0.0523457"
                                                   << "0,0523457";
    // Only values below one lose their zeros: 0.5 stays "0.5" while 1.0 above is "1.00".
    QTest::newRow("trailing zeros dropped") << 0.5 << "0.5"
                                            << "0,5";
    QTest::newRow("below a cent") << 0.00123456 << "0.00123456"
                                  << "0,00123456";
    QTest::newRow("no scientific form for 0.00001") << 0.00001 << "0.00001"
                                                    << "0,00001";
    QTest::newRow("a billionth") << 1e-9 << "0.000000001"
                                 << "0,000000001";
    QTest::newRow("below a billionth") << 1.23456789e-9 << "0.00000000123457"
                                       << "0,00000000123457";
    QTest::newRow("the smallest fixed") << 1e-12 << "0.000000000001"
                                        << "0,000000000001";
    // The form is chosen after rounding: 9.999996e-13 becomes 1.00000e-12 at six digits, which is
    // just large enough for the fixed form.
    QTest::newRow("rounds up into fixed") << 9.999996e-13 << "0.000000000001"
                                          << "0,000000000001";
    QTest::newRow("beyond: scientific") << 1.23456789e-13 << "1.23457E-013"
                                        << "1,23457E-013";
    // The exponent is padded to three digits, and a mantissa of one digit has no decimal
    // separator, so both locales give the same text.
    QTest::newRow("one digit scientific") << 1e-15 << "1E-015"
                                          << "1E-015";
    // The double nearest to 0.1234565 lies just below the tie, so it rounds down. Rounding the
    // shortest decimal text instead would give 0.123457; the next row is the opposite case.
    QTest::newRow("0.1234565 is 0.123456499999...") << 0.1234565 << "0.123456"
                                                    << "0,123456";
    QTest::newRow("0.0001234565 is 0.000123456500...013") << 0.0001234565 << "0.000123457"
                                                          << "0,000123457";
    QTest::newRow("carry into a new digit") << 0.0999999996 << "0.1"
                                            << "0,1";
    QTest::newRow("just below one") << 0.99999949 << "0.999999"
                                    << "0,999999";
    // Rounding lifts the value to one, so it takes the two-decimal form and not "1".
    QTest::newRow("rounds up to one") << 0.9999995 << "1.00"
                                      << "1,00";
    QTest::newRow("negative below one") << -0.0523456789 << "-0.0523457"
                                        << "-0,0523457";
    QTest::newRow("negative rounding to minus one") << -0.9999999 << "-1.00"
                                                    << "-1,00";
    QTest::newRow("negative above one") << -1234.5 << "-1,234.50"
                                        << "-1.234,50";
    // Not a number has no digits to place, so the text is the same in both locales.
    QTest::newRow("not a number") << std::nan("") << "NAN"
                                  << "NAN";
}

void TestFullPrecision::prices()
{
    QFETCH(double, value);
    QFETCH(QString, enUS);
    QFETCH(QString, deDE);
    QCOMPARE(FullPrecisionPrice(value, LocaleFormats::enUS()), enUS);
    QCOMPARE(FullPrecisionPrice(value, LocaleFormats::deDE()), deDE);
}

void TestFullPrecision::hoverText()
{
    // 14 November 2023 22:13:20 UTC
    QCOMPARE(
        FullPrecisionHoverText(1700000000000.0, 0.0000123456, QStringLiteral("Bitcoin (Btc)"), LocaleFormats::enUS()),
        QStringLiteral("11/14/2023 10:13:20 PM\r0.0000123456 Bitcoin (Btc)"));
    // The same moment as above: the locale changes the order of the date, the clock from 12 to 24
    // hours and the separators, while the carriage return stays.
    QCOMPARE(FullPrecisionHoverText(1700000000000.0, 37261.55, QStringLiteral("EUR"), LocaleFormats::deDE()),
        QStringLiteral("14.11.2023 22:13:20\r37.261,55 EUR"));
}

QTEST_GUILESS_MAIN(TestFullPrecision)
#include "tst_fullprecision.moc"
