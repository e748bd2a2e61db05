// Every window and box the program opens reads in both looks: the text of each label, button and field stands
// out from what is drawn behind it at 4.5:1 or better, as the window draws it (a style sheet or a palette that
// reaches a box it was not meant for shows here, not in the colours the widgets were given).

#include "appfixture.h"

#include "app/theme.h"
#include "catalogue/coinform.h"
#include "i18n/translation.h"
#include "services/about.h"
#include "services/feedback.h"
#include "services/newversion.h"
#include "support/samplereplies.h"
#include "widgets/colourmaths.h"

#include <QAbstractButton>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
// The WCAG AA minimum for text of normal size. HardToRead compares the unrounded ratio with it, so
// 4.499 fails although it is printed as 4.50.
constexpr double Wanted = 4.5;

// The text a control shows, or "" for one without text of its own.
QString TextOf(const QWidget *w)
{
    // A label that shows a picture counts as having no text, so HardToRead passes it over.
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    // Other kinds of widget are not measured themselves, but labels, buttons and edit fields
    // inside them are still found as children.
    return {};
}

// Where a control's text is drawn: a label's contents, the middle band of a button (clear of its frame) or an
// edit field's inside.
QRect TextArea(const QWidget *w)
{
    const QRect inside = w->contentsRect();
    if (qobject_cast<const QAbstractButton *>(w)) {
        const int height = std::min(inside.height(), w->fontMetrics().height());
        const int width = std::min(inside.width() - 8, w->fontMetrics().horizontalAdvance(TextOf(w)) + 2);
        // Worked example: a 100 x 30 button with 60 px of text in a 16 px high font gives a 62 x
        // 16 area at (18, 6), around the centre (49, 14). A button under 8 px wide would give a
        // negative width; the floor of 1 keeps the rectangle valid, and HardToRead then drops it
        // as too narrow.
        return QRect(0, 0, std::max(1, width), height).translated(inside.center() - QPoint(width / 2, height / 2));
    }
    if (qobject_cast<const QLineEdit *>(w))
        return inside.adjusted(3, 3, -3, -3);
    return inside;
}

// The contrast of the colour that stands out most from the one most of the area is drawn in.
double StandOut(const QImage &image, const QRect &area)
{
    // Colours are counted on the assumption that the background covers more of the area than the
    // letters do, so the commonest colour is taken as the background.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The bounds are inclusive because QRect's right() and bottom() are the last pixel inside.
        // Alpha is forced to opaque so that one colour is not counted under several keys.
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most)
            std::tie(background, most) = std::pair(it.key(), it.value());
    }
    // Smoothed letter edges are blends of text and background, so the strongest contrast found is
    // that of the letters' solid parts. 1 is the ratio of a colour to itself: an area of a single
    // colour, such as text drawn in its own background, yields 1 and is reported.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, ContrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

// Each enabled control with text in window whose text stands out less than wanted, with its contrast.
QStringList HardToRead(QWidget *window)
{
    // grab() paints the window with its style sheets and palettes applied, so other windows lying
    // over it on the desktop do not matter.
    const QImage shot = window->grab().toImage();
    const QRect whole(QPoint(0, 0), shot.size() / shot.devicePixelRatio());
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // findChildren also descends into dialogs owned by this window. Their window() differs,
        // and their pixels are not in this picture, so they are left to their own rows.
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || TextOf(w).trimmed().isEmpty())
            continue;
        // The area is moved from the control's coordinates to the window's, then clipped, since a
        // control may reach past the window's edge where the picture has no pixels.
        const QRect area = QRect(w->mapTo(window, TextArea(w).topLeft()), TextArea(w).size()).intersected(whole);
        if (area.width() < 2 || area.height() < 2)
            continue;
        const double ratio = StandOut(shot, area);
        if (ratio < Wanted) {
            found << QStringLiteral("%1 \"%2\" %3:1")
                         .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                        : w->objectName(),
                             TextOf(w).left(30))
                         .arg(ratio, 0, 'f', 2);
        }
    }
    return found;
}

template <typename T> T *ShownWindow()
{
    T *found = nullptr;
    // The lambda stores the window as well as testing for it. Events keep running while it polls,
    // for up to five seconds; if no window comes the result is null, which the caller has to
    // check.
    QTest::qWaitFor([&found] { return (found = OpenWindow<T>()) != nullptr; }, 5000);
    return found;
}

} // namespace

// Each data row builds a new main window, switches the look, opens one window and measures it with
// HardToRead. A failure message lists every hard control of that window at once.
class TestLookContrast : public QObject
{
    Q_OBJECT

    AppFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // Windows left open by a row would otherwise be found by OpenWindow in the next one.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !qobject_cast<TAppForm *>(w))
                w->close();
        }
        // Deletions posted by close() normally wait for the event loop. They are carried out here,
        // before the fixture is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.tearDown();
        // The look belongs to the whole application, so a dark row would carry over into whatever
        // runs next.
        ApplyLightLook(*qApp);
    }

    void everyWindowReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("window");
        // Two looks times ten windows make twenty rows, named like "coins, dark".
        for (const bool dark : { true, false }) {
            for (const char *window : { "main", "about", "unopened link", "feedback", "coins", "language", "notice",
                     "message", "compare", "average spans" }) {
                QTest::addRow("%s, %s", window, dark ? "dark" : "light") << dark << QString::fromLatin1(window);
            }
        }
    }

    void everyWindowReads()
    {
        QFETCH(bool, dark);
        QFETCH(QString, window);
        f.linksOpen = false;
        f.server->setReply(QStringLiteral("/api/v3/coins/list"),
            { 200,
                SampleReplies::coinListJson({ { "bitcoin", "btc", "Bitcoin" }, { "ethereum", "eth", "Ethereum" } }) });
        auto form = f.chartedForm(ChartPath, SampleReplies::marketChart(169, 7, 43012.52, 1, 1700000000000));
        QVERIFY(form);
        // The look is switched before the other windows are opened, so they are created under it.
        const AppWindow ui(*form);
        (dark ? ui.Dark1 : ui.Light1)->trigger();
        QCOMPARE(form->darkLook(), dark);

        // Becomes null if the window is deleted meanwhile, which the check after the branches then
        // reports.
        QPointer<QWidget> shown;
        std::unique_ptr<TNewVer> notice;
        if (window == QLatin1String("main")) {
            shown = form.get();
        } else if (window == QLatin1String("about") || window == QLatin1String("unopened link")) {
            ui.About1->trigger();
            TAboutBox *about = ShownWindow<TAboutBox>();
            QVERIFY(about);
            shown = about;
            if (window == QLatin1String("unopened link")) {
                // "How to uninstall" with no browser: the box with the address opens over the about window.
                auto *menu = about->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
                QVERIFY(menu);
                // The item is picked by position, so an entry inserted above it in the menu would
                // make this open something else.
                menu->actions().at(1)->trigger();
                shown = ShownWindow<QMessageBox>();
                QVERIFY(shown);
                QCOMPARE(shown->parentWidget(), about);
            }
        } else if (window == QLatin1String("feedback")) {
            ui.SendFeedback1->trigger();
            shown = ShownWindow<TFeedbackForm>();
        } else if (window == QLatin1String("coins")) {
            ui.Coins1->trigger();
            auto *coins = ShownWindow<TFormCoins>();
            QVERIFY(coins);
            // The coins window fills from the server's reply; "2 coins" matches the two entries
            // set above and shows that the list has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(!coins->isBusy() && coins->statusText() == QLatin1String("2 coins"), 10000);
            shown = coins;
        } else if (window == QLatin1String("language")) {
            form->Language1Click();
            shown = ShownWindow<TTranslateForm>();
        } else if (window == QLatin1String("notice")) {
            NewVersionContext context;
            context.productName = QStringLiteral("Pricelume");
            context.newVersionText = QStringLiteral("2.5");
            context.newVersionURL = QStringLiteral("https://quorvel.example/download");
            context.makerSite = QStringLiteral("https://quorvel.example");
            notice = std::make_unique<TNewVer>(context);
            notice->TimerStartTimer();
            // The notice grows to its full size, and measuring it earlier would catch clipped
            // text.
            QTRY_COMPARE(notice->size(), notice->shownGeometry().size());
            shown = notice.get();
        } else if (window == QLatin1String("message")) {
            Dialogs::openMessage(form.get(), QMessageBox::Critical, QStringLiteral("ERROR"),
                QStringLiteral("The reply could not be read."), {});
            shown = ShownWindow<QMessageBox>();
        } else if (window == QLatin1String("compare")) {
            form->findChild<QAction *>(QStringLiteral("CompareWith1"))->trigger();
            // Looked up without waiting: the dialog has to exist by the time trigger() returns.
            shown = form->findChild<QInputDialog *>(QStringLiteral("CompareWith"));
        } else if (window == QLatin1String("average spans")) {
            form->findChild<QAction *>(QStringLiteral("MovingAverageSpans1"))->trigger();
            shown = form->findChild<QDialog *>(QStringLiteral("MovingAverageSpans"));
        }
        QVERIFY2(shown, qPrintable(window));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QStringList hard = HardToRead(shown);
        QVERIFY2(hard.isEmpty(), qPrintable(hard.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestLookContrast)
#include "tst_lookcontrast.moc"
