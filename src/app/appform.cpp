#include "appform.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "app/theme.h"
#include "app/windowkeeper.h"
#include "catalogue/coincatalogue.h"
#include "catalogue/coinform.h"
#include "chart/chartcontroller.h"
#include "chart/chartquery.h"
#include "i18n/languagefolder.h"
#include "i18n/languagestate.h"
#include "i18n/translation.h"
#include "platform/chartview.h"
#include "platform/dialogs.h"
#include "platform/dropdownlist.h"
#include "platform/icons.h"
#include "platform/osdescription.h"
#include "platform/systemtheme.h"
#include "platform/windowstacking.h"
#include "services/about.h"
#include "services/check.h"
#include "services/feedback.h"
#include "services/newversion.h"
#include "services/updatestore.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

constexpr int DesignClientWidth = 712;
constexpr int DesignClientHeight = 401;

// Switches the Enter key of the days box to a handler; every other key works as usual.
class EnterKeyFilter final : public QObject
{
public:
    EnterKeyFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent)
        , m_onEnter(std::move(onEnter))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

TAppForm::TAppForm(AppStartOptions options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_locale(m_options.locale)
    , m_language(std::make_shared<LanguageState>())
    , m_catalogue(std::make_unique<CoinCatalogue>())
{
    if (!m_options.startDetached)
        m_options.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::quit(); };

    buildWindow();
    buildMenus();
    FormCreate();
}

TAppForm::~TAppForm()
{
    // The chart side cancels and joins its fetches as it goes (a child of the window, deleted after
    // this body). An update check under way is cancelled and joined too.
    m_checker.reset();
}

// ---------------------------------------------------------------------------------------------------
// Window

void TAppForm::buildWindow()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The selection bar
    auto *PanelTop = new QWidget(central);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    // 30 px high, or as high as the desktop's font makes its controls.
    PanelTop->setMinimumHeight(30);
    PanelTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *bar = new QHBoxLayout(PanelTop);
    // The bar fits the design width of 712 pixels.
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(3);

    auto *Label1 = new QLabel(QStringLiteral("Cryptocurrency:"), PanelTop);
    // 200 px, narrower only when the window has no more room.
    ComboBox1 = new DropDownList(200, false, PanelTop);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(30);
    Button1 = new QToolButton(PanelTop);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(24, 24);
    Button1->setIcon(ProgramIcon(QStringLiteral("pencil")));
    Button1->setToolTip(QStringLiteral("Edit Coins"));
    Button1->setAutoRaise(true);
    auto *Label2 = new QLabel(QStringLiteral("Days:"), PanelTop);
    SpinEdit1 = new QSpinBox(PanelTop);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 999999);
    SpinEdit1->setFixedWidth(std::max(90, SpinEdit1->sizeHint().width()));
    auto *Label3 = new QLabel(QStringLiteral("Price in:"), PanelTop);
    // 90 px, or what "Bitcoin (Btc)" needs in the desktop's font.
    ComboBox2 = new DropDownList(90, true, PanelTop);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (const Currency &currency : Currencies())
        ComboBox2->addItem(currency.text);
    ComboBox2->setCurrentIndex(0);
    ButtonRefresh = new QPushButton(QStringLiteral("Refresh"), PanelTop);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    ButtonRefresh->setFixedSize(std::max(75, ButtonRefresh->sizeHint().width()), 25);
    ButtonRefresh->setShortcut(QKeySequence(Qt::Key_F5));

    bar->addWidget(Label1);
    bar->addWidget(ComboBox1);
    bar->addWidget(Button1);
    bar->addSpacing(10);
    bar->addWidget(Label2);
    bar->addWidget(SpinEdit1);
    bar->addSpacing(10);
    bar->addWidget(Label3);
    bar->addWidget(ComboBox2);
    bar->addWidget(ButtonRefresh);
    bar->addStretch(1);
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, SpinEdit1);
    setTabOrder(SpinEdit1, ComboBox2);
    setTabOrder(ComboBox2, ButtonRefresh);

    // The charts and the status line belong to the chart side.
    ChartController::Options chartOptions;
    chartOptions.http = m_options.chartHttp;
    chartOptions.locale = m_locale;
    m_chart = new ChartController(this, chartOptions);
    connect(m_chart, &ChartController::fetchFinished, this, [this] { ButtonRefresh->setEnabled(true); });
    connect(m_chart, &ChartController::autoRefreshFreed, this, [this] {
        if (TimerRefresh->isActive()) {
            TimerRefreshTimer();
            TimerRefresh->start();
        }
    });
    connect(ComboBox1, &QComboBox::currentTextChanged, m_chart, &ChartController::setCoinText);
    connect(ComboBox2, &QComboBox::currentTextChanged, m_chart, &ChartController::setCurrencyText);
    m_chart->setCurrencyText(ComboBox2->currentText());
    PanelCharts = m_chart->chartsPanel();
    Chart1 = m_chart->priceChart();
    Chart2 = m_chart->marketCapChart();
    Label5 = m_chart->statusLabel();
    Label4 = m_chart->creditLabel();
    QWidget *PanelStatus = m_chart->statusPanel();

    column->addWidget(PanelTop);
    column->addWidget(PanelCharts, 1);
    column->addWidget(PanelStatus);
    setCentralWidget(central);

    // Pop-up menu of the price chart
    PopupMenu1 = new QMenu(this);
    ResetZoom1 = PopupMenu1->addAction(QStringLiteral("Reset Zoom"));
    connect(ResetZoom1, &QAction::triggered, this, &TAppForm::ResetZoom1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(m_chart->addAlertAction());
    PopupMenu1->addAction(m_chart->removeAlertsAction());
    connect(Chart1, &ChartView::contextMenuWanted, this, [this](const QPoint &globalPos) {
        m_chart->prepareAlertActions(globalPos);
        PopupMenu1->popup(globalPos);
    });

    // Timers
    TimerStart = new QTimer(this);
    TimerStart->setSingleShot(true);
    TimerStart->setInterval(10);
    connect(TimerStart, &QTimer::timeout, this, &TAppForm::TimerStartTimer);
    TimerRefresh = new QTimer(this);
    TimerRefresh->setInterval(60000);
    // An automatic refresh waits while CoinGecko asked to (a 429), and goes on at its interval after.
    connect(TimerRefresh, &QTimer::timeout, this, [this] {
        if (!m_chart->holdsAutoRefresh())
            TimerRefreshTimer();
    });
    TimerChecker = new QTimer(this);
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);

    // Wiring of the selection bar
    connect(ComboBox1, &QComboBox::activated, this, &TAppForm::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TAppForm::ComboBox2Change);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TAppForm::ButtonRefreshClick);
    connect(Button1, &QToolButton::clicked, this, &TAppForm::Button1Click);
    SpinEdit1->installEventFilter(new EnterKeyFilter(SpinEdit1, [this] {
        SpinEdit1->interpretText();
        SpinEdit1KeyDown();
    }));

    setWindowIcon(ProgramIcon(QStringLiteral("app")));
}

void TAppForm::buildMenus()
{
    auto item = [this](QMenu *menu, const QString &caption, void (TAppForm::*handler)(), const QString &icon = {}) {
        QAction *action = menu->addAction(caption);
        if (!icon.isEmpty())
            action->setIcon(ProgramIcon(icon));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto checkable = [](QAction *action, bool checked) {
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };

    QMenu *File1 = menuBar()->addMenu(QStringLiteral("&File"));
    SaveasCSV1 = item(File1, QStringLiteral("Save as CSV..."), &TAppForm::SaveasCSV1Click);
    File1->addSeparator();
    SaveasBMP1 = item(File1, QStringLiteral("Save as BMP..."), &TAppForm::SaveasBMP1Click);
    SaveasJPEG1 = item(File1, QStringLiteral("Save as JPEG..."), &TAppForm::SaveasJPEG1Click);
    File1->addSeparator();
    Exit1 = item(File1, QStringLiteral("Exit"), &TAppForm::Exit1Click, QStringLiteral("exit"));
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *View1 = menuBar()->addMenu(QStringLiteral("&View"));
    ResetZoom2 = item(View1, QStringLiteral("Reset Zoom"), &TAppForm::ResetZoom2Click);
    View1->addSeparator();
    QMenu *heme1 = View1->addMenu(ProgramIcon(QStringLiteral("brightness")), QStringLiteral("Theme"));
    Automatic1 = checkable(item(heme1, QStringLiteral("Automatic"), &TAppForm::Automatic1Click), false);
    heme1->addSeparator();
    // The design carries the check on "Dark"; start-up sets the marks from the stored theme.
    Dark1 = checkable(item(heme1, QStringLiteral("Dark"), &TAppForm::Dark1Click), true);
    Light1 = checkable(item(heme1, QStringLiteral("Light"), &TAppForm::Light1Click), false);
    View1->addSeparator();
    N3DChart1 = checkable(item(View1, QStringLiteral("3D Chart"), &TAppForm::N3DChart1Click), false);
    Points1 = checkable(item(View1, QStringLiteral("Chart Points"), &TAppForm::Points1Click), true);
    MarketCapitalization1
        = checkable(item(View1, QStringLiteral("Market Capitalization"), &TAppForm::MarketCapitalization1Click), true);
    buildReadingMenus(View1);
    View1->addSeparator();
    StayonTop1 = checkable(item(View1, QStringLiteral("Stay on Top"), &TAppForm::StayonTop1Click), false);

    QMenu *Settings1 = menuBar()->addMenu(QStringLiteral("&Settings"));
    Coins1 = item(Settings1, QStringLiteral("Edit Coins...."), &TAppForm::Coins1Click, QStringLiteral("pencil"));
    Settings1->addSeparator();
    AutoRefreshChart1
        = checkable(item(Settings1, QStringLiteral("Auto-Refresh Chart"), &TAppForm::AutoRefreshChart1Click), false);
    MinimizeToSystemTray1 = checkable(
        item(Settings1, QStringLiteral("Minimize To System Tray"), &TAppForm::MinimizeToSystemTray1Click), false);
    Settings1->addSeparator();
    ResettoDefaults1 = item(Settings1, QStringLiteral("Reset to Defaults..."), &TAppForm::ResettoDefaults1Click);

    QMenu *Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help2 = item(Help1, QStringLiteral("Online Help"), &TAppForm::Help2Click, QStringLiteral("help"));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->addSeparator();
    UpdateNotifications1 = item(Help1, QStringLiteral("Update Notifications"), &TAppForm::UpdateNotifications1Click);
    checkable(UpdateNotifications1, true);
    UpdateNotifications1->setEnabled(false);
    Help1->addSeparator();
    Language1 = item(Help1, QStringLiteral("Language..."), &TAppForm::Language1Click, QStringLiteral("flag"));
    Language1->setVisible(false);
    SendFeedback1
        = item(Help1, QStringLiteral("Send &Feedback..."), &TAppForm::SendFeedback1Click, QStringLiteral("feedback"));
    About1 = item(Help1, QStringLiteral("&About..."), &TAppForm::About1Click, QStringLiteral("about"));

    // F10 opens the menu bar at its first menu.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this, File1] { menuBar()->setActiveAction(File1->menuAction()); });
}

// ---------------------------------------------------------------------------------------------------
// Start-up

void TAppForm::FormCreate()
{
    m_version = VersionStrings::current();
    setWindowTitle(m_version.captionText);
    m_dataFolder = m_options.dataFolder.isEmpty() ? ProgramDataFolder(m_version.companyName, m_version.productName)
                                                  : m_options.dataFolder;
    if (!m_dataFolder.endsWith(u'/'))
        m_dataFolder += u'/';
    m_endpoints = Endpoints::load(m_dataFolder);
    m_chart->setApiBase(m_endpoints.coinGeckoApi);
    m_chart->setHttpOptions(m_endpoints.coinGeckoOptions(m_options.chartHttp));
    m_chart->setStore(std::make_unique<ChartStore>(m_dataFolder));
    m_chart->setProductName(m_version.productName);

    m_chart->setCaption(m_version.captionText);

    m_settings = std::make_unique<Settings>(m_dataFolder + QStringLiteral("settings.ini"));
    m_settings->open();
    m_keeper = new WindowKeeper(*this, *m_settings, [this] { return save(); });
    m_keeper->setCaption(m_version.captionText);
    TrayIcon1 = m_keeper->trayIcon();
    TimerStayOnTop = m_keeper->stayOnTopTimer();

    SpinEdit1->setValue(m_settings->integer(SettingKey::Days));
    SpinEdit1Degisti();

    MinimizeToSystemTray1->setChecked(m_settings->isOn(SettingKey::MinimizeToSystemTray));

    FavoriteSymbols = m_settings->favorites(SettingKey::FavoriteSymbols);
    FavoriteIds = m_settings->favorites(SettingKey::FavoriteIds);
    FavoriteNames = m_settings->favorites(SettingKey::FavoriteNames);
    FavoriArrayOlustur();

    // Theme: a stored "Dark", "Light" or "Auto" sets its check mark; any other value gives the light
    // look and leaves the marks as designed; no key means automatic. Nothing is written.
    bool dark = false;
    if (m_settings->contains(SettingKey::Theme)) {
        const QString theme = m_settings->text(SettingKey::Theme);
        if (theme == QLatin1String("Dark")) {
            dark = true;
            Automatic1->setChecked(false), Dark1->setChecked(true), Light1->setChecked(false);
        } else if (theme == QLatin1String("Light")) {
            Automatic1->setChecked(false), Dark1->setChecked(false), Light1->setChecked(true);
        } else if (theme == QLatin1String("Auto")) {
            dark = SystemPrefersDark();
            Automatic1->setChecked(true), Dark1->setChecked(false), Light1->setChecked(false);
        }
    } else {
        dark = SystemPrefersDark();
        Automatic1->setChecked(true), Dark1->setChecked(false), Light1->setChecked(false);
    }
    applyTheme(dark);

    const QString coin = m_settings->text(SettingKey::Cryptocurrency);
    if (!coin.isEmpty())
        ComboBox1->setCurrentIndex(ComboBox1->findText(coin, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ComboBox1Degisti();

    const QString price = m_settings->text(SettingKey::Price);
    if (!price.isEmpty()) {
        const int index = ComboBox2->findText(price, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ComboBox2->setCurrentIndex(index);
    }
    ComboBox2Degisti();

    applyStoredOptions();
    m_keeper->restorePlacement(QSize(DesignClientWidth, DesignClientHeight));
    // The selection's last good chart from the local store, until the first refresh brings a new one.
    m_chart->showStored();

    // Last, the language: the one kept from the language window, else the one of the user's interface
    // language. A file that can't be read leaves the program in English, after saying why.
    const QString languageFolder
        = m_options.languageFolder.isEmpty() ? ProgramLanguageFolder() : m_options.languageFolder;
    const QString languageError = m_language->ChooseLanguageFile(
        StoredLanguageChoice(m_settings->document()), languageFolder, m_options.uiLanguageId);
    m_lookup = LookupOf(m_language);
    m_chart->setTextLookup(m_lookup);
    if (!languageError.isEmpty())
        Dialogs::message(this, QMessageBox::Critical, m_version.productName, languageError);

    if (m_options.startFirstRefresh)
        TimerStart->start();
    if (m_options.startUpdateCheck)
        TimerChecker->start();
}

bool TAppForm::savePlacement() const
{
    return m_keeper && m_keeper->savePlacement();
}

QString TAppForm::coinId() const
{
    return m_chart->coinId();
}

QString TAppForm::vsCurrency() const
{
    return m_chart->vsCurrency();
}

QString TAppForm::daysText() const
{
    return m_chart->daysText();
}

TextLookup TAppForm::textLookup() const
{
    return m_lookup;
}

void TAppForm::applyStoredOptions()
{
    if (m_settings->isOn(SettingKey::StayOnTop)) {
        StayonTop1->setChecked(true);
        m_keeper->setStayOnTop(true);
    }
    if (m_settings->isOn(SettingKey::View3D)) {
        N3DChart1->setChecked(true);
        m_chart->setView3D(true);
    }
    if (!m_settings->isOn(SettingKey::Points)) {
        Points1->setChecked(false);
        m_chart->setPointsVisible(false);
    }
    if (!m_settings->isOn(SettingKey::MarketCapitalization)) {
        MarketCapitalization1->setChecked(false);
        m_chart->setMarketCapsVisible(false);
    }
    if (m_settings->isOn(SettingKey::AutoRefresh)) {
        AutoRefreshChart1->setChecked(true);
        setAutoRefreshInterval(m_settings->integer(SettingKey::AutoRefreshInterval));
        TimerRefresh->start();
        m_chart->setAutoRefreshShown(true, TimerRefresh->interval() / 1000);
    }
    applyReadingOptions();
}

void TAppForm::TimerStartTimer()
{
    TimerStart->stop();
    TimerRefreshTimer();
}

// ---------------------------------------------------------------------------------------------------
// Settings

bool TAppForm::save()
{
    if (m_settings->flush())
        return true;
    QString reason = m_settings->errorString();
    // A data folder that could not be made at start-up is made now; when that fails, its reason (say,
    // a permission) is the one that counts, not the "No such file or directory" of the file.
    if (!QFileInfo(m_dataFolder).isDir()) {
        QString folderError;
        if (CreateFolder(m_dataFolder, &folderError) && m_settings->flush())
            return true;
        reason = folderError.isEmpty() ? m_settings->errorString() : folderError;
    }
    showWriteError(m_settings->filePath(), reason);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Chart query and refresh

void TAppForm::FavoriArrayOlustur()
{
    m_favorites = FavoriteLists::build(FavoriteIds, FavoriteNames, FavoriteSymbols);
    ComboBox1->clear();
    ComboBox1->addItems(m_favorites.itemTexts());
    ComboBox1->setCurrentIndex(-1);
}

void TAppForm::ComboBox1Degisti()
{
    const int index = ComboBox1->currentIndex();
    if (index >= 0 && index < m_favorites.ids.size())
        m_chart->setCoinId(m_favorites.ids[index]);
}

void TAppForm::ComboBox2Degisti()
{
    const int index = ComboBox2->currentIndex();
    if (index >= 0 && index < Currencies().size())
        m_chart->setVsCurrency(Currencies()[index].code);
}

void TAppForm::SpinEdit1Degisti()
{
    m_chart->setDaysText(DaysTextFor(SpinEdit1->value()));
}

void TAppForm::ComboBox1Change()
{
    ComboBox1Degisti();
    m_settings->setText(SettingKey::Cryptocurrency, ComboBox1->currentText());
    refreshAfterChange();
}

void TAppForm::ComboBox2Change()
{
    ComboBox2Degisti();
    m_settings->setText(SettingKey::Price, ComboBox2->currentText());
    refreshAfterChange();
}

void TAppForm::SpinEdit1KeyDown()
{
    SpinEdit1Degisti();
    m_settings->setInteger(SettingKey::Days, SpinEdit1->value());
    refreshAfterChange();
}

void TAppForm::refreshAfterChange()
{
    // A changed selection is charted from scratch: both axes back to automatic scaling.
    if (!save())
        return;
    TimerRefreshTimer();
    ResetZoom1Click();
}

void TAppForm::TimerRefreshTimer()
{
    // The timers refresh whether or not the button is enabled: a disabled button only stops clicks.
    ButtonRefreshClick();
}

void TAppForm::ButtonRefreshClick()
{
    SpinEdit1Degisti();
    m_settings->setInteger(SettingKey::Days, SpinEdit1->value());
    if (!save())
        return;
    ButtonRefresh->setEnabled(false);
    startFetch();
}

void TAppForm::startFetch()
{
    m_chart->startFetch();
}

int TAppForm::runningFetches() const
{
    return m_chart->runningFetches();
}

// ---------------------------------------------------------------------------------------------------
// View commands

bool TAppForm::turnOver(SettingKey key, QAction *item)
{
    // The setting says where the switch stands, not the item's mark (which a click has turned over
    // already, a direct call not): so a command called directly acts as a click does.
    const bool on = !m_settings->isOn(key);
    item->setChecked(on);
    m_settings->setOn(key, on);
    return on;
}

void TAppForm::N3DChart1Click()
{
    const bool on = turnOver(SettingKey::View3D, N3DChart1);
    m_chart->setView3D(on);
    save();
}

void TAppForm::Points1Click()
{
    const bool on = turnOver(SettingKey::Points, Points1);
    m_chart->setPointsVisible(on);
    save();
}

void TAppForm::MarketCapitalization1Click()
{
    const bool on = turnOver(SettingKey::MarketCapitalization, MarketCapitalization1);
    m_chart->setMarketCapsVisible(on);
    save();
}

void TAppForm::ResetZoom1Click()
{
    m_chart->ResetZoom1Click();
}

void TAppForm::ResetZoom2Click()
{
    ResetZoom1Click();
}

void TAppForm::StayonTop1Click()
{
    const bool on = turnOver(SettingKey::StayOnTop, StayonTop1);
    m_keeper->setStayOnTop(on);
    save();
}

void TAppForm::TimerStayOnTopTimer()
{
    m_keeper->TimerStayOnTopTimer();
}

void TAppForm::MinimizeToSystemTray1Click()
{
    turnOver(SettingKey::MinimizeToSystemTray, MinimizeToSystemTray1);
    save();
}

void TAppForm::ApplicationEvents1Minimize()
{
    m_keeper->ApplicationEvents1Minimize();
}

void TAppForm::TrayIcon1Click()
{
    m_keeper->TrayIcon1Click();
}

void TAppForm::setAutoRefreshInterval(qint64 seconds)
{
    // Below a second counts as a second; beyond what the timer can hold (about 24.8 days), the longest it takes.
    const qint64 ms = qBound<qint64>(1000, seconds * 1000, qint64(INT_MAX));
    TimerRefresh->setInterval(int(ms));
}

void TAppForm::AutoRefreshChart1Click()
{
    // The setting says which way the user goes; the mark follows what is done.
    if (m_settings->isOn(SettingKey::AutoRefresh)) {
        AutoRefreshChart1->setChecked(false);
        TimerRefresh->stop();
        m_chart->setAutoRefreshShown(false, 0);
        m_settings->setOn(SettingKey::AutoRefresh, false);
        save();
        return;
    }

    AutoRefreshChart1->setChecked(false);
    bool ok = false;
    int proposed = m_settings->text(SettingKey::AutoRefreshInterval).toInt(&ok);
    if (!ok)
        proposed = 60;
    const std::optional<QString> entered = Dialogs::inputText(
        this, QStringLiteral("Auto-Refresh"), QStringLiteral("Interval (seconds):"), QString::number(proposed));
    if (entered) {
        int seconds = entered->toInt(&ok);
        if (!ok)
            seconds = 60;
        seconds = qMax(1, seconds);
        AutoRefreshChart1->setChecked(true);
        setAutoRefreshInterval(seconds);
        TimerRefresh->start();
        m_chart->setAutoRefreshShown(true, TimerRefresh->interval() / 1000);
        m_settings->setOn(SettingKey::AutoRefresh, true);
        m_settings->setInteger(SettingKey::AutoRefreshInterval, seconds);
    }
    save();
}

void TAppForm::ResettoDefaults1Click()
{
    if (Dialogs::message(this, QMessageBox::Question, m_version.productName, QStringLiteral("Restart Application?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_keeper->stopSavingPlacement();
    QFile::remove(m_settings->filePath());
    m_chart->store()->remove();
    m_options.startDetached(QCoreApplication::applicationFilePath(), {});
    m_options.quit();
}

void TAppForm::Help2Click()
{
    const QString page = m_version.productName.toLower().replace(u' ', u'-');
    m_options.openUrl(QUrl(m_endpoints.makerSite + QStringLiteral("/help/") + page + u'/'));
}

void TAppForm::Exit1Click()
{
    m_options.quit();
}

// ---------------------------------------------------------------------------------------------------
// Themes

void TAppForm::applyTheme(bool dark)
{
    if (dark)
        DarkModYap();
    else
        LightModYap();
}

void TAppForm::DarkModYap()
{
    applyLook(true);
}

void TAppForm::LightModYap()
{
    applyLook(false);
}

void TAppForm::applyLook(bool dark)
{
    m_dark = dark;
    if (dark)
        ApplyDarkLook(*qApp);
    else
        ApplyLightLook(*qApp);
    // The gradients' colours are the same in both looks; only whether they show changes.
    const ChartLook look = ChartLookFor(dark);
    const ChartGradient price = PriceChartGradient();
    const ChartGradient cap = MarketCapChartGradient();
    Chart1->setBackgroundGradient(look.gradient, price.start, price.middle, price.end);
    Chart2->setBackgroundGradient(look.gradient, cap.start, cap.middle, cap.end);
    Chart1->setAxisLabelColor(look.labelColor);
    Chart2->setAxisLabelColor(look.labelColor);
    Chart1->setLineGradient(look.lineStart, look.lineEnd);
    m_chart->setOverlayLook(dark ? DarkOverlayLook(Chart1->font()) : LightOverlayLook(Chart1->font()));
    // The credit stays greyed, but readable on the status bar in both looks.
    QPalette credit;
    credit.setColor(QPalette::Disabled, QPalette::WindowText, ReadableGreyedText(QApplication::palette()));
    Label4->setPalette(credit);
}

void TAppForm::Dark1Click()
{
    Automatic1->setChecked(false), Dark1->setChecked(true), Light1->setChecked(false);
    DarkModYap();
    m_settings->setText(SettingKey::Theme, QStringLiteral("Dark"));
    save();
}

void TAppForm::Light1Click()
{
    Automatic1->setChecked(false), Dark1->setChecked(false), Light1->setChecked(true);
    LightModYap();
    m_settings->setText(SettingKey::Theme, QStringLiteral("Light"));
    save();
}

void TAppForm::Automatic1Click()
{
    Automatic1->setChecked(true), Dark1->setChecked(false), Light1->setChecked(false);
    applyTheme(SystemPrefersDark());
    m_settings->setText(SettingKey::Theme, QStringLiteral("Auto"));
    save();
}

// ---------------------------------------------------------------------------------------------------
// Other windows

void TAppForm::Coins1Click()
{
    // One picker at a time: a second command brings the open one to the front.
    if (m_coinForm) {
        m_coinForm->showNormal();
        m_coinForm->raise();
        m_coinForm->activateWindow();
        return;
    }
    m_coinForm = new TFormCoins(
        *m_catalogue, m_endpoints.coinGeckoApi, [this] { return m_favorites.ids; }, m_locale, this);
    m_coinForm->setTextLookup(m_lookup);
    m_coinForm->setHttpOptions(m_endpoints.coinGeckoOptions());
    ChartStore *store = m_chart->store();
    m_coinForm->setKeeping(
        { [store](const QString &text) { store->putCatalogue(text, QDateTime::currentDateTimeUtc()); },
            [store]() -> std::optional<QString> {
                if (std::optional<StoredCatalogue> kept = store->catalogue())
                    return kept->text;
                return std::nullopt;
            } });
    m_coinForm->setSaveFavorites([this](const FavoriteTexts &favorites) {
        return SaveFavorites(favorites.symbols, favorites.ids, favorites.names);
    });
    m_coinForm->show();
}

void TAppForm::Button1Click()
{
    Coins1Click();
}

bool TAppForm::SaveFavorites(const QString &symbols, const QString &ids, const QString &names)
{
    const IniFile before = m_settings->document();
    m_settings->setText(SettingKey::FavoriteSymbols, symbols);
    m_settings->setText(SettingKey::FavoriteIds, ids);
    m_settings->setText(SettingKey::FavoriteNames, names);
    if (!save()) {
        // Nothing changes: the picker stays open with its ticks, and no later write stores them unseen.
        m_settings->document() = before;
        return false;
    }
    FavoriteSymbols = symbols;
    FavoriteIds = ids;
    FavoriteNames = names;
    FavoriArrayOlustur();
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        ComboBox1Change();
    }
    return true;
}

void TAppForm::Language1Click()
{
    TranslateFormContext context;
    context.language = m_language;
    context.lookup = m_lookup;
    context.translationPage = m_endpoints.makerSite + QStringLiteral("/translation/");
    context.dataFolder = m_dataFolder;
    context.programFile = QCoreApplication::applicationFilePath();
    context.setLanguageFile = [this](const QString &fileName) { return SetLanguageFile(fileName); };
    context.startDetached = m_options.startDetached;
    context.openUrl = m_options.openUrl;
    context.quit = m_options.quit;
    // Modal, without a nested event loop: a new window for each opening, gone when closed.
    auto *form = new TTranslateForm(std::move(context), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

bool TAppForm::SetLanguageFile(const QString &Filename)
{
    StoreLanguageChoice(m_settings->document(), Filename);
    return save();
}

// ---------------------------------------------------------------------------------------------------
// Maker services: update check and notice, feedback, about

void TAppForm::TimerCheckerTimer()
{
    if (!m_checker) {
        QString folder = m_options.updateStoreFolder;
        if (folder.isEmpty()) {
            const QString configHome = UserConfigHome();
            folder = configHome.isEmpty() ? m_dataFolder
                                          : configHome + u'/' + m_version.companyName + u'/' + m_version.productName;
        }
        m_updateStore = std::make_unique<UpdateStore>(folder);
        TChecker::Request request;
        request.url = m_endpoints.makerSite + QStringLiteral("/php/check2.php");
        request.appName = m_version.captionText;
        request.versionText = m_version.versionText;
        request.os = SystemOsDescription();
        request.localeCode = LocaleCode(m_locale.localeName);
        request.locale = m_locale;
        m_checker = std::make_unique<TChecker>(*m_updateStore, request);
        return;
    }
    if (!m_checker->UpdateCheckDone())
        return;
    TimerChecker->stop();
    const TChecker::Outcome &outcome = m_checker->outcome();
    UpdateNotifications1->setEnabled(true);
    if (outcome.showUpdate == 0)
        UpdateNotifications1->setChecked(false);
    if (outcome.updateAvailable && !m_newVer) {
        NewVersionContext context;
        context.productName = m_version.productName;
        context.newVersionText = outcome.newVersionText;
        context.newVersionURL = outcome.newVersionURL;
        context.makerSite = m_endpoints.makerSite;
        context.lookup = m_lookup;
        context.openUrl = m_options.openUrl;
        context.mainWindow = this;
        m_newVer = std::make_unique<TNewVer>(context);
    }
}

void TAppForm::UpdateNotifications1Click()
{
    // The action has toggled its mark already; the new value counts from the next start.
    if (m_updateStore)
        m_updateStore->writeShowUpdate(UpdateNotifications1->isChecked() ? 1 : 0);
}

void TAppForm::SendFeedback1Click()
{
    FeedbackContext context;
    context.productName = m_version.productName;
    context.captionText = m_version.captionText;
    context.versionText = m_version.versionText;
    context.makerSite = m_endpoints.makerSite;
    context.lookup = m_lookup;
    auto *form = new TFeedbackForm(context, this);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

void TAppForm::About1Click()
{
    AboutContext context;
    context.productName = m_version.productName;
    context.versionText = m_version.versionText;
    context.makerSite = m_endpoints.makerSite;
    context.programFolder = QCoreApplication::applicationDirPath();
    context.lookup = m_lookup;
    context.openUrl = m_options.openUrl;
    auto *box = new TAboutBox(context, this);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

// ---------------------------------------------------------------------------------------------------
// Hover read-out and exports: the chart side's

void TAppForm::Chart1MouseMove(const QPoint &pos)
{
    m_chart->Chart1MouseMove(pos);
}

void TAppForm::SaveasCSV1Click()
{
    m_chart->SaveasCSV1Click();
}

void TAppForm::SaveasBMP1Click()
{
    m_chart->SaveasBMP1Click();
}

void TAppForm::SaveasJPEG1Click()
{
    m_chart->SaveasJPEG1Click();
}

void TAppForm::showWriteError(const QString &path, const QString &reason)
{
    Dialogs::message(
        this, QMessageBox::Critical, m_version.productName, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TAppForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_keeper)
        m_keeper->moved();
}

void TAppForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_keeper)
        m_keeper->resized();
}

void TAppForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_keeper)
        m_keeper->stateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
}

void TAppForm::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program as Exit does, whatever the tray option says.
    event->accept();
    if (m_coinForm)
        m_coinForm->close();
    // An open ERROR box goes with the window; its fetch is cancelled when the window is destroyed.
    for (QMessageBox *box : findChildren<QMessageBox *>(Qt::FindDirectChildrenOnly))
        box->close();
    m_options.quit();
}
