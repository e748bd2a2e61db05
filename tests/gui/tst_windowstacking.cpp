#include "platform/windowstacking.h"

#include <QTest>
#include <QWidget>

class TestWindowStacking : public QObject
{
    Q_OBJECT

private slots:
    void coverage_data();
    void coverage();
    void stayOnTopKeepsPlaceAndVisibility();
    void unknownStackingCountsAsUncovered();
};

void TestWindowStacking::coverage_data()
{
    QTest::addColumn<QRect>("self");
    QTest::addColumn<QList<QRect>>("above");
    QTest::addColumn<bool>("covered");

    const QRect self(100, 100, 300, 200);
    QTest::newRow("no windows above") << self << QList<QRect> {} << false;
    QTest::newRow("one covering") << self << QList<QRect> { QRect(0, 0, 800, 600) } << true;
    QTest::newRow("exactly the same rectangle") << self << QList<QRect> { self } << true;
    QTest::newRow("two covering together")
        << self << QList<QRect> { QRect(90, 90, 160, 220), QRect(250, 90, 160, 220) } << true;
    QTest::newRow("two leaving a one-pixel gap")
        << self << QList<QRect> { QRect(90, 90, 160, 220), QRect(251, 90, 160, 220) } << false;
    QTest::newRow("one partly covering") << self << QList<QRect> { QRect(50, 50, 200, 400) } << false;
    QTest::newRow("missing the bottom row") << self << QList<QRect> { QRect(100, 100, 300, 199) } << false;
    QTest::newRow("a window elsewhere") << self << QList<QRect> { QRect(500, 400, 100, 100) } << false;
    QTest::newRow("covered before a far window")
        << self << QList<QRect> { QRect(0, 0, 800, 600), QRect(900, 900, 10, 10) } << true;
    QTest::newRow("four quarters") << self
                                   << QList<QRect> { QRect(100, 100, 150, 100), QRect(250, 100, 150, 100),
                                          QRect(100, 200, 150, 100), QRect(250, 200, 150, 100) }
                                   << true;
    QTest::newRow("empty self") << QRect() << QList<QRect> { QRect(0, 0, 800, 600) } << false;
}

void TestWindowStacking::coverage()
{
    QFETCH(QRect, self);
    QFETCH(QList<QRect>, above);
    QFETCH(bool, covered);
    QCOMPARE(WindowFullyCovered(self, above), covered);
}

void TestWindowStacking::stayOnTopKeepsPlaceAndVisibility()
{
    QWidget window;
    window.setGeometry(120, 80, 320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect geometry = window.geometry();

    SetStayOnTop(&window, true);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), geometry);

    SetStayOnTop(&window, false);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), geometry);

    // A hidden window takes the flag and stays hidden.
    QWidget hidden;
    SetStayOnTop(&hidden, true);
    QVERIFY(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!hidden.isVisible());
}

void TestWindowStacking::unknownStackingCountsAsUncovered()
{
    // The offscreen platform has no stacking order to read.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget cover;
    cover.setGeometry(window.geometry().adjusted(-50, -50, 50, 50));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    QCOMPARE(WindowFullyCovered(&window), false);
    QCOMPARE(WindowFullyCovered(nullptr), false);
}

QTEST_MAIN(TestWindowStacking)
#include "tst_windowstacking.moc"
