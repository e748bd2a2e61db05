#include "app/theme.h"
#include "appfixture.h"
#include "chart/view/chartview.h"
#include "support/testicontheme.h"
#include "widgets/dropdownlist.h"
#include "widgets/icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pixels that aren't fully transparent.
int PaintedPixels(const QImage &image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void darkThenLightRestoresStartup();
    void darkCheckBoxesStandOut();
    void dropDownListsKeepTheirRowLimit_data();
    void dropDownListsKeepTheirRowLimit();
    void chartsTakeTheLook_data();
    void chartsTakeTheLook();
    void programIcons_data();
    void programIcons();
    void iconsFollowThePalette();
    void unknownIconIsNull();
    void desktopThemeIconsComeFirst();

private:
    QString m_startupStyle;
    QPalette m_startupPalette;
};

void TestTheme::initTestCase()
{
    // Our own drawings are under test here, whatever icon theme the machine has.
    QIcon::setThemeSearchPaths({});
    m_startupStyle = QApplication::style()->name();
    m_startupPalette = QApplication::palette();
}

void TestTheme::darkThenLightRestoresStartup()
{
    auto &app = *qApp;
    for (int round = 0; round < 2; ++round) {
        ApplyDarkLook(app);
        const QStyle *style = QApplication::style();
        if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
            style = proxy->baseStyle();
        QCOMPARE(style->name().toLower(), QStringLiteral("fusion"));
        const QPalette dark = QApplication::palette();
        QVERIFY(dark.color(QPalette::Window).lightness() < 80);
        QVERIFY(dark.color(QPalette::Base).lightness() < 80);
        QVERIFY(dark.color(QPalette::WindowText).lightness() > 200);
        QVERIFY(dark.color(QPalette::Text).lightness() > 200);
        QVERIFY(dark.color(QPalette::ButtonText).lightness() > 200);
        QVERIFY(dark.color(QPalette::ToolTipText).lightness() > dark.color(QPalette::ToolTipBase).lightness() + 100);
        // Disabled text stays readable but is told apart from enabled text.
        const QColor disabled = dark.color(QPalette::Disabled, QPalette::Text);
        QVERIFY(disabled.lightness() > dark.color(QPalette::Base).lightness() + 40);
        QVERIFY(disabled.lightness() < dark.color(QPalette::Text).lightness() - 60);
        QVERIFY(dark.color(QPalette::Link).lightness() > 120);

        ApplyLightLook(app);
        const QStyle *lightStyle = QApplication::style();
        if (const auto *proxy = qobject_cast<const QProxyStyle *>(lightStyle))
            lightStyle = proxy->baseStyle();
        QCOMPARE(lightStyle->name(), m_startupStyle);
        const QPalette light = QApplication::palette();
        for (const auto role : { QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                 QPalette::Button, QPalette::Highlight, QPalette::ToolTipBase })
            QCOMPARE(light.color(role), m_startupPalette.color(role));
        QCOMPARE(light.color(QPalette::Disabled, QPalette::Text),
            m_startupPalette.color(QPalette::Disabled, QPalette::Text));
    }
}

void TestTheme::darkCheckBoxesStandOut()
{
    // An unticked box must show its outline on the dark window, for the same in a line edit's frame.
    ApplyDarkLook(*qApp);
    const QColor window = QApplication::palette().color(QPalette::Window);
    const auto contrast = [&](QWidget &widget, const QRect &area) {
        const QImage image = widget.grab().toImage();
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                most = std::max(most, std::abs(QColor(image.pixel(x, y)).lightness() - window.lightness()));
        return most;
    };
    QCheckBox box(QStringLiteral("Chart Points"));
    box.resize(box.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const int boxContrast = contrast(box, indicator);
    QLineEdit edit;
    edit.resize(120, edit.sizeHint().height());
    const int editContrast = contrast(edit, QRect(0, 0, 120, 1));
    ApplyLightLook(*qApp);
    QVERIFY2(boxContrast >= 30, qPrintable(QString::number(boxContrast)));
    QVERIFY2(editContrast >= 30, qPrintable(QString::number(editContrast)));
}

void TestTheme::dropDownListsKeepTheirRowLimit_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TestTheme::dropDownListsKeepTheirRowLimit()
{
    // Fusion would lay all hundred rows over the screen; both looks keep to the limit, and the open
    // list is wide enough for its longest item and named.
    QFETCH(bool, dark);
    if (dark)
        ApplyDarkLook(*qApp);
    else
        ApplyLightLook(*qApp);
    DropDownList box(90, false);
    box.addItem(QStringLiteral("RealT - 10604 Somerset Ave, Detroit, MI 48224 (REALTOKEN-S-10604-SOMERSET-AVE)"));
    for (int i = 1; i < 100; ++i)
        box.addItem(QStringLiteral("Coin %1").arg(i));
    box.setMaxVisibleItems(5);
    box.setListName(QStringLiteral("Coins"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The list is made when it first opens, and takes its name for a screen reader then.
    QVERIFY(!box.findChild<QAbstractItemView *>());
    box.showPopup();
    QAbstractItemView *list = box.view();
    QCOMPARE(list->accessibleName(), QStringLiteral("Coins"));
    QTRY_VERIFY(list->isVisible());
    int shown = 0;
    for (int row = 0; row < box.count(); ++row)
        shown += list->visualRect(list->model()->index(row, 0)).intersects(list->viewport()->rect()) ? 1 : 0;
    const int longest = list->sizeHintForIndex(list->model()->index(0, 0)).width();
    box.hidePopup();
    ApplyLightLook(*qApp);
    QVERIFY2(shown >= 4 && shown <= 5, qPrintable(QString::number(shown)));
    QVERIFY2(list->viewport()->width() >= longest,
        qPrintable(QStringLiteral("%1 < %2").arg(list->viewport()->width()).arg(longest)));
}

void TestTheme::chartsTakeTheLook_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TestTheme::chartsTakeTheLook()
{
    // What the charts show in each look: the background gradients (dark only), the label colour and
    // the price line's colours, read from the pictures of a main window's charts.
    QFETCH(bool, dark);
    AppFixture f;
    f.setUp();
    f.writeSettings(dark ? "Theme=Dark\r\nPoints=OFF\r\n" : "Theme=Light\r\nPoints=OFF\r\n");
    f.server->setReply(QStringLiteral("/api/v3/coins/bitcoin/market_chart"),
        { 200, ChartReplyJson({ { 1700000000000, 100.0 }, { 1700086400000, 0.0 } }) });
    auto form = f.makeForm(true);
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(ui(form).Label4->text(), QStringLiteral("Data provided by CoinGecko"), 5000);
    const QImage price = ui(form).Chart1->grab().toImage();
    const QImage cap = ui(form).Chart2->grab().toImage();
    const QColor window = ui(form).Chart1->palette().color(QPalette::Window);
    const QPoint top = ui(form).Chart1->pointPosition(0).toPoint();
    const QPoint bottom = ui(form).Chart1->pointPosition(1).toPoint();
    const QRect plot = ui(form).Chart1->plotRect();
    form.reset();
    f.tearDown();
    ApplyLightLook(*qApp);

    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    };
    const int h = price.height();
    if (dark) {
        // Top to bottom: dark grey, near-black, black; the market-cap chart one even dark grey.
        QVERIFY(near(price.pixelColor(1, 0), QColor(50, 50, 50)));
        QVERIFY(near(price.pixelColor(1, h / 2), QColor(30, 30, 30)));
        QVERIFY(near(price.pixelColor(1, h - 1), QColor(0, 0, 0)));
        QVERIFY(near(cap.pixelColor(1, 0), QColor(50, 50, 50)));
        QVERIFY(near(cap.pixelColor(1, cap.height() - 1), QColor(50, 50, 50)));
    } else {
        QCOMPARE(price.pixelColor(1, h / 2), window);
        QCOMPARE(cap.pixelColor(1, cap.height() / 2), window);
    }
    // The value labels: white in the dark look, black in the light one.
    int extreme = dark ? 0 : 255;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = 0; x < plot.left() - 3; ++x) {
            const int lightness = price.pixelColor(x, y).lightness();
            extreme = dark ? std::max(extreme, lightness) : std::min(extreme, lightness);
        }
    QVERIFY2(dark ? extreme > 230 : extreme < 25, qPrintable(QString::number(extreme)));
    // The line starts white or black at the top and ends in lime at the bottom, in both looks.
    const QColor high = price.pixelColor(top);
    QVERIFY2(dark ? high.lightness() > 200 && high.saturation() < 80 : high.lightness() < 60, qPrintable(high.name()));
    const QColor low = price.pixelColor(bottom);
    QVERIFY2(low.green() > 200 && low.red() < 80 && low.blue() < 80, qPrintable(low.name()));
}

void TestTheme::programIcons_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "exit", "brightness", "pencil", "help", "flag", "feedback", "about", "arrow_refresh",
             "text_exports", "search", "app" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestTheme::programIcons()
{
    QFETCH(QString, name);
    const QIcon icon = ProgramIcon(name);
    QVERIFY(!icon.isNull());
    for (const int size : { 16, 32, 64 }) {
        const QPixmap pixmap = icon.pixmap(size, size);
        QCOMPARE(pixmap.size(), QSize(size, size));
        // Something is drawn, and the drawing isn't a filled square.
        const int painted = PaintedPixels(pixmap.toImage());
        QVERIFY2(painted > size * size / 20, qPrintable(QStringLiteral("%1 px at %2").arg(painted).arg(size)));
        if (name != QLatin1String("app"))
            QVERIFY(painted < size * size * 9 / 10);
    }
    // Drawn at the device's scale, not blown up from a small picture.
    const QPixmap hiDpi = icon.pixmap(QSize(32, 32), 2.0);
    QCOMPARE(hiDpi.deviceIndependentSize().toSize(), QSize(32, 32));
    QCOMPARE(hiDpi.size(), QSize(64, 64));
}

void TestTheme::iconsFollowThePalette()
{
    // Outlines take the palette's text colour: light strokes in the dark look, dark strokes in the light one.
    const auto strokeLightness = [] {
        const QImage image = ProgramIcon(QStringLiteral("about")).pixmap(32, 32).toImage();
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
        return lightest;
    };
    ApplyDarkLook(*qApp);
    const int inDark = strokeLightness();
    ApplyLightLook(*qApp);
    const int inLight = strokeLightness();
    QVERIFY2(inDark > 200, qPrintable(QString::number(inDark)));
    QVERIFY2(inLight < inDark - 60, qPrintable(QString::number(inLight)));
}

void TestTheme::unknownIconIsNull()
{
    QVERIFY(ProgramIcon(QStringLiteral("no-such-icon")).isNull());
    QVERIFY(ProgramIcon(QString()).isNull());
}

void TestTheme::desktopThemeIconsComeFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A theme with the first choice for "exit" and only the second choice for "brightness".
    QVERIFY(TestIconTheme::make(dir.path(), { QStringLiteral("application-exit"), QStringLiteral("weather-clear") }));

    QIcon::setThemeSearchPaths({ dir.path() });
    QIcon::setThemeName(QStringLiteral("testtheme"));
    const QString exitName = ProgramIcon(QStringLiteral("exit")).name();
    const QString brightnessName = ProgramIcon(QStringLiteral("brightness")).name();
    const QIcon pencil = ProgramIcon(QStringLiteral("pencil"));
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());

    // Without a theme of the desktop's, Qt names the fallback theme, which is not asked.
    QVERIFY(TestIconTheme::make(dir.path(), { QStringLiteral("application-exit") }, QStringLiteral("hicolor")));
    QIcon::setThemeSearchPaths({ dir.path() });
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QString fallbackExitName = ProgramIcon(QStringLiteral("exit")).name();
    const bool fallbackHasIt = QIcon::hasThemeIcon(QStringLiteral("application-exit"));
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());

    QCOMPARE(exitName, QStringLiteral("application-exit"));
    QCOMPARE(brightnessName, QStringLiteral("weather-clear"));
    QVERIFY(fallbackHasIt);
    QVERIFY2(fallbackExitName.isEmpty(), qPrintable(fallbackExitName));
    // Missing from the theme: our own drawing.
    QVERIFY(!pencil.isNull());
    QVERIFY(pencil.name().isEmpty());
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
