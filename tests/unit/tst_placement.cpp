// Where a window's frame goes so that it can be seen: off every screen, larger than its screen, or as stored.

#include "app/placement.h"

#include <QtTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fits_data();
    void fits();
};

void TestPlacement::fits_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("fitted");

    const QList<QRect> one { QRect(0, 0, 1280, 800) };
    // A second screen to the right, lower and smaller.
    const QList<QRect> two { QRect(0, 0, 1280, 800), QRect(1280, 200, 1024, 600) };

    QTest::newRow("on screen stays") << QRect(100, 50, 712, 450) << one << QRect(100, 50, 712, 450);
    // 280 by 200 pixels of the frame are still on the screen, enough to leave it alone.
    QTest::newRow("partly off stays") << QRect(1000, 600, 712, 450) << one << QRect(1000, 600, 712, 450);
    // Only the columns 1250 to 1279 are visible, so the frame is centred: (1280 - 712) / 2 = 284
    // and (800 - 450) / 2 = 175.
    QTest::newRow("a sliver is not enough") << QRect(1250, 100, 712, 450) << one << QRect(284, 175, 712, 450);
    QTest::newRow("far off, written back as 32767")
        << QRect(32767, 32767, 712, 450) << one << QRect(284, 175, 712, 450);
    QTest::newRow("above and left") << QRect(-5000, -3000, 712, 450) << one << QRect(284, 175, 712, 450);
    QTest::newRow("larger than the screen") << QRect(0, 0, 1424, 900) << one << QRect(0, 0, 1280, 800);
    // Only the height is cut, from 1000 to 800, which forces y to 0. Width and x already fit and
    // stay.
    QTest::newRow("taller only, moved up") << QRect(300, 100, 712, 1000) << one << QRect(300, 0, 712, 800);
    QTest::newRow("across two screens stays") << QRect(1000, 300, 712, 450) << two << QRect(1000, 300, 712, 450);
    // The width is cut to the second screen's 1024, which fits only at its left edge, x 1280. The
    // height fits, so y stays at 250.
    QTest::newRow("too large for the small screen it is mostly on")
        << QRect(1300, 250, 1100, 500) << two << QRect(1280, 250, 1024, 500);
    // Centred on the second screen, counting its offset: 1280 + (1024 - 712) / 2 = 1436 and 200 +
    // (600 - 450) / 2 = 275.
    QTest::newRow("off both, nearest is the second") << QRect(5000, 400, 712, 450) << two << QRect(1436, 275, 712, 450);
    // With no screen to fit to, the frame comes back unchanged.
    QTest::newRow("no screens") << QRect(99999, 99999, 712, 450) << QList<QRect>() << QRect(99999, 99999, 712, 450);
}

void TestPlacement::fits()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, fitted);
    QCOMPARE(FitFrameToScreens(frame, screens), fitted);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
