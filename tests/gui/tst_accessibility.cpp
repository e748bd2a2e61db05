// Every window as a screen reader meets it, through QAccessible: each control that takes the focus has a
// name, and the price chart tells its title, range and prices.
#include "appfixture.h"
#include "catalogue/coinform.h"
#include "i18n/translation.h"
#include "services/about.h"
#include "services/feedback.h"
#include "services/newversion.h"
#include "support/samplereplies.h"

#include <QAccessible>
#include <QApplication>
#include <QTableView>
#include <QtTest>

namespace {

// Where the fake server answers with Bitcoin's price history; both tests chart it.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");

// The focusable objects under iface that have no name, each as its path of roles and object names.
void FindUnnamed(QAccessibleInterface *iface, const QString &path, QStringList &unnamed, int depth = 0)
{
    // The depth limit ends the walk in a tree that loops back on itself, and null or invalid
    // children are passed over.
    if (!iface || !iface->isValid() || depth > 64)
        return;
    const QAccessible::State state = iface->state();
    QString here = path + u'/' + qAccessibleRoleString(iface->role());
    if (const QObject *object = iface->object(); object && !object->objectName().isEmpty())
        here += u'(' + object->objectName() + u')';
    // Hidden objects are exempt, and a name of blanks only counts as missing.
    if (state.focusable && !state.invisible && iface->text(QAccessible::Name).trimmed().isEmpty())
        unnamed.append(here);
    // Children are visited even below an object that was exempt or already reported.
    for (int i = 0; i < iface->childCount(); ++i)
        FindUnnamed(iface->child(i), here, unnamed, depth + 1);
}

// Returns paths, not a count, so that a failed comparison with the empty list prints where the
// nameless control sits. A window without an accessible interface gives an empty list too.
QStringList Unnamed(QWidget *window)
{
    QStringList unnamed;
    FindUnnamed(QAccessible::queryAccessibleInterface(window), QString(), unnamed);
    return unnamed;
}

} // namespace

// The fixture is set up anew for each test; a form must be gone before tearDown() runs, which its
// local owner in the test ensures.
class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    AppFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // Closes windows that a failed check left open. The main form is passed over, since
        // closing it is not this function's business: its owner in the test destroys it.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isWindow() && w->isVisible() && !qobject_cast<TAppForm *>(w))
                w->close();
        }
        f.tearDown();
    }

    // Takes the windows one after another and closes each before the next opens, checking them
    // while they are shown, because hidden controls are not reported.
    void everyFocusableControlHasAName()
    {
        // Set before the coin picker opens, which loads its list from this address.
        f.server->setReply(QStringLiteral("/api/v3/coins/list"),
            { 200, SampleReplies::coinListJson(SampleReplies::demoCoinRecords()) });
        auto form = f.chartedForm(ChartPath,
            ChartReplyJson({ { 1700000000000, 35000.5 }, { 1700086400000, 36500 }, { 1700172800000, 36100.25 } }));
        QVERIFY(form);
        QCOMPARE(Unnamed(form.get()), QStringList());

        form->Coins1Click();
        auto *picker = OpenWindow<TFormCoins>();
        QVERIFY(picker);
        // Waits for rows, so that the filled table is examined and not an empty one.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isBusy() && picker->listView()->model()->rowCount() > 0, 10000);
        QCOMPARE(Unnamed(picker), QStringList());
        picker->close();

        ui(form).SendFeedback1->trigger();
        auto *feedback = OpenWindow<TFeedbackForm>();
        QVERIFY(feedback);
        QCOMPARE(Unnamed(feedback), QStringList());
        feedback->close();

        ui(form).About1->trigger();
        auto *about = OpenWindow<TAboutBox>();
        QVERIFY(about);
        QCOMPARE(Unnamed(about), QStringList());
        about->close();

        form->Language1Click();
        auto *language = OpenWindow<TTranslateForm>();
        QVERIFY(language);
        QCOMPARE(Unnamed(language), QStringList());
        language->close();

        // This notice is built directly, with a made-up newer version, instead of being opened
        // through the main form.
        NewVersionContext context;
        context.productName = QStringLiteral("Pricelume");
        context.newVersionText = QStringLiteral("2.5");
        context.newVersionURL = QStringLiteral("https://quorvel.example/download/");
        TNewVer notice(context);
        notice.show();
        QCOMPARE(Unnamed(&notice), QStringList());
    }

    void chartTellsItsTitleAndPrices()
    {
        auto form = f.chartedForm(ChartPath,
            ChartReplyJson({ { 1700000000000, 35000.5 }, { 1700086400000, 36500 }, { 1700172800000, 36100.25 } }));
        QVERIFY(form);
        ChartView *chart = ui(form).Chart1;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(chart);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Chart);
        QVERIFY(iface->state().focusable);
        // The name is the title with the latest price; the description gives the range and its figures.
        QVERIFY(chart->title().contains(QLatin1String("36100.25 USD")));
        QCOMPARE(iface->text(QAccessible::Name), chart->title());
        const QString description = iface->text(QAccessible::Description);
        // The change runs from the first price to the last: (36100.25 - 35000.5) / 35000.5 =
        // 0.0314, hence +3.14%. High and low are grouped with commas, while the latest price is
        // written as in the title.
        for (const char *part : { "in USD over 365 days", "11/14/2023 10:13:20 PM to 11/16/2023 10:13:20 PM UTC",
                 "Latest price: 36100.25 USD", "High: 36,500.00 USD", "Low: 35,000.50 USD", "Change: +3.14%" })
            QVERIFY2(description.contains(QLatin1String(part)), qPrintable(description));
        QVERIFY(!description.contains(QLatin1String("Read-out")));

        // While the read-out is active it tells the point too.
        QTest::mouseMove(chart, chart->pointPosition(1).toPoint());
        // Called directly as well, so the read-out does not depend on how the platform delivers
        // the simulated move.
        form->Chart1MouseMove(chart->pointPosition(1).toPoint());
        // The read-out closes the description. Point 1 is the second of the three, 36500 on 11/15.
        QVERIFY2(iface->text(QAccessible::Description)
                     .endsWith(QLatin1String("Read-out: 11/15/2023 10:13:20 PM UTC, 36,500.00 USD.")),
            qPrintable(iface->text(QAccessible::Description)));
        QCOMPARE(QAccessible::queryAccessibleInterface(ui(form).Chart2)->text(QAccessible::Name),
            QStringLiteral("Market Capitalization"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
