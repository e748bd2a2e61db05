/*
 * Checks the text that a millisecond time stamp and a price turn into for chart hover labels and
 * CSV rows. Rows built by a _data function pass through QFETCH into the test of the same name,
 * which makes the call and compares the whole result. The number, hover and CSV tables build on
 * the rules that the plain text table sets out for time stamps. US and German formats are passed
 * in explicitly, so the expected strings do not depend on the machine's own locale.
 */
#include "chart/hovertext.h"
#include "chart/pricecsv.h"
#include "chart/timestamptotext.h"
#include "core/localeformats.h"

#include <QtTest>

#include <vector>

// csvLine_data has a table column of this type, and Qt Test stores column values by meta type. The
// macro must stand at global scope, ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(LocaleFormats)

namespace {

// 14 November 2023 22:13:20 UTC and that day's midnight.
constexpr double kEvening = 1700000000000.0;
// The two differ by 80000000 ms, which is 80000 s or 22 h 13 min 20 s, the time of day seen in the
// evening rows. Tests that change one constant must keep this one a whole multiple of 86400000, or
// the rows that expect a date alone fail.
constexpr double kMidnight = 1699920000000.0;

} // namespace

class TestTimestamp : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void fromNumber_data();
    void fromNumber();
    void hoverText_data();
    void hoverText();
    void floatToStr_data();
    void floatToStr();
    void csvLine_data();
    void csvLine();
    void csvBytes();
};

// Input is text, as a reply or file would hold it. Text that does not read as a whole 64-bit
// number counts as 0, and 0 is itself a midnight, so those rows expect the bare date 01/01/1970
// without a time.
void TestTimestamp::fromText_data()
{
    QTest::addColumn<QString>("ms");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");
    QTest::newRow("evening, UTC") << "1700000000000"
                                  << "11/14/2023 10:13:20 PM"
                                  << "14.11.2023 22:13:20";
    // With no time of day left over, the time part is omitted in both locales.
    QTest::newRow("midnight gives the date alone") << "1699920000000"
                                                   << "11/14/2023"
                                                   << "14.11.2023";
    // The 999 ms are cut off, not rounded: rounding would give 10:13:21 PM.
    QTest::newRow("milliseconds dropped") << "1700000000999"
                                          << "11/14/2023 10:13:20 PM"
                                          << "14.11.2023 22:13:20";
    // A single second is enough to bring the time part back. The 12-hour clock writes the hour
    // after midnight as 12 AM, the 24-hour one as 00.
    QTest::newRow("one second past midnight") << "1699920001000"
                                              << "11/14/2023 12:00:01 AM"
                                              << "14.11.2023 00:00:01";
    QTest::newRow("noon") << "1699963200000"
                          << "11/14/2023 12:00:00 PM"
                          << "14.11.2023 12:00:00";
    QTest::newRow("plus sign") << "+1700000000000"
                               << "11/14/2023 10:13:20 PM"
                               << "14.11.2023 22:13:20";
    QTest::newRow("not a number") << "abc"
                                  << "01/01/1970"
                                  << "01.01.1970";
    QTest::newRow("empty") << ""
                           << "01/01/1970"
                           << "01.01.1970";
    // The text is not cut at the point: the whole input counts as unreadable and gives 0, although
    // its leading digits alone would give the evening.
    QTest::newRow("fraction") << "1700000000000.5"
                              << "01/01/1970"
                              << "01.01.1970";
    QTest::newRow("blank before") << " 1700000000000"
                                  << "01/01/1970"
                                  << "01.01.1970";
    // This is 2 to the power 63, one more than a signed 64-bit number can hold, so it reads as 0.
    // The next row holds the largest value that still fits.
    QTest::newRow("beyond 64 bits") << "9223372036854775808"
                                    << "01/01/1970"
                                    << "01.01.1970";
    QTest::newRow("largest 64-bit") << "9223372036854775807"
                                    << "08/17/292278994 07:12:55 AM"
                                    << "17.08.292278994 07:12:55";
    // -999 / 1000 gives 0 seconds when cut toward zero, hence 1970 and no time. Rounding down
    // would give -1 and show the last second of 1969.
    QTest::newRow("truncation toward zero") << "-999"
                                            << "01/01/1970"
                                            << "01.01.1970";
    // -1500 ms becomes -1 s, one second before midnight. Rounding down would make it -2 s and show
    // 11:59:58 PM.
    QTest::newRow("before 1970") << "-1500"
                                 << "12/31/1969 11:59:59 PM"
                                 << "31.12.1969 23:59:59";
    // Exactly one day before the epoch: the rule for a bare date has to hold for negative
    // midnights too.
    QTest::newRow("midnight before 1970") << "-86400000"
                                          << "12/31/1969"
                                          << "31.12.1969";
    // 2000 is a leap year although it is a century year, because it divides by 400.
    QTest::newRow("leap day") << "951782400000"
                              << "02/29/2000"
                              << "29.02.2000";
}

// Both locales are checked on the same input, so a row fails if either the order and separators of
// the date or the 12-hour and 24-hour forms go wrong.
void TestTimestamp::fromText()
{
    QFETCH(QString, ms);
    QFETCH(QString, en);
    QFETCH(QString, de);
    QCOMPARE(TimestampToText(ms, LocaleFormats::enUS()), en);
    QCOMPARE(TimestampToText(ms, LocaleFormats::deDE()), de);
}

// The expected results are those of writing the number out as in floatToStr_data and then reading
// that text as in fromText_data. This explains why fractions and very large values end up at 1970.
void TestTimestamp::fromNumber_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("en");
    QTest::newRow("evening") << kEvening << "11/14/2023 10:13:20 PM";
    QTest::newRow("midnight") << kMidnight << "11/14/2023";
    // A half is exact in a double of this size, so the input keeps its fraction and is unreadable
    // as a whole number.
    QTest::newRow("a fraction reads as 0") << kEvening + 0.5 << "01/01/1970";
    // The largest whole value that is still written without an exponent. Its last 999 ms are
    // dropped, leaving 999999999999 s.
    QTest::newRow("15 digits still plain") << 999999999999999.0 << "09/27/33658 01:46:39 AM";
    // One more than the row above turns the text into 1E15, which does not read as a whole number.
    QTest::newRow("1e15 is scientific, reads as 0") << 1e15 << "01/01/1970";
    QTest::newRow("before 1970") << -1500.0 << "12/31/1969 11:59:59 PM";
}

void TestTimestamp::fromNumber()
{
    QFETCH(double, ms);
    QFETCH(QString, en);
    QCOMPARE(TimestampToText(ms, LocaleFormats::enUS()), en);
}

// The label is the date, a lone carriage return, the price with two decimals and digit grouping, a
// blank and the currency text unchanged.
void TestTimestamp::hoverText_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("text");
    QTest::newRow("evening") << kEvening << 37261.55 << "USD" << false << "11/14/2023 10:13:20 PM\r37,261.55 USD";
    QTest::newRow("midnight") << kMidnight << 37261.55 << "USD" << false << "11/14/2023\r37,261.55 USD";
    QTest::newRow("milliseconds dropped")
        << kEvening + 999 << 1.0 << "EUR" << false << "11/14/2023 10:13:20 PM\r1.00 EUR";
    // Two decimals are fixed here, so a small price shows as 0.00 and does not switch to an
    // exponent as FloatToStr does.
    QTest::newRow("tiny price") << kEvening << 0.0000123 << "USD" << false << "11/14/2023 10:13:20 PM\r0.00 USD";
    QTest::newRow("bitcoin as currency") << kEvening << 0.012 << "Bitcoin (Btc)" << false
                                         << "11/14/2023 10:13:20 PM\r0.01 Bitcoin (Btc)";
    // 0.125 is exact in binary, so this is a true tie: the expected .13 rounds it away from zero,
    // where rounding to even would give .12.
    QTest::newRow("millions, halfway") << kEvening << 1234567.125 << "TRY" << false
                                       << "11/14/2023 10:13:20 PM\r1,234,567.13 TRY";
    QTest::newRow("german") << kEvening << 37261.55 << "USD" << true << "14.11.2023 22:13:20\r37.261,55 USD";
}

void TestTimestamp::hoverText()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, currency);
    QFETCH(bool, german);
    QFETCH(QString, text);
    QCOMPARE(HoverText(x, y, currency, german ? LocaleFormats::deDE() : LocaleFormats::enUS()), text);
}

// Numbers keep at most 15 significant digits without trailing zeros or grouping. From 0.0001 up to
// below 1E15 they are plain, outside that range they take an exponent without plus sign or
// padding; the locale changes just the decimal mark.
void TestTimestamp::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("de");
    QTest::newRow("whole") << 43000.0 << "43000"
                           << "43000";
    QTest::newRow("two decimals") << 37261.55 << "37261.55"
                                  << "37261,55";
    QTest::newRow("smallest plain") << 0.0001 << "0.0001"
                                    << "0,0001";
    QTest::newRow("below plain") << 0.00009 << "9E-5"
                                 << "9E-5";
    QTest::newRow("scientific with decimals") << 0.0000012 << "1.2E-6"
                                              << "1,2E-6";
    // The sum is 0.30000000000000004 as a double; 15 digits hide the binary remainder.
    QTest::newRow("15 digits") << 0.1 + 0.2 << "0.3"
                               << "0,3";
    QTest::newRow("rounded to 15 digits") << 2.0 / 3 << "0.666666666666667"
                                          << "0,666666666666667";
    QTest::newRow("15 integer digits plain") << 999999999999999.0 << "999999999999999"
                                             << "999999999999999";
    QTest::newRow("16 integer digits") << 1e15 << "1E15"
                                       << "1E15";
    // Rounding to 15 digits carries into a sixteenth integer digit. The choice between plain and
    // exponent form must therefore go by the rounded value, or this would come out as
    // 1000000000000000.
    QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "1E15"
                                       << "1E15";
    QTest::newRow("large") << 123456789012345678.0 << "1.23456789012346E17"
                           << "1,23456789012346E17";
    QTest::newRow("negative") << -2.5 << "-2.5"
                              << "-2,5";
    QTest::newRow("zero") << 0.0 << "0"
                          << "0";
    // A present-day time stamp has 13 digits and stays plain, which the conversion from a number
    // relies on.
    QTest::newRow("time stamp") << kEvening << "1700000000000"
                                << "1700000000000";
}

void TestTimestamp::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, en);
    QFETCH(QString, de);
    QCOMPARE(FloatToStr(value, LocaleFormats::enUS()), en);
    QCOMPARE(FloatToStr(value, LocaleFormats::deDE()), de);
}

void TestTimestamp::csvLine_data()
{
    // A copy of the US formats with a date that holds both a comma and quotes, the two characters
    // that force quoting in CSV.
    LocaleFormats commaDate = LocaleFormats::enUS();
    commaDate.shortDateFormat = QStringLiteral("%b %d, %Y \"%a\"");

    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<LocaleFormats>("locale");
    QTest::addColumn<QString>("line");
    QTest::newRow("evening") << kEvening << 37261.55 << LocaleFormats::enUS() << "11/14/2023 10:13:20 PM,37261.55";
    QTest::newRow("midnight") << kMidnight << 43000.0 << LocaleFormats::enUS() << "11/14/2023,43000";
    QTest::newRow("scientific price") << kMidnight << 0.00009 << LocaleFormats::enUS() << "11/14/2023,9E-5";
    // A decimal comma would make a third field: that field is quoted.
    QTest::newRow("decimal comma quoted") << kEvening << 0.5 << LocaleFormats::deDE() << "14.11.2023 22:13:20,\"0,5\"";
    QTest::newRow("whole price needs no quotes")
        << kEvening << 43000.0 << LocaleFormats::deDE() << "14.11.2023 22:13:20,43000";
    // The field is enclosed in quotes and each quote inside is doubled, while the price beside it
    // stays bare: quoting is decided per field.
    QTest::newRow("date with a comma and quotes")
        << kMidnight << 1.5 << commaDate << "\"Nov 14, 2023 \"\"Tue\"\"\",1.5";
}

void TestTimestamp::csvLine()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(LocaleFormats, locale);
    QFETCH(QString, line);
    QCOMPARE(PriceCsvLine(x, y, locale), line);
}

void TestTimestamp::csvBytes()
{
    const LocaleFormats en = LocaleFormats::enUS();
    // Rows end with CR LF, the last one included, and no heading line comes first.
    QCOMPARE(PriceCsv({ kMidnight, kEvening }, { 43000.0, 0.0000012 }, en),
        QByteArray("11/14/2023,43000\r\n11/14/2023 10:13:20 PM,1.2E-6\r\n"));
    // Without points the result has no bytes at all, not even a line end.
    QCOMPARE(PriceCsv({}, {}, en).size(), 0);

    // UTF-8 without a byte-order mark: 14 March 2023 in a German long date form.
    LocaleFormats de = LocaleFormats::deDE();
    // %-d writes the day without padding; the month name brings in a letter outside ASCII, which
    // shows the encoding.
    de.shortDateFormat = QStringLiteral("%-d. %B %Y");
    // The umlaut takes the two bytes C3 A4. The r after the escape is no hex digit, so it ends the
    // escape; a letter from a to f there would be swallowed by it.
    QCOMPARE(PriceCsv({ 1678752000000.0 }, { 2.0 }, de), QByteArray("14. M\xC3\xA4rz 2023,2\r\n"));
}

QTEST_GUILESS_MAIN(TestTimestamp)
#include "tst_timestamp.moc"
