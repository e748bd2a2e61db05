// The coin picker: the catalogue ticked from the favourites, searching, ticking by mouse and keys, OK and
// Close, the keyboard's way through it, and the export of the shown rows.

#include "coinformfixture.h"

// Drives the coin picker window through a fake server and a shared catalogue, and checks what the
// user would see and what would be saved. A test sets the server's reply and the favourites first,
// then opens the form, because opening starts the download that reads them. It then waits for the
// read to end, acts by mouse or keys, and compares ticks, status text, recorded saves or exported
// files. Dialogs are answered from values queued beforehand and recorded, so an answer has to be
// set before the step that brings up the box.
class TestCoinForm : public QObject, CoinFormFixture
{
    Q_OBJECT
private slots:
    // QtTest runs this pair around every test function, and around each data row of
    // closesWithoutSaving, so no ticks or replies carry over.
    void init() { setUp(); }
    void cleanup() { tearDown(); }
    void firstOpenShowsCatalogueTickedFromFavorites();
    void searchingKeepsTicks();
    void spaceAndPressesToggle();
    void okStoresTickedInCatalogueOrder();
    void okWithNothingTicked();
    void failedSaveKeepsThePickerOpen();
    void emptyCatalogueKeepsTheFavorites();
    void tabLeavesTheList();
    void closesWithoutSaving_data();
    void closesWithoutSaving();
    void exportsShownRows();
};

void TestCoinForm::firstOpenShowsCatalogueTickedFromFavorites()
{
    const QList<SampleReplies::Coin> coins = SampleReplies::demoCoinRecords();
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(coins)));
    // Letter case counts, and an id that is not listed ticks nothing.
    m_favorites = { "bitcoin", "Ethereum", "cardano", "no-such-coin" };
    TFormCoins *form = open();
    // Attached before the download, so the change from no rows to the full list is checked too; a
    // breach of the model rules fails the test.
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
    // The comma is the en-US thousands separator, so the sample catalogue has to stay at 1,000
    // coins or more.
    QVERIFY(form->statusText().contains(u','));
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin", "cardano" }));
    QCOMPARE(list(form)->model()->headerData(1, Qt::Horizontal).toString(), "Name");
    // Column 2 of the last row shows that the whole reply arrived in its own order, not just that
    // the count is right.
    const QModelIndex last = list(form)->model()->index(int(coins.size()) - 1, 2);
    QCOMPARE(last.data().toString(), coins.last().symbol);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Dialogs::takeShown().size(), 0);
}

// Ticks belong to coins, not to row positions: they are set in a filtered list and must still be
// there once the filter is gone.
void TestCoinForm::searchingKeepsTicks()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    auto *search = form->findChild<QLineEdit *>("SearchBox1");

    // Typed key by key, as the list follows each change. "AD" finds cardano by its symbol ada, so
    // letter case doesn't count here, unlike in the favourites' ids.
    QTest::keyClicks(search, "AD");
    QCOMPARE(form->statusText(), "1 coin");
    QCOMPARE(m_catalogue->SearchText(), "AD");
    // Row 0 is counted among the shown rows, so this ticks cardano and not the first coin of the
    // catalogue. Bitcoin is still ticked but hidden, and tickedIds lists shown rows only.
    click(form, tickPoint(form, 0));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));

    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(form->statusText(), "2 coins");
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(form->statusText(), "3 coins");
    QCOMPARE(tickedIds(form), QStringList({ "bitcoin", "cardano" }));

    // The space is part of the search text: "Bitcoin" has none, so nothing matches.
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
    // Two presses, two toggles: cardano goes off and on again. Were only one of them counted, the
    // list would end up empty.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, tickPoint(form, 2));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));
    // Below the last row: nothing.
    click(form, QPoint(5, view->viewport()->height() - 3));
    QCOMPARE(tickedIds(form), QStringList({ "cardano" }));
}

// Ticks cardano, alpha-btc and bitcoin in that order, and expects them saved as alpha-btc,
// bitcoin, cardano. The three texts run in parallel, so the n-th symbol, id and name belong to the
// same coin.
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
    // Pressed while the search shows bitcoin alone: the two hidden ticks must be saved as well,
    // and gone-coin, which the catalogue lacks, must drop out.
    button(form, "Button2")->click();

    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].symbols, "abtc,btc,ada");
    QCOMPARE(saved[0].ids, "alpha-btc,bitcoin,cardano");
    QCOMPARE(saved[0].names, "Alpha Wrapped,Bitcoin,Cardano");
    // The form deletes itself after closing, so from here on only the QPointer may be asked about
    // it.
    QTRY_VERIFY(alive.isNull());
}

void TestCoinForm::okWithNothingTicked()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(Abc)));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    QList<FavoriteTexts> saved;
    recordSaves(form, saved);
    // Row 1 is bitcoin, the one favourite ticked at the start, so this press clears the last tick.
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
    // The refused save is recorded too, which shows that it was tried once.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].ids, "bitcoin,cardano");
    // Still open, with the ticks, and "OK" can be pressed again: a close would have left its deletion posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    // Both conditions are needed: before the request goes out the form may not be busy yet, and
    // waiting for that alone could end too early.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(CoinListPath) == 1 && !form->isBusy(), 10000);
    QCOMPARE(Dialogs::takeShown().size(), 1);
    QVERIFY(m_catalogue->MyRecords().isEmpty());
    QVERIFY(!button(form, "Button2")->isEnabled());
    // click() does nothing on a disabled button, so the signal is emitted directly to show that
    // the form itself refuses to save.
    QMetaObject::invokeMethod(button(form, "Button2"), "clicked", Q_ARG(bool, false));
    QCOMPARE(saved.size(), 0);
    QVERIFY(form->isVisible());
}

void TestCoinForm::tabLeavesTheList()
{
    m_server->setReply(CoinListPath, Ok(SampleReplies::coinListJson(SampleReplies::demoCoinRecords())));
    TFormCoins *form = open();
    QVERIFY(waitForRead(form));
    // Without an active window there is no focus widget, and the focus checks below would fail.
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
    // Changes a tick first, so that there is something a wrong save would store.
    click(form, tickPoint(form, 0));
    // Esc goes to the list rather than the window, so the view has to let it through.
    if (escape)
        QTest::keyClick(list(form), Qt::Key_Escape);
    else
        button(form, "Button3")->click();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(saved.size(), 0);
}

void TestCoinForm::exportsShownRows()
{
    // The first coin holds the characters that need care in either format: the German separator,
    // quotes, and the HTML signs. The second must be filtered out by "AY".
    m_server->setReply(CoinListPath,
        Ok(SampleReplies::coinListJson({ { "a-b", "a;b", "Ay, \"Bee\" <&>" }, { "other", "o", "Other" } })));
    TFormCoins *form = open(LocaleFormats::deDE());
    QCOMPARE(form->CsvSeparator(), ";");
    QVERIFY(waitForRead(form));
    form->findChild<QLineEdit *>("SearchBox1")->setText("AY");
    QTemporaryDir dir;

    // The dialog hands back just a name, so its ending picks the format: .csv here, .html further
    // down.
    Dialogs::setNextSaveFileName(dir.filePath("coins.csv"));
    button(form, "Button4")->click();
    const QList<Dialogs::Shown> shown = Dialogs::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, "save");
    QCOMPARE(shown[0].text, "HTML (*.html)|*.html|CSV (*.csv)|*.csv");
    QFile csv(dir.filePath("coins.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // No heading line. Fields holding the separator or quotes are quoted, with inner quotes
    // doubled, while a-b stays bare.
    QCOMPARE(csv.readAll(), "a-b;\"Ay, \"\"Bee\"\" <&>\";\"a;b\"\r\n");

    Dialogs::setNextSaveFileName(dir.filePath("coins.html"));
    button(form, "Button4")->click();
    QFile html(dir.filePath("coins.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    // The table ends right after this row, so the hidden coin doesn't follow it.
    QVERIFY(html.readAll().contains("<tr>\r\n<td>a-b</td>\r\n<td>Ay, \"Bee\" &lt;&amp;&gt;</td>\r\n<td>a;b</td>\r\n"
                                    "</tr>\r\n</table>"));

    // Cancelled: nothing written. A file that can't be made: the error box.
    Dialogs::setNextSaveFileName(QString());
    button(form, "Button4")->click();
    Dialogs::setNextSaveFileName(dir.filePath("missing/coins.csv"));
    Dialogs::setNextMessageAnswer(QMessageBox::Ok);
    button(form, "Button4")->click();
    const QList<Dialogs::Shown> after = Dialogs::takeShown();
    // Counted since the last takeShown(), which empties the record: the HTML save, the cancelled
    // one, the failed one and its error box, hence index 3 for the message.
    QCOMPARE(after.size(), 4);
    QCOMPARE(after[3].kind, "message");
    QVERIFY2(after[3].text.contains("missing/coins.csv"), qPrintable(after[3].text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({ "coins.csv", "coins.html" }));
}

QTEST_MAIN(TestCoinForm)
#include "tst_coinform.moc"
