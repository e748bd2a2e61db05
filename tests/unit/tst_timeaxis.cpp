/*
 * Checks the layout of a time axis: which step is chosen for a range and a width in pixels, where
 * the ticks fall, and which of them carry a label. Ranges are UTC milliseconds since 1970 held in
 * doubles, and a fixed character width makes the results independent of fonts and time zone. One
 * test checks rules that hold for any axis, another compares exact label texts, and a third
 * expects no ticks from unusable input. The last covers cutting the seconds out of a time format.
 */
#include "chart/timeaxis.h"
#include "core/localeformats.h"

#include <QDateTime>
#include <QtTest>

#include <cmath>

namespace {

// 7 px a character: every label's width is known, so the steps are exact.
double monoWidth(const QString &text)
{
    return 7.0 * double(text.size());
}

// Negative before 1970. Whole milliseconds stay exact in a double up to 2^53, about 9.007e15,
// which includes the 8.64e15 used below.
double utcMs(int y, int m, int d, int h = 0, int min = 0)
{
    return double(QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toMSecsSinceEpoch());
}

QString stepName(const TimeStep &s)
{
    // Indexed by the unit's numeric value, so the order must follow the TimeUnit enumerators. A
    // count of 10 with minutes gives "10min".
    static const char *const units[] = { "s", "min", "h", "d", "w", "mo", "y" };
    return QString::number(s.count) + QLatin1String(units[int(s.unit)]);
}

LocaleFormats localeNamed(const QString &name)
{
    // Any name other than de_DE gives the US formats.
    return name == u"de_DE" ? LocaleFormats::deDE() : LocaleFormats::enUS();
}

} // namespace

class TestTimeAxis : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void labels_data();
    void labels();
    void degenerateRanges_data();
    void degenerateRanges();
    void shortTimeFormat_data();
    void shortTimeFormat();
};

void TestTimeAxis::steps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("span");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("timesOfDay");
    QTest::addColumn<int>("minLabels");

    const double t0 = utcMs(2023, 11, 14);
    const double day = 86400000.0;
    QTest::newRow("1 minute: seconds") << t0 << t0 + 60000 << 712.0 << "en_US"
                                       << "10s" << true << 2;
    QTest::newRow("1 hour: minutes") << t0 << t0 + 3600000 << 712.0 << "en_US"
                                     << "10min" << true << 2;
    // "03:00 AM" is 56 px wide and needs 72 with the gap. Over 712 px, 3 h steps lie 89 px apart,
    // but 2 h steps only 59.
    QTest::newRow("1 day: hours") << t0 << t0 + day << 712.0 << "en_US"
                                  << "3h" << true << 2;
    // "02:00" needs 35 + 16 = 51 px, so the 59 px of a 2 h step are enough.
    QTest::newRow("1 day, shorter German times") << t0 << t0 + day << 712.0 << "de_DE"
                                                 << "2h" << true << 2;
    // Ticks are 100 px apart, at 0, 100 and 200. The dates at both edges would stick out, which
    // leaves noon as the one label.
    QTest::newRow("1 day, narrow") << t0 << t0 + day << 200.0 << "en_US"
                                   << "12h" << true << 1;
    QTest::newRow("3 days: times of day") << t0 << t0 + 3 * day << 712.0 << "en_US"
                                          << "12h" << true << 2;
    // A date of ten characters needs 70 + 16 = 86 px; a day has about 102 here.
    QTest::newRow("7 days: dates") << t0 << t0 + 7 * day << 712.0 << "en_US"
                                   << "1d" << false << 2;
    QTest::newRow("30 days: weeks") << t0 << t0 + 30 * day << 712.0 << "en_US"
                                    << "1w" << false << 2;
    QTest::newRow("90 days: fortnights") << t0 << t0 + 90 * day << 712.0 << "en_US"
                                         << "2w" << false << 2;
    QTest::newRow("365 days: two months") << t0 << t0 + 365 * day << 712.0 << "en_US"
                                          << "2mo" << false << 2;
    QTest::newRow("365 days, wide: months") << t0 << t0 + 365 * day << 2000.0 << "en_US"
                                            << "1mo" << false << 2;
    // One year is about 71 px, less than the 86 a date needs, so the step doubles.
    QTest::newRow("10 years: two years") << t0 << t0 + 3650 * day << 712.0 << "en_US"
                                         << "2y" << false << 2;
    // No full second lies between the two ends, so the axis has a step but no ticks.
    QTest::newRow("a millisecond: no tick, no failure") << t0 + 1 << t0 + 2 << 712.0 << "en_US"
                                                        << "1s" << true << 0;
    QTest::newRow("two centuries") << utcMs(1900, 1, 1) << utcMs(2100, 1, 1) << 712.0 << "en_US"
                                   << "50y" << false << 2;
    // About 547,000 years in 712 px: a step of 100,000 years is some 130 px.
    QTest::newRow("all of time: ten thousands of years") << -8.64e15 << 8.64e15 << 712.0 << "en_US"
                                                         << "100000y" << false << 2;
}

// For every range: the expected step, and what holds for any axis: ticks ascending on the step's grid, at
// their pixels, labels inside the span and apart by the gap, and at least two labels to read.
void TestTimeAxis::steps()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, span);
    QFETCH(QString, locale);
    QFETCH(QString, step);
    QFETCH(bool, timesOfDay);
    QFETCH(int, minLabels);

    const double gap = 16;
    const TimeAxis axis = LayOutTimeAxis(from, to, span, monoWidth, localeNamed(locale), gap);
    QCOMPARE(stepName(axis.step), step);
    QCOMPARE(axis.timesOfDay, timesOfDay);

    int labelled = 0;
    // Far left of any pixel, so the first label passes the gap check.
    double lastRight = -1e300;
    for (size_t i = 0; i < axis.ticks.size(); ++i) {
        const AxisTick &t = axis.ticks[i];
        QVERIFY(t.value >= from && t.value <= to);
        QVERIFY(i == 0 || t.value > axis.ticks[i - 1].value);
        // Pixels follow time linearly: 3 h into a day on 712 px is 3 / 24 * 712 = 89.
        QVERIFY(std::abs(t.pixel - (t.value - from) * span / (to - from)) < 1e-6);
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(t.value), Qt::UTC);
        switch (axis.step.unit) {
        case TimeUnit::Week:
            // Monday. For steps of several weeks this checks the weekday, not which weeks are
            // picked.
            QCOMPARE(at.date().dayOfWeek(), 1);
            break;
        case TimeUnit::Month:
            QCOMPARE(at.date().day(), 1);
            // Counted from January: a step of 2 allows January, March, May and so on.
            QCOMPARE((at.date().month() - 1) % axis.step.count, 0);
            break;
        case TimeUnit::Year:
            QCOMPARE(at.date().dayOfYear(), 1);
            // Year -1 is followed by year 1, so earlier years are off by one against a grid that
            // counts a year 0, and the remainder would not be 0.
            if (at.date().year() > 0) // QDate counts no year 0
                QCOMPARE(at.date().year() % axis.step.count, 0);
            break;
        default: {
            // These units have a fixed length, and 1970 began at midnight UTC, so a plain
            // remainder tests the grid, for negative times too.
            const qint64 unit = axis.step.unit == TimeUnit::Second ? 1000
                : axis.step.unit == TimeUnit::Minute               ? 60000
                : axis.step.unit == TimeUnit::Hour                 ? 3600000
                                                                   : 86400000;
            QCOMPARE(qint64(t.value) % (unit * axis.step.count), 0);
        }
        }
        // A tick may go without a label, but its value and position were still checked above.
        if (t.text.isEmpty())
            continue;
        ++labelled;
        const double half = monoWidth(t.text) / 2;
        // Labels are centred on their tick: a 70 px date at pixel 0 would start at -35.
        QVERIFY(t.pixel - half >= 0 && t.pixel + half <= span);
        // With 3 h steps, "03:00 AM" at 89 ends at 117 and the next label starts at 150, which
        // leaves 33 px.
        QVERIFY2(t.pixel - half >= lastRight + gap, qPrintable(t.text));
        lastRight = t.pixel + half;
    }
    QVERIFY(labelled >= minLabels);
}

void TestTimeAxis::labels_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");

    const double day = 86400000.0;
    const double t0 = utcMs(2023, 11, 14);
    // Midnight at both edges: its date label would stick out, so those ticks have none.
    QTest::newRow("1 day, en_US") << t0 << t0 + day << "en_US"
                                  << QStringList { "", "03:00 AM", "06:00 AM", "09:00 AM", "12:00 PM", "03:00 PM",
                                         "06:00 PM", "09:00 PM", "" };
    QTest::newRow("1 day, de_DE") << t0 << t0 + day << "de_DE"
                                  << QStringList { "", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00", "14:00",
                                         "16:00", "18:00", "20:00", "22:00", "" };
    // Starts at 06:00, so the first tick is noon, about 59 px in, and the midnights fall inside
    // where their dates have room.
    QTest::newRow("3 days: midnights show the date")
        << t0 + day / 4 << t0 + 3.25 * day << "en_US"
        << QStringList { "12:00 PM", "11/15/2023", "12:00 PM", "11/16/2023", "12:00 PM", "11/17/2023" };
    QTest::newRow("30 days from a Tuesday: Mondays")
        << t0 << t0 + 30 * day << "de_DE" << QStringList { "20.11.2023", "27.11.2023", "04.12.2023", "11.12.2023" };
    // July 1 is 16 days in, about 31 px, while half a date takes 35, so that tick stays blank.
    QTest::newRow("a year from mid-June: every second month from January, the first too near the edge")
        << utcMs(2023, 6, 15) << utcMs(2024, 6, 15) << "en_US"
        << QStringList { "", "09/01/2023", "11/01/2023", "01/01/2024", "03/01/2024", "05/01/2024" };
    // The range crosses zero, so the ticks must land on full hours for negative times as well.
    QTest::newRow("before 1970") << utcMs(1969, 12, 31, 21) << utcMs(1970, 1, 1, 3) << "de_DE"
                                 << QStringList { "", "22:00", "23:00", "01.01.1970", "01:00", "02:00", "" };
}

void TestTimeAxis::labels()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);

    // The expected texts hold for just this width and gap; another width could choose another
    // step.
    const TimeAxis axis = LayOutTimeAxis(from, to, 712, monoWidth, localeNamed(locale), 16);
    QStringList got;
    for (const AxisTick &t : axis.ticks)
        got << t.text;
    // Weeks and months: compare the first labels only, as the last depend on the edge.
    if (got.size() > texts.size())
        got = got.mid(0, texts.size());
    QCOMPARE(got, texts);
}

void TestTimeAxis::degenerateRanges_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("span");

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Both ends are equal here, so scaling time to pixels would divide by zero.
    QTest::newRow("empty range") << 1.7e12 << 1.7e12 << 712.0;
    QTest::newRow("reversed range") << 1.8e12 << 1.7e12 << 712.0;
    // Comparisons with NaN are false, so a check that only asks whether the end is not after the
    // start would let it through.
    QTest::newRow("not a number") << nan << 1.7e12 << 712.0;
    QTest::newRow("infinite") << 1.7e12 << inf << 712.0;
    QTest::newRow("no width") << 1.7e12 << 1.8e12 << 0.0;
    QTest::newRow("width not a number") << 1.7e12 << 1.8e12 << nan;
    // Finite and in order, but far beyond a 64-bit integer, so it can't be converted to a date's
    // milliseconds.
    QTest::newRow("far beyond any date") << 1e300 << 2e300 << 712.0;
}

void TestTimeAxis::degenerateRanges()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, span);
    QVERIFY(LayOutTimeAxis(from, to, span, monoWidth, LocaleFormats::enUS()).ticks.empty());
}

void TestTimeAxis::shortTimeFormat_data()
{
    QTest::addColumn<QString>("longForm");
    QTest::addColumn<QString>("shortForm");
    // The separator before the seconds goes with them, while the AM/PM part after them stays.
    QTest::newRow("en_US") << "%I:%M:%S %p"
                           << "%I:%M %p";
    QTest::newRow("de_DE") << "%H:%M:%S"
                           << "%H:%M";
    // The separator need not be a colon.
    QTest::newRow("dots") << "%H.%M.%S"
                          << "%H.%M";
    // A flag between the percent sign and the S belongs to the field and goes too; the text behind
    // it stays.
    QTest::newRow("flagged seconds") << "%H:%M:%-S Uhr"
                                     << "%H:%M Uhr";
    QTest::newRow("no seconds") << "%H:%M"
                                << "%H:%M";
    // Nothing follows the last percent sign, so the scan must stop there and keep it.
    QTest::newRow("a lone percent at the end") << "%H:%M%"
                                               << "%H:%M%";
}

void TestTimeAxis::shortTimeFormat()
{
    QFETCH(QString, longForm);
    QFETCH(QString, shortForm);
    QCOMPARE(ShortTimeFormat(longForm), shortForm);
}

// Needs no display: the text widths come from monoWidth(), not from a font.
QTEST_GUILESS_MAIN(TestTimeAxis)
#include "tst_timeaxis.moc"
