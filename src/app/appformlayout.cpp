// The main window's design: the selection bar, where the chart side's panels go, the chart's pop-up menu
// and the menu bar, each control and item named as in the design.

#include "appform.h"

#include "app/autorefresh.h"
#include "app/makerservices.h"
#include "app/startupwork.h"
#include "app/themeswitch.h"
#include "chart/chartcontroller.h"
#include "chart/view/chartview.h"
#include "widgets/dropdownlist.h"
#include "widgets/icons.h"
#include "widgets/infobar.h"
#include "widgets/linkopener.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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

// Keeps the selection bar in one row while its panel is wide enough, else puts the coin in a row above the rest:
// the window may then be as narrow as the wider of the two parts, which fits small screens and large scales.
class WrappingBar final : public QObject
{
public:
    WrappingBar(QWidget *panel, QBoxLayout *bar, QLayout *first, QLayout *second)
        : QObject(panel)
        , m_panel(panel)
        , m_bar(bar)
        , m_first(first)
        , m_second(second)
    {
        panel->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const QMargins margins = m_bar->contentsMargins();
        const int sides = margins.left() + margins.right();
        const int first = m_first->minimumSize().width(), second = m_second->minimumSize().width();
        m_panel->setMinimumWidth(std::max(first, second) + sides);
        const bool oneRow = m_panel->width() >= first + m_bar->spacing() + second + sides;
        const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_bar->direction() != direction)
            m_bar->setDirection(direction);
    }

    QWidget *m_panel;
    QBoxLayout *m_bar;
    QLayout *m_first;
    QLayout *m_second;
};

} // namespace

void TAppForm::buildWindow()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *PanelTop = new QWidget(central);
    buildSelectionBar(PanelTop);

    // The charts and the status line belong to the chart side.
    ChartController::Options chartOptions;
    chartOptions.http = m_options.chartHttp;
    chartOptions.clock = m_options.clock;
    chartOptions.locale = m_options.locale;
    m_chart = new ChartController(this, chartOptions);
    connect(m_chart, &ChartController::fetchFinished, this, [this] { ButtonRefresh->setEnabled(true); });
    // More days than the free API gives are explained as soon as they are typed.
    ChartDisplay *display = &m_chart->display();
    connect(SpinEdit1, &QSpinBox::valueChanged, display, &ChartDisplay::setEnteredDays);
    display->setEnteredDays(SpinEdit1->value());
    Chart1 = m_chart->priceChart();

    column->addWidget(PanelTop);
    column->addWidget(m_chart->infoBar());
    column->addWidget(m_chart->chartsPanel(), 1);
    column->addWidget(m_chart->statusPanel());
    setCentralWidget(central);

    // Pop-up menu of the price chart
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *ResetZoom1 = PopupMenu1->addAction(QStringLiteral("Reset Zoom"));
    ResetZoom1->setObjectName(QStringLiteral("ResetZoom1"));
    connect(ResetZoom1, &QAction::triggered, this, &TAppForm::ResetZoom1Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(m_chart->alerts().addAction());
    PopupMenu1->addAction(m_chart->alerts().removeAction());
    connect(Chart1, &ChartView::contextMenuWanted, this, [this](const QPoint &globalPos) {
        m_chart->alerts().prepareActions(globalPos);
        PopupMenu1->popup(globalPos);
    });

    TimerStart = new QTimer(this);
    TimerStart->setObjectName(QStringLiteral("TimerStart"));
    TimerStart->setSingleShot(true);
    TimerStart->setInterval(10);
    connect(TimerStart, &QTimer::timeout, this, &TAppForm::TimerStartTimer);

    setWindowIcon(ProgramIcon(QStringLiteral("app")));
}

void TAppForm::buildSelectionBar(QWidget *PanelTop)
{
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    // 30 px high, or as high as the desktop's font makes its controls.
    PanelTop->setMinimumHeight(30);
    PanelTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *bar = new QHBoxLayout(PanelTop);
    // The bar fits the design width of 712 pixels; a narrower window wraps it in two rows (WrappingBar).
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(3);
    auto *coin = new QHBoxLayout;
    auto *rest = new QHBoxLayout;
    for (QBoxLayout *part : { coin, rest }) {
        part->setSpacing(3);
        part->setContentsMargins(0, 0, 0, 0);
    }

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
    Button1->setAccessibleName(QStringLiteral("Edit Coins"));
    Button1->setAutoRaise(true);
    auto *Label2 = new QLabel(QStringLiteral("Days:"), PanelTop);
    SpinEdit1 = new QSpinBox(PanelTop);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(FirstDays, LastDays);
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

    coin->addWidget(Label1);
    coin->addWidget(ComboBox1);
    coin->addWidget(Button1);
    coin->addStretch(1);
    rest->addSpacing(7);
    rest->addWidget(Label2);
    rest->addWidget(SpinEdit1);
    rest->addSpacing(10);
    rest->addWidget(Label3);
    rest->addWidget(ComboBox2);
    rest->addWidget(ButtonRefresh);
    rest->addStretch(1);
    bar->addLayout(coin);
    bar->addLayout(rest);
    bar->addStretch(1);
    new WrappingBar(PanelTop, bar, coin, rest);
    // Each label names its control for a screen reader.
    Label1->setBuddy(ComboBox1);
    Label2->setBuddy(SpinEdit1);
    Label3->setBuddy(ComboBox2);
    ComboBox1->setListName(QStringLiteral("Cryptocurrency"));
    ComboBox2->setListName(QStringLiteral("Price in"));
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, SpinEdit1);
    setTabOrder(SpinEdit1, ComboBox2);
    setTabOrder(ComboBox2, ButtonRefresh);

    connect(ComboBox1, &QComboBox::activated, this, &TAppForm::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TAppForm::ComboBox2Change);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TAppForm::ButtonRefreshClick);
    connect(Button1, &QToolButton::clicked, this, &TAppForm::Button1Click);
    SpinEdit1->installEventFilter(new EnterKeyFilter(SpinEdit1, [this] {
        SpinEdit1->interpretText();
        SpinEdit1KeyDown();
    }));
}

void TAppForm::buildMenus()
{
    // Each item's object name is its name in the window design; a null handler leaves the wiring to
    // the component that owns the command, made here beside its items.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TAppForm::*handler)(),
                    const QString &icon = {}) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!icon.isEmpty())
            action->setIcon(ProgramIcon(icon));
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto checkable = [](QAction *action, bool checked) {
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };

    QMenu *File1 = menuBar()->addMenu(QStringLiteral("&File"));
    item(File1, "SaveasCSV1", QStringLiteral("Save as CSV..."), &TAppForm::SaveasCSV1Click);
    File1->addSeparator();
    item(File1, "SaveasBMP1", QStringLiteral("Save as BMP..."), &TAppForm::SaveasBMP1Click);
    item(File1, "SaveasJPEG1", QStringLiteral("Save as JPEG..."), &TAppForm::SaveasJPEG1Click);
    File1->addSeparator();
    item(File1, "Exit1", QStringLiteral("Exit"), &TAppForm::Exit1Click, QStringLiteral("exit"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *View1 = menuBar()->addMenu(QStringLiteral("&View"));
    item(View1, "ResetZoom2", QStringLiteral("Reset Zoom"), &TAppForm::ResetZoom2Click);
    View1->addSeparator();
    QMenu *heme1 = View1->addMenu(ProgramIcon(QStringLiteral("brightness")), QStringLiteral("Theme"));
    heme1->setObjectName(QStringLiteral("heme1"));
    m_theme = new ThemeSwitch(heme1, *m_settings, this);
    // The charts restyle themselves in each look.
    connect(m_theme, &ThemeSwitch::chartStyleChanged, &m_chart->display(), &ChartDisplay::restyle);
    View1->addSeparator();
    N3DChart1 = checkable(item(View1, "N3DChart1", QStringLiteral("3D Chart"), &TAppForm::N3DChart1Click), false);
    Points1 = checkable(item(View1, "Points1", QStringLiteral("Chart Points"), &TAppForm::Points1Click), true);
    MarketCapitalization1 = checkable(item(View1, "MarketCapitalization1", QStringLiteral("Market Capitalization"),
                                          &TAppForm::MarketCapitalization1Click),
        true);
    buildReadingMenus(View1);
    buildStudyMenus(File1, View1);
    View1->addSeparator();
    StayonTop1 = checkable(item(View1, "StayonTop1", QStringLiteral("Stay on Top"), &TAppForm::StayonTop1Click), false);
    // An item the window system can't carry out says why in its tooltip (applyWindowFeatures).
    View1->setToolTipsVisible(true);

    QMenu *Settings1 = menuBar()->addMenu(QStringLiteral("&Settings"));
    item(Settings1, "Coins1", QStringLiteral("Edit Coins...."), &TAppForm::Coins1Click, QStringLiteral("pencil"));
    Settings1->addSeparator();
    m_autoRefresh = new AutoRefresh(
        checkable(item(Settings1, "AutoRefreshChart1", QStringLiteral("Auto-Refresh Chart"), nullptr), false),
        *m_settings, *m_chart, this);
    connect(m_autoRefresh, &AutoRefresh::refreshDue, this, &TAppForm::TimerRefreshTimer);
    MinimizeToSystemTray1
        = checkable(item(Settings1, "MinimizeToSystemTray1", QStringLiteral("Minimize To System Tray"),
                        &TAppForm::MinimizeToSystemTray1Click),
            false);
    Settings1->addSeparator();
    item(Settings1, "ResettoDefaults1", QStringLiteral("Reset to Defaults..."), &TAppForm::ResettoDefaults1Click);
    Settings1->setToolTipsVisible(true);
    // A tray may have come or gone since the last look.
    connect(Settings1, &QMenu::aboutToShow, this, &TAppForm::applyWindowFeatures);

    QMenu *Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    MakerServices::Items services;
    services.help = item(Help1, "Help2", QStringLiteral("Online Help"), nullptr, QStringLiteral("help"));
    services.help->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->addSeparator();
    services.updateNotifications
        = checkable(item(Help1, "UpdateNotifications1", QStringLiteral("Update Notifications"), nullptr), true);
    services.updateNotifications->setEnabled(false);
    Help1->addSeparator();
    item(Help1, "Language1", QStringLiteral("Language..."), &TAppForm::Language1Click, QStringLiteral("flag"))
        ->setVisible(false);
    services.feedback
        = item(Help1, "SendFeedback1", QStringLiteral("Send &Feedback..."), nullptr, QStringLiteral("feedback"));
    services.about = item(Help1, "About1", QStringLiteral("&About..."), nullptr, QStringLiteral("about"));
    MakerServicesContext context;
    context.version = m_version;
    context.makerSite = m_endpoints.makerSite;
    context.dataFolder = m_dataFolder;
    context.updateStoreFolder = m_options.updateStoreFolder;
    context.locale = m_options.locale;
    context.openUrl = LinkOpener(m_options.openUrl, this, m_version.productName);
    context.writeFailure = [this](const QString &path, const QString &reason) { reportWriteFailure(path, reason); };
    context.platformName = m_options.platformName;
    // Where a window of its own can't be put at the screen's top right, the notice shows in the charts' bottom
    // right (over the lower chart's end, not over the title's latest price).
    if (NoticeInsideWindow(m_options.platformName))
        context.noticeHost = m_chart->chartsPanel();
    m_services = new MakerServices(std::move(context), services, this);

    // F10 opens the menu bar at its first menu.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this, File1] { menuBar()->setActiveAction(File1->menuAction()); });
}
