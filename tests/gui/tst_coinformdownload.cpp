// The coin picker's download: the list on a worker while the picker stays usable, an earlier or kept
// catalogue when the download fails, other replies on update, and the cancel on close.

#include "coinformfixture.h"

class TestCoinFormDownload : public QObject, CoinFormFixture
{
    Q_OBJECT
private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }
    void failedDownloadShowsEarlierCatalogue();
    void emptyListSaysWhy_data();
    void emptyListSaysWhy();
    void keptCatalogueServesOffline();
    void updateWithOtherReplies_data();
    void updateWithOtherReplies();
    void downloadRunsOnAWorker();
    void typedIntoWhileAndAfterTheDownload();
    void closingCancelsTheDownload();
};

void TestCoinFormDownload::failedDownloadShowsEarlierCatalogue()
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

void TestCoinFormDownload::emptyListSaysWhy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << 500 << QByteArray("oops")
                             << "The coin list could not be downloaded: HTTP/1.1 500 Internal Server Error";
    QTest::newRow("unreadable") << 200 << QByteArray(R"({"status":{"error_code":429}})")
                                << "The coin list could not be read: ";
    QTest::newRow("read") << 200 << SampleReplies::coinListJson(Abc) << "";
}

void TestCoinFormDownload::emptyListSaysWhy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    FakeServer::Reply reply = Reply(status, body);
    reply.held = true;
    m_server->setReply(CoinListPath, reply);
    TFormCoins *form = open();
    QTRY_VERIFY_WITH_TIMEOUT(form->isBusy(), 3000);
    // While the list downloads, its middle says so, readable in the look's text colour.
    QCOMPARE(form->emptyListText(), QStringLiteral("Downloading the coin list…"));
    QCOMPARE(list(form)->accessibleDescription(), form->emptyListText());
    const QImage shown = list(form)->viewport()->grab().toImage();
    const QColor ink = list(form)->palette().color(QPalette::Active, QPalette::Text);
    bool drawn = false;
    for (int y = 0; y < shown.height() && !drawn; ++y) {
        for (int x = 0; x < shown.width() && !drawn; ++x)
            drawn = shown.pixelColor(x, y) == ink;
    }
    QVERIFY(drawn);

    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    m_server->openGate();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 10000);
    // Without a catalogue, why; with one, nothing to say.
    QVERIFY2(text.isEmpty() ? form->emptyListText().isEmpty() : form->emptyListText().startsWith(text),
        qPrintable(form->emptyListText()));
    QCOMPARE(list(form)->model()->rowCount(), text.isEmpty() ? 3 : 0);
}

void TestCoinFormDownload::keptCatalogueServesOffline()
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

void TestCoinFormDownload::updateWithOtherReplies_data()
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

void TestCoinFormDownload::updateWithOtherReplies()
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

void TestCoinFormDownload::downloadRunsOnAWorker()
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

void TestCoinFormDownload::typedIntoWhileAndAfterTheDownload()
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

void TestCoinFormDownload::closingCancelsTheDownload()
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

QTEST_MAIN(TestCoinFormDownload)
#include "tst_coinformdownload.moc"
