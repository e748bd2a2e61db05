// The main window's commands against a fake CoinGecko: the view switches (through the menu and called
// directly), auto-refresh, the options at start-up, placement, Reset to Defaults, failed settings writes,
// the keyboard and the keys named in --help, how the controls fit, online help and the themes.

#include "app/datafolder.h"
#include "app/programhelp.h"
#include "app/settings.h"
#include "app/theme.h"
#include "appfixture.h"
#include "chart/formatprice.h"
#include "chart/view/chartview.h"
#include "core/inifile.h"
#include "desktop/systemtheme.h"
#include "desktop/windowstacking.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Bitcoin's price history on the fake server, the coin a form without stored settings asks for.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

} // namespace

// Each test starts from a data folder without settings, writes the lines it needs and then makes
// the form, which reads them at start-up. makeForm(false) sends no request by itself;
// makeForm(true) fetches the chart straight away.
class TestAppCommands : public QObject
{
    Q_OBJECT

private:
    // Holds the fake server and the data folder, and records what the form would do to the
    // outside: programs started, quits and addresses opened.
    AppFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // --- View commands: check mark, effect, key and value on disk ---

    void viewCommands()
    {
        // Each command must reach the settings file at once, not when the program ends, so the
        // stored value is read straight after each trigger. 3D starts off and Points on, so their
        // first triggers go opposite ways.
        auto form = f.makeForm(false);
        ui(form).N3DChart1->trigger();
        QVERIFY(ui(form).N3DChart1->isChecked());
        QVERIFY(ui(form).Chart1->view3D());
        QCOMPARE(f.storedValue(QStringLiteral("3D")), QStringLiteral("ON"));
        ui(form).N3DChart1->trigger();
        QVERIFY(!ui(form).Chart1->view3D());
        QCOMPARE(f.storedValue(QStringLiteral("3D")), QStringLiteral("OFF"));

        ui(form).Points1->trigger();
        QVERIFY(!ui(form).Points1->isChecked());
        QVERIFY(!ui(form).Chart1->pointsVisible());
        QCOMPARE(f.storedValue(QStringLiteral("Points")), QStringLiteral("OFF"));

        // A child widget counts as visible only inside a shown window; without this the check on
        // Chart2 would pass whatever the command did.
        form->show();
        ui(form).MarketCapitalization1->trigger();
        QVERIFY(!ui(form).Chart2->isVisible());
        QCOMPARE(f.storedValue(QStringLiteral("MarketCapitalization")), QStringLiteral("OFF"));
        // The price chart takes over the hidden chart's room, but only once the layout has run,
        // hence the retry.
        QTRY_COMPARE(ui(form).Chart1->height(), ui(form).PanelCharts->height());

        ui(form).StayonTop1->trigger();
        QVERIFY(ui(form).TimerStayOnTop->isActive());
        QCOMPARE(f.storedValue(QStringLiteral("StayOnTop")), QStringLiteral("ON"));
        // As a tick does once the window is covered; switching off takes it away at once.
        SetStayOnTop(form.get(), true);
        // Both parts of the option are tested: the timer runs while it is on, and the window flag
        // has to go together with it when it is switched off.
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        ui(form).StayonTop1->trigger();
        QVERIFY(!ui(form).TimerStayOnTop->isActive());
        QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(f.storedValue(QStringLiteral("StayOnTop")), QStringLiteral("OFF"));

        ui(form).MinimizeToSystemTray1->trigger();
        QCOMPARE(f.storedValue(QStringLiteral("MinimizeToSystemTray")), QStringLiteral("ON"));
    }

    // --- Commands called directly, as another window or a shortcut calls them ---

    void directCommandsSetMarkAndSetting_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        // The state after one call from the defaults: 3D is off at first and so turns on, Points
        // is on and so turns off.
        QTest::addColumn<bool>("onAfterFirst");
        QTest::newRow("3D") << QStringLiteral("3D") << QStringLiteral("3D") << true;
        QTest::newRow("points") << QStringLiteral("points") << QStringLiteral("Points") << false;
    }

    // Triggering a checkable menu item flips its mark before the command runs. A direct call has
    // no such help, so the command itself must keep the mark, the chart and the stored value in
    // step.
    void directCommandsSetMarkAndSetting()
    {
        QFETCH(QString, command);
        QFETCH(QString, key);
        QFETCH(bool, onAfterFirst);
        auto form = f.makeForm(false);
        QAction *item = command == QLatin1String("3D") ? ui(form).N3DChart1 : ui(form).Points1;
        const auto run = [&] { command == QLatin1String("3D") ? form->N3DChart1Click() : form->Points1Click(); };
        const auto shown = [&] {
            return command == QLatin1String("3D") ? ui(form).Chart1->view3D() : ui(form).Chart1->pointsVisible();
        };
        const QString onText = QStringLiteral("ON"), offText = QStringLiteral("OFF");

        run();
        QCOMPARE(item->isChecked(), onAfterFirst);
        QCOMPARE(shown(), onAfterFirst);
        QCOMPARE(f.storedValue(key), onAfterFirst ? onText : offText);
        // The second call must bring all three back, which a command that only ever set one value
        // would fail.
        run();
        QCOMPARE(item->isChecked(), !onAfterFirst);
        QCOMPARE(shown(), !onAfterFirst);
        QCOMPARE(f.storedValue(key), onAfterFirst ? offText : onText);
    }

    // --- A real auto-refresh tick ---

    void autoRefreshTickRefreshes()
    {
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 1.5 } }) });
        // One second is the shortest interval the program accepts, which keeps the wait below
        // short.
        f.writeSettings("AutoRefresh=ON\r\nAutoRefreshInterval=1\r\n");
        auto form = f.makeForm(false);
        QVERIFY(ui(form).TimerRefresh->isActive());
        // No request has gone out yet, so the one awaited next can only come from the timer.
        QCOMPARE(f.server->requests().size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.server->requests().size() >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Chart1->count(), 1, 5000);
    }

    // --- The auto-refresh prompt, the options at start-up, placement, Reset and the look ---

    void autoRefreshPrompt_data()
    {
        // An invalid variant stands for Cancel, which is different from confirming a text such as
        // "0".
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters count as 60")
            << QVariant(QStringLiteral("abc")) << true << 60000 << QStringLiteral("60");
        QTest::newRow("five seconds") << QVariant(QStringLiteral("5")) << true << 5000 << QStringLiteral("5");
        // Raised to one second, because a timer at 0 would fire without pause.
        QTest::newRow("below one second") << QVariant(QStringLiteral("0")) << true << 1000 << QStringLiteral("1");
        // Cancel leaves the timer off at its 60 seconds and stores neither key.
        QTest::newRow("cancel") << QVariant() << false << 60000 << QStringLiteral("<absent>");
    }

    void autoRefreshPrompt()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, on);
        QFETCH(int, intervalMs);
        QFETCH(QString, stored);
        auto form = f.makeForm(false);
        // Handed over before the trigger, as the prompt takes its answer while the command runs;
        // nullopt makes it return as cancelled.
        Dialogs::setNextInputAnswer(answer.isValid() ? std::optional<QString>(answer.toString()) : std::nullopt);
        ui(form).AutoRefreshChart1->trigger();
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Auto-Refresh"));
        QCOMPARE(shown[0].text, QStringLiteral("Interval (seconds):"));
        QCOMPARE(ui(form).AutoRefreshChart1->isChecked(), on);
        QCOMPARE(ui(form).TimerRefresh->isActive(), on);
        QCOMPARE(ui(form).TimerRefresh->interval(), intervalMs);
        // Cancel still writes the file.
        QVERIFY(QFile::exists(f.folder + QStringLiteral("settings.ini")));
        QCOMPARE(f.storedValue(QStringLiteral("AutoRefreshInterval")), stored);
        // The expected value is "<absent>" after Cancel: the mark that the click set is taken
        // back, and no OFF is stored.
        QCOMPARE(f.storedValue(QStringLiteral("AutoRefresh")), on ? QStringLiteral("ON") : QStringLiteral("<absent>"));

        // Switching off must stop the timer but keep the stored interval.
        if (on) {
            ui(form).AutoRefreshChart1->trigger();
            QVERIFY(!ui(form).TimerRefresh->isActive());
            QCOMPARE(f.storedValue(QStringLiteral("AutoRefresh")), QStringLiteral("OFF"));
            QCOMPARE(f.storedValue(QStringLiteral("AutoRefreshInterval")), stored);
        }
    }

    // Gives every option in the file a value other than its default, so that an option the form
    // failed to read cannot pass by chance.
    void startUpAppliesEveryOption()
    {
        f.writeSettings("StayOnTop=ON\r\n3D=ON\r\nPoints=OFF\r\nMarketCapitalization=OFF\r\n"
                        "MinimizeToSystemTray=ON\r\nAutoRefresh=ON\r\nAutoRefreshInterval=5\r\nTheme=Dark\r\n");
        auto form = f.makeForm(false);
        QVERIFY(ui(form).StayonTop1->isChecked());
        QVERIFY(ui(form).TimerStayOnTop->isActive());
        QVERIFY(ui(form).N3DChart1->isChecked());
        QVERIFY(ui(form).Chart1->view3D());
        QVERIFY(!ui(form).Points1->isChecked());
        QVERIFY(!ui(form).Chart1->pointsVisible());
        QVERIFY(!ui(form).MarketCapitalization1->isChecked());
        // isHidden() looks at the widget's own state. The window is not shown yet, so isVisible()
        // would be false for anything in it.
        QVERIFY(ui(form).Chart2->isHidden());
        QVERIFY(ui(form).MinimizeToSystemTray1->isChecked());
        QVERIFY(ui(form).AutoRefreshChart1->isChecked());
        QCOMPARE(ui(form).TimerRefresh->interval(), 5000);
        QVERIFY(ui(form).TimerRefresh->isActive());
        QVERIFY(form->darkLook());
        QVERIFY(ui(form).Dark1->isChecked());
        // A normal form may store its placement; after Reset to Defaults the same call has to
        // return false.
        QVERIFY(form->savePlacement());
    }

    // A first start must leave no file behind, or defaults would be frozen into the settings
    // before the user chose anything.
    void startUpWithoutSettingsWritesNothing()
    {
        auto form = f.makeForm(false);
        QVERIFY(!ui(form).StayonTop1->isChecked());
        QVERIFY(ui(form).Points1->isChecked());
        QVERIFY(ui(form).MarketCapitalization1->isChecked());
        QCOMPARE(ui(form).SpinEdit1->value(), 365);
        // Showing the window delivers its start-up placement, which is not a move by the user.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Leaves time for late move and resize events, which would write the file if they were
        // taken for the user's.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("settings.ini")));
    }

    void placement_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QPoint>("stored"); ///< (-1, -1): centred on the screen
        QTest::addColumn<int>("width");
        // One coordinate alone is no position, so the stored Left is ignored.
        QTest::newRow("left without top stays centred") << QByteArray("Left=7\r\n") << QPoint(-1, -1) << 712;
        QTest::newRow("both placed") << QByteArray("Left=7\r\nTop=9\r\n") << QPoint(7, 9) << 712;
        // The window reaches x = 500 + 712 = 1212; a position is kept as long as part of the
        // window can be seen.
        QTest::newRow("partly off the screen stays")
            << QByteArray("Left=500\r\nTop=300\r\n") << QPoint(500, 300) << 712;
        QTest::newRow("off every screen is centred")
            << QByteArray("Left=32767\r\nTop=32767\r\n") << QPoint(-1, -1) << 712;
        // Width and height are judged separately: 50000 is dropped in favour of 712, while the
        // height of 300 in the same file is used.
        QTest::newRow("too wide keeps design width")
            << QByteArray("Width=50000\r\nHeight=300\r\n") << QPoint(-1, -1) << 712;
        QTest::newRow("narrower width applied") << QByteArray("Width=600\r\n") << QPoint(-1, -1) << 600;
    }

    void placement()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QPoint, stored);
        QFETCH(int, width);
        f.writeSettings(lines);
        auto form = f.makeForm(false);
        QCOMPARE(form->width(), width);
        // Only one row stores a height, so it has no column of its own.
        if (lines.contains("Height=300"))
            QCOMPARE(form->height(), 300);
        if (stored != QPoint(-1, -1)) {
            QCOMPARE(form->pos(), stored);
        } else {
            // Centred: the window, or its frame with room for a title bar.
            const QPoint off = form->pos() + QPoint(form->width() / 2, form->height() / 2)
                - form->screen()->availableGeometry().center();
            const int titleBar = form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
            // One pixel covers the rounding of halves. Down the screen, half a title bar is added,
            // as the desktop may centre the frame instead of the window: with a title bar of 24
            // the limit is 24 / 2 + 1 = 13.
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= titleBar / 2 + 1,
                qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        }
    }

    void maximiseAndRestoreAreStored()
    {
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->showMaximized();
        // The change of state arrives as an event, possibly some time after showMaximized()
        // returned.
        QTRY_COMPARE(f.storedValue(QStringLiteral("WindowState")), QStringLiteral("Maximized"));
        form->showNormal();
        QTRY_COMPARE(f.storedValue(QStringLiteral("WindowState")), QStringLiteral("Normal"));
        // The stored width must be that of the restored window, not of the maximised one.
        QCOMPARE(f.storedValue(QStringLiteral("Width")), QString::number(form->width()));
    }

    void resetToDefaults()
    {
        // Puts a settings file in place, so that there is something for No to keep and Yes to
        // delete.
        f.writeSettings("Days=30\r\n");
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Dialogs::setNextMessageAnswer(QMessageBox::No);
        ui(form).ResettoDefaults1->trigger();
        QVERIFY(QFile::exists(f.folder + QStringLiteral("settings.ini")));
        QVERIFY(f.started.isEmpty());
        QCOMPARE(f.quits, 0);

        // Yes deletes the file, starts the program once more and quits this one, in place of a
        // restart within the process.
        Dialogs::setNextMessageAnswer(QMessageBox::Yes);
        ui(form).ResettoDefaults1->trigger();
        // The boxes from both rounds are still recorded, so the last one belongs to Yes.
        QCOMPARE(Dialogs::takeShown().last().text, QStringLiteral("Restart Application?"));
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("settings.ini")));
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.quits, 1);
        // The old window still lives for a moment after the reset. If it could store its
        // placement, the file just deleted would come back.
        QVERIFY(!form->savePlacement());
        // A move and a resize of the shown window after the reset write nothing.
        const QPoint before = form->pos();
        form->move(before + QPoint(5, 5));
        form->resize(form->size() - QSize(10, 10));
        // Waits until the move has taken effect, because the file could not have been written
        // before that.
        QTRY_VERIFY(form->pos() != before);
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("settings.ini")));
    }

    // Saving favourites is all or nothing: when the file can't be written, the box, the lists and
    // the chart must stay as they were.
    void failedFavouritesFlushChangesNothing()
    {
        auto form = f.makeForm(false);
        const int coins = ui(form).ComboBox1->count();
        // A folder where settings.ini should be: no flush can replace it, whoever runs the test.
        QVERIFY(QDir().mkpath(f.folder + QStringLiteral("settings.ini")));
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        // Returns false after one message. The answer had to be set first, for the message box.
        QVERIFY(!form->SaveFavorites(QStringLiteral("x"), QStringLiteral("xcoin"), QStringLiteral("X")));
        QCOMPARE(Dialogs::takeShown().size(), 1);
        QCOMPARE(ui(form).ComboBox1->count(), coins);
        QCOMPARE(form->favoriteLists().ids.first(), QStringLiteral("avalanche-2"));
        // The new coin must not be fetched either.
        QCOMPARE(f.server->requestCount(QStringLiteral("/api/v3/coins/xcoin/market_chart")), 0);

        // The next write that succeeds doesn't store the favourites that were not saved.
        QVERIFY(QDir(f.folder + QStringLiteral("settings.ini")).removeRecursively());
        ui(form).N3DChart1->trigger();
        QCOMPARE(f.storedValue(QStringLiteral("3D")), QStringLiteral("ON"));
        // Shows that the failed change was dropped from memory too; otherwise this unrelated write
        // would have carried it to the disk.
        QCOMPARE(f.storedValue(QStringLiteral("FavoriteIds")), QStringLiteral("<absent>"));
    }

    void settingsFolderErrorGivesTheReason()
    {
        // The per-user folder can't be made (here: a file stands where a folder must be).
        QFile plain(f.folder + QStringLiteral("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Built by hand instead of by the fixture, because the data folder has to lie below a
        // plain file.
        AppStartOptions options;
        options.dataFolder = f.folder + QStringLiteral("plain/QUORVEL/Pricelume/");
        options.startFirstRefresh = false;
        options.locale = LocaleFormats::enUS();
        options.quit = [] {};
        TAppForm form(options);
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        ui(form).N3DChart1->trigger();
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        // The message names the folder at which creation stopped, plain/QUORVEL, not the deeper
        // one that was asked for. dataFolder ends in a slash, so %1settings.ini is a whole path.
        QCOMPARE(shown[0].text,
            QStringLiteral("Cannot write %1settings.ini: cannot create the folder %2: Not a directory")
                .arg(options.dataFolder, f.folder + QStringLiteral("plain/QUORVEL")));
    }

    void keyboard()
    {
        f.server->setReply(ChartPath, { 200, ChartReplyJson({ { 1700000000000, 5.0 } }) });
        auto form = f.makeForm(false);
        QStringList menus;
        for (const QAction *menu : form->menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus, QStringList({ "&File", "&Edit", "&View", "&Settings", "&Help" }));
        form->show();
        // Shortcuts work only in the active window.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        QTest::keyClick(form.get(), Qt::Key_F5);
        QTRY_COMPARE(f.server->requestCount(ChartPath), 1);
        // Lets the fetch finish before the next key, so that its end can't disturb the open menu.
        QTRY_COMPARE(form->runningFetches(), 0);

        QTest::keyClick(form.get(), Qt::Key_F10);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QCOMPARE(static_cast<QMenu *>(QApplication::activePopupWidget())->title(), QStringLiteral("&File"));
        // An open popup takes the keyboard and would swallow the Ctrl+Q that follows.
        QApplication::activePopupWidget()->close();

        QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.quits, 1);
    }

    // Every key the window or the price chart takes is named in --help (and so in the manual page, made from it).
    void helpNamesEveryKey()
    {
        // The names that the help's key sections give, each item's term split at its commas.
        QSet<QString> named;
        bool inKeys = false;
        for (const QString &line : ProgramHelp().split(u'\n')) {
            if (!line.startsWith(u' ')) {
                // A line without indent that ends in a colon is a heading: it opens a key section
                // if it is one of these two and closes it if not. Other unindented lines, blank
                // ones included, leave the state as it was.
                inKeys = line == QLatin1String("Keys:") || line == QLatin1String("Chart keys:")
                    || (inKeys && !line.endsWith(u':'));
                continue;
            }
            const QString item = line.trimmed();
            // Items are indented by exactly two spaces, and deeper lines continue the description
            // above. The keys end at the first double space, so "  A, B  text" gives A and B;
            // without a double space the whole line is taken.
            if (inKeys && line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   ")))
                for (const QString &name : item.left(item.indexOf(QLatin1String("  "))).split(QLatin1String(", ")))
                    named.insert(name);
        }
        // Stops here if the help's layout has changed so much that the loop found no keys, rather
        // than reporting every key as unnamed.
        QVERIFY2(named.contains(QStringLiteral("F5")), qPrintable(QStringList(named.values()).join(u' ')));

        f.server->setReply(ChartPath,
            { 200, ChartReplyJson({ { 1700000000000, 5.0 }, { 1700003600000, 6.0 }, { 1700007200000, 5.5 } }) });
        auto form = f.makeForm(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        ChartView *chart = ui(form).Chart1;
        // The key test below puts the read-out on point 1, which needs the reply to have arrived.
        QTRY_COMPARE_WITH_TIMEOUT(chart->count(), 3, 5000);

        // The window's own: menu items, buttons and shortcuts.
        QStringList unnamed;
        // Collected from the live objects, so a shortcut added later is checked without a change
        // here.
        QList<QKeySequence> sequences;
        for (const QAction *action : form->findChildren<QAction *>())
            sequences += action->shortcuts();
        for (const QAbstractButton *button : form->findChildren<QAbstractButton *>())
            sequences += button->shortcut();
        for (const QShortcut *shortcut : form->findChildren<QShortcut *>())
            sequences += shortcut->keys();
        for (const QKeySequence &sequence : sequences) {
            // The portable form is the same in all languages, as the names in the help must be to
            // match. Actions and buttons without a shortcut give an empty name.
            const QString name = sequence.toString(QKeySequence::PortableText);
            if (!name.isEmpty() && !named.contains(name))
                unnamed.append(name);
        }

        // The price chart's: every key it takes, tried on a zoomed chart with a read-out point (so that 0 and Esc
        // have something to undo).
        QList<int> keys;
        // Printable ASCII keys have their character codes as key codes.
        for (int key = 0x20; key < 0x7F; ++key)
            keys.append(key);
        // Qt's special keys start at Key_Escape; this range takes in the editing, arrow and
        // function keys and runs a little past Key_Menu.
        for (int key = Qt::Key_Escape; key <= Qt::Key_Menu + 8; ++key)
            keys.append(key);
        for (int key : std::as_const(keys)) {
            // Done for each key anew, as the one before may have undone the zoom or moved the
            // read-out.
            chart->resetZoom();
            chart->setKeyPoint(1);
            QKeyEvent zoomIn(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
            // event() is protected in QWidget but public in QObject, so the call goes through the
            // base class; being virtual, it still reaches the chart.
            static_cast<QObject *>(chart)->event(&zoomIn);
            QVERIFY(chart->isZoomed());
            // To the chart alone: sent through the application, a key the chart leaves goes on to the window.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Events start out accepted. Cleared first, the flag afterwards tells whether the
            // chart took the key.
            press.ignore();
            static_cast<QObject *>(chart)->event(&press);
            // A key may open a menu, which must not stay open for the keys after it.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
            if (press.isAccepted() && !named.contains(name))
                unnamed.append(name);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
    }

    void chartsLineUpWhenLabelsWiden()
    {
        // Bitcoin in lira: seven-digit labels widen the price chart's band, and the market-cap chart's with it.
        f.server->setReply(ChartPath,
            { 200,
                ChartReplyJson(
                    { { 1700000000000, 380000.0 }, { 1700086400000, 1320000.0 }, { 1700172800000, 900000.0 } }) });
        auto form = f.makeForm(true);
        form->show();
        // The credit appears with the data, so the labels are measured for the prices above and
        // not for an empty chart.
        QTRY_COMPARE_WITH_TIMEOUT(ui(form).Label4->text(), QStringLiteral("Data provided by CoinGecko"), 5000);
        QTRY_VERIFY(ui(form).Chart1->labelBandWidth() > 30);
        // The second chart takes over the width of the first and may follow a little later.
        QTRY_COMPARE(ui(form).Chart2->labelBandWidth(), ui(form).Chart1->labelBandWidth());
        // With equal left edges, the same moment lies at the same x in both charts.
        QCOMPARE(ui(form).Chart2->plotRect().left(), ui(form).Chart1->plotRect().left());
    }

    void priceChartKeepsPriorityWhenShort_data()
    {
        QTest::addColumn<int>("panel"); ///< the height asked for the charts' panel
        QTest::addColumn<int>("strip"); ///< the market-cap strip's height then; 0: hidden
        // Leaves the price chart 333 - 57 = 276. In the next row it gets 190 - 40 = 150, and once
        // the strip hides, the whole panel.
        QTest::newRow("design size") << 333 << 57;
        QTest::newRow("short: the strip gives way") << 190 << 40;
        QTest::newRow("shorter: the strip hides") << 160 << 0;
        // The panel stops at 120, the least the price chart needs, however little was asked for.
        QTest::newRow("shorter than the window may be") << 40 << 0;
    }
    void priceChartKeepsPriorityWhenShort()
    {
        QFETCH(int, panel);
        QFETCH(int, strip);
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // What the window needs besides the panel, so that a panel height can be asked for through
        // the window's height.
        const int around = form->height() - ui(form).PanelCharts->height();
        form->resize(400, around + panel);
        // For the row that asks for 40 this is 120, the smallest panel the window allows.
        const int shown = std::max(panel, 120);
        QTRY_COMPARE(ui(form).PanelCharts->height(), shown);
        // The price chart keeps room for its title and labels; the window can't be made shorter than that.
        QTRY_COMPARE(ui(form).Chart1->height(), shown - strip);
        QVERIFY(ui(form).Chart1->height() >= 120);
        QCOMPARE(ui(form).Chart2->isVisible(), strip > 0);
        if (strip > 0)
            QCOMPARE(ui(form).Chart2->height(), strip);
        // The layout itself must allow this height, or a user could never reach it by dragging the
        // window's edge.
        QVERIFY(form->minimumSizeHint().height() <= around + 120);
        // 400 px wide (a small screen, or 800 px at scale 2): the selection bar wraps, every control whole.
        QTRY_COMPARE(form->width(), 400);
        for (QWidget *control : std::initializer_list<QWidget *> { ui(form).ComboBox1, ui(form).Button1,
                 ui(form).SpinEdit1, ui(form).ComboBox2, ui(form).ButtonRefresh }) {
            // mapTo() turns the control's corner into window coordinates; a control cut off by the
            // window's edge fails the contains() check.
            QTRY_VERIFY2(form->rect().contains(QRect(control->mapTo(form.get(), QPoint()), control->size())),
                control->objectName().toLatin1());
        }
    }

    void controlsFitTheirTexts()
    {
        // A desktop with a large font: the currency box shows "Bitcoin (Btc)" whole, the buttons their captions.
        const QFont original = QApplication::font();
        QFont large = original;
        large.setPointSizeF(original.pointSizeF() * 1.5);
        QApplication::setFont(large);
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QStyleOptionComboBox option;
        option.initFrom(ui(form).ComboBox2);
        // The part of the box left for text, without the frame and the arrow; the box's full width
        // would count room that no text can use.
        const QRect field = ui(form).ComboBox2->style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ui(form).ComboBox2);
        int widest = 0;
        for (int i = 0; i < ui(form).ComboBox2->count(); ++i)
            widest = std::max(
                widest, ui(form).ComboBox2->fontMetrics().horizontalAdvance(ui(form).ComboBox2->itemText(i)));
        // Negative if the button is narrower than its caption needs.
        const int refresh = ui(form).ButtonRefresh->width() - ui(form).ButtonRefresh->sizeHint().width();
        const int days = ui(form).SpinEdit1->width() - ui(form).SpinEdit1->sizeHint().width();
        // Everything is measured by now. The form goes and the font is restored before the results
        // are checked, because a failed check would return and leave the large font in place.
        form.reset();
        QApplication::setFont(original);
        QVERIFY2(field.width() >= widest, qPrintable(QStringLiteral("%1 < %2").arg(field.width()).arg(widest)));
        QVERIFY(refresh >= 0);
        QVERIFY(days >= 0);
    }

    void creditIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void creditIsReadable()
    {
        // Greyed as a disabled label, yet 3:1 or better against the status bar.
        QFETCH(bool, dark);
        f.writeSettings(dark ? "Theme=Dark\r\n" : "Theme=Light\r\n");
        auto form = f.makeForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QPalette palette = ui(form).Label4->palette();
        const QColor window = palette.color(QPalette::Window);
        // Both contrasts are taken from the label's own palette against the same background, as a
        // disabled label is painted in the Disabled colours.
        const double greyed = ContrastRatio(palette.color(QPalette::Disabled, QPalette::WindowText), window);
        const double normal = ContrastRatio(palette.color(QPalette::Active, QPalette::WindowText), window);
        QVERIFY(!ui(form).Label4->isEnabled());
        QVERIFY2(greyed >= 3.0, qPrintable(QString::number(greyed)));
        // It must still look greyed, so its contrast has to stay below that of normal text.
        QVERIFY2(greyed < normal, qPrintable(QStringLiteral("%1 / %2").arg(greyed).arg(normal)));
    }

    // The address is built on the fake server's base address and recorded by the fixture; no
    // browser starts.
    void onlineHelpAddress()
    {
        auto form = f.makeForm(false);
        ui(form).Help2->trigger();
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].toString(), f.server->baseUrl() + QStringLiteral("/help/pricelume/"));
        QCOMPARE(ui(form).Help2->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void themeAtStartUp_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("checked");
        QTest::newRow("absent, system light") << QByteArray() << false << false << QStringLiteral("Automatic");
        QTest::newRow("absent, system dark") << QByteArray() << true << true << QStringLiteral("Automatic");
        QTest::newRow("Auto, system dark")
            << QByteArray("Theme=Auto\r\n") << true << true << QStringLiteral("Automatic");
        // A stored choice outranks the system's preference, here and in the opposite case below.
        QTest::newRow("Light, system dark")
            << QByteArray("Theme=Light\r\n") << true << false << QStringLiteral("Light");
        QTest::newRow("Dark, system light") << QByteArray("Theme=Dark\r\n") << false << true << QStringLiteral("Dark");
        // Values are compared with their case, so "dark" is none of the known ones: the look stays
        // light although the system is dark, and the menu keeps its initial mark.
        QTest::newRow("lower-case dark keeps the design marks")
            << QByteArray("Theme=dark\r\n") << true << false << QStringLiteral("Dark");
    }

    void themeAtStartUp()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        QFETCH(QString, checked);
        if (!lines.isEmpty())
            f.writeSettings(lines);
        // Set before the form is made, which asks for the system's preference while it starts.
        SetSystemPrefersDarkOverride(systemDark);
        auto form = f.makeForm(false);
        QCOMPARE(form->darkLook(), dark);
        QCOMPARE(ui(form).Automatic1->isChecked(), checked == QLatin1String("Automatic"));
        QCOMPARE(ui(form).Dark1->isChecked(), checked == QLatin1String("Dark"));
        QCOMPARE(ui(form).Light1->isChecked(), checked == QLatin1String("Light"));
        // Start-up must not rewrite the stored value. The expected text is cut from the line by
        // dropping "Theme=" in front, 6 bytes, and the line end, 2 bytes: of the 12 bytes of
        // "Theme=Dark\r\n", mid(6, 4) leaves "Dark".
        QCOMPARE(f.storedValue(QStringLiteral("Theme")),
            lines.isEmpty() ? QStringLiteral("<absent>") : QString::fromLatin1(lines.mid(6, lines.size() - 8)));
    }

    void themeCommands()
    {
        // With a dark system, Light has a visible effect and Automatic has to turn the look dark
        // again.
        SetSystemPrefersDarkOverride(true);
        auto form = f.makeForm(false);
        ui(form).Light1->trigger();
        QVERIFY(!form->darkLook());
        // The three items exclude one another, so the two not chosen must lose their marks.
        QVERIFY(ui(form).Light1->isChecked() && !ui(form).Dark1->isChecked() && !ui(form).Automatic1->isChecked());
        QCOMPARE(f.storedValue(QStringLiteral("Theme")), QStringLiteral("Light"));
        ui(form).Automatic1->trigger();
        QVERIFY(form->darkLook());
        // The file says Auto, although the item is called Automatic.
        QCOMPARE(f.storedValue(QStringLiteral("Theme")), QStringLiteral("Auto"));
        ui(form).Dark1->trigger();
        ui(form).Dark1->trigger(); // choosing the checked item again keeps it
        QVERIFY(ui(form).Dark1->isChecked());
        QCOMPARE(f.storedValue(QStringLiteral("Theme")), QStringLiteral("Dark"));
    }
};

QTEST_MAIN(TestAppCommands)
#include "tst_appcommands.moc"
