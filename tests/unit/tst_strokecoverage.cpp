#include "chart/strokecoverage.h"

#include <QtTest>
#include <map>
#include <utility>

namespace {

struct Coverage
{
    std::map<std::pair<int, int>, int> shares; // (x, y) -> 0..255
    bool ordered = true; // columns came left to right, each once
    bool inside = true; // every reported pixel lies inside the clip
    bool accepted = false;

    int at(int x, int y) const
    {
        const auto it = shares.find({ x, y });
        return it == shares.end() ? 0 : it->second;
    }
    long long ink() const
    {
        long long sum = 0;
        for (const auto &entry : shares)
            sum += entry.second;
        return sum;
    }
};

Coverage cover(const QList<QPointF> &points, double width, const QRect &clip)
{
    Coverage result;
    int lastX = INT_MIN;
    result.accepted = StrokeCoverageByColumn(points.constData(), int(points.size()), width, clip,
        [&](int x, int top, const std::uint8_t *shares, int rows) {
            result.ordered = result.ordered && x > lastX;
            lastX = x;
            for (int i = 0; i < rows; ++i) {
                result.inside = result.inside && clip.contains(x, top + i);
                if (shares[i] > 0)
                    result.shares[{ x, top + i }] = shares[i];
            }
        });
    return result;
}

const QRect kClip(0, 0, 64, 64);

} // namespace

class TestStrokeCoverage : public QObject
{
    Q_OBJECT

private slots:
    void shares_data();
    void shares();
    void inkIsTheStrokesArea_data();
    void inkIsTheStrokesArea();
    void refusesWhatItCannotDraw_data();
    void refusesWhatItCannotDraw();
    void farPointsStopAtTheClip();
};

void TestStrokeCoverage::shares_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::addColumn<QList<int>>("expected");

    // A 2 px line through pixel centres covers its row and half of each neighbour, as its area does
    QTest::newRow("level line") << QList<QPointF>{ { 2.5, 10.5 }, { 20.5, 10.5 } } << 2.0
                                << QList<QPoint>{ { 10, 8 }, { 10, 9 }, { 10, 10 }, { 10, 11 }, { 10, 12 } }
                                << QList<int>{ 0, 128, 255, 128, 0 };
    QTest::newRow("upright line") << QList<QPointF>{ { 10.5, 5.5 }, { 10.5, 15.5 } } << 2.0
                                  << QList<QPoint>{ { 8, 10 }, { 9, 10 }, { 10, 10 }, { 11, 10 }, { 12, 10 } }
                                  << QList<int>{ 0, 128, 255, 128, 0 };
    // The round cap reaches one pixel past the end, and rounds off the corner
    QTest::newRow("round cap") << QList<QPointF>{ { 2.5, 10.5 }, { 20.5, 10.5 } } << 2.0
                               << QList<QPoint>{ { 21, 10 }, { 22, 10 }, { 21, 9 }, { 1, 10 } }
                               << QList<int>{ 128, 0, 22, 128 };
    QTest::newRow("slant is symmetric") << QList<QPointF>{ { 0.5, 0.5 }, { 20.5, 20.5 } } << 2.0
                                        << QList<QPoint>{ { 10, 10 }, { 11, 10 }, { 10, 11 }, { 12, 10 }, { 10, 12 }, { 13, 10 } }
                                        << QList<int>{ 255, 202, 202, 22, 22, 0 };
    // Twice the pixels: a 4 px line centred on a pixel edge fills four rows and nothing else
    QTest::newRow("ratio 2") << QList<QPointF>{ { 4.0, 21.0 }, { 40.0, 21.0 } } << 4.0
                             << QList<QPoint>{ { 20, 18 }, { 20, 19 }, { 20, 20 }, { 20, 21 }, { 20, 22 }, { 20, 23 } }
                             << QList<int>{ 0, 255, 255, 255, 255, 0 };
    // Where pieces overlap, a pixel takes the larger share, not the sum: a line down and straight back up
    QTest::newRow("line back over itself") << QList<QPointF>{ { 5.5, 10.5 }, { 5.5, 20.5 }, { 5.5, 10.5 } } << 2.0
                                           << QList<QPoint>{ { 6, 15 }, { 5, 15 } } << QList<int>{ 128, 255 };
    // A join between a rise and a fall: full at the corner, nothing doubled beside it
    QTest::newRow("peak") << QList<QPointF>{ { 0.5, 20.5 }, { 10.5, 10.5 }, { 20.5, 20.5 } } << 2.0
                          << QList<QPoint>{ { 10, 10 }, { 10, 9 }, { 10, 8 }, { 10, 11 } }
                          << QList<int>{ 255, 128, 0, 202 };
    // Right of a steep piece's end, a pixel can still be nearest to the piece's inside, not to the flat piece after it
    QTest::newRow("past a steep piece's end") << QList<QPointF>{ { 0.5, 30.5 }, { 2.5, 10.5 }, { 20.5, 10.5 } } << 2.0
                                              << QList<QPoint>{ { 3, 12 }, { 3, 10 }, { 4, 12 } }
                                              << QList<int>{ 78, 255, 0 };
    QTest::newRow("lone point is a dot") << QList<QPointF>{ { 10.5, 10.5 } } << 2.0
                                         << QList<QPoint>{ { 10, 10 }, { 11, 10 }, { 11, 11 }, { 12, 10 } }
                                         << QList<int>{ 255, 128, 22, 0 };
}

void TestStrokeCoverage::shares()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, width);
    QFETCH(QList<QPoint>, pixels);
    QFETCH(QList<int>, expected);
    const Coverage coverage = cover(points, width, kClip);
    QVERIFY(coverage.accepted);
    QVERIFY(coverage.ordered);
    QVERIFY(coverage.inside);
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        const QPoint pixel = pixels[i];
        QVERIFY2(std::abs(coverage.at(pixel.x(), pixel.y()) - expected[i]) <= 1,
            qPrintable(QStringLiteral("pixel %1,%2: %3, expected %4")
                           .arg(pixel.x())
                           .arg(pixel.y())
                           .arg(coverage.at(pixel.x(), pixel.y()))
                           .arg(expected[i])));
    }
}

void TestStrokeCoverage::inkIsTheStrokesArea_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("area");
    const double pi = 3.14159265358979;
    // Length times width, plus the two half-discs of the caps
    QTest::newRow("level") << QList<QPointF>{ { 5.5, 30.5 }, { 55.5, 30.5 } } << 2.0 << 50 * 2.0 + pi;
    QTest::newRow("shallow slope") << QList<QPointF>{ { 5.2, 20.3 }, { 55.7, 31.1 } } << 2.0
                                   << std::hypot(50.5, 10.8) * 2.0 + pi;
    QTest::newRow("steep slope") << QList<QPointF>{ { 20.1, 3.3 }, { 31.6, 58.4 } } << 3.0
                                 << std::hypot(11.5, 55.1) * 3.0 + pi * 2.25;
    // A smooth curve in many short pieces: joins add nothing
    QList<QPointF> arc;
    double length = 0;
    for (int i = 0; i <= 100; ++i) {
        arc.append(QPointF(5.0 + i * 0.5, 32.0 + 20.0 * std::sin(i * 0.05)));
        if (i > 0)
            length += std::hypot(arc[i].x() - arc[i - 1].x(), arc[i].y() - arc[i - 1].y());
    }
    QTest::newRow("curve of short pieces") << arc << 2.0 << length * 2.0 + pi;
}

void TestStrokeCoverage::inkIsTheStrokesArea()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, width);
    QFETCH(double, area);
    const Coverage coverage = cover(points, width, kClip);
    QVERIFY(coverage.accepted);
    const double ink = coverage.ink() / 255.0;
    QVERIFY2(std::abs(ink - area) <= area * 0.02, qPrintable(QStringLiteral("ink %1, area %2").arg(ink).arg(area)));
}

void TestStrokeCoverage::refusesWhatItCannotDraw_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::newRow("out of order") << QList<QPointF>{ { 5.5, 5.5 }, { 20.5, 8.5 }, { 10.5, 9.5 } };
    QTest::newRow("not a number") << QList<QPointF>{ { 5.5, 5.5 }, { 20.5, qQNaN() } };
    QTest::newRow("infinite") << QList<QPointF>{ { 5.5, 5.5 }, { qInf(), 8.5 } };
}

void TestStrokeCoverage::refusesWhatItCannotDraw()
{
    QFETCH(QList<QPointF>, points);
    const Coverage coverage = cover(points, 2.0, kClip);
    QVERIFY(!coverage.accepted);
    QVERIFY(coverage.shares.empty());
}

// A point far below the plot (a zero on a log scale): the line plunges to the clip's edge and comes back up.
void TestStrokeCoverage::farPointsStopAtTheClip()
{
    const QRect clip(10, 10, 30, 30);
    const Coverage coverage = cover({ { 12.5, 20.5 }, { 20.5, 1e12 }, { 30.5, 25.5 } }, 2.0, clip);
    QVERIFY(coverage.accepted);
    QVERIFY(coverage.ordered);
    QVERIFY(coverage.inside);
    QCOMPARE(coverage.at(12, 39), 255); // down to the bottom row
    QCOMPARE(coverage.at(30, 39), 255); // and back up
    QCOMPARE(coverage.at(12, 20), 255);
    QCOMPARE(coverage.at(30, 25), 255);
    QCOMPARE(coverage.at(20, 39), 0);
}

QTEST_MAIN(TestStrokeCoverage)
#include "tst_strokecoverage.moc"
