/*
 * Builds the window of a cryptocurrency price viewer and connects its controls to the stored
 * settings, the chart download and the smaller windows. The constructor makes widgets and menus
 * first, then FormCreate() fills them from settings.ini. A choice in the selection bar is copied
 * into CoinId, VsCurrency or DaysText, saved, and followed by a fetch, whose steps call back into
 * the window to draw both charts. If saving fails, no fetch starts. SavePlacement holds back
 * writes of position and size until start-up has finished, and again during a reset.
 */
#include "main.h"

#include "app/datafolder.h"
#include "app/placement.h"
#include "app/settings.h"
#include "app/theme.h"
#include "catalogue/coincatalogue.h"
#include "catalogue/coinform.h"
#include "chart/chartreader.h"
#include "chart/getapi.h"
#include "chart/hovertext.h"
#include "chart/pricecsv.h"
#include "i18n/languagefolder.h"
#include "i18n/languagestate.h"
#include "i18n/translation.h"
#include "platform/chartview.h"
#include "platform/dialogs.h"
#include "platform/dropdownlist.h"
#include "platform/icons.h"
#include "platform/osdescription.h"
#include "platform/savefile.h"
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

// Size in pixels at which the window starts when no usable Width or Height is stored. A dimension
// rejected by restorePlacement() falls back to its value here.
constexpr int DesignClientWidth = 712;
constexpr int DesignClientHeight = 401;
// Width in pixels of the left label band. Both charts start with the same value so that one moment
// lies at the same x in each; showChartReply() returns to it.
constexpr int AxisLabelBand = 30;

// Switches the Enter key of the days box to a handler; every other key works as usual.
class EnterKeyFilter final : public QObject
{
public:
    // The filter becomes a child of parent, so a caller can create it with new and leave its
    // deletion to Qt. onEnter is called without a test and must not be empty.
    EnterKeyFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent)
        , m_onEnter(std::move(onEnter))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt tells the main Enter key (Key_Return) from the one on the number pad (Key_Enter);
            // both count here.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // True ends the handling of the key, so the watched widget doesn't see it.
                // Whatever the widget would have done on Enter is left to the handler.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

// m_locale is copied from m_options because options has already been moved from. This relies on
// m_options being declared before m_locale in the class, since members are initialised in
// declaration order and not in the order written here.
TAppForm::TAppForm(AppStartOptions options, QWidget *parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_locale(m_options.locale)
    , m_language(std::make_shared<LanguageState>())
    , m_catalogue(std::make_unique<CoinCatalogue>())
{
    // The caller can replace the three actions that reach outside the program: starting a process,
    // opening an address and quitting. Filling the empty ones here lets the rest of the code call
    // them without testing.
    if (!m_options.startDetached)
        m_options.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!m_options.quit)
        m_options.quit = [] { QCoreApplication::quit(); };

    // The order is fixed: FormCreate() sets values and check marks on widgets and actions that the
    // two builders create.
    buildWindow();
    buildMenus();
    FormCreate();
}

// The steps given to a fetch capture this and use the widgets, so the fetches have to end while
// the window still exists. The checker was given a reference to m_updateStore and is therefore
// ended here, before the members are destroyed.
TAppForm::~TAppForm()
{
    // Cancel every fetch under way first, then wait for their threads: none outlives the window.
    for (auto &fetch : m_fetches)
        fetch->cancel();
    m_fetches.clear();
    // An update check under way is cancelled and joined too.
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
    // The fixed vertical policy keeps the bar at the height its controls ask for, so spare height
    // goes to the charts.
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
    // The wider of 90 px and the size hint wins: a hint of 104 gives 104, a hint of 70 gives 90,
    // so a large desktop font doesn't cut off the digits.
    SpinEdit1->setFixedWidth(std::max(90, SpinEdit1->sizeHint().width()));
    auto *Label3 = new QLabel(QStringLiteral("Price in:"), PanelTop);
    // 90 px, or what "Bitcoin (Btc)" needs in the desktop's font.
    ComboBox2 = new DropDownList(90, true, PanelTop);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Items are added in the order of Currencies(), so the index of an item is also its index in
    // that list. ComboBox2Degisti() depends on this; sorting or filtering the box would pick wrong
    // codes.
    for (const Currency &currency : Currencies())
        ComboBox2->addItem(currency.text);
    ComboBox2->setCurrentIndex(0);
    ButtonRefresh = new QPushButton(QStringLiteral("Refresh"), PanelTop);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    ButtonRefresh->setFixedSize(std::max(75, ButtonRefresh->sizeHint().width()), 25);
    // F5 acts through the button, so it does nothing while a fetch keeps the button disabled. The
    // shortcut has to be set after the text, because a later setText() would replace it.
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
    // Each call continues the chain where the one before ended, so the pairs must stay in this
    // order when a control is added.
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, SpinEdit1);
    setTabOrder(SpinEdit1, ComboBox2);
    setTabOrder(ComboBox2, ButtonRefresh);

    // The charts
    PanelCharts = new QWidget(central);
    PanelCharts->setObjectName(QStringLiteral("PanelCharts"));
    auto *charts = new QVBoxLayout(PanelCharts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    Chart1 = new ChartView(PanelCharts);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setSeriesKind(ChartView::SeriesKind::Line);
    Chart1->setMarginsPercent(2, 1);
    Chart1->setZoomEnabled(true);
    Chart1->setScrollEnabled(true);
    Chart2 = new ChartView(PanelCharts);
    Chart2->setObjectName(QStringLiteral("Chart2"));
    Chart2->setSeriesKind(ChartView::SeriesKind::Area);
    Chart2->setTitleVisible(false);
    Chart2->setPointsVisible(false);
    // The market capitalization area is drawn from zero, while the price chart is left without
    // this setting, so small price movements needn't be flattened.
    Chart2->setAxisMinimumZero(true);
    Chart2->setAxisLabelsVisible(false);
    Chart2->setMarginsPercent(1, 2);
    Chart2->setAreaColor(QColor(128, 128, 128));
    Chart2->setZoomEnabled(false);
    Chart2->setScrollEnabled(false);
    Chart2->setFixedHeight(57);
    // With stretch 1 against 0 the price chart takes all spare height. When Chart2 is hidden, its
    // 57 px go to the price chart as well.
    charts->addWidget(Chart1, 1);
    charts->addWidget(Chart2, 0);
    // A band widened for long labels widens both: the two plots stay lined up in time.
    connect(Chart1, &ChartView::labelBandChanged, Chart2, &ChartView::setMinimumLabelBand);

    // The status line
    auto *PanelStatus = new QWidget(central);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    PanelStatus->setFixedHeight(16);
    auto *status = new QHBoxLayout(PanelStatus);
    status->setContentsMargins(4, 0, 4, 0);
    QFont statusFont = font();
    // A size in pixels, not points, keeps the text within the fixed 16 px of the status line
    // whatever the desktop's font setting.
    statusFont.setPixelSize(11);
    Label5 = new QLabel(PanelStatus);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(statusFont);
    Label4 = new QLabel(PanelStatus);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(statusFont);
    // A disabled label is painted with the palette's Disabled colours, which is how the text
    // becomes grey. applyLook() sets that colour, so enabling the label would lose it.
    Label4->setEnabled(false);
    status->addWidget(Label5, 1);
    status->addWidget(Label4, 0, Qt::AlignRight);

    column->addWidget(PanelTop);
    column->addWidget(PanelCharts, 1);
    column->addWidget(PanelStatus);
    setCentralWidget(central);

    // Pop-up menu of the price chart
    PopupMenu1 = new QMenu(this);
    ResetZoom1 = PopupMenu1->addAction(QStringLiteral("Reset Zoom"));
    connect(ResetZoom1, &QAction::triggered, this, &TAppForm::ResetZoom1Click);
    connect(
        Chart1, &ChartView::contextMenuWanted, this, [this](const QPoint &globalPos) { PopupMenu1->popup(globalPos); });

    // Timers
    TimerStart = new QTimer(this);
    // FormCreate() starts this timer at its end. The first refresh therefore runs from the event
    // loop 10 ms later, not inside the constructor, where a slow save or an error box would hold
    // up the window.
    TimerStart->setSingleShot(true);
    TimerStart->setInterval(10);
    connect(TimerStart, &QTimer::timeout, this, &TAppForm::TimerStartTimer);
    TimerRefresh = new QTimer(this);
    // One minute is a placeholder: both places that start this timer call setAutoRefreshInterval()
    // first.
    TimerRefresh->setInterval(60000);
    connect(TimerRefresh, &QTimer::timeout, this, &TAppForm::TimerRefreshTimer);
    TimerStayOnTop = new QTimer(this);
    // Coverage by other windows is polled twice a second, so the window can stay hidden for up to
    // about half a second before it is raised.
    TimerStayOnTop->setInterval(500);
    connect(TimerStayOnTop, &QTimer::timeout, this, &TAppForm::TimerStayOnTopTimer);
    TimerChecker = new QTimer(this);
    // The first tick creates the checker and later ticks ask whether it is done, so the update
    // check begins about a second after start-up.
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);

    // The icon is created hidden. ApplicationEvents1Minimize() shows it and TrayIcon1Click() hides
    // it again.
    TrayIcon1 = new QSystemTrayIcon(ProgramIcon(QStringLiteral("app")), this);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single or double click brings the window back. Other reasons, such as the right button
        // (Context) or the middle button, are ignored.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1Click();
    });

    // Wiring of the selection bar
    connect(ComboBox1, &QComboBox::activated, this, &TAppForm::ComboBox1Change);
    // For both boxes activated is used because it comes only when the user picks an item. Code
    // that calls setCurrentIndex() thus neither saves nor fetches, and has to call the Change
    // method itself where that is wanted, as SaveFavorites() does.
    connect(ComboBox2, &QComboBox::activated, this, &TAppForm::ComboBox2Change);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TAppForm::ButtonRefreshClick);
    connect(Button1, &QToolButton::clicked, this, &TAppForm::Button1Click);
    SpinEdit1->installEventFilter(new EnterKeyFilter(SpinEdit1, [this] {
        // The filter takes the Enter key before the box sees it, so the typed text has to be
        // turned into value() here; SpinEdit1KeyDown() reads that value next.
        SpinEdit1->interpretText();
        SpinEdit1KeyDown();
    }));
    connect(Chart1, &ChartView::mouseMoved, this, &TAppForm::Chart1MouseMove);
    connect(Chart2, &ChartView::mouseMoved, this, &TAppForm::Chart1MouseMove);

    setWindowIcon(ProgramIcon(QStringLiteral("app")));
}

void TAppForm::buildMenus()
{
    // Adds a menu entry bound to a method of this window that takes no arguments. An empty icon
    // name leaves the entry without a picture.
    auto item = [this](QMenu *menu, const QString &caption, void (TAppForm::*handler)(), const QString &icon = {}) {
        QAction *action = menu->addAction(caption);
        if (!icon.isEmpty())
            action->setIcon(ProgramIcon(icon));
        // triggered is sent for a user's choice but not for setChecked(). Start-up code and the
        // theme commands can therefore set marks without running a handler. For a checkable entry
        // the mark has changed before the handler runs.
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Returns the action it was given, so that the call can be wrapped around item() in one
    // expression.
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
    // The marks given here stand unless a setting says otherwise: applyStoredOptions() touches an
    // entry only when its setting departs from this state.
    N3DChart1 = checkable(item(View1, QStringLiteral("3D Chart"), &TAppForm::N3DChart1Click), false);
    Points1 = checkable(item(View1, QStringLiteral("Chart Points"), &TAppForm::Points1Click), true);
    MarketCapitalization1
        = checkable(item(View1, QStringLiteral("Market Capitalization"), &TAppForm::MarketCapitalization1Click), true);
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
    // The entry stays disabled until the update check has ended. Before that, neither the stored
    // choice nor the store it is written to is available.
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
    // The version strings come first because the company and product names in them are parts of
    // the data folder's path.
    m_version = VersionStrings::current();
    setWindowTitle(m_version.captionText);
    m_dataFolder = m_options.dataFolder.isEmpty() ? ProgramDataFolder(m_version.companyName, m_version.productName)
                                                  : m_options.dataFolder;
    // File names are appended directly, as in m_dataFolder + "settings.ini", so a folder given in
    // the options without its slash would produce a wrong path.
    if (!m_dataFolder.endsWith(u'/'))
        m_dataFolder += u'/';
    m_endpoints = Endpoints::load(m_dataFolder);

    Chart1->setTitle(m_version.captionText);
    Chart1->setDecimalSeparator(m_locale.decimalSeparator);
    Chart2->setDecimalSeparator(m_locale.decimalSeparator);
    Chart1->setLeftAxisLabelSize(AxisLabelBand);
    Chart2->setLeftAxisLabelSize(AxisLabelBand);

    m_settings = std::make_unique<Settings>(m_dataFolder + QStringLiteral("settings.ini"));
    m_settings->open();

    // The spin box limits the number to 1..999999, and SpinEdit1Degisti() reads it back from the
    // box. A stored 0 would therefore be shown and requested as 1.
    SpinEdit1->setValue(m_settings->integer(SettingKey::Days));
    SpinEdit1Degisti();

    MinimizeToSystemTray1->setChecked(m_settings->isOn(SettingKey::MinimizeToSystemTray));

    // The three lists are parallel: the same position in each describes one coin. They must be
    // loaded before FavoriArrayOlustur(), which fills ComboBox1, and that has to happen before the
    // stored coin can be looked up in it.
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
    // Sets the look without going through the click handlers, which would also store a theme.
    applyTheme(dark);

    const QString coin = m_settings->text(SettingKey::Cryptocurrency);
    // findText() gives -1 for a coin that is no longer a favourite. The box then shows no
    // selection, and ComboBox1Degisti() leaves CoinId as it was.
    if (!coin.isEmpty())
        ComboBox1->setCurrentIndex(ComboBox1->findText(coin, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ComboBox1Degisti();

    const QString price = m_settings->text(SettingKey::Price);
    if (!price.isEmpty()) {
        const int index = ComboBox2->findText(price, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Unlike the coin, an unknown currency text is ignored: the first currency, selected in
        // buildWindow(), stays.
        if (index >= 0)
            ComboBox2->setCurrentIndex(index);
    }
    ComboBox2Degisti();

    applyStoredOptions();
    restorePlacement();
    // OnMove() and FormResize() compare with this snapshot. It is taken after the placement is
    // restored, and the flag is set last, so that the start-up moves and resizes aren't stored as
    // the user's.
    m_savedPlacement = { pos(), size(), windowState() };
    SavePlacement = true;

    // Last, the language: the one kept from the language window, else the one of the user's interface
    // language. A file that can't be read leaves the program in English, after saying why.
    const QString languageFolder
        = m_options.languageFolder.isEmpty() ? ProgramLanguageFolder() : m_options.languageFolder;
    const QString languageError = m_language->ChooseLanguageFile(
        StoredLanguageChoice(m_settings->document()), languageFolder, m_options.uiLanguageId);
    m_lookup = LookupOf(m_language);
    // The box is answered before the timers below are started, so neither the first refresh nor
    // the update check begins behind it.
    if (!languageError.isEmpty())
        Dialogs::message(this, QMessageBox::Critical, m_version.productName, languageError);

    if (m_options.startFirstRefresh)
        TimerStart->start();
    if (m_options.startUpdateCheck)
        TimerChecker->start();
}

TextLookup TAppForm::textLookup() const
{
    return m_lookup;
}

// Brings menu marks, charts and timers into line with the stored options. It doesn't write:
// setChecked() sends no triggered signal, so no click handler runs.
void TAppForm::applyStoredOptions()
{
    if (m_settings->isOn(SettingKey::StayOnTop)) {
        StayonTop1->setChecked(true);
        // The timer alone is started; the window gets its topmost state from
        // TimerStayOnTopTimer(), once another window covers it.
        TimerStayOnTop->start();
    }
    if (m_settings->isOn(SettingKey::View3D)) {
        N3DChart1->setChecked(true);
        Chart1->setView3D(true);
    }
    // Points and market capitalization are on by design, so these two tests look for "off" while
    // the others look for "on".
    if (!m_settings->isOn(SettingKey::Points)) {
        Points1->setChecked(false);
        Chart1->setPointsVisible(false);
    }
    if (!m_settings->isOn(SettingKey::MarketCapitalization)) {
        MarketCapitalization1->setChecked(false);
        Chart2->setVisible(false);
    }
    if (m_settings->isOn(SettingKey::AutoRefresh)) {
        AutoRefreshChart1->setChecked(true);
        // The interval is set before the timer starts, so that the first wait already has the
        // stored length.
        setAutoRefreshInterval(m_settings->integer(SettingKey::AutoRefreshInterval));
        TimerRefresh->start();
    }
}

// Works in steps that build on each other: design size, stored size, position, fitting to the
// screens, and maximising last, so that leaving the maximised state returns to the size set
// before.
void TAppForm::restorePlacement()
{
    // The design size is the client area below the menu bar.
    resize(DesignClientWidth, DesignClientHeight + menuBar()->sizeHint().height());

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without any screen a 1920 x 1080 area is assumed, so that the size tests below still have
    // limits.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const int width = m_settings->integer(SettingKey::Width);
    const int height = m_settings->integer(SettingKey::Height);
    // Zero counts as no stored value. A width beyond the primary screen is ignored, not cut: 2560
    // on a screen of 1920 leaves the design width of 712. Width and height are judged separately,
    // so one can be taken and the other refused.
    if (width != 0 && width <= screenRect.width())
        resize(width, this->height());
    if (height != 0 && height <= screenRect.height())
        resize(this->width(), height);

    // Presence is tested instead of a non-zero value because 0 is a valid coordinate. Both keys
    // are needed; one alone is ignored and the window is centred.
    if (m_settings->contains(SettingKey::Left) && m_settings->contains(SettingKey::Top)) {
        move(m_settings->integer(SettingKey::Left), m_settings->integer(SettingKey::Top));
    } else if (screen) {
        const QRect available = screen->availableGeometry();
        // On an available area of 1920 x 1040 at (0, 0) the centre is (959, 519); a window of 712
        // x 423 then starts at (603, 308).
        move(available.center() - QPoint(this->width() / 2, this->height() / 2));
    }
    // Before the window is shown its frame is not known: a title bar's height stands in for it.
    fitToScreens(QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0));

    // The maximised bit is added to the present state, so other state bits are kept.
    if (m_settings->text(SettingKey::WindowState) == QLatin1String("Maximized"))
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Moves and shrinks the window as FitFrameToScreens() asks, counting the frame given by the
// caller. Panels and docks are left out through availableGeometry().
void TAppForm::fitToScreens(const QMargins &frame)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // pos() is the frame's corner but size() excludes the frame, so the whole frame is added at
    // the right and bottom. With margins 4, 30, 4, 4, position (100, 50) and size 712 x 423, outer
    // is 720 x 457 at (100, 50).
    const QRect outer
        = QRect(pos(), size()).marginsAdded(QMargins(0, 0, frame.left() + frame.right(), frame.top() + frame.bottom()));
    const QRect fitted = FitFrameToScreens(outer, screens);
    if (fitted == outer)
        return;
    // The fitted rectangle includes the frame, which is taken off again for resize(). The size
    // isn't reduced below the minimum hint, even if the window then exceeds the screen.
    resize(fitted.size().shrunkBy(frame).expandedTo(minimumSizeHint()));
    move(fitted.topLeft());
    // Fitting is not a move or resize by the user: nothing is written for it.
    m_savedPlacement = { pos(), size(), windowState() };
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
    // On failure the user is told here, so callers use the result just to decide whether to go on.
    if (m_settings->flush())
        return true;
    // Copied now, because a second flush() below can replace the error text.
    QString reason = m_settings->errorString();
    // A data folder that could not be made at start-up is made now; when that fails, its reason (say,
    // a permission) is the one that counts, not the "No such file or directory" of the file.
    if (!QFileInfo(m_dataFolder).isDir()) {
        QString folderError;
        // The second flush() runs only if the folder could be made.
        if (CreateFolder(m_dataFolder, &folderError) && m_settings->flush())
            return true;
        // An empty folderError means that the folder was made but the file still couldn't be
        // written. The reason of that second attempt is then shown, not the outdated first one.
        reason = folderError.isEmpty() ? m_settings->errorString() : folderError;
    }
    showWriteError(m_settings->filePath(), reason);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Chart query and refresh

void TAppForm::FavoriArrayOlustur()
{
    // The index of a ComboBox1 item is used as an index into m_favorites.ids, so lists and box are
    // always rebuilt together here.
    m_favorites = FavoriteLists::build(FavoriteIds, FavoriteNames, FavoriteSymbols);
    ComboBox1->clear();
    ComboBox1->addItems(m_favorites.itemTexts());
    // Adding items to an empty combo box selects the first one by itself. This undoes that, so the
    // caller decides which coin is selected; CoinId isn't touched.
    ComboBox1->setCurrentIndex(-1);
}

void TAppForm::ComboBox1Degisti()
{
    const int index = ComboBox1->currentIndex();
    // With nothing selected (-1) CoinId keeps its value, so a later refresh still asks for the
    // previous coin.
    if (index >= 0 && index < m_favorites.ids.size())
        CoinId = m_favorites.ids[index];
}

void TAppForm::ComboBox2Degisti()
{
    const int index = ComboBox2->currentIndex();
    // The same index serves the box and Currencies(); outside the list VsCurrency is left
    // unchanged.
    if (index >= 0 && index < Currencies().size())
        VsCurrency = Currencies()[index].code;
}

void TAppForm::SpinEdit1Degisti()
{
    DaysText = DaysTextFor(SpinEdit1->value());
}

void TAppForm::ComboBox1Change()
{
    ComboBox1Degisti();
    // The visible text is stored, not the position, so the choice is found again at the next start
    // even when the favourites have been reordered.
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
    // Goes through ButtonRefreshClick(), which reads the days box again, so a number typed there
    // without Enter is included in a change of coin or currency.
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
    // A number typed without pressing Enter also counts: it is taken from the box and stored
    // before the request is built.
    SpinEdit1Degisti();
    m_settings->setInteger(SettingKey::Days, SpinEdit1->value());
    if (!save())
        return;
    // Disabled until the fetch's finished step. On the failed save above the button stays enabled,
    // so the user can try again.
    ButtonRefresh->setEnabled(false);
    startFetch();
}

// Counts those not yet done. The size of m_fetches would be too high, since ended fetches stay in
// the list until they are collected.
int TAppForm::runningFetches() const
{
    return int(std::count_if(m_fetches.begin(), m_fetches.end(), [](const auto &fetch) { return !fetch->isDone(); }));
}

void TAppForm::reapFinishedFetches()
{
    // Fetches still running are left in the list: destroying one means waiting for its thread,
    // which would block the window.
    std::erase_if(m_fetches, [](const auto &fetch) { return fetch->isDone(); });
}

// Starts a fetch without ending earlier ones. A timer tick can come while another is under way,
// which is why m_fetches is a list.
void TAppForm::startFetch()
{
    reapFinishedFetches();
    TGetAPI::Steps steps;
    // The address is put together when the fetch calls this step, from the selection held at that
    // moment.
    steps.buildUrl = [this] { return ChartRequestUrl(m_endpoints.coinGeckoApi, CoinId, VsCurrency, DaysText); };
    // A failed connection is reported by a beep and the status line, without a box, so repeated
    // automatic refreshes don't pile up windows. The charts keep their last data.
    steps.showError = [this](const QString &message) {
        QApplication::beep();
        Label5->setText(QStringLiteral("Connection Error! ") + message);
    };
    steps.showReply = [this](const ChartReply &reply, const QString &text, std::function<void()> done) {
        showChartReply(reply, text, std::move(done));
    };
    steps.finished = [this] {
        ButtonRefresh->setEnabled(true);
        // The thread ends right after this step; collect it once it has.
        QTimer::singleShot(0, this, [this] { reapFinishedFetches(); });
    };
    // The list owns the fetch, which lets the destructor cancel it and wait for it. No separate
    // start call is made here.
    m_fetches.push_back(std::make_unique<TGetAPI>(this, std::move(steps)));
}

// Each path through this method has to call done or hand it on, once. The fetch waits for it
// before its finished step, so a path that forgot it would leave the Refresh button disabled.
void TAppForm::showChartReply(const ChartReply &reply, const QString &text, std::function<void()> done)
{
    switch (reply.status) {
    case ChartReply::Status::Unusable:
        // The fetch waits for the box: its button is enabled again only when the box is closed.
        Dialogs::openMessage(this, QMessageBox::Critical, m_lookup(QStringLiteral("ERROR")), text, std::move(done));
        return;
    // A reply of this kind leaves charts, title and status line as they were and shows no message.
    case ChartReply::Status::NotAnObject:
        done();
        return;
    case ChartReply::Status::Read:
        break;
    }

    // The prices that could be read are drawn even when the series is incomplete; title, market
    // capitalization and time are then left alone.
    Chart1->setPoints(reply.priceX, reply.priceY);
    if (reply.pricesComplete) {
        Chart1->setTitle(ChartTitle(ComboBox1->currentText(), reply.lastPriceText, ComboBox2->currentText(), m_locale));
        if (reply.hasMarketCaps)
            Chart2->setPoints(reply.capX, reply.capY);
        // The time is updated when the reply has no market capitalization or a complete one. If
        // that series is present but incomplete, its points are drawn while the earlier "Last
        // updated" text stays.
        if (!reply.hasMarketCaps || reply.marketCapsComplete) {
            // Earlier prices may have widened the band for longer labels, so both charts go back
            // to 30 px. If the new labels need more, Chart1 passes its width on to Chart2 again.
            Chart1->setLeftAxisLabelSize(AxisLabelBand);
            Chart2->setLeftAxisLabelSize(AxisLabelBand);
            const QDateTime now = QDateTime::currentDateTime();
            Label5->setText(QStringLiteral("Last updated: ") + m_locale.formatShortDate(now.date()) + u' '
                + m_locale.formatLongTime(now.time()));
            Label4->setText(QStringLiteral("Data provided by CoinGecko"));
        }
    }
    done();
}

// ---------------------------------------------------------------------------------------------------
// View commands

void TAppForm::N3DChart1Click()
{
    const bool on = N3DChart1->isChecked(); // the action has toggled its mark already
    // The view is changed before saving, here and in the next two commands. If saving fails, the
    // user sees the error and the change still holds for this run.
    Chart1->setView3D(on);
    m_settings->setOn(SettingKey::View3D, on);
    save();
}

void TAppForm::Points1Click()
{
    const bool on = Points1->isChecked();
    Chart1->setPointsVisible(on);
    m_settings->setOn(SettingKey::Points, on);
    save();
}

void TAppForm::MarketCapitalization1Click()
{
    const bool on = MarketCapitalization1->isChecked();
    // showChartReply() fills Chart2 even while it is hidden, so showing it again needs no new
    // fetch.
    Chart2->setVisible(on);
    m_settings->setOn(SettingKey::MarketCapitalization, on);
    save();
}

void TAppForm::ResetZoom1Click()
{
    Chart1->resetZoom();
}

void TAppForm::ResetZoom2Click()
{
    ResetZoom1Click();
}

void TAppForm::StayonTop1Click()
{
    const bool on = StayonTop1->isChecked();
    if (on) {
        TimerStayOnTop->start();
    } else {
        TimerStayOnTop->stop();
        // Switching off takes effect at once. The timer is stopped first, so that no further tick
        // puts the window back on top.
        SetStayOnTop(this, false);
    }
    m_settings->setOn(SettingKey::StayOnTop, on);
    save();
}

void TAppForm::TimerStayOnTopTimer()
{
    if (!isVisible())
        show();
    // Always-on-top from the first tick at which another window hides this one completely.
    if (WindowFullyCovered(this))
        SetStayOnTop(this, true);
}

void TAppForm::MinimizeToSystemTray1Click()
{
    // Takes effect at the next minimising, when ApplicationEvents1Minimize() reads the mark.
    m_settings->setOn(SettingKey::MinimizeToSystemTray, MinimizeToSystemTray1->isChecked());
    save();
}

void TAppForm::ApplicationEvents1Minimize()
{
    // Where the desktop has no notification area, the window minimises as usual.
    if (!MinimizeToSystemTray1->isChecked() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    hide();
    // The hidden window keeps its minimised bit, which TrayIcon1Click() removes. As the bit is
    // normally set already, this doesn't count in changeEvent() as a new minimising.
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->setToolTip(m_version.captionText);
    TrayIcon1->show();
}

void TAppForm::TrayIcon1Click()
{
    TrayIcon1->hide();
    show();
    // Just the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

// For example, 0 gives 1000 ms, 60 gives 60000 ms, and 3000000 would be 3000000000 ms and is cut
// to 2147483647. The product is formed in 64 bits, since it wouldn't fit an int.
void TAppForm::setAutoRefreshInterval(qint64 seconds)
{
    // Below a second counts as a second; beyond what the timer can hold (about 24.8 days), the longest it takes.
    const qint64 ms = qBound<qint64>(1000, seconds * 1000, qint64(INT_MAX));
    TimerRefresh->setInterval(int(ms));
}

void TAppForm::AutoRefreshChart1Click()
{
    // QAction has toggled the mark already: its new state says which way the user went.
    if (!AutoRefreshChart1->isChecked()) {
        TimerRefresh->stop();
        m_settings->setOn(SettingKey::AutoRefresh, false);
        save();
        return;
    }

    // The mark is taken off while the dialog is open and set again after a confirmed entry, so
    // cancelling leaves the option off.
    AutoRefreshChart1->setChecked(false);
    bool ok = false;
    // Read as text and not as an integer, so that a missing or unreadable value can be told apart
    // and replaced by 60.
    int proposed = m_settings->text(SettingKey::AutoRefreshInterval).toInt(&ok);
    if (!ok)
        proposed = 60;
    const std::optional<QString> entered = Dialogs::inputText(
        this, QStringLiteral("Auto-Refresh"), QStringLiteral("Interval (seconds):"), QString::number(proposed));
    if (entered) {
        // Text that isn't a whole number, such as "abc" or "1.5", counts as 60. A number below 1,
        // such as 0 or -5, becomes 1 below.
        int seconds = entered->toInt(&ok);
        if (!ok)
            seconds = 60;
        seconds = qMax(1, seconds);
        AutoRefreshChart1->setChecked(true);
        setAutoRefreshInterval(seconds);
        TimerRefresh->start();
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
    // Closing can still bring move or resize events. With the flag off they write nothing, which
    // would otherwise create the deleted file again.
    SavePlacement = false;
    // Removed before the new copy starts, so that it finds no settings file and begins with
    // defaults.
    QFile::remove(m_settings->filePath());
    m_options.startDetached(QCoreApplication::applicationFilePath(), {});
    m_options.quit();
}

void TAppForm::Help2Click()
{
    // The page name is the product name in lower case with hyphens: "Chart Tool" would lead to
    // /help/chart-tool/.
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
    // The look is applied first because the credit's colour further down is worked out from the
    // application's palette, which has to be the new one by then.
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
    // The credit stays greyed, but readable on the status bar in both looks.
    QPalette credit;
    // Only the Disabled group is set, as Label4 is a disabled label. The colour is worked out anew
    // at each change of look.
    credit.setColor(QPalette::Disabled, QPalette::WindowText, ReadableGreyedText(QApplication::palette()));
    Label4->setPalette(credit);
}

void TAppForm::Dark1Click()
{
    // The three entries aren't in an exclusive group, so each handler sets all marks. This also
    // restores the entry's own mark when the user picks the one already active, which Qt has just
    // switched off.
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
    // "Auto" is stored, not the look it led to, so that the next start asks the desktop again.
    m_settings->setText(SettingKey::Theme, QStringLiteral("Auto"));
    save();
}

// ---------------------------------------------------------------------------------------------------
// Other windows

void TAppForm::Coins1Click()
{
    // One picker at a time: a second command brings the open one to the front.
    if (m_coinForm) {
        // showNormal() also brings back a picker that was minimised, which raise() alone wouldn't
        // do.
        m_coinForm->showNormal();
        m_coinForm->raise();
        m_coinForm->activateWindow();
        return;
    }
    // The ids are passed as a function, so the picker gets the favourites as they are when it
    // asks, not as they were when it was opened.
    m_coinForm = new TFormCoins(
        *m_catalogue, m_endpoints.coinGeckoApi, [this] { return m_favorites.ids; }, m_locale, this);
    m_coinForm->setTextLookup(m_lookup);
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
    // A copy of the whole document, taken before the three values change, so that a failed save
    // can be rolled back in one step. The three texts belong together and mustn't be stored in
    // part.
    const IniFile before = m_settings->document();
    m_settings->setText(SettingKey::FavoriteSymbols, symbols);
    m_settings->setText(SettingKey::FavoriteIds, ids);
    m_settings->setText(SettingKey::FavoriteNames, names);
    if (!save()) {
        // Nothing changes: the picker stays open with its ticks, and no later write stores them unseen.
        m_settings->document() = before;
        return false;
    }
    // The lists in use follow only after the file has been written, so the selection box and
    // settings.ini agree.
    FavoriteSymbols = symbols;
    FavoriteIds = ids;
    FavoriteNames = names;
    FavoriArrayOlustur();
    if (ComboBox1->count() > 0) {
        // The rebuild has cleared the selection, so the first favourite is chosen.
        // setCurrentIndex() doesn't send activated, hence the direct call, which stores the coin
        // and starts a fetch. An empty list leaves CoinId alone.
        ComboBox1->setCurrentIndex(0);
        ComboBox1Change();
    }
    // Reports on the favourites alone: if storing the coin selection just above fails, that shows
    // its own message and the result is still true.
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
    // The main window is the parent and would otherwise keep every closed form in memory until the
    // program ends.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

bool TAppForm::SetLanguageFile(const QString &Filename)
{
    // Records the choice without changing m_language, so this call doesn't switch the texts on
    // screen; FormCreate() reads the choice at the next start.
    StoreLanguageChoice(m_settings->document(), Filename);
    return save();
}

// ---------------------------------------------------------------------------------------------------
// Maker services: update check and notice, feedback, about

void TAppForm::TimerCheckerTimer()
{
    // Does two jobs: the first tick sets up the store and the checker, and each later tick asks
    // whether the check has ended.
    if (!m_checker) {
        QString folder = m_options.updateStoreFolder;
        if (folder.isEmpty()) {
            const QString configHome = UserConfigHome();
            // The per-user folder is used even for a portable copy whose settings.ini lies beside
            // the program. With /home/user/.config it is /home/user/.config/<company>/<product>;
            // if no home is known, the data folder is used.
            folder = configHome.isEmpty() ? m_dataFolder
                                          : configHome + u'/' + m_version.companyName + u'/' + m_version.productName;
        }
        // Created before the checker, which receives a reference to it; the store must outlive the
        // checker.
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
    // Stopped before the outcome is used, so that it is handled once.
    TimerChecker->stop();
    const TChecker::Outcome &outcome = m_checker->outcome();
    UpdateNotifications1->setEnabled(true);
    // The mark was set in buildMenus(), so only a 0 needs action; any other value leaves it on.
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

// The choice goes to the update store, not to settings.ini. The entry is enabled in
// TimerCheckerTimer() after the store has been created.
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
    // The address comes from the endpoints and isn't fixed here, so an endpoints.ini that names
    // another server applies to feedback as well.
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
// Hover read-out and exports

void TAppForm::Chart1MouseMove(const QPoint &pos)
{
    // Moves over either chart are tested against the price series; only the price chart shows the tip.
    const int i = Chart1->hitTest(pos);
    // A negative index means that no point was hit. The tip is then switched off, so the text of
    // the last point doesn't stay on screen.
    Chart1->setToolTipEnabled(i >= 0);
    if (i >= 0)
        Chart1->setToolTipText(HoverText(Chart1->xValue(i), Chart1->yValue(i), ComboBox2->currentText(), m_locale));
}

void TAppForm::SaveasCSV1Click()
{
    const QString path
        = Dialogs::saveFileName(this, m_lastCsvName, QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Proposed the next time the dialog opens. It is kept for this run and not written to the
    // settings.
    m_lastCsvName = path;
    // The values are read after the dialog has closed, so a refresh that arrived while it was open
    // is included in the file.
    const QByteArray bytes = PriceCsv(Chart1->xValues(), Chart1->yValues(), m_locale);
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void TAppForm::showWriteError(const QString &path, const QString &reason)
{
    // Both texts go in with one arg() call. With chained calls, a path containing "%1" would
    // itself be taken as the place for the reason.
    Dialogs::message(
        this, QMessageBox::Critical, m_version.productName, QStringLiteral("Cannot write %1: %2").arg(path, reason));
}

void TAppForm::writePicture(const QImage &image, const QString &path, const char *format, int quality)
{
    // The picture is encoded in memory first, so an encoding error is reported before the target
    // file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality means that the writer's default is kept; SaveasBMP1Click() passes -1.
    if (quality >= 0)
        writer.setQuality(quality);
    // Baseline, not progressive.
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image)) {
        showWriteError(path, writer.errorString());
        return;
    }
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

// PanelCharts holds both charts, so the picture shows the price chart and, unless hidden, the
// market capitalization, without the selection bar and status line.
void TAppForm::SaveasBMP1Click()
{
    // The picture is taken before the dialog opens, so the dialog is never in it.
    const QImage picture = PanelCharts->grab().toImage();
    const QString path = Dialogs::saveFileName(
        this, m_lastPictureName, QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"), QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    // Shared by both picture commands, so the JPEG dialog may propose the name last used for a
    // BMP, and the other way round.
    m_lastPictureName = path;
    writePicture(picture, path, "BMP", -1);
}

void TAppForm::SaveasJPEG1Click()
{
    // JPEG has no transparency, so the picture is converted to a format without an alpha channel.
    // It is taken before the dialog opens, as for BMP.
    const QImage picture = PanelCharts->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = Dialogs::saveFileName(
        this, m_lastPictureName, QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"), QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    m_lastPictureName = path;
    // Quality runs from 0 to 100; 90 favours a clear picture over a small file.
    writePicture(picture, path, "JPEG", 90);
}

// ---------------------------------------------------------------------------------------------------
// Window events

void TAppForm::OnMove()
{
    // Qt delivers the start-up placement as events later, at the first show or grab: only a real
    // change is written.
    if (!SavePlacement || pos() == m_savedPlacement.pos)
        return;
    // Noted before saving and kept even if that fails, so a repeated event for the same position
    // doesn't bring the same error box again.
    m_savedPlacement.pos = pos();
    // For a minimised window, pos() is where it will be restored to.
    m_settings->setInteger(SettingKey::Left, pos().x());
    m_settings->setInteger(SettingKey::Top, pos().y());
    save();
}

void TAppForm::FormResize()
{
    const Qt::WindowStates state = windowState();
    // Size and state are compared together because minimising or maximising can change the state
    // without a new size, and the reverse.
    if (!SavePlacement || (size() == m_savedPlacement.size && state == m_savedPlacement.state))
        return;
    m_savedPlacement.size = size();
    m_savedPlacement.state = state;
    if (state & Qt::WindowMinimized) {
        // nothing to write
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // Width and Height aren't written here and keep the last normal size, to which the window
        // can return after the next start. Full screen is stored as "Maximized" too.
        m_settings->setText(SettingKey::WindowState, QStringLiteral("Maximized"));
    } else {
        // The position is written as well, since dragging the left or top edge changes both
        // position and size.
        m_settings->setInteger(SettingKey::Left, pos().x());
        m_settings->setInteger(SettingKey::Top, pos().y());
        m_settings->setInteger(SettingKey::Height, height());
        m_settings->setInteger(SettingKey::Width, width());
        m_settings->setText(SettingKey::WindowState, QStringLiteral("Normal"));
    }
    save();
}

void TAppForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Fitting comes before OnMove(), because fitToScreens() renews m_savedPlacement and OnMove()
    // then finds no change to write. resizeEvent() keeps the same order.
    fitOnceFrameKnown();
    OnMove();
}

void TAppForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitOnceFrameKnown();
    FormResize();
}

void TAppForm::fitOnceFrameKnown()
{
    // The window manager tells the frame's size some time after the first show; fit again with it.
    if (m_fittedToFrame || !isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const QRect inner = geometry(), outer = frameGeometry();
    // Equal rectangles mean that the frame isn't known yet, so nothing is marked as done and a
    // later move or resize tries again. A window without a frame is never fitted here.
    if (inner == outer)
        return;
    // Set before fitToScreens(), whose resize() and move() can send events that lead back into
    // this method.
    m_fittedToFrame = true;
    // With a client area of 712 x 423 at (104, 80) inside a frame of 720 x 457 at (100, 50), the
    // margins are left 4, top 30, right 819 - 815 = 4 and bottom 506 - 502 = 4.
    fitToScreens(QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom()));
}

void TAppForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The cast is valid because the type was tested above; Qt delivers WindowStateChange with this
    // class, which carries the previous state.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    // A change of state without a change of size (minimising) still writes, as a resize would.
    if ((windowState() ^ change->oldState()) & (Qt::WindowMinimized | Qt::WindowMaximized))
        FormResize();
    // Reacts to the step into the minimised state, not to other changes while minimised. The zero
    // timer lets this event finish before the window is hidden.
    if ((windowState() & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &TAppForm::ApplicationEvents1Minimize);
}

void TAppForm::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program as Exit does, whatever the tray option says.
    event->accept();
    // The coin picker is a separate window and is closed explicitly, so it gets its own close
    // event before the program quits.
    if (m_coinForm)
        m_coinForm->close();
    m_options.quit();
}
