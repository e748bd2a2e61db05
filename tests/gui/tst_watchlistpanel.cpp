// The watchlist panel offscreen: its model under QAbstractItemModelTester, the sort and its keeping, a row charted by
// click, Enter or double click, stale rows muted, unknown values, a narrow panel, the screen reader's sentences and
// both looks' colours.
#include "app/theme.h"
#include "core/localeformats.h"
#include "markets/marketrow.h"
#include "markets/marketsreader.h"
#include "markets/watchlistcolours.h"
#include "markets/watchlistcolumns.h"
#include "markets/watchlistdelegate.h"
#include "markets/watchlistmodel.h"
#include "markets/watchlistpanel.h"
#include "markets/watchlisttext.h"
#include "support/samplereplies.h"
#include "widgets/colourmaths.h"
#include "widgets/infobar.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <ctime>

namespace {

constexpr qint64 NowMs = 1714564800000; // 2024-05-01 12:00 UTC

// Realistic rows: the demo's walks for the default favourites, as CoinGecko's /coins/markets writes them.
std::vector<WatchlistLine> sampleLines(qint64 nowMs = NowMs, const QStringList &extraIds = {})
{
    // The coins take the same way as a real answer: written as a reply, read by ReadMarketsReply,
    // then lined up with the favourites. The tests thus work on rows the reader itself produced.
    const QList<SampleReplies::Coin> coins = SampleReplies::defaultFavorites();
    SampleReplies::MarketsRequest request;
    request.vsCurrency = QStringLiteral("usd");
    request.perPage = 250;
    request.sparkline = true;
    request.windows = { QStringLiteral("1h"), QStringLiteral("24h"), QStringLiteral("7d") };
    const MarketsReply reply = ReadMarketsReply(SampleReplies::marketsReply(coins, request, nowMs));
    QStringList ids;
    for (const SampleReplies::Coin &coin : coins)
        ids << coin.id;
    // An id in extraIds that the reply doesn't name still gets a line, one marked as not found,
    // like gone-coin in unknownValuesShowAsUnknown.
    return LineUpWithFavorites(reply.rows, ids + extraIds);
}

// Fills in the price and the 24-hour change only. The other numbers stay unset, which the model
// shows as unknown, not as zero; a test that needs them sets them afterwards.
MarketRow coin(const QString &id, const QString &name, const QString &symbol, double price, double change24h)
{
    MarketRow r;
    r.id = id;
    r.name = name;
    r.symbol = symbol;
    r.price = price;
    r.change24h = change24h;
    return r;
}

// The ids in the order the rows are shown, so a sort or a refresh can be checked with one
// comparison.
QStringList rowIds(const WatchlistModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.idAt(row);
    return ids;
}

// The panel drawn at its size, as a window draws it.
QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so whatever the widget doesn't paint has to be cleared
    // first or the pixel counts would vary.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Pixels of a clearly coloured hue (the teal or red of a change) inside a rectangle.
int colouredPixels(const QImage &image, const QRect &rect)
{
    int n = 0;
    // bottom() and right() are the last pixels inside a QRect, hence <= in both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Saturation alone would mislead near white and black: 255,250,250 has the full HSL
            // saturation of 255 but a lightness of about 252, and is left out by the upper limit.
            // Pure red, with saturation 255 and lightness 127, counts; a grey has saturation 0 and
            // doesn't.
            n += c.hslSaturation() > 120 && c.lightness() > 40 && c.lightness() < 215 ? 1 : 0;
        }
    }
    return n;
}

// Where a cell of the table lies in the panel.
QRect cellInPanel(const WatchlistPanel &panel, int row, int column)
{
    const QTableView *table = panel.table();
    // visualRect answers in the viewport's coordinates, while the picture is taken of the whole
    // panel, so the corner has to be mapped to lie below the header and whatever stands above the
    // table.
    const QRect r = table->visualRect(table->model()->index(row, column));
    return QRect(table->viewport()->mapTo(&panel, r.topLeft()), r.size());
}

// Lets queued work finish before something is measured or counted. processEvents doesn't carry out
// deleteLater, so those deletions are sent by hand, and second, as the events handled first may
// ask for more of them.
void drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The macro specialises a template of Qt's, so it has to stand outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(WatchlistColumn)

class TestWatchlistPanel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: initTestCase runs once before the tests, cleanup after
    // each test and each data row, and a slot ending in _data feeds the one named like it without
    // the ending.
    void initTestCase();
    void cleanup();
    void modelPassesTheTester();
    void sortIsKeptAcrossRefreshes();
    void rowCharts_data();
    void rowCharts();
    void unknownValuesShowAsUnknown();
    void staleRowsAreMuted();
    void chartedCoinIsMarked();
    void narrowPanelDropsColumnsFromTheRight_data();
    void narrowPanelDropsColumnsFromTheRight();
    void screenReaderReadsSentences();
    void rowToolTipIsPlainLocalTime();
    void noticeIsPlainTextOnScreen();
    void coloursReadInBothLooks_data();
    void coloursReadInBothLooks();
};

void TestWatchlistPanel::initTestCase()
{
    // The light look is the one Qt chose at start-up; taken before any test changes it.
    ApplyLightLook(*qApp);
}

// Runs after a failed test too, so a test that turns the application dark can't pass that look on
// to the next.
void TestWatchlistPanel::cleanup()
{
    ApplyLightLook(*qApp);
    drain();
}

// Most of the checking is done by the tester, which listens to the model's signals and fails the
// test when they don't fit its rows. The steps below are chosen to make the model reset, reorder
// and change rows in different states.
void TestWatchlistPanel::modelPassesTheTester()
{
    WatchlistModel model(LocaleFormats::enUS());
    // Attached before the first rows come, so it sees each change, and declared after the model,
    // so it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<WatchlistLine> lines = sampleLines();
    // Guards the indexes used below, and makes the sorts worth something.
    QVERIFY(lines.size() > 10);
    model.setLines(lines);
    QCOMPARE(model.rowCount(), int(lines.size()));
    // Sorts, a refresh of the same favourites while sorted, a currency and a marked coin, then other favourites.
    model.sort(int(WatchlistColumn::Change24h), Qt::DescendingOrder);
    // An hour later, 3,600,000 ms: the ids are the same but the numbers differ, so rows change and
    // may change places while sorted.
    model.setLines(sampleLines(NowMs + 3600000));
    model.sort(int(WatchlistColumn::Coin), Qt::AscendingOrder);
    model.setCurrency(QStringLiteral("eur"), QStringLiteral("EUR"));
    model.setChartedCoin(lines[2].id);
    // The second call moves the mark, so the row that loses it and the row that gains it both
    // change.
    model.setChartedCoin(lines[3].id);
    // One favourite fewer, so this time the set of ids differs and not just the values.
    lines.pop_back();
    model.setLines(lines);
    QCOMPARE(model.rowCount(), int(lines.size()));
    // Column -1 means no sort: the rows go back to the favourites' order.
    model.sort(-1);
    model.setLines({});
    QCOMPARE(model.rowCount(), 0);
}

void TestWatchlistPanel::sortIsKeptAcrossRefreshes()
{
    WatchlistPanel panel(LocaleFormats::enUS());
    // Wide enough for the header of the 24-hour column to be on screen, as the clicks below are
    // aimed at it.
    panel.resize(1400, 700);
    panel.show();
    // Changes of 1, 5 and -2 give b, a, c when the largest comes first, an order that neither the
    // favourites, the names nor the prices give.
    const std::vector<WatchlistLine> first = {
        { "a", coin("a", "Alpha", "a", 10, 1) },
        { "b", coin("b", "Beta", "b", 20, 5) },
        { "c", coin("c", "Gamma", "c", 30, -2) },
    };
    panel.setLines(first, QDateTime::fromMSecsSinceEpoch(NowMs, Qt::UTC));
    // Made after the rows were set, so it counts what the clicks cause and nothing earlier.
    QSignalSpy sorted(&panel, &WatchlistPanel::sortChanged);
    QHeaderView *header = panel.table()->horizontalHeader();
    const auto clickHeader = [&](WatchlistColumn column) {
        // The middle of the section, in the coordinates of the header's viewport, where the click
        // is sent. Near an edge the press could start a resize instead.
        const int x = header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // The first click puts the largest change first.
    clickHeader(WatchlistColumn::Change24h);
    QCOMPARE(rowIds(*panel.model()), QStringList({ "b", "a", "c" }));
    QCOMPARE(sorted.count(), 1);
    // The signal carries the column as a plain number and the order, the same pair that setSort
    // takes below.
    QCOMPARE(sorted.last().at(0).toInt(), int(WatchlistColumn::Change24h));
    QCOMPARE(sorted.last().at(1).value<Qt::SortOrder>(), Qt::DescendingOrder);
    QCOMPARE(panel.sortColumn(), int(WatchlistColumn::Change24h));
    QCOMPARE(panel.sortOrder(), Qt::DescendingOrder);

    // The user's row stays selected as a refresh re-sorts the rows by their new changes.
    panel.table()->selectRow(0);
    // Only a's change is new, from 1 to 9, which lifts it above b. The selected coin moves from
    // row 0 to row 1, and the selection has to follow its id rather than stay on the row number.
    panel.setLines({ { "a", coin("a", "Alpha", "a", 10, 9) }, { "b", coin("b", "Beta", "b", 20, 5) },
                       { "c", coin("c", "Gamma", "c", 30, -2) } },
        QDateTime::fromMSecsSinceEpoch(NowMs + 60000, Qt::UTC));
    QCOMPARE(rowIds(*panel.model()), QStringList({ "a", "b", "c" }));
    const QModelIndexList selected = panel.table()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(WatchlistModel::IdRole).toString(), QStringLiteral("b"));

    // Then ascending, then the favourites' order again.
    clickHeader(WatchlistColumn::Change24h);
    QCOMPARE(rowIds(*panel.model()), QStringList({ "c", "b", "a" }));
    QCOMPARE(panel.sortOrder(), Qt::AscendingOrder);
    clickHeader(WatchlistColumn::Change24h);
    QCOMPARE(rowIds(*panel.model()), QStringList({ "a", "b", "c" }));
    QCOMPARE(panel.sortColumn(), -1);
    // Three clicks, three signals: the refresh in between re-sorted the rows without reporting a
    // changed sort.
    QCOMPARE(sorted.count(), 3);

    // A sort kept in the settings, given back at start, before and after the rows come.
    WatchlistPanel restored(LocaleFormats::enUS());
    // Set while the panel is empty: the sort has to wait for the rows and then apply to them. The
    // second setSort finds them there already.
    restored.setSort(int(WatchlistColumn::Price), Qt::DescendingOrder);
    restored.setLines(first, QDateTime());
    QCOMPARE(rowIds(*restored.model()), QStringList({ "c", "b", "a" }));
    restored.setSort(int(WatchlistColumn::Coin), Qt::AscendingOrder);
    QCOMPARE(rowIds(*restored.model()), QStringList({ "a", "b", "c" }));
    // The header's arrow has to follow a sort set by code as well as one set by a click.
    QCOMPARE(restored.table()->horizontalHeader()->sortIndicatorSection(), int(WatchlistColumn::Coin));
}

void TestWatchlistPanel::rowCharts_data()
{
    QTest::addColumn<QString>("gesture");
    // Only the mouse gestures use the column, to find the point they hit; the keyboard ones start
    // from the first column.
    QTest::addColumn<int>("column");
    QTest::newRow("click on the coin") << "click" << int(WatchlistColumn::Coin);
    QTest::newRow("click on the 7-day line") << "click" << int(WatchlistColumn::Sparkline);
    QTest::newRow("Enter") << "enter" << int(WatchlistColumn::Coin);
    QTest::newRow("Return after arrows") << "arrows" << int(WatchlistColumn::Coin);
    QTest::newRow("double click: its first click charts, once") << "double" << int(WatchlistColumn::Price);
}

void TestWatchlistPanel::rowCharts()
{
    QFETCH(QString, gesture);
    QFETCH(int, column);
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(1400, 700);
    panel.show();
    // The gestures need a window that is really up, with its geometry settled, for the focus and
    // the click's position.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const std::vector<WatchlistLine> lines = sampleLines();
    panel.setLines(lines, QDateTime());
    QSignalSpy activated(&panel, &WatchlistPanel::coinActivated);
    QTableView *table = panel.table();
    // The third row, so that two presses of Down from the top reach it in the "arrows" case.
    const int row = 2;
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    if (gesture == u"click") {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    } else if (gesture == u"enter") {
        table->setFocus();
        table->setCurrentIndex(table->model()->index(row, 0));
        QTest::keyClick(table, Qt::Key_Enter);
    } else if (gesture == u"arrows") {
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Right); // scrolls; the row stays
        // Moving the cursor must not chart anything by itself; only Return below may.
        QCOMPARE(activated.count(), 0);
        QTest::keyClick(table, Qt::Key_Return);
    } else {
        // A double click spelled out: a full click, then a second press that turns into the double
        // click. The first click already charts the coin, and the count below shows that the rest
        // adds nothing.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    }
    // Done before counting, so that a second activation still waiting in the queue would be
    // caught.
    drain();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), lines[size_t(row)].id);
    // The keyboard's cursor rests on the coin cell, whose accessible text is the row's sentence.
    QCOMPARE(table->currentIndex().column(), 0);
}

void TestWatchlistPanel::unknownValuesShowAsUnknown()
{
    WatchlistModel model(LocaleFormats::enUS());
    // Only the three texts are set; each number stays as a new MarketRow has it, which must read
    // as unknown.
    MarketRow bare;
    bare.id = QStringLiteral("bare-coin");
    bare.name = QStringLiteral("Bare");
    bare.symbol = QStringLiteral("bar");
    // The counterpart to the bare row: the price, the 24-hour change and the market cap are known
    // and zero, while the 7-day change is left unset to prove that the two aren't mixed up within
    // one row.
    MarketRow zeros = coin("zero", "Zero", "zro", 0, 0);
    zeros.marketCap = 0;
    zeros.rank = 1;
    // The lines follow the ids given, so row 0 is the bare coin, row 1 the zeros and row 2 the id
    // without a row.
    model.setLines(LineUpWithFavorites({ bare, zeros }, { "bare-coin", "zero", "gone-coin" }));
    const auto text = [&](int row, WatchlistColumn c) { return model.index(row, int(c)).data().toString(); };
    for (const WatchlistColumn c :
        { WatchlistColumn::Price, WatchlistColumn::Change1h, WatchlistColumn::Change24h, WatchlistColumn::Change7d,
            WatchlistColumn::MarketCap, WatchlistColumn::Volume24h, WatchlistColumn::Rank }) {
        // The same fact in three forms: a dash for the eye, a flag for code, and a word for the
        // screen reader, which might skip a dash.
        QCOMPARE(text(0, c), QStringLiteral("—"));
        QCOMPARE(model.index(0, int(c)).data(WatchlistModel::KnownRole).toBool(), false);
        QCOMPARE(model.index(0, int(c)).data(Qt::AccessibleTextRole).toString(), QStringLiteral("unknown"));
    }
    QCOMPARE(model.index(0, int(WatchlistColumn::Sparkline)).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("No 7-day line"));
    // A zero that CoinGecko sent is a zero.
    QCOMPARE(text(1, WatchlistColumn::Price), QStringLiteral("0.00"));
    QCOMPARE(text(1, WatchlistColumn::Change24h), QStringLiteral("0.0%"));
    QCOMPARE(text(1, WatchlistColumn::MarketCap), QStringLiteral("0.00"));
    QCOMPARE(text(1, WatchlistColumn::Change7d), QStringLiteral("—"));
    // A favourite the reply doesn't name: its id, and why there is nothing else.
    QCOMPARE(text(2, WatchlistColumn::Coin), QStringLiteral("gone-coin"));
    // The reason takes the place of the price, the first cell after the coin.
    QCOMPARE(text(2, WatchlistColumn::Price), QStringLiteral("not found on CoinGecko"));
    QCOMPARE(
        model.index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("gone-coin, not found on CoinGecko"));
    QCOMPARE(model.index(2, 0).data(WatchlistModel::FoundRole).toBool(), false);

    // On screen the words run across the row's cells.
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(900, 400);
    panel.show();
    panel.setLines(LineUpWithFavorites({ bare }, { "bare-coin", "gone-coin" }), QDateTime());
    // From the price, the second column, to the last: eight cells of the nine. The ordinary row
    // above keeps a span of 1, so the span belongs to the missing coin's row alone.
    QCOMPARE(panel.table()->columnSpan(1, int(WatchlistColumn::Price)), WatchlistColumnCount - 1);
    QCOMPARE(panel.table()->columnSpan(0, int(WatchlistColumn::Price)), 1);
}

void TestWatchlistPanel::staleRowsAreMuted()
{
    // cleanup() puts the light look back.
    ApplyDarkLook(*qApp);
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(1400, 500);
    panel.show();
    std::vector<WatchlistLine> lines = sampleLines();
    // Six rows are few enough to be on screen together in this height, as the pixel counts need
    // them drawn.
    lines.resize(6);
    panel.setLines(lines, QDateTime::fromMSecsSinceEpoch(NowMs, Qt::UTC));
    QVERIFY(!panel.isStale());
    // The layout has to be settled before the cells are measured, because the same rectangle is
    // used for all three pictures.
    drain();
    // An empty QRect united with another gives the other, so this grows into one rectangle around
    // both columns in all six rows, with whatever lies between them.
    QRect changes;
    for (int row = 0; row < 6; ++row) {
        changes |= cellInPanel(panel, row, int(WatchlistColumn::Change24h));
        changes |= cellInPanel(panel, row, int(WatchlistColumn::Sparkline));
    }
    QVERIFY(colouredPixels(picture(panel), changes) > 100);

    panel.setStale(true);
    QVERIFY(panel.isStale());
    const QImage stale = picture(panel);
    // Exactly none, where over a hundred were there before: stale rows lose the colours of their
    // changes and lines entirely.
    QCOMPARE(colouredPixels(stale, changes), 0);
    // Muted is not faded out: the rows' texts still stand out from the table.
    const QColor base = panel.table()->palette().color(QPalette::Base);
    const QRect price = cellInPanel(panel, 0, int(WatchlistColumn::Price));
    // Starts at 1, the contrast of a colour with itself. The edges of letters are blended into the
    // background, so the best pixel in the cell stands for the colour of the text.
    double best = 1;
    for (int y = price.top(); y <= price.bottom(); ++y)
        for (int x = price.left(); x <= price.right(); ++x)
            best = std::max(best, ContrastRatio(stale.pixelColor(x, y), base));
    QVERIFY2(best >= 3, qPrintable(QString::number(best)));

    // A good reply ends it.
    panel.setLines(lines, QDateTime::fromMSecsSinceEpoch(NowMs + 60000, Qt::UTC));
    QVERIFY(!panel.isStale());
    QVERIFY(colouredPixels(picture(panel), changes) > 100);
}

void TestWatchlistPanel::chartedCoinIsMarked()
{
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(1200, 400);
    panel.show();
    std::vector<WatchlistLine> lines = sampleLines();
    lines.resize(3);
    panel.setLines(lines, QDateTime());
    drain();
    // Row 1 on purpose: the marking has to work on a row other than the first, and the row has to
    // be compared with the alternate background below.
    const QRect cell = cellInPanel(panel, 1, 0);
    const int pad = WatchlistDelegate::padding(panel.table()->fontMetrics());
    // The marker's place before the name: empty until the row's coin is on the chart.
    const QRect marker(cell.left() + pad, cell.top(), pad, cell.height());
    const QColor base = panel.table()->palette().color(QPalette::AlternateBase);
    // Counts pixels that stand out from the row's background, whatever their hue, so the check
    // doesn't depend on the marker's colour.
    const auto inked = [&](const QImage &image) {
        int n = 0;
        for (int y = marker.top(); y <= marker.bottom(); ++y)
            for (int x = marker.left(); x <= marker.right(); ++x)
                n += ContrastRatio(image.pixelColor(x, y), base) >= 3 ? 1 : 0;
        return n;
    };
    // None at first, which also proves that the coin's name doesn't reach into the strip; the
    // pixels counted afterwards are therefore the marker's.
    QCOMPARE(inked(picture(panel)), 0);
    panel.setChartedCoin(lines[1].id);
    QVERIFY(inked(picture(panel)) > 4);
    QCOMPARE(panel.model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("On the chart"));
    // The other rows have no description at all, an invalid value rather than an empty text.
    QVERIFY(!panel.model()->index(0, 0).data(Qt::AccessibleDescriptionRole).isValid());
}

void TestWatchlistPanel::narrowPanelDropsColumnsFromTheRight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pointSize");
    // Rows with -1 make no claim about how many columns go, which depends on the font's real
    // widths; the checks on order and fit still apply to them.
    QTest::addColumn<int>("dropped"); // 0: none, 1: some, -1: whichever the width gives
    QTest::newRow("wide: every column") << 1600 << 9 << 0;
    QTest::newRow("a dock's width") << 700 << 9 << -1;
    QTest::newRow("narrow") << 420 << 9 << 1;
    QTest::newRow("too narrow for the kept ones") << 150 << 9 << 1;
    QTest::newRow("large font, wide") << 1600 << 20 << -1;
    QTest::newRow("large font, narrow") << 500 << 20 << 1;
}

void TestWatchlistPanel::narrowPanelDropsColumnsFromTheRight()
{
    QFETCH(int, width);
    QFETCH(int, pointSize);
    QFETCH(int, dropped);
    WatchlistPanel panel(LocaleFormats::enUS());
    // Set before the rows come, since the column widths under test depend on it.
    QFont font = panel.font();
    font.setPointSize(pointSize);
    panel.setFont(font);
    panel.resize(width, 600);
    panel.show();
    // Beside the usual rows, one whose numbers are wider than the headers above them.
    std::vector<WatchlistLine> lines = sampleLines();
    // Long digits, a minus sign and values close to a change of size, such as 999.96 thousand
    // million, so that a column sized by its header alone would cut them off.
    MarketRow wide = coin("wide", "Wide Numbers", "wide", 123456789.5, -1234.56);
    wide.change1h = 999.99;
    wide.marketCap = 1.0e15;
    wide.volume24h = 999.96e9;
    wide.rank = 12345;
    lines.push_back({ wide.id, wide });
    panel.setLines(lines, QDateTime());
    panel.setChartedCoin(panel.model()->idAt(0));
    drain();
    QTableView *table = panel.table();
    // One character per column from left to right, x for shown and a dot for hidden. It makes the
    // checks below simple and tells the whole state when one fails.
    QString shown;
    for (int c = 0; c < WatchlistColumnCount; ++c)
        shown += table->isColumnHidden(c) ? u'.' : u'x';
    if (dropped == 0)
        QCOMPARE(shown, QStringLiteral("xxxxxxxxx"));
    else if (dropped == 1)
        QVERIFY2(shown.contains(u'.'), qPrintable(shown));
    // Coin, price and 24 h always; the others go from the right: none is left out while one to its right shows.
    bool leftOut = false;
    for (int c = 0; c < WatchlistColumnCount; ++c) {
        const bool kept = IsWatchlistColumnKept(WatchlistColumn(c));
        QVERIFY2(!kept || shown[c] == u'x', qPrintable(shown));
        if (!kept) {
            QVERIFY2(!leftOut || shown[c] == u'.', qPrintable(shown));
            leftOut = leftOut || shown[c] == u'.';
        }
    }
    // Every number shown fits its column whole, and the shown columns fit the panel unless only the kept ones are left.
    const QFontMetrics fm(table->font());
    const int pad = WatchlistDelegate::padding(fm);
    int total = 0;
    for (int c = 0; c < WatchlistColumnCount; ++c) {
        if (table->isColumnHidden(c))
            continue;
        // Only shown columns are added up, for the comparison with the viewport at the end.
        total += table->columnWidth(c);
        // These two hold a name and a drawing, not a number that has to fit whole.
        if (c == int(WatchlistColumn::Coin) || c == int(WatchlistColumn::Sparkline))
            continue;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString text = table->model()->index(row, c).data().toString();
            // The padding counts twice, once on each side of the text. Each row is measured,
            // including those that are scrolled out of view.
            QVERIFY2(fm.horizontalAdvance(text) + 2 * pad <= table->columnWidth(c),
                qPrintable(QStringLiteral("%1 in column %2 (%3 px)").arg(text).arg(c).arg(table->columnWidth(c))));
        }
    }
    for (int c = 0; c < WatchlistColumnCount; ++c) {
        if (table->isColumnHidden(c))
            continue;
        const QString label = table->model()->headerData(c, Qt::Horizontal).toString();
        // The header's label whole too (its fractional width, as it is shortened by).
        const QFontMetricsF hm(table->horizontalHeader()->font());
        QVERIFY2(hm.horizontalAdvance(label) + 2 * pad <= table->columnWidth(c),
            qPrintable(QStringLiteral("header %1 in %2 px").arg(label).arg(table->columnWidth(c))));
    }
    // Coin, price and 24 hours are columns 0, 1 and 3. When nothing else is left, no more can be
    // dropped, so the table may be wider than its viewport, as a panel of 150 pixels forces it to
    // be.
    const bool onlyKept = shown == QStringLiteral("xx.x.....");
    if (!onlyKept)
        QVERIFY2(total <= table->viewport()->width(),
            qPrintable(QStringLiteral("%1 > %2").arg(total).arg(table->viewport()->width())));
}

void TestWatchlistPanel::screenReaderReadsSentences()
{
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(1200, 500);
    panel.show();
    MarketRow eth = coin("ethereum", "Ethereum", "eth", 3012.5, 2.3);
    // A falling value beside a rising one: the sentence has to say "down 4.1", not read out a
    // minus sign.
    eth.change7d = -4.1;
    // The lowest and highest values stand in the middle, so first, last, low and high are four
    // different numbers and a mix-up would show in the sentence.
    eth.sparkline = { 2950.1, 2901, 3050.25, 3012.5 };
    panel.setLines(LineUpWithFavorites({ eth }, { "ethereum", "gone-coin" }), QDateTime());
    QTableView *table = panel.table();
    // Asked through Qt's accessibility interface, as a screen reader does, so this covers the
    // table's answers as well as the model's roles.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Watchlist"));
    QAccessibleTableInterface *grid = iface->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->cellAt(0, 0)->text(QAccessible::Name),
        QStringLiteral("Ethereum, ETH, 3,012.50 US dollars, up 2.3 per cent in 24 hours, down 4.1 per cent in 7 days"));
    QAccessibleInterface *line = grid->cellAt(0, int(WatchlistColumn::Sparkline));
    QCOMPARE(line->text(QAccessible::Name),
        QStringLiteral("Last 7 days: from 2,950.10 to 3,012.50 US dollars, low 2,901.00, high 3,050.25"));
    // The description repeats the sentence, for a reader that speaks that instead of the name.
    QCOMPARE(line->text(QAccessible::Description), line->text(QAccessible::Name));
    QCOMPARE(grid->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("gone-coin, not found on CoinGecko"));
    // One Tab stop: the arrows move inside.
    QVERIFY(!table->tabKeyNavigation());
    QCOMPARE(table->focusPolicy(), Qt::StrongFocus);
    // Giving the panel the focus thus lands in the table, where the keys work.
    QCOMPARE(panel.focusProxy(), table);
}

void TestWatchlistPanel::rowToolTipIsPlainLocalTime()
{
    // A zone with a half hour, so that a time left in UTC, or shifted by whole hours, reads wrong.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read the zone just set; the variable alone may not change times already
    // being converted.
    tzset();
    MarketRow row = coin("x", "<b>Bold</b> & Co", "x&y", 3012.5, 2.3);
    row.high24h = 3050.25;
    row.low24h = 2901;
    row.marketCap = 362.5e9;
    // 12:34:56 UTC plus 5:30 is 18:04:56, hence "06:04:56 PM" in the list of expected parts.
    row.lastUpdated = QStringLiteral("2024-05-01T12:34:56.789Z");
    // Has no high, low, volume or time of update, so its tooltip must say "unknown" for them.
    MarketRow unknown = coin("u", "Unknown", "u", 1, 1);
    WatchlistModel model(LocaleFormats::enUS());
    model.setLines(LineUpWithFavorites({ row, unknown }, { "x", "u" }));
    const QString tip = model.index(0, int(WatchlistColumn::Price)).data(Qt::ToolTipRole).toString();
    // The tooltip is already a finished text, so the zone can go. It goes before the first check
    // because a failed check leaves the function at once, and later tests would then run in the
    // wrong zone.
    qunsetenv("TZ");
    tzset();
    // Markup in a name is shown as written: the tooltip escapes it.
    QVERIFY2(tip.contains(QLatin1String("&lt;b&gt;Bold&lt;/b&gt; &amp; Co X&amp;Y")), qPrintable(tip));
    for (const char *part : { "24 h high: 3,050.25 USD", "24 h low: 2,901.00 USD", "Market cap: 362,500,000,000 USD",
             "24 h volume: unknown", "Updated by CoinGecko: 05/01/2024 06:04:56 PM" })
        QVERIFY2(tip.contains(QLatin1String(part)), qPrintable(tip));
    // Asked of the coin's cell this time, and of the price's above: the tooltip belongs to the
    // row.
    const QString plain = model.index(1, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(plain.contains(QLatin1String("24 h high: unknown"))
            && plain.contains(QLatin1String("Updated by CoinGecko: unknown")),
        qPrintable(plain));
}

void TestWatchlistPanel::noticeIsPlainTextOnScreen()
{
    WatchlistPanel panel(LocaleFormats::enUS());
    panel.resize(500, 400);
    panel.show();
    auto *bar = panel.findChild<InfoBar *>();
    QVERIFY(bar);
    // Without a notice the bar takes no room.
    QVERIFY(!bar->isVisible());
    const QString reason = QStringLiteral("HTTP/1.1 429 <b>Too Many</b> Requests: next try in 0:45");
    panel.setNotice(reason);
    QVERIFY(bar->isVisible());
    QCOMPARE(panel.notice(), reason);
    const QList<QLabel *> labels = bar->findChildren<QLabel *>();
    bool shown = false;
    for (const QLabel *label : labels) {
        // The bar may hold other labels, so the one with exactly the reason's text is looked for.
        if (label->text() == reason) {
            // By default a QLabel guesses whether its text is markup, and the tags in this reason
            // could be taken as such. Plain text shows them as they came.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown = label->isVisible();
        }
    }
    // Fails both when no label carries the text and when the one that does is hidden.
    QVERIFY(shown);
    panel.setLines(sampleLines(), QDateTime::fromMSecsSinceEpoch(NowMs, Qt::UTC));
    // Found by its object name, which the panel therefore has to keep.
    auto *fetched = panel.findChild<QLabel *>(QStringLiteral("WatchlistFetched"));
    QVERIFY(fetched && fetched->isVisible());
    QVERIFY2(fetched->text().startsWith(QLatin1String("Last updated: ")), qPrintable(fetched->text()));
    // An empty text is how a notice is taken back.
    panel.setNotice(QString());
    QVERIFY(!bar->isVisible());
}

void TestWatchlistPanel::coloursReadInBothLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("stale");
    QTest::newRow("dark") << true << false;
    QTest::newRow("dark, stale") << true << true;
    QTest::newRow("light") << false << false;
    QTest::newRow("light, stale") << false << true;
}

void TestWatchlistPanel::coloursReadInBothLooks()
{
    QFETCH(bool, dark);
    QFETCH(bool, stale);
    if (dark)
        ApplyDarkLook(*qApp);
    else
        ApplyLightLook(*qApp);
    const QPalette palette = QApplication::palette();
    // Taken from the palette just applied, so the look has to be set first.
    const WatchlistColours c = WatchlistColours::of(palette, stale);
    // Stale text may be fainter than fresh, 3 instead of 4.5, but no colour may fall below 3 in
    // either state.
    const struct
    {
        const char *name;
        QColor colour;
        double wanted;
    } drawn[] = {
        { "text", c.text, stale ? 3.0 : 4.5 },
        { "secondary", c.secondary, 3.0 },
        { "rising", c.rising, 3.0 },
        { "falling", c.falling, 3.0 },
        { "marker", c.marker, 3.0 },
    };
    // Rows alternate between these two backgrounds, so each colour has to read on both.
    for (const QPalette::ColorRole background : { QPalette::Base, QPalette::AlternateBase }) {
        for (const auto &d : drawn) {
            const double ratio = ContrastRatio(d.colour, palette.color(background));
            QVERIFY2(ratio >= d.wanted,
                qPrintable(QStringLiteral("%1 %2 on %3: %4")
                               .arg(QLatin1String(d.name), d.colour.name())
                               .arg(int(background))
                               .arg(ratio)));
        }
    }
    // Up and down stay apart while fresh; stale, both are grey.
    if (!stale) {
        // Saturation is checked before hue, as a grey has no hue: Qt gives -1 for it, and the
        // distance below would mean nothing.
        QVERIFY(c.rising.hslSaturation() > 100 && c.falling.hslSaturation() > 100);
        QVERIFY(qAbs(c.rising.hslHue() - c.falling.hslHue()) > 90);
    } else {
        QVERIFY(c.rising.hslSaturation() < 60 && c.falling.hslSaturation() < 60);
    }
}

// Creates the QApplication that the looks and widgets need, then runs the slots. The generated
// file is included after it because the class with Q_OBJECT is defined here and not in a header.
QTEST_MAIN(TestWatchlistPanel)
#include "tst_watchlistpanel.moc"
