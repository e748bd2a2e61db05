/*
 * Runs the rain without a window: random numbers come from a script and drawing goes to a canvas
 * that keeps a list of its calls, so positions, characters and colours can be compared exactly.
 * InitMatrix has to come first, since it sets the grid size and fills the drop table; several
 * tests then overwrite drops with known ones. DrawDropChar is tried on single drops, MatrixTick on
 * the whole table. InitMatrix also draws random numbers, so a script meant for a tick is loaded
 * after it.
 */
#include "services/matrixrain.h"

#include <QTest>
#include <deque>

namespace {

// Answers the scripted values in turn, then 0; records the ranges asked for.
struct ScriptedRandom
{
    std::deque<int> next;
    QList<int> ranges;

    // The function keeps a pointer to this object, so the ScriptedRandom must outlive the
    // MatrixRain and stay where it is. The tests declare it first for that reason.
    MatrixRain::Random source()
    {
        return [this](int n) {
            ranges.append(n);
            if (next.empty())
                return 0;
            const int value = next.front();
            next.pop_front();
            return value;
        };
    }
};

// A fill has neither character nor colour, so c stays 0 and color keeps its default. x and y are
// pixels, not cells.
struct Call
{
    QString kind; // "fill" or "char"
    int x = 0;
    int y = 0;
    char16_t c = 0;
    MatrixColor color;
};

class RecordingCanvas final : public MatrixRain::Canvas
{
public:
    QList<Call> calls;
    void fillCell(int x, int y) override { calls.append({ "fill", x, y, 0, {} }); }
    void drawChar(int x, int y, char16_t c, MatrixColor color) override { calls.append({ "char", x, y, c, color }); }
};

} // namespace

class TestMatrixRain : public QObject
{
    Q_OBJECT
private slots:
    void everyColumnStartsWithTwoDrops();
    void tableHoldsAtMost5000();
    void headAtRowZeroHasNoTrail();
    void brightnessZeroIsBlackButErases();
    void tailWrapsOnShortWindows_data();
    void tailWrapsOnShortWindows();
    void speedSetsHowOftenTheHeadMoves_data();
    void speedSetsHowOftenTheHeadMoves();
    void dropRestartsBelowTheBottom();
};

void TestMatrixRain::everyColumnStartsWithTwoDrops()
{
    ScriptedRandom random;
    random.next = { 7, 2, 99 }; // the first drop: row, speed - 1, brightness
    MatrixRain rain(random.source());
    // Cells are 8 by 12 pixels and only whole ones count: 446 / 8 gives 55 columns and 374 / 12
    // gives 31 rows.
    rain.InitMatrix(446, 374);
    QCOMPARE(rain.matrixWidth(), 55);
    QCOMPARE(rain.matrixHeight(), 31);
    QCOMPARE(rain.dropCount(), 110);
    QCOMPARE(rain.drops()[0].row, 7);
    QCOMPARE(rain.drops()[0].speed, 3);
    QCOMPARE(rain.drops()[0].brightness, 99);
    QCOMPARE(rain.drops()[54].column, 54);
    // The table holds one drop for each column first and the second drops after them, so index 55
    // is back at column 0.
    QCOMPARE(rain.drops()[55].column, 0);
    QCOMPARE(random.ranges.mid(0, 3), (QList<int> { 31, 3, 100 }));
}

void TestMatrixRain::tableHoldsAtMost5000()
{
    MatrixRain rain;
    rain.InitMatrix(3000 * MatrixRain::charWidth, 120);
    QCOMPARE(rain.dropCount(), MatrixRain::MaxDrops);
    // Columns beyond the table's reach get one drop; the 3000 columns and 2000 second drops fill it.
    QCOMPARE(rain.drops()[2999].column, 2999);
    QCOMPARE(rain.drops()[4999].column, 1999);
    // On a full table AddDrop leaves the count as it is.
    rain.AddDrop();
    QCOMPARE(rain.dropCount(), MatrixRain::MaxDrops);
}

void TestMatrixRain::headAtRowZeroHasNoTrail()
{
    MatrixRain rain;
    rain.InitMatrix(80, 600); // 50 rows: no wrap
    // The values are column, row, speed, brightness and last character.
    TDrop drop { 3, 0, 1, 50, 0 };
    RecordingCanvas canvas;
    rain.DrawDropChar(canvas, u'q', drop);
    QCOMPARE(canvas.calls.size(), 2);
    QCOMPARE(canvas.calls[0].kind, "fill");
    QCOMPARE(canvas.calls[1].kind, "char");
    QCOMPARE(canvas.calls[1].y, 0);
    QCOMPARE(drop.lastChar, u'q');

    drop.row = 5;
    canvas.calls.clear();
    rain.DrawDropChar(canvas, u'v', drop);
    QCOMPARE(canvas.calls.size(), 3);
    // The trail one row above in the dim colour, then the head.
    QCOMPARE(canvas.calls[1].y, 4 * MatrixRain::charHeight);
    QVERIFY(canvas.calls[1].color == MatrixRain::TrailColor(50));
    QCOMPARE(canvas.calls[2].y, 5 * MatrixRain::charHeight);
    QCOMPARE(canvas.calls[2].x, 3 * MatrixRain::charWidth);
    QVERIFY(canvas.calls[2].color == MatrixRain::HeadColor(50));
    QCOMPARE(canvas.calls[2].c, u'v');
}

void TestMatrixRain::brightnessZeroIsBlackButErases()
{
    MatrixRain rain;
    rain.InitMatrix(80, 600);
    // Of 50 rows the head is at 45, so the cell to erase is 40 rows above, at row 5. With
    // brightness 0 both characters are still drawn, in black, which also paints over what stood
    // there.
    TDrop drop { 0, 45, 1, 0, 0 };
    RecordingCanvas canvas;
    rain.DrawDropChar(canvas, u'l', drop);
    QCOMPARE(canvas.calls.size(), 3);
    QCOMPARE(canvas.calls[0].kind, "fill");
    QCOMPARE(canvas.calls[0].y, 5 * MatrixRain::charHeight);
    QVERIFY(canvas.calls[1].color == MatrixColor {});
    QVERIFY(canvas.calls[2].color == MatrixColor {});
    // The brightest head and its trail, with integer division throughout.
    QVERIFY(MatrixRain::HeadColor(99) == (MatrixColor { 148, 252, 98 }));
    // Each part is a third of the head's with the remainder dropped: 148 / 3 = 49, 252 / 3 = 84,
    // 98 / 3 = 32.
    QVERIFY(MatrixRain::TrailColor(99) == (MatrixColor { 49, 84, 32 }));
}

// The erased cell lies 40 rows above the head, and a negative row is raised by the number of rows
// plus one until it is in range. With 33 rows the step is 34: head 10 gives -30, then 4; head 3
// gives -37, -3, then 31.
void TestMatrixRain::tailWrapsOnShortWindows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("tail");
    QTest::newRow("33 rows: six above") << 33 << 10 << 4;
    QTest::newRow("33 rows: top six rows wrap twice") << 33 << 3 << 31;
    QTest::newRow("33 rows: head at the top") << 33 << 0 << 28;
    QTest::newRow("33 rows: head past the bottom") << 33 << 34 << 28;
    // The step is 11 here: 2 - 40 = -38, and four steps lead to 6.
    QTest::newRow("10 rows: wraps four times") << 10 << 2 << 6;
    QTest::newRow("50 rows: forty above") << 50 << 45 << 5;
}

void TestMatrixRain::tailWrapsOnShortWindows()
{
    QFETCH(int, rows);
    QFETCH(int, head);
    QFETCH(int, tail);
    MatrixRain rain;
    rain.InitMatrix(80, rows * MatrixRain::charHeight);
    QCOMPARE(rain.matrixHeight(), rows);
    TDrop drop { 0, head, 1, 50, 0 };
    RecordingCanvas canvas;
    rain.DrawDropChar(canvas, u'q', drop);
    QCOMPARE(canvas.calls[0].kind, "fill");
    QCOMPARE(canvas.calls[0].y / MatrixRain::charHeight, tail);
}

// The first tick moves the head at any of these speeds; after that it moves on every speed-th
// tick, so speed 3 moves on ticks 1 and 4.
void TestMatrixRain::speedSetsHowOftenTheHeadMoves_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QList<int>>("rows"); // the head's row after each of six ticks
    QTest::newRow("speed 1") << 1 << QList<int> { 11, 12, 13, 14, 15, 16 };
    QTest::newRow("speed 2") << 2 << QList<int> { 11, 11, 12, 12, 13, 13 };
    QTest::newRow("speed 3") << 3 << QList<int> { 11, 11, 11, 12, 12, 12 };
}

void TestMatrixRain::speedSetsHowOftenTheHeadMoves()
{
    QFETCH(int, speed);
    QFETCH(QList<int>, rows);
    ScriptedRandom random;
    MatrixRain rain(random.source(), "qvl");
    rain.InitMatrix(8, 600); // one column, two drops
    rain.drops()[0] = { 0, 10, speed, 60, 0 };
    rain.drops()[1] = { 0, 30, 1, 60, 0 };
    QList<int> seen;
    for (int tick = 0; tick < 6; ++tick) {
        RecordingCanvas canvas;
        // Reloaded for each tick, which draws one number per drop as an index into "qvl". Neither
        // drop gets near the bottom of the 50 rows, so no restart uses up more.
        random.next = { 1, 2 }; // drop 0 draws 'v', drop 1 'l'
        rain.MatrixTick(canvas);
        seen.append(rain.drops()[0].row);
        // Between moves the head cell still gets a new character on every tick.
        QCOMPARE(canvas.calls.size(), 6);
        QCOMPARE(canvas.calls[2].c, u'v');
        QCOMPARE(canvas.calls[5].c, u'l');
    }
    QCOMPARE(seen, rows);
    QCOMPARE(rain.tickCount(), 6);
}

void TestMatrixRain::dropRestartsBelowTheBottom()
{
    ScriptedRandom random;
    MatrixRain rain(random.source());
    rain.InitMatrix(8, 10 * MatrixRain::charHeight);
    rain.drops()[0] = { 0, 10, 1, 60, 0 };
    rain.drops()[1] = { 0, 11, 1, 60, 0 };
    RecordingCanvas canvas;
    // Drops the ranges that InitMatrix asked for, so that only those of the tick are compared
    // below.
    random.ranges.clear();
    random.next = { 0, 0, 2, 98 }; // drop 0's character, drop 1's, then drop 1's new speed - 1 and brightness
    rain.MatrixTick(canvas);
    // Drop 0 passes row 11 (matrixHeight + 1) and stays; drop 1 goes beyond and restarts at the top.
    QCOMPARE(rain.drops()[0].row, 11);
    QCOMPARE(rain.drops()[1].row, 0);
    QCOMPARE(rain.drops()[1].column, 0);
    QCOMPARE(rain.drops()[1].speed, 3);
    QCOMPARE(rain.drops()[1].brightness, 98);
    // The first two 3s pick characters, the third the speed and 100 the brightness. No range is
    // asked for a row, because a restarted drop begins at row 0 in its old column.
    QCOMPARE(random.ranges, (QList<int> { 3, 3, 3, 100 }));
}

QTEST_GUILESS_MAIN(TestMatrixRain)
#include "tst_matrixrain.moc"
