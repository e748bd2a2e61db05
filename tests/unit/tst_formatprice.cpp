/*
 * Tests how prices become text and how they are rounded to the value that this text shows. The
 * tables fix the expected results for both sets of separators and for the grouped form with two
 * decimals. The last test then runs FormatPrice() and RoundedPrice() against their reference
 * versions on a large number of generated values, which reaches cases that the tables do not list.
 */
#include "chart/formatprice.h"
#include "core/localeformats.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

class TestFormatPrice : public QObject
{
    Q_OBJECT

private slots:
    void rounds_data();
    void rounds();
    void decimalComma_data();
    void decimalComma();
    void roundedPrice_data();
    void roundedPrice();
    void twoDecimalsGrouped_data();
    void twoDecimalsGrouped();
    void fastRouteMatchesReference();
};

// The form depends on the value. Zero, negative values and those from one up get two decimals;
// values between zero and one get two significant digits without trailing zeros, so 0.5 stays
// "0.5" while -0.5 becomes "-0.50". What is still below 0.0001 after rounding is written in
// scientific form.
void TestFormatPrice::rounds_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 43012.5 << "43012.50";
    QTest::newRow("one") << 1.0 << "1.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("negative zero shows no sign") << -0.0 << "0.00";
    QTest::newRow("negative rounding to zero shows no sign") << -0.004 << "0.00";
    QTest::newRow("negative") << -3.14159 << "-3.14";
    QTest::newRow("negative halfway away from zero") << -2.125 << "-2.13";
    QTest::newRow("negative below one stays fixed") << -0.5 << "-0.50";
    QTest::newRow("halfway goes away from zero") << 2.125 << "2.13";
    // The nearest double to 1.005 is about 1.00499999999999989. Its first 18 digits already show
    // that it lies below halfway, so it rounds down.
    QTest::newRow("18-digit form below halfway") << 1.005 << "1.00";
    QTest::newRow("1.115 is 1.11499999999999999") << 1.115 << "1.11";
    QTest::newRow("8.345 is above halfway") << 8.345 << "8.35";
    QTest::newRow("carry into a new digit") << 999.996 << "1000.00";
    QTest::newRow("huge") << 1e20 << "100000000000000000000.00";
    QTest::newRow("beyond 18 digits") << 123456789012345678901234.0 << "123456789012345686000000.00";
    QTest::newRow("below one keeps two digits") << 0.123 << "0.12";
    // Two significant digits give 0.10, and the zero at the end is dropped.
    QTest::newRow("trailing zero dropped") << 0.0999 << "0.1";
    QTest::newRow("half") << 0.5 << "0.5";
    // The form is chosen by the value before rounding, so the result is "1" and not "1.00".
    QTest::newRow("rounds up to one") << 0.99996 << "1";
    QTest::newRow("0.995 is 0.994999999999999996") << 0.995 << "0.99";
    QTest::newRow("small coin") << 0.012345 << "0.012";
    QTest::newRow("two-digit halfway") << 0.125 << "0.13";
    QTest::newRow("0.145 is below halfway") << 0.145 << "0.14";
    // Exactly below halfway, but halfway when written to 18 digits: away from zero.
    QTest::newRow("0.0195 judged on 18 digits") << 0.0195 << "0.02";
    QTest::newRow("0.000155 judged on 18 digits") << 0.000155 << "0.00016";
    QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
    // Two digits round this value up to 0.00010, which reaches the limit for the fixed form; the
    // row with 0.000099449 stays at 9.9E-005, just below it.
    QTest::newRow("rounds up into fixed") << 0.000099996 << "0.0001";
    QTest::newRow("tiny in scientific form") << 0.0000123 << "1.2E-005";
    QTest::newRow("one digit scientific") << 0.00001 << "1E-005";
    QTest::newRow("just below fixed") << 0.000099449 << "9.9E-005";
    QTest::newRow("scientific judged on 18 digits") << 3.15e-05 << "3.2E-005";
    QTest::newRow("three-digit exponent") << 1.5e-300 << "1.5E-300";
    QTest::newRow("subnormal") << 5e-324 << "4.9E-324";
}

void TestFormatPrice::rounds()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatPrice(value, LocaleFormats::enUS()), text);
    // The table is checked against the reference too, so that the comparison of the two in the
    // last test rests on results that are known.
    QCOMPARE(FormatPriceReference(value, LocaleFormats::enUS()), text);
}

void TestFormatPrice::decimalComma_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("title price") << 43012.52 << "43012,52";
    QTest::newRow("no grouping") << 1234567.891 << "1234567,89";
    QTest::newRow("below one") << 0.5 << "0,5";
    QTest::newRow("scientific") << 0.0000123 << "1,2E-005";
}

void TestFormatPrice::decimalComma()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatPrice(value, LocaleFormats::deDE()), text);
}

void TestFormatPrice::roundedPrice_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("two decimals") << 43012.52341 << 43012.52;
    QTest::newRow("halfway") << 2.125 << 2.13;
    QTest::newRow("two significant digits") << 0.012345 << 0.012;
    QTest::newRow("up to one") << 0.99996 << 1.0;
    QTest::newRow("scientific") << 0.0000123 << 1.2e-5;
    // The result has to be plain zero; a negative zero would bring its sign back into later
    // output.
    QTest::newRow("negative rounding to zero") << -0.001 << 0.0;
    QTest::newRow("huge stays") << 1.2345678901234567e25 << 1.2345678901234567e25;
}

void TestFormatPrice::roundedPrice()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    // Exact: the stored point must be the very double that the title's text reads back as.
    QCOMPARE(RoundedPrice(value), rounded);
    // 0.0 and -0.0 compare as equal, so the sign needs a check of its own.
    QCOMPARE(std::signbit(RoundedPrice(value)), std::signbit(rounded));
}

void TestFormatPrice::twoDecimalsGrouped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("enText");
    QTest::newRow("grouped") << 37261.55 << "37,261.55";
    QTest::newRow("millions") << 1234567.891 << "1,234,567.89";
    QTest::newRow("three digits, no separator") << 999.5 << "999.50";
    QTest::newRow("negative") << -1234.5 << "-1,234.50";
    // This form keeps two decimals whatever the size, so a tiny price shows as 0.00 where
    // FormatPrice() would turn to scientific form.
    QTest::newRow("below a cent") << 0.0000123 << "0.00";
    QTest::newRow("halfway") << 1000.125 << "1,000.13";
}

void TestFormatPrice::twoDecimalsGrouped()
{
    QFETCH(double, value);
    QFETCH(QString, enText);
    QCOMPARE(FormatTwoDecimals(value, u'.', u','), enText);
    QString deText = enText;
    // Swaps the separators by way of a third character: "37,261.55" becomes "37#261.55", then
    // "37#261,55", then "37.261,55". Replacing directly would turn the first kind into the second
    // and then both back.
    deText.replace(u',', u'#').replace(u'.', u',').replace(u'#', u'.');
    QCOMPARE(FormatTwoDecimals(value, u',', u'.'), deText);
}

namespace {

double pow10(int e)
{
    return std::pow(10.0, e);
}

} // namespace

void TestFormatPrice::fastRouteMatchesReference()
{
    // The fixed seed gives the same random sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 rng(20231114);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> ulps(-3, 3);
    const LocaleFormats locale = LocaleFormats::enUS();

    int mismatches = 0;
    QString firstMismatch;
    const auto check = [&](double v) {
        const QString fast = FormatPrice(v, locale);
        const QString slow = FormatPriceReference(v, locale);
        const double fastValue = RoundedPrice(v);
        const double slowValue = RoundedPriceReference(v);
        // The values are compared bit by bit, so a difference in the last place or between 0.0 and
        // -0.0 counts as well.
        if (fast != slow || std::memcmp(&fastValue, &slowValue, sizeof(double)) != 0) {
            // Only the first mismatch is kept, as one example is enough to start from. With 17
            // significant digits the printed number reads back as the very same double.
            if (mismatches++ == 0)
                firstMismatch = QStringLiteral("%1: %2 vs %3").arg(v, 0, 'g', 17).arg(fast, slow);
        }
    };
    // Moves a value by up to three neighbouring doubles, upwards for positive steps and towards
    // zero for negative ones. Decimal halfway points mostly have no exact double, so both sides of
    // them are tried.
    const auto nudge = [&](double v) {
        const int steps = ulps(rng);
        for (int i = 0; i < std::abs(steps); ++i)
            v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
        return v;
    };

    for (int i = 0; i < 400000; ++i) {
        // Any magnitude a price can have, either sign.
        const double magnitude = pow10(int(unit(rng) * 42) - 26) * (1 + unit(rng) * 9);
        // The exponent runs from -26 to 15 and the factor from 1 to 10, so the magnitudes reach
        // from 1e-26 to about 1e16. Roughly one in five is made negative.
        check(unit(rng) < 0.2 ? -magnitude : magnitude);
        // Around the halfway points of two decimals.
        const double cents = std::floor(unit(rng) * pow10(int(unit(rng) * 13)));
        // With 212 cents this gives 212.5 / 100 = 2.125, halfway between 2.12 and 2.13.
        check(nudge((cents + 0.5) / 100));
        // Around the halfway points of two significant digits.
        const int mantissa = 10 + int(unit(rng) * 90);
        // The mantissa runs from 10 to 99 and the divisor from 1e2 to 1e23: 12 with 1e2 gives
        // 0.125, halfway between 0.12 and 0.13. The largest is 0.995, so these values stay in the
        // range of two significant digits.
        check(nudge((mantissa + 0.5) / pow10(2 + int(unit(rng) * 22))));
        // Values written with few decimals, as replies and users write them.
        check(std::floor(unit(rng) * 1e7) / pow10(int(unit(rng) * 8)));
        // Arbitrary bit patterns.
        const quint64 bits = rng();
        double any = 0;
        // Copying the bytes is the well-defined way to read the bits as a double. Infinities and
        // NaNs can come out of it and are left out, since they are no prices.
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            check(any);
    }
    // Checked once after the loop, so the message can give the total number of mismatches along
    // with the first one.
    QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, first %2").arg(mismatches).arg(firstMismatch)));
}

QTEST_GUILESS_MAIN(TestFormatPrice)
#include "tst_formatprice.moc"
