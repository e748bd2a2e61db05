#include "appform.h"

#include "app/autorefresh.h"
#include "app/datafolder.h"
#include "app/makerservices.h"
#include "app/settings.h"
#include "app/startupwork.h"
#include "app/themeswitch.h"
#include "app/windowkeeper.h"
#include "catalogue/coincatalogue.h"
#include "catalogue/coinform.h"
#include "chart/chartcontroller.h"
#include "chart/chartexports.h"
#include "chart/chartquery.h"
#include "chart/view/chartview.h"
#include "core/messagetext.h"
#include "i18n/languagefolder.h"
#include "i18n/languagestate.h"
#include "i18n/translation.h"
#include "store/chartstore.h"
#include "widgets/dialogs.h"
#include "widgets/dropdownlist.h"
#include "widgets/linkopener.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr int DesignClientWidth = 712;
constexpr int DesignClientHeight = 401;

} // namespace

TAppForm::TAppForm(AppStartOptions options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_language(std::make_shared<LanguageState>())
    , m_catalogue(std::make_unique<CoinCatalogue>())
{
    if (!m_options.startDetached)
        m_options.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::quit(); };
    if (m_options.platformName.isEmpty())
        m_options.platformName = QGuiApplication::platformName();
    if (!m_options.trayAvailable)
        m_options.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    openStores();
    m_startup = std::make_unique<StartupWork>(*m_store, StartChartQuery(*m_settings));
    buildWindow();
    buildMenus();
    FormCreate();
    // The window's icon in the sizes the window system takes, drawn ahead, in the look just restored.
    QIcon icon = windowIcon();
    for (const QImage &image : m_startup->windowIconImages())
        icon.addPixmap(QPixmap::fromImage(image));
    setWindowIcon(icon);
}

// The components are children: the chart side cancels and joins its fetches as it goes, the maker's
// services an update check under way. The chart side goes first, while the store it was lent is still here.
TAppForm::~TAppForm()
{
    delete m_chart;
}

void TAppForm::openStores()
{
    m_version = VersionStrings::current();
    m_dataFolder = m_options.dataFolder.isEmpty() ? ProgramDataFolder(m_version.companyName, m_version.productName)
                                                  : m_options.dataFolder;
    if (!m_dataFolder.endsWith(u'/'))
        m_dataFolder += u'/';
    m_endpoints = Endpoints::load(m_dataFolder);
    m_settings = std::make_unique<Settings>(m_dataFolder + QStringLiteral("settings.ini"));
    m_settings->open();
    m_settings->setWriteFailure(
        [this](const QString &path, const QString &reason) { reportWriteFailure(path, reason); });
    m_store = std::make_unique<ChartStore>(m_dataFolder);
}

void TAppForm::reportWriteFailure(const QString &path, const QString &reason)
{
    Dialogs::message(this, QMessageBox::Critical, m_version.productName, WriteFailureText(path, reason));
}

// ---------------------------------------------------------------------------------------------------
// Start-up

void TAppForm::FormCreate()
{
    setWindowTitle(m_version.captionText);
    m_chart->setApiBase(m_endpoints.coinGeckoApi);
    m_chart->setHttpOptions(m_endpoints.coinGeckoOptions(m_options.chartHttp));
    m_chart->setStore(m_store.get());
    m_chart->setProductName(m_version.productName);
    m_chart->display().setCaption(m_version.captionText);

    m_keeper = new WindowKeeper(*this, *m_settings, m_options.platformName, m_options.trayAvailable);
    m_keeper->setCaption(m_version.captionText);
    buildTrayMenu();
    applyWindowFeatures();

    SpinEdit1->setValue(m_settings->integer(SettingKey::Days));
    SpinEdit1Degisti();

    MinimizeToSystemTray1->setChecked(m_settings->isOn(SettingKey::MinimizeToSystemTray));

    FavoriteSymbols = m_settings->favorites(SettingKey::FavoriteSymbols);
    FavoriteIds = m_settings->favorites(SettingKey::FavoriteIds);
    FavoriteNames = m_settings->favorites(SettingKey::FavoriteNames);
    FavoriArrayOlustur();

    m_theme->restore();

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
    m_chart->showStored([this](const ChartQueryKey &key) { return m_startup->storedChart(key); });

    // Last, the language: the one kept from the language window, else the one of the user's interface
    // language. A file that can't be read leaves the program in English, after saying why.
    const QString languageFolder
        = m_options.languageFolder.isEmpty() ? ProgramLanguageFolder() : m_options.languageFolder;
    const QString languageError = m_language->ChooseLanguageFile(
        StoredLanguageChoice(m_settings->document()), languageFolder, m_options.uiLanguageId);
    m_lookup = LookupOf(m_language);
    m_chart->setTextLookup(m_lookup);
    m_services->setTextLookup(m_lookup);
    if (!languageError.isEmpty())
        Dialogs::message(this, QMessageBox::Critical, m_version.productName, languageError);
    // Said once: otherwise a key that is never sent shows only as CoinGecko's rate limits.
    const QString demoKeyNotice = m_endpoints.demoKeyNotice();
    if (!demoKeyNotice.isEmpty())
        Dialogs::message(this, QMessageBox::Warning, m_version.productName, demoKeyNotice);

    if (m_options.startFirstRefresh)
        TimerStart->start();
    if (m_options.startUpdateCheck)
        m_services->startUpdateCheck();
}

bool TAppForm::savePlacement() const
{
    return m_keeper && m_keeper->savePlacement();
}

bool TAppForm::darkLook() const
{
    return m_theme->darkLook();
}

WindowSystem TAppForm::windowSystem() const
{
    return { m_options.platformName, m_options.trayAvailable(), m_options.titleBars };
}

void TAppForm::applyWindowFeatures()
{
    // An item that can't work here stays as the user set it (and so does its key), disabled and saying why.
    const WindowSystem system = windowSystem();
    const auto apply = [](QAction *item, const WindowFeatureItem &state) {
        item->setEnabled(state.enabled);
        item->setToolTip(state.toolTip);
    };
    apply(StayonTop1, StayOnTopItem(system));
    apply(MinimizeToSystemTray1, MinimizeToTrayItem(system));
}

void TAppForm::buildTrayMenu()
{
    // The desktops' trays (StatusNotifierItem on KDE, the AppIndicator extension on GNOME) show this menu on
    // a right click; its items take the window's own paths.
    TrayMenu1 = new QMenu(this);
    TrayMenu1->setObjectName(QStringLiteral("TrayMenu1"));
    QAction *show = TrayMenu1->addAction(QStringLiteral("Show"));
    show->setObjectName(QStringLiteral("TrayShow1"));
    connect(show, &QAction::triggered, m_keeper, &WindowKeeper::TrayIcon1Click);
    QAction *refresh = TrayMenu1->addAction(QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("TrayRefresh1"));
    connect(refresh, &QAction::triggered, this, &TAppForm::ButtonRefreshClick);
    TrayMenu1->addSeparator();
    QAction *quit = TrayMenu1->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("TrayQuit1"));
    connect(quit, &QAction::triggered, this, &TAppForm::Exit1Click);
    // Refresh, as the button, waits while a download is under way.
    connect(TrayMenu1, &QMenu::aboutToShow, this, [this, refresh] { refresh->setEnabled(ButtonRefresh->isEnabled()); });
    m_keeper->trayIcon()->setContextMenu(TrayMenu1);
}

TNewVer *TAppForm::newVersionNotice() const
{
    return m_services->newVersionNotice();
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
    restoreSwitch(SettingKey::View3D, N3DChart1, &ChartDisplay::setView3D);
    restoreSwitch(SettingKey::Points, Points1, &ChartDisplay::setPointsVisible);
    restoreSwitch(SettingKey::MarketCapitalization, MarketCapitalization1, &ChartDisplay::setMarketCapsVisible);
    m_autoRefresh->restore();
    applyReadingOptions();
    applyStudyOptions();
}

void TAppForm::TimerStartTimer()
{
    TimerStart->stop();
    TimerRefreshTimer();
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
        m_chart->setCoin(m_favorites.ids[index], ComboBox1->currentText());
}

void TAppForm::ComboBox2Degisti()
{
    const int index = ComboBox2->currentIndex();
    if (index >= 0 && index < Currencies().size())
        m_chart->setCurrency(Currencies()[index].code, ComboBox2->currentText());
}

void TAppForm::SpinEdit1Degisti()
{
    m_chart->setDaysText(DaysTextFor(SpinEdit1->value()));
}

void TAppForm::ComboBox1Change()
{
    ComboBox1Degisti();
    if (m_settings->storeText(SettingKey::Cryptocurrency, ComboBox1->currentText()))
        refreshAfterChange();
}

void TAppForm::ComboBox2Change()
{
    ComboBox2Degisti();
    if (m_settings->storeText(SettingKey::Price, ComboBox2->currentText()))
        refreshAfterChange();
}

void TAppForm::SpinEdit1KeyDown()
{
    SpinEdit1Degisti();
    if (m_settings->storeInteger(SettingKey::Days, SpinEdit1->value()))
        refreshAfterChange();
}

void TAppForm::refreshAfterChange()
{
    // A changed selection is charted from scratch: both axes back to automatic scaling.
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
    if (!m_settings->storeInteger(SettingKey::Days, SpinEdit1->value()))
        return;
    ButtonRefresh->setEnabled(false);
    m_chart->startFetch();
}

int TAppForm::runningFetches() const
{
    return m_chart->runningFetches();
}

// ---------------------------------------------------------------------------------------------------
// View commands

void TAppForm::restoreSwitch(SettingKey key, QAction *item, void (ChartDisplay::*apply)(bool))
{
    const bool on = m_settings->isOn(key);
    item->setChecked(on);
    (m_chart->display().*apply)(on);
}

bool TAppForm::turnOver(SettingKey key, QAction *item)
{
    // The setting says where the switch stands, not the item's mark (which a click has turned over
    // already, a direct call not): so a command called directly acts as a click does.
    const bool on = !m_settings->isOn(key);
    item->setChecked(on);
    m_settings->storeOn(key, on);
    return on;
}

void TAppForm::N3DChart1Click()
{
    const bool on = turnOver(SettingKey::View3D, N3DChart1);
    m_chart->display().setView3D(on);
}

void TAppForm::Points1Click()
{
    const bool on = turnOver(SettingKey::Points, Points1);
    m_chart->display().setPointsVisible(on);
}

void TAppForm::MarketCapitalization1Click()
{
    const bool on = turnOver(SettingKey::MarketCapitalization, MarketCapitalization1);
    m_chart->display().setMarketCapsVisible(on);
}

void TAppForm::ResetZoom1Click()
{
    m_chart->display().resetZoom();
}

void TAppForm::ResetZoom2Click()
{
    ResetZoom1Click();
}

void TAppForm::StayonTop1Click()
{
    const bool on = turnOver(SettingKey::StayOnTop, StayonTop1);
    m_keeper->setStayOnTop(on);
}

void TAppForm::MinimizeToSystemTray1Click()
{
    turnOver(SettingKey::MinimizeToSystemTray, MinimizeToSystemTray1);
}

void TAppForm::ResettoDefaults1Click()
{
    if (Dialogs::message(this, QMessageBox::Question, m_version.productName, QStringLiteral("Restart Application?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_keeper->stopSavingPlacement();
    QFile::remove(m_settings->filePath());
    m_store->remove();
    m_options.startDetached(QCoreApplication::applicationFilePath(), {});
    m_options.quit();
}

void TAppForm::Exit1Click()
{
    m_options.quit();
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
        *m_catalogue, m_endpoints.coinGeckoApi, [this] { return m_favorites.ids; }, m_options.locale, this);
    m_coinForm->setTextLookup(m_lookup);
    m_coinForm->setHttpOptions(m_endpoints.coinGeckoOptions());
    ChartStore *store = m_store.get();
    m_coinForm->setKeeping(
        { [this, store](const QString &text) {
             store->putCatalogue(text, QDateTime::currentDateTimeUtc());
             m_keptCoins.reset();
         },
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
    const bool stored = m_settings->storeTogether([&](Settings &settings) {
        settings.setText(SettingKey::FavoriteSymbols, symbols);
        settings.setText(SettingKey::FavoriteIds, ids);
        settings.setText(SettingKey::FavoriteNames, names);
    });
    // Nothing changes when the file can't be written: the picker stays open with its ticks.
    if (!stored)
        return false;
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
    context.openUrl = LinkOpener(m_options.openUrl, this, m_version.productName);
    context.quit = m_options.quit;
    // Modal, without a nested event loop: a new window for each opening, gone when closed.
    auto *form = new TTranslateForm(std::move(context), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

bool TAppForm::SetLanguageFile(const QString &Filename)
{
    return m_settings->storeTogether([&](Settings &settings) { StoreLanguageChoice(settings.document(), Filename); });
}

// ---------------------------------------------------------------------------------------------------
// Hover read-out and exports: the chart side's

void TAppForm::Chart1MouseMove(const QPoint &pos)
{
    m_chart->display().Chart1MouseMove(pos);
}

void TAppForm::SaveasCSV1Click()
{
    m_chart->exports().SaveasCSV1Click();
}

void TAppForm::SaveasBMP1Click()
{
    m_chart->exports().SaveasBMP1Click();
}

void TAppForm::SaveasJPEG1Click()
{
    m_chart->exports().SaveasJPEG1Click();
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

void TAppForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_keeper)
        m_keeper->shown();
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
