#pragma once

#include "app/settings.h"
#include "app/versioninfo.h"
#include "chart/chartquery.h"
#include "coingecko/endpoints.h"
#include "core/localeformats.h"
#include "core/textlookup.h"
#include "desktop/windowsystem.h"
#include "i18n/uilanguage.h"
#include "net/httpclient.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class AutoRefresh;
class ChartController;
class Clock;
class ChartDisplay;
class ChartStore;
class StartupWork;
class ChartStudies;
class ChartView;
class CoinCatalogue;
class DropDownList;
struct CoinTexts;
class LanguageState;
class MakerServices;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TFormCoins;
class TNewVer;
class ThemeSwitch;
class WindowKeeper;

/// How the main window is started. The program uses the defaults; tests point the data folder at a
/// temporary one, hold the first refresh back, and fake the start of a new instance.
struct AppStartOptions
{
    QString dataFolder; ///< empty: chosen as usual (the program's folder, else the config folder)
    bool startFirstRefresh = true; ///< run the start timer
    LocaleFormats locale = LocaleFormats::system();
    /// Starts the program again, detached (Reset to Defaults). Returns false when it couldn't.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    /// Opens a web address in the desktop's browser (a file in its program); false when nothing could.
    std::function<bool(const QUrl &url)> openUrl;
    /// Quits the application (Exit, Reset to Defaults).
    std::function<void()> quit;
    /// The folder of the language files; empty: the program's own (see ProgramLanguageFolder).
    QString languageFolder;
    /// The user's interface language as a Windows language id, which picks the language file.
    int uiLanguageId = UserInterfaceLanguageId();
    /// The folder of update.ini; empty: the per-user config folder, company, product.
    QString updateStoreFolder;
    bool startUpdateCheck = true; ///< run the update check timer
    /// The limits of each chart download; tests shorten them.
    HttpOptions chartHttp;
    /// The time the chart side reads (CoinGecko's waits, the status line); null: the system clock.
    std::shared_ptr<const Clock> clock;
    /// The window system as the window's features see it; tests name another. Empty: Qt's platform.
    QString platformName;
    /// Whether a notification area takes an icon now; empty: Qt's answer (asked again as the menus open).
    std::function<bool()> trayAvailable;
    /// Who draws the title bars on Wayland, as the compositor told at start (WaylandTitleBars).
    CompositorTitleBars titleBars = CompositorTitleBars::Unknown;
};

/// The main window: the selection bar, the price and market-cap charts, the status line, the menus.
/// It lays them out and wires them; the chart side, the placement, the theme, the auto-refresh and the
/// maker's services are components of their own that it owns. Its controls are its own: tests and other
/// windows act through its commands and find what a user sees by the controls' object names.
class TAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    /// The coin list's entries the compare picker offered: entry text -> coin id and name.
    using OfferedCoins = QHash<QString, std::pair<QString, QString>>;

    explicit TAppForm(AppStartOptions options = {}, QWidget *parent = nullptr);
    ~TAppForm() override;

    // The program's state, for the picker and for tests.
    QString dataFolder() const { return m_dataFolder; }
    const Endpoints &endpoints() const { return m_endpoints; }
    const VersionStrings &version() const { return m_version; }
    QString coinId() const;
    QString vsCurrency() const;
    QString daysText() const;
    const FavoriteLists &favoriteLists() const { return m_favorites; }
    bool savePlacement() const;
    bool darkLook() const;
    int runningFetches() const;
    /// The text lookup of the language chosen at start-up; it keeps the language state alive.
    TextLookup textLookup() const;
    const LanguageState &language() const { return *m_language; }
    ChartStudies *studies() const { return m_studies; }
    /// The update notice, once the check has reported a new version.
    TNewVer *newVersionNotice() const;

public slots:
    // Chart query and refresh
    void FavoriArrayOlustur();
    void ComboBox1Degisti();
    void ComboBox2Degisti();
    void SpinEdit1Degisti();
    void ComboBox1Change();
    void ComboBox2Change();
    void SpinEdit1KeyDown();
    void ButtonRefreshClick();
    void TimerRefreshTimer();
    void TimerStartTimer();

    // View and window commands
    void N3DChart1Click();
    void Points1Click();
    void MarketCapitalization1Click();
    void ResetZoom1Click();
    void ResetZoom2Click();
    void StayonTop1Click();
    void MinimizeToSystemTray1Click();
    void ResettoDefaults1Click();
    void Exit1Click();

    // Reading the chart
    void Crosshair1Click();
    void TimeAxis1Click();
    void LogarithmicScale1Click();
    void FullPrecisionPrices1Click();
    /// A range preset: the days value as if typed, then a refresh.
    void RangeClick(int days);

    // Chart types and studies (appformstudies.cpp)
    void Line1Click();
    void Candles1Click();
    void LowerMarketCapitalization1Click();
    void Volume1Click();
    void MovingAverages1Click();
    void MovingAverageSpans1Click();
    void CompareWith1Click();
    /// The compare picker's answer: a favourite's item text ("Ethereum (eth)"), a catalogue entry the picker
    /// offered ("Ethereum (eth) – ethereum", found in offered) or a CoinGecko coin id.
    void CompareWithCoin(const QString &choice, const OfferedCoins &offered = {});
    void StopComparing1Click();
    void CopyChart1Click();
    void SaveasPNG1Click();
    void SaveasSVG1Click();

    // Other windows and exports
    void Coins1Click();
    void Button1Click();
    void Language1Click();
    void SaveasCSV1Click();
    void SaveasBMP1Click();
    void SaveasJPEG1Click();

    // The hover read-out
    void Chart1MouseMove(const QPoint &pos);

    /// The picker's "OK": store the favourites in the order symbols, ids, names, then chart the first coin.
    /// False when the settings file couldn't be written: then nothing has changed.
    bool SaveFavorites(const QString &symbols, const QString &ids, const QString &names);

    /// Keeps the language the user chose for the next start (a language file's name, or an empty text for
    /// the built-in English) in settings.ini. False, after showing why, when the file can't be written.
    bool SetLanguageFile(const QString &Filename);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    /// The version, the data folder, the endpoints and the settings, before any control is made.
    void openStores();
    /// A file of ours that couldn't be written: a box with its path and the system's reason.
    void reportWriteFailure(const QString &path, const QString &reason);
    void buildWindow();
    void buildSelectionBar(QWidget *PanelTop);
    void buildMenus();
    void FormCreate();
    void applyStoredOptions();
    void refreshAfterChange();
    /// A switch at start-up: its mark and its effect on the charts from the stored state; nothing is written.
    void restoreSwitch(SettingKey key, QAction *item, void (ChartDisplay::*apply)(bool));
    /// Turns a switch of the menus over: the setting and the item's mark, and writes the file.
    bool turnOver(SettingKey key, QAction *item);
    /// The reading options' menu items, their stored state and the alerts' store.
    void buildReadingMenus(QMenu *view);
    /// The chart type, lower chart, averages and compare items in View, the picture items in File and an
    /// Edit menu before View.
    void buildStudyMenus(QMenu *file, QMenu *view);
    void applyStudyOptions();
    void applyReadingOptions();
    /// A crossed price alert: the tray's message, else the desktop's notification service, else the status line.
    void notifyAlert(const QString &title, const QString &text);
    /// The window system now (its tray may come and go).
    WindowSystem windowSystem() const;
    /// Stay on Top and Minimize To System Tray enabled, or not and saying why, as the window system allows.
    void applyWindowFeatures();
    /// The tray icon's menu: Show, Refresh, Quit.
    void buildTrayMenu();

    AppStartOptions m_options;
    VersionStrings m_version;
    QString m_dataFolder;
    Endpoints m_endpoints;
    std::unique_ptr<Settings> m_settings;
    /// cache.sqlite, lent to the chart side and the picker; it outlives the chart side's fetches.
    std::unique_ptr<ChartStore> m_store;
    /// The font database, the stored chart and the window's icon, made ready beside the window's building; joined
    /// first.
    std::unique_ptr<StartupWork> m_startup;

    QString FavoriteIds, FavoriteNames, FavoriteSymbols;
    FavoriteLists m_favorites;

    std::shared_ptr<LanguageState> m_language;
    TextLookup m_lookup = Untranslated;

    std::unique_ptr<CoinCatalogue> m_catalogue;
    QPointer<TFormCoins> m_coinForm;
    // The coin list kept from an earlier run, read once when Compare With first needs it (null: not read, or
    // the picker has kept a newer one since)
    std::unique_ptr<const QList<CoinTexts>> m_keptCoins;
    // Components, children of the window.
    ChartController *m_chart = nullptr; ///< the charts, the status line, the fetches
    WindowKeeper *m_keeper = nullptr; ///< placement, tray icon, stay on top
    ThemeSwitch *m_theme = nullptr;
    ChartStudies *m_studies = nullptr;
    AutoRefresh *m_autoRefresh = nullptr;
    MakerServices *m_services = nullptr; ///< help, update check and notice, feedback, about

    // Controls, named as in the window design (also their object names).
    DropDownList *ComboBox1 = nullptr;
    QToolButton *Button1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    DropDownList *ComboBox2 = nullptr;
    QPushButton *ButtonRefresh = nullptr;
    ChartView *Chart1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QTimer *TimerStart = nullptr;

    QAction *N3DChart1 = nullptr, *Points1 = nullptr, *MarketCapitalization1 = nullptr, *StayonTop1 = nullptr;
    QAction *MinimizeToSystemTray1 = nullptr;
    QMenu *TrayMenu1 = nullptr;
    QAction *Crosshair1 = nullptr, *TimeAxis1 = nullptr, *LogarithmicScale1 = nullptr;
    QAction *FullPrecisionPrices1 = nullptr;
    QAction *Line1 = nullptr, *Candles1 = nullptr, *LowerMarketCapitalization1 = nullptr, *Volume1 = nullptr;
    QAction *MovingAverages1 = nullptr, *StopComparing1 = nullptr;
};
