#include "catalogue/coincatalogue.h"
#include "catalogue/coinform.h"
#include "core/localeformats.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"
#include "widgets/dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <latch>

namespace {

const QString CoinListPath = QStringLiteral("/api/v3/coins/list");

// Catalogue order A, B, C.
const QList<SampleReplies::Coin> Abc = {
    { "alpha-btc", "abtc", "Alpha Wrapped" },
    { "bitcoin", "btc", "Bitcoin" },
    { "cardano", "ada", "Cardano" },
};

FakeServer::Reply Reply(int status, const QByteArray &body)
{
    FakeServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeServer::Reply Ok(const QByteArray &body)
{
    return Reply(200, body);
}

} // namespace

class TestCoinForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstOpenShowsCatalogueTickedFromFavorites();
    void failedDownloadShowsEarlierCatalogue();
    void keptCatalogueServesOffline();
    void updateWithOtherReplies_data();
    void updateWithOtherReplies();
    void searchingKeepsTicks();
    void spaceAndPressesToggle();
    void okStoresTickedInCatalogueOrder();
    void okWithNothingTicked();
    void failedSaveKeepsThePickerOpen();
    void emptyCatalogueKeepsTheFavorites();
    void downloadRunsOnAWorker();
    void typedIntoWhileAndAfterTheDownload();
    void tabLeavesTheList();
    void closingCancelsTheDownload();
    void closesWithoutSaving_data();
    void closesWithoutSaving();
    void exportsShownRows();

private:
    TFormCoins *open(const LocaleFormats &locale = LocaleFormats::enUS());
    bool waitForRead(TFormCoins *form);
    static QTableView *list(TFormCoins *form) { return form->listView(); }
    static QPushButton *button(TFormCoins *form, const char *name)
    {
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    static QStringList tickedIds(TFormCoins *form);
    // Records what "OK" hands over and answers as the main window would.
    static void recordSaves(TFormCoins *form, QList<FavoriteTexts> &saved, bool answer = true)
    {
        form->setSaveFavorites([&saved, answer](const FavoriteTexts &favorites) {
            saved.append(favorites);
            return answer;
        });
    }
    static QPoint tickPoint(TFormCoins *form, int row);
    static void click(TFormCoins *form, const QPoint &pos);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<CoinCatalogue> m_catalogue;
    QStringList m_favorites;
    QList<QPointer<TFormCoins>> m_forms;
};

void TestCoinForm::init()
{
    m_server = std::make_unique<FakeServer>();
    m_catalogue = std::make_unique<CoinCatalogue>();
    m_favorites = { "bitcoin" };
    Dialogs::takeShown();
}

void TestCoinForm::cleanup()
{
    for (const QPointer<TFormCoins> &form : std::as_const(m_forms))
        delete form.data();
    m_forms.clear();
    m_server.reset();
}

TFormCoins *TestCoinForm::open(const LocaleFormats &locale)
{
    auto *form = new TFormCoins(
        *m_catalogue, m_server->baseUrl(), [this] { return m_favorites; }, locale);
    m_forms.append(form);
    form->show();
    return form;
}

bool TestCoinForm::waitForRead(TFormCoins *form)
{
    // The read starts 50 ms after the window opens and re-enables "Update List" when done.
    QTest::qWait(80);
    return QTest::qWaitFor(
        [&] { return button(form, "Button1")->isEnabled() && !form->statusText().isEmpty(); }, 10000);
}

QStringList TestCoinForm::tickedIds(TFormCoins *form)
{
    QStringList ids;
    const QAbstractItemModel *model = list(form)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
            ids.append(model->index(row, 0).data().toString());
    }
    return ids;
}

QPoint TestCoinForm::tickPoint(TFormCoins *form, int row)
{
    // The tick box sits at the left edge of the first cell.
    QTableView *view = list(form);
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
    return QPoint(cell.left() + 3 + indicator / 2, cell.center().y());
}

void TestCoinForm::click(TFormCoins *form, const QPoint &pos)
{
    QTest::mouseClick(list(form)->viewport(), Qt::LeftButton, {}, pos);
}

void TestCoinForm::firstOpenShowsCatalogueTickedFromFavorites()
{
    const QList<SampleReplies::Coin> coins = SampleReplies::demoCoinRecords();
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(coins)));
    // Letter case counts, and an id that is not listed ticks nothing.
    m_favorites = { "bitcoin", "Ethereum", "cardano", "no-such-coin" };
    TFormCoins *form = open();
    QAbstractItemModelTester tester(list(form)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(form->windowTitle(), "Coins");
    QCOMPARE(form->size(), QSize(506, 358));
    QVERIFY(button(form, "Button2")->font().bold());
    // Empty until the download, also though the shared catalogue may hold rows of an earlier window.
    QCOMPARE(list(form)->model()->rowCount(), 0);
    QCOMPARE(form->statusText(), QString());

    QVERIFY(waitForRead(form));
    QCOMPARE(m_server->requestCount(CoinListPath), 1);
    QCOMPARE(list(form)->model()->rowCount(), coins.size());
    QCOMPARE(form->statusText(), CoinCountText(coins.size(), LocaleFormats::enUS()));
    QVERIFY(form->statusText().contains(u','));
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin", "cardano" }));
    QCOMPARE(list(form)->model()->headerData(1, Qt::Horizontal).toString(), "Name");
    const QModelIndex last = list(form)->model()->index(int(coins.size()) - 1, 2);
    QCOMPARE(last.data().toString(), coins.last().symbol);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

void TestCoinForm::failedDownloadShowsEarlierCatalogue()
{
    m_server->setReplySequence(CoinListPath, { Ok(SampleReplies::coinListJson(Abc)), Reply(500, "oops") });
    TFormCoins *first = open();
    QVERIFY(waitForRead(first));
    click(first, tickPoint(first, 2));
    QCOMPARE(tickedIds(first), QStringList({ "bitcoin", "cardano" }));
    first->close();

    TFormCoins *second = open();
    second->setTextLookup(
        [](const QString &text) { return text == "Connection Error!" ? "Verbindungsfehler!" : text; });
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    QVERIFY(waitForRead(second));
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, "Verbindungsfehler!");
    QCOMPARE(shown[0].text, "HTTP/1.1 500 Internal Server Error");
    // The earlier catalogue, ticked from the saved favourites again.
    QCOMPARE(second->statusText(), "3 coins");
    QCOMPARE(tickedIds(second), QStringList({ "bitcoin" }));
    QCOMPARE(m_catalogue->CoinListText(), QString::fromUtf8(SampleReplies::coinListJson(Abc)));
}

void TestCoinForm::keptCatalogueServesOffline()
{
    QStringList kept;
    const TFormCoins::Keeping keeping { [&kept](const QString &text) { kept.append(text); },
        [&kept]() -> std::optional<QString> { return kept.isEmpty() ? std::nullopt : std::optional(kept.last()); } };

    // A reply that can't be read is not kept; a good one is.
    m_server->setReplySequence(
        CoinListPath, { Ok(R"({"status":{"error_code":429}})"), Ok(SampleReplies::coinListJson(Abc)) });
    TFormCoins *first = open();
    first->setKeeping(keeping);
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    QVERIFY(waitForRead(first));
    QCOMPARE(Dialogs::takeShown().size(), 1);
    QVERIFY(kept.isEmpty());
    QTest::mouseClick(button(first, "Button1"), Qt::LeftButton);
    QVERIFY(waitForRead(first));
    QCOMPARE(kept, QStringList { QString::fromUtf8(SampleReplies::coinListJson(Abc)) });
    first->close();

    // The next run starts offline: the error box, then the kept catalogue, ticked from the favourites.
    m_catalogue = std::make_unique<CoinCatalogue>();
    m_server->stop();
    TFormCoins *second = open();
    second->setKeeping(keeping);
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    QVERIFY(waitForRead(second));
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.startsWith("Could not connect"), qPrintable(shown[0].text));
    QCOMPARE(second->statusText(), "3 coins");
    QCOMPARE(tickedIds(second), QStringList({ "bitcoin" }));
    QVERIFY(button(second, "Button2")->isEnabled());
    QCOMPARE(kept.size(), 1);
}

void TestCoinForm::updateWithOtherReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty array") << QByteArray("[]") << "0 coins" << QStringList() << 0 << "";
    QTest::newRow("one coin") << QByteArray(R"([{"id":"x","symbol":"x","name":"X"}])") << "1 coin"
                              << QStringList({ "x" }) << 1 << "";
    // An empty body keeps the catalogue, the (filtered) list and the count as they were.
    QTest::newRow("empty body") << QByteArray() << "1 coin" << QStringList({ "cardano" }) << 3 << "";
    // An unreadable reply empties the catalogue and the list alike.
    QTest::newRow("member missing") << QByteArray(R"([{"id":"x","symbol":"x"}])") << "0 coins" << QStringList() << 0
                                    << "Path not found: [0].name";
    QTest::newRow("not JSON") << QByteArray("Service busy") << "0 coins" << QStringList() << 0 << "Invalid JSON";
}

void TestCoinForm::updateWithOtherReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, status);
    QFETCH(QStringList, ids);
    QFETCH(int, records);
    QFETCH(QString, box);
    m_server->setReplySequence(CoinListPath, { Ok(SampleReplies::coinListJson(Abc)), Ok(body) });
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QCOMPARE(form->statusText(), "3 coins");

    // Text in the search box doesn't filter the re-read list.
    form->findChild<QLineEdit *>("SearchBox1")->setText("cardano");
    QCOMPARE(form->statusText(), "1 coin");
    if (!box.isEmpty())
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    button(form, "Button1")->click();
    QVERIFY(form->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 10000);

    QCOMPARE(form->statusText(), status);
    QStringList shownIds;
    for (int row = 0; row < list(form)->model()->rowCount(); ++row)
        shownIds.append(list(form)->model()->index(row, 0).data().toString());
    QCOMPARE(shownIds, ids);
    QCOMPARE(m_catalogue->MyRecords().size(), records);
    QCOMPARE(form->findChild<QLineEdit *>("SearchBox1")->text(), "cardano");
    QVERIFY(button(form, "Button1")->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    if (box.isEmpty()) {
        QCOMPARE(shown.size(), 0);
    } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(box), qPrintable(shown[0].text));
    }
    // A press where the first row used to be addresses nothing that is gone.
    click(form, tickPoint(form, 0));
}

void TestCoinForm::searchingKeepsTicks()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    auto *search = form->findChild<QLineEdit *>("SearchBox1");

    QTest::keyClicks(search, "AD");
    QCOMPARE(form->statusText(), "1 coin");
    QCOMPARE(m_catalogue->SearchText(), "AD");
    click(form, tickPoint(form, 0));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));

    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(form->statusText(), "2 coins");
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(form->statusText(), "3 coins");
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin", "cardano" }));

    search->setText("bit coin");
    QCOMPARE(form->statusText(), "0 coins");
    QCOMPARE(list(form)->model()->rowCount(), 0);
}

void TestCoinForm::spaceAndPressesToggle()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    m_favorites = {};
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QTableView *view = list(form);

    // Space with no row selected does nothing.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(tickedIds(form), QStringList());

    // A press on the name selects the row without toggling it; Space then toggles it, modifiers or not.
    click(form, view->visualRect(view->model()->index(1, 1)).center());
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(tickedIds(form), QStringList());
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin" }));
    QTest::keyClick(view, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(tickedIds(form), QStringList());

    // A press with any button on a tick box toggles its row; the second press of a double click too.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, tickPoint(form, 2));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, tickPoint(form, 2));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, tickPoint(form, 2));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));
    // Below the last row: nothing.
    click(form, QPoint(5, view->viewport()->height() - 3));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));
}

void TestCoinForm::okStoresTickedInCatalogueOrder()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    m_favorites = { "gone-coin" };
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QList<FavoriteTexts> saved;
    recordSaves(form, saved);
    QPointer<TFormCoins> alive(form);

    auto *search = form->findChild<QLineEdit *>("SearchBox1");
    search->setText("cardano");
    click(form, tickPoint(form, 0));
    search->setText("");
    click(form, tickPoint(form, 0));
    search->setText("Bitcoin");
    click(form, tickPoint(form, 0));
    QCOMPARE(form->statusText(), "1 coin");
    button(form, "Button2")->click();

    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].symbols, "abtc,btc,ada");
    QCOMPARE(saved[0].ids, "alpha-btc,bitcoin,cardano");
    QCOMPARE(saved[0].names, "Alpha Wrapped,Bitcoin,Cardano");
    QTRY_VERIFY(alive.isNull());
}

void TestCoinForm::okWithNothingTicked()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QList<FavoriteTexts> saved;
    recordSaves(form, saved);
    click(form, tickPoint(form, 1));
    QCOMPARE(tickedIds(form), QStringList());
    button(form, "Button2")->click();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ids, QString());
    QCOMPARE(saved[0].names, QString());
    QCOMPARE(saved[0].symbols, QString());
}

void TestCoinForm::failedSaveKeepsThePickerOpen()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QList<FavoriteTexts> saved;
    recordSaves(form, saved, false);
    QPointer<TFormCoins> alive(form);
    click(form, tickPoint(form, 2));
    button(form, "Button2")->click();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ids, "bitcoin,cardano");
    // Still open, with the ticks, and "OK" can be pressed again.
    QTest::qWait(20);
    QVERIFY(!alive.isNull());
    QVERIFY(form->isVisible());
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin", "cardano" }));
    QVERIFY(button(form, "Button2")->isEnabled());
}

void TestCoinForm::emptyCatalogueKeepsTheFavorites()
{
    // The first download of the run fails: nothing to pick from, so "OK" can't store an empty list.
    m_server->setReply(CoinListPath, Reply(503, "busy"));
    TFormCoins *form = open();
    QList<FavoriteTexts> saved;
    recordSaves(form, saved);
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(CoinListPath) == 1 && !form->isBusy(), 10000);
    QCOMPARE(Dialogs::takeShown().size(), 1);
    QVERIFY(m_catalogue->MyRecords().isEmpty());
    QVERIFY(!button(form, "Button2")->isEnabled());
    QMetaObject::invokeMethod(button(form, "Button2"), "clicked", Q_ARG(bool, false));
    QCOMPARE(saved.size(), 0);
    QVERIFY(form->isVisible());
}

void TestCoinForm::downloadRunsOnAWorker()
{
    FakeServer::Reply slow = Ok(SampleReplies::coinListJson(Abc));
    slow.held = true;
    m_server->setReply(CoinListPath, slow);
    TFormCoins *form = open();
    // Seen busy from the event loop: the download doesn't hold the main thread.
    QTRY_VERIFY_WITH_TIMEOUT(form->isBusy(), 3000);
    for (const char *name : { "Button1", "Button4", "Button2" })
        QVERIFY2(!button(form, name)->isEnabled(), name);
    // Typing goes on in the search box meanwhile.
    QVERIFY(form->findChild<QLineEdit *>("SearchBox1")->isEnabled());
    QVERIFY(!list(form)->isEnabled());
    QVERIFY(button(form, "Button3")->isEnabled());
    QCOMPARE(form->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    m_server->openGate();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 10000);
    QCOMPARE(form->statusText(), "3 coins");
    QVERIFY(button(form, "Button2")->isEnabled());
    QVERIFY(form->findChild<QLineEdit *>("SearchBox1")->isEnabled());
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
}

void TestCoinForm::typedIntoWhileAndAfterTheDownload()
{
    // The list comes when the test lets it: the picker stays busy until then.
    struct Gate
    {
        std::latch latch { 1 };
        std::atomic<bool> opened { false };
        void open()
        {
            if (!opened.exchange(true))
                latch.count_down();
        }
    };
    auto gate = std::make_shared<Gate>();
    // However the test ends, the server's thread is let go before the server is stopped.
    const std::unique_ptr<Gate, void (*)(Gate *)> openAtEnd(gate.get(), [](Gate *g) { g->open(); });
    const QList<SampleReplies::Coin> coins
        = { { "bitcoin", "btc", "Bitcoin" }, { "solana", "sol", "Solana" }, { "tether", "usdt", "Tether" } };
    m_server->setHandler([gate, coins](const FakeServer::Request &request) -> std::optional<FakeServer::Reply> {
        if (request.path != CoinListPath)
            return std::nullopt;
        gate->latch.wait();
        return Ok(SampleReplies::coinListJson(coins));
    });
    TFormCoins *form = open();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto *search = form->findChild<QLineEdit *>("SearchBox1");
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(CoinListPath) == 1 && form->isBusy(), 5000);

    // Keys typed while the list downloads go to the search box, and search the list once it has come.
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(QApplication::focusWidget(), "so");
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 10000);
    QCOMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(QApplication::focusWidget(), "l");
    QCOMPARE(search->text(), "sol");
    QCOMPARE(form->statusText(), "1 coin");

    // "Update List" pressed from the keyboard: its focus comes back to it once the list is in, not to "Cancel".
    QPushButton *update = button(form, "Button1");
    update->setFocus(Qt::TabFocusReason);
    QTest::keyClick(update, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(CoinListPath) == 2 && !form->isBusy(), 10000);
    QCOMPARE(QApplication::focusWidget(), update);
    // An update shows the whole list, whatever the search box holds.
    QCOMPARE(form->statusText(), "3 coins");
    QCOMPARE(search->text(), "sol");
}

void TestCoinForm::tabLeavesTheList()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(SampleReplies::demoCoinRecords())));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTableView *view = list(form);
    view->setFocus(Qt::TabFocusReason);
    view->selectRow(0);
    // The arrows move inside the list; Tab goes on to "OK" in one step, Shift+Tab back to the search box.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button(form, "Button2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->findChild<QLineEdit *>("SearchBox1"));
}

void TestCoinForm::closingCancelsTheDownload()
{
    FakeServer::Reply stalled = Ok(SampleReplies::coinListJson(Abc));
    stalled.stall = true;
    m_server->setReply(CoinListPath, stalled);
    TFormCoins *form = open();
    QPointer<TFormCoins> alive(form);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(CoinListPath) == 1 && form->isBusy(), 3000);
    form->close();
    QTRY_VERIFY(alive.isNull());
    // Nothing of the cancelled download arrives later: its thread has ended with the window, and what it
    // may have handed over is delivered now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(Dialogs::takeShown().size(), 0);
    QVERIFY(m_catalogue->CoinListText().isEmpty());
}

void TestCoinForm::closesWithoutSaving_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestCoinForm::closesWithoutSaving()
{
    QFETCH(bool, escape);
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QVERIFY(QTest::qWaitForWindowActive(form));
    QList<FavoriteTexts> saved;
    recordSaves(form, saved);
    QPointer<TFormCoins> alive(form);
    click(form, tickPoint(form, 0));
    if (escape)
        QTest::keyClick(list(form), Qt::Key_Escape);
    else
        button(form, "Button3")->click();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(saved.size(), 0);
}

void TestCoinForm::exportsShownRows()
{
    m_server->setReply(CoinListPath,
        Ok(SampleReplies::coinListJson({ { "a-b", "a;b", "Ay, \"Bee\" <&>" }, { "other", "o", "Other" } })));
    TFormCoins *form = open(LocaleFormats::deDE());
    QCOMPARE(form->CsvSeparator(), ";");
    QVERIFY(waitForRead(form));
    form->findChild<QLineEdit *>("SearchBox1")->setText("AY");
    QTemporaryDir dir;

    Dialogs::setNextSaveFileName(dir.filePath("coins.csv"));
    button(form, "Button4")->click();
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, "save");
    QCOMPARE(shown[0].text, "HTML (*.html)|*.html|CSV (*.csv)|*.csv");
    QFile csv(dir.filePath("coins.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), "a-b;\"Ay, \"\"Bee\"\" <&>\";\"a;b\"\r\n");

    Dialogs::setNextSaveFileName(dir.filePath("coins.html"));
    button(form, "Button4")->click();
    QFile html(dir.filePath("coins.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("<tr>\r\n<td>a-b</td>\r\n<td>Ay, \"Bee\" &lt;&amp;&gt;</td>\r\n<td>a;b</td>\r\n"
                                    "</tr>\r\n</table>"));

    // Cancelled: nothing written. A file that can't be made: the error box.
    Dialogs::setNextSaveFileName(QString());
    button(form, "Button4")->click();
    Dialogs::setNextSaveFileName(dir.filePath("missing/coins.csv"));
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    button(form, "Button4")->click();
    const QList<Dialogs::Shown> after = Dialogs::takeShown();
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[3].kind, "message");
    QVERIFY2(after[3].text.contains("missing/coins.csv"), qPrintable(after[3].text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "coins.csv", "coins.html" }));
}

QTEST_MAIN(TestCoinForm)
#include "tst_coinform.moc"
