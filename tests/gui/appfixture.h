#pragma once

// A main window in a temporary data folder whose endpoints.ini points at a fake CoinGecko on 127.0.0.1.
// Exit, restarts and opened links are recorded instead of carried out.

#include "app/appform.h"
#include "chart/view/chartview.h"
#include "core/clock.h"
#include "core/inifile.h"
#include "desktop/systemtheme.h"
#include "support/fakeserver.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <optional>

/// The main window's controls, menu items and timers as a user (or an accessibility tool) finds them:
/// by the names they carry in the window design. A name that is missing ends the test at once.
struct AppWindow
{
private:
    const QObject &m_form;

public:
    explicit AppWindow(const QObject &form)
        : m_form(form)
    { }

    template <typename T> T *find(const char *name) const
    {
        T *found = m_form.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("The main window has no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }

    // The selection bar, the charts and the status line
    QComboBox *const ComboBox1 = find<QComboBox>("ComboBox1");
    QToolButton *const Button1 = find<QToolButton>("Button1");
    QSpinBox *const SpinEdit1 = find<QSpinBox>("SpinEdit1");
    QComboBox *const ComboBox2 = find<QComboBox>("ComboBox2");
    QPushButton *const ButtonRefresh = find<QPushButton>("ButtonRefresh");
    QWidget *const PanelCharts = find<QWidget>("PanelCharts");
    ChartView *const Chart1 = find<ChartView>("Chart1");
    ChartView *const Chart2 = find<ChartView>("Chart2");
    QLabel *const Label5 = find<QLabel>("Label5");
    QLabel *const Label4 = find<QLabel>("Label4");
    QWidget *const AutoRefreshIndicator = find<QWidget>("AutoRefreshIndicator");
    QMenu *const PopupMenu1 = find<QMenu>("PopupMenu1");
    QSystemTrayIcon *const TrayIcon1 = find<QSystemTrayIcon>("TrayIcon1");
    // Timers
    QTimer *const TimerStart = find<QTimer>("TimerStart");
    QTimer *const TimerRefresh = find<QTimer>("TimerRefresh");
    QTimer *const TimerStayOnTop = find<QTimer>("TimerStayOnTop");
    QTimer *const TimerChecker = find<QTimer>("TimerChecker");
    // File
    QAction *const SaveasCSV1 = find<QAction>("SaveasCSV1");
    QAction *const SaveasBMP1 = find<QAction>("SaveasBMP1");
    QAction *const SaveasJPEG1 = find<QAction>("SaveasJPEG1");
    QAction *const Exit1 = find<QAction>("Exit1");
    // View
    QAction *const ResetZoom1 = find<QAction>("ResetZoom1");
    QAction *const ResetZoom2 = find<QAction>("ResetZoom2");
    QAction *const Automatic1 = find<QAction>("Automatic1");
    QAction *const Dark1 = find<QAction>("Dark1");
    QAction *const Light1 = find<QAction>("Light1");
    QAction *const N3DChart1 = find<QAction>("N3DChart1");
    QAction *const Points1 = find<QAction>("Points1");
    QAction *const MarketCapitalization1 = find<QAction>("MarketCapitalization1");
    QAction *const Crosshair1 = find<QAction>("Crosshair1");
    QAction *const TimeAxis1 = find<QAction>("TimeAxis1");
    QAction *const LogarithmicScale1 = find<QAction>("LogarithmicScale1");
    QAction *const FullPrecisionPrices1 = find<QAction>("FullPrecisionPrices1");
    QMenu *const Range1 = find<QMenu>("Range1");
    QAction *const StayonTop1 = find<QAction>("StayonTop1");
    // Settings
    QAction *const Coins1 = find<QAction>("Coins1");
    QAction *const AutoRefreshChart1 = find<QAction>("AutoRefreshChart1");
    QAction *const MinimizeToSystemTray1 = find<QAction>("MinimizeToSystemTray1");
    QAction *const ResettoDefaults1 = find<QAction>("ResettoDefaults1");
    // Help
    QAction *const Help2 = find<QAction>("Help2");
    QAction *const UpdateNotifications1 = find<QAction>("UpdateNotifications1");
    QAction *const Language1 = find<QAction>("Language1");
    QAction *const SendFeedback1 = find<QAction>("SendFeedback1");
    QAction *const About1 = find<QAction>("About1");
};

inline AppWindow ui(const QObject &form)
{
    return AppWindow(form);
}

inline AppWindow ui(const QObject *form)
{
    return AppWindow(*form);
}

inline AppWindow ui(const std::unique_ptr<TAppForm> &form)
{
    return AppWindow(*form);
}

/// The shown top-level window of type T, if one is open.
template <typename T> T *OpenWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

struct AppFixture
{
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    QString folder;
    int quits = 0;
    QStringList started;
    QList<QStringList> startedArguments;
    QList<QUrl> opened;
    bool linksOpen = true; ///< what the desktop's opener answers
    int uiLanguageId = 1033; ///< the desktop's language; the language files are in folder + "Languages"
    bool updateCheck = false; ///< run the update check (against the same fake server)
    std::shared_ptr<FakeClock> clock; ///< the chart side's clock; null: the system clock
    QString platform; ///< the window system the window is told it runs on; empty: Qt's own
    std::optional<bool> trayAvailable = true; ///< whether a tray takes an icon; nullopt: Qt's answer
    CompositorTitleBars titleBars = CompositorTitleBars::Unknown; ///< who draws the title bars on Wayland

    void setUp()
    {
        server = std::make_unique<FakeServer>();
        dir = std::make_unique<QTemporaryDir>();
        folder = dir->path() + u'/';
        pointAt(server->baseUrl());
        quits = 0;
        updateCheck = false;
        clock.reset();
        platform.clear();
        trayAvailable = true;
        titleBars = CompositorTitleBars::Unknown;
        started.clear();
        startedArguments.clear();
        opened.clear();
        linksOpen = true;
        uiLanguageId = 1033;
        Dialogs::takeShown();
        SetSystemPrefersDarkOverride(false);
    }

    /// Points the next window's services at another server than the fake CoinGecko.
    void pointAt(const QString &baseUrl)
    {
        QFile endpoints(folder + QStringLiteral("endpoints.ini"));
        QVERIFY(endpoints.open(QIODevice::WriteOnly));
        endpoints.write(("[Endpoints]\r\nCoinGeckoApi=" + baseUrl + "\r\nMakerSite=" + baseUrl + "\r\n").toUtf8());
    }

    void tearDown()
    {
        server.reset();
        dir.reset();
        SetSystemPrefersDarkOverride(std::nullopt);
    }

    std::unique_ptr<TAppForm> makeForm(
        bool firstRefresh, const LocaleFormats &locale = LocaleFormats::enUS(), const HttpOptions &chartHttp = {})
    {
        AppStartOptions options;
        options.chartHttp = chartHttp;
        options.dataFolder = folder;
        options.startFirstRefresh = firstRefresh;
        options.locale = locale;
        options.quit = [this] { ++quits; };
        options.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append(program);
            startedArguments.append(arguments);
            return true;
        };
        options.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return linksOpen;
        };
        options.languageFolder = folder + QStringLiteral("Languages");
        options.uiLanguageId = uiLanguageId;
        // update.ini goes to the temporary folder, never to the user's own config folder.
        options.updateStoreFolder = folder;
        options.startUpdateCheck = updateCheck;
        options.clock = clock;
        options.platformName = platform;
        options.titleBars = titleBars;
        if (trayAvailable)
            options.trayAvailable = [this] { return *trayAvailable; };
        return std::make_unique<TAppForm>(options);
    }

    /// A shown window that has charted reply, served at path by the fake CoinGecko, and finished its
    /// fetch; null when it did not within 5 s.
    std::unique_ptr<TAppForm> chartedForm(
        const QString &path, const QByteArray &reply, const LocaleFormats &locale = LocaleFormats::enUS())
    {
        server->setReply(path, { 200, reply });
        auto form = makeForm(true, locale);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        const AppWindow window(*form);
        if (!QTest::qWaitFor(
                [&] {
                    return window.Label4->text() == QLatin1String("Data provided by CoinGecko")
                        && window.ButtonRefresh->isEnabled();
                },
                5000))
            return nullptr;
        return form;
    }

    void writeSettings(const QByteArray &lines)
    {
        QFile file(folder + QStringLiteral("settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\r\n" + lines);
    }

    QString storedValue(const QString &key) const
    {
        IniFile ini(folder + QStringLiteral("settings.ini"));
        if (!ini.load())
            return QStringLiteral("<unreadable>");
        return ini.readString(QStringLiteral("Settings"), key, QStringLiteral("<absent>"));
    }
};

/// A market_chart reply with the given [time, price] points and market caps proportional to them.
inline QByteArray ChartReplyJson(std::initializer_list<std::pair<qint64, double>> prices)
{
    QByteArray prs, caps;
    for (const auto &[t, v] : prices) {
        const QByteArray time = QByteArray::number(t);
        prs += (prs.isEmpty() ? "" : ",") + QByteArray("[") + time + "," + QByteArray::number(v, 'g', 17) + "]";
        caps += (caps.isEmpty() ? "" : ",") + QByteArray("[") + time + "," + QByteArray::number(v * 19.6e6, 'g', 17)
            + "]";
    }
    return "{\"prices\":[" + prs + "],\"market_caps\":[" + caps + "],\"total_volumes\":[]}";
}
