/*
 * Checks WindowFullyCovered(), which tells whether the windows above hide a window's whole
 * rectangle between them. Each table row gives that rectangle, the ones above it and the expected
 * answer, and coverage() makes the one comparison.
 */
#include "desktop/windowcover.h"

#include <QtTest>

class TestWindowCover : public QObject
{
    Q_OBJECT

private slots:
    void coverage_data();
    void coverage();
};

void TestWindowCover::coverage_data()
{
    QTest::addColumn<QRect>("self");
    QTest::addColumn<QList<QRect>>("above");
    QTest::addColumn<bool>("covered");

    const QRect self(100, 100, 300, 200);
    QTest::newRow("no windows above") << self << QList<QRect> {} << false;
    QTest::newRow("one covering") << self << QList<QRect> { QRect(0, 0, 800, 600) } << true;
    QTest::newRow("exactly the same rectangle") << self << QList<QRect> { self } << true;
    // The first rectangle spans x 90 to 249 and the second starts at 250, so they meet without a
    // gap.
    QTest::newRow("two covering together")
        << self << QList<QRect> { QRect(90, 90, 160, 220), QRect(250, 90, 160, 220) } << true;
    // Starting at 251, the second leaves column 250 uncovered.
    QTest::newRow("two leaving a one-pixel gap")
        << self << QList<QRect> { QRect(90, 90, 160, 220), QRect(251, 90, 160, 220) } << false;
    QTest::newRow("one partly covering") << self << QList<QRect> { QRect(50, 50, 200, 400) } << false;
    // 199 rows from y 100 end at 298, while the window reaches 299.
    QTest::newRow("missing the bottom row") << self << QList<QRect> { QRect(100, 100, 300, 199) } << false;
    QTest::newRow("a window elsewhere") << self << QList<QRect> { QRect(500, 400, 100, 100) } << false;
    QTest::newRow("covered before a far window")
        << self << QList<QRect> { QRect(0, 0, 800, 600), QRect(900, 900, 10, 10) } << true;
    QTest::newRow("four quarters") << self
                                   << QList<QRect> { QRect(100, 100, 150, 100), QRect(250, 100, 150, 100),
                                          QRect(100, 200, 150, 100), QRect(250, 200, 150, 100) }
                                   << true;
    // A default QRect has no area; it counts as not covered, whatever lies above.
    QTest::newRow("empty self") << QRect() << QList<QRect> { QRect(0, 0, 800, 600) } << false;
}

void TestWindowCover::coverage()
{
    QFETCH(QRect, self);
    QFETCH(QList<QRect>, above);
    QFETCH(bool, covered);
    QCOMPARE(WindowFullyCovered(self, above), covered);
}

QTEST_GUILESS_MAIN(TestWindowCover)
#include "tst_windowcover.moc"
