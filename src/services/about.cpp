/*
 * Builds and runs a small black dialog that names the program, offers a menu of links and the
 * licence, and animates falling characters around its central panel. The constructor makes the
 * controls, then fills in their texts and starts a timer; each tick draws into an off-screen
 * canvas, which paintEvent() copies to the window. A second timer slides the central panel aside
 * to uncover a hidden picture. Buttons and menu items arrive as signals, while the icon, the
 * picture and the link are served by eventFilter(). Links and the licence file leave through the
 * context's openUrl callback.
 */
#include "about.h"

#include "core/messagetext.h"
#include "licensefile.h"
#include "picture.h"
#include "postform.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "windowdrag.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr int MatrixTickMs = 50;
// Five pixels every 5 ms: from x = 48 the panel needs 80 steps to pass the window's width of 446
// (48 + 80 × 5 = 448), so the slide takes about 0.4 s.
constexpr int EggStepMs = 5;
constexpr int EggStepPixels = 5;
constexpr quint32 MenuReopenGuardMs = 100;

// The window is black in both looks, with white text; its buttons are dark grey. A style sheet, since
// the style sheet's own rules would override a palette. Its rules reach only the window's own panels: a box
// the window opens (a link that could not be opened) inherits the sheet, and keeps the look's colours.
const char *const AboutStyleSheet = R"(
#Panel1, #PanelEgg { background: black; }
#Panel1 QLabel { color: white; }
#Panel1 #Label5 { color: #00ff00; }
#Panel1 #Label5:focus { border: 1px dotted #00ff00; }
#Panel1 QPushButton {
    color: white; background: #262a30; border: 1px solid #5d6673; border-radius: 3px; padding: 0 8px;
}
#Panel1 QPushButton:hover { background: #313740; border-color: #8c96a3; }
#Panel1 QPushButton:pressed { background: #1b1e22; }
#Panel1 QPushButton:focus { border-color: #00e000; }
#Caption { background: #1b1e22; border-bottom: 1px solid #3a4048; }
#CaptionText { color: #e6e9ed; }
#CaptionClose { color: #e6e9ed; background: transparent; border: none; }
#CaptionClose:hover { background: #c42b1c; }
#CaptionClose:focus { border: 1px dotted #e6e9ed; }
)";

// The constructor passes its argument here while that is still whole: the base class is
// initialised before m_context takes the contents over by move.
Qt::WindowFlags AboutFlags(const AboutContext &context)
{
    // A tool window's caption with only the close button, where the window system heeds the hints (X11).
    if (!context.ownTitleBar)
        return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    return Qt::Dialog | Qt::FramelessWindowHint;
}

quint32 SystemTicks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

} // namespace

// m_matrix takes its random source from m_context, not from the moved-from argument; this relies
// on m_context being declared before m_matrix in the class.
TAboutBox::TAboutBox(AboutContext context, QWidget *parent)
    : QDialog(parent, AboutFlags(context))
    , m_context(std::move(context))
    , m_matrix(m_context.random)
{
    // An empty lookup or openUrl is replaced once here, so that the handlers can call both without
    // a check.
    if (!m_context.lookup)
        m_context.lookup = Untranslated;
    if (!m_context.openUrl)
        m_context.openUrl = [](const QUrl &) {};
    // Closing deletes the window, so it must be created with new and no pointer to it may be used
    // after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    InitPictureResources();
    // The order matters: FormCreate() writes into the controls that buildWindow() makes.
    buildWindow();
    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::buildWindow()
{
    setObjectName(QStringLiteral("AboutBox"));
    setFixedSize(DesignWidth, DesignHeight);
    // The window paints its own black background and the characters on it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyleSheet(QString::fromLatin1(AboutStyleSheet));

    PanelEgg = new QWidget(this);
    PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->resize(324, 220);
    // Hidden explicitly, so that showing the window does not show it too; Image1DblClick() does
    // that.
    PanelEgg->hide();
    ImageEgg = new SvgPicture(QStringLiteral(":/pictures/cat.svg"), PanelEgg);
    ImageEgg->setObjectName(QStringLiteral("ImageEgg"));
    ImageEgg->setGeometry(2, 3, 320, 214);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    // Leaves a margin of 48 pixels at the left and right, 42 above and 41 below, in which the
    // characters are seen.
    Panel1->setGeometry(48, 42, 350, 291);

    Image2 = new SvgPicture(QStringLiteral(":/pictures/logo.svg"), Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(3, 0, 344, 105);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // One pixel larger on each side than the 32 × 32 icon at (10, 123), so the sunken edge frames
    // it.
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette bevel = Bevel1->palette();
    bevel.setColor(QPalette::Light, QColor(0x8c, 0x96, 0xa3));
    bevel.setColor(QPalette::Dark, QColor(0x3a, 0x40, 0x48));
    Bevel1->setPalette(bevel);
    Image1 = new IconPicture(ProgramIcon(QStringLiteral("app")), QSize(32, 32), Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 123, 32, 32);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setFont(PixelFont(16));
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(49, 224, 122, 33);
    BitBtn1->setFont(PixelFont(16));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(177, 224, 122, 33);
    BitBtn2->setFont(PixelFont(16));
    // Without this, Info would take over Enter while it has the focus. As it is, Enter still means
    // OK there, and Space opens the menu.
    BitBtn2->setAutoDefault(false);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/pictures/arrow.svg")));
    BitBtn2->setIconSize(QSize(12, 12));
    // The arrow at the button's right, where a menu's arrow belongs.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);

    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont linkFont = PixelFont(11);
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    // The maker's host from endpoints.ini.
    Label5->setTextFormat(Qt::PlainText);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setCursor(Qt::PointingHandCursor);
    // The link by keyboard too: Tab reaches it, Enter or Space opens it.
    Label5->setFocusPolicy(Qt::TabFocus);
    // Measured from the label's font, so it must come after setFont(); the link then fills a strip
    // along the panel's lower edge.
    const int linkHeight = Label5->fontMetrics().height() + 4;
    Label5->setGeometry(0, Panel1->height() - linkHeight, Panel1->width(), linkHeight);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Credits1 = PopupMenu1->addAction(QString());
    Howtouninstall1 = PopupMenu1->addAction(QString());
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QString());

    tmTimer = new QTimer(this);
    TimerEgg = new QTimer(this);
    TimerEgg->setInterval(EggStepMs);
    TimerEgg->setTimerType(Qt::PreciseTimer);

    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::close);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);
    // Records each closing, however it came about. PopupBelow() compares the next click with this
    // time.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] { m_lastPopupClosed = ticks(); });

    Image1->installEventFilter(this);
    ImageEgg->installEventFilter(this);
    Label5->installEventFilter(this);
    m_dragger = new WindowDragger(this);
    // The parts of the window that serve as drag handles. The buttons and the link are not among
    // them, since a press there has its own use.
    for (QWidget *w : { static_cast<QWidget *>(ImageEgg), Panel1, static_cast<QWidget *>(Image1),
             static_cast<QWidget *>(Label2), static_cast<QWidget *>(Image2) })
        m_dragger->watch(w);
    // Comes after m_dragger is made, because buildCaption() registers the strip and its text with
    // it.
    if (m_context.ownTitleBar)
        buildCaption();
}

void TAboutBox::buildCaption()
{
    // Over the top of the black margin, clear of the panel below it: the window keeps its size.
    Caption = new QWidget(this);
    Caption->setObjectName(QStringLiteral("Caption"));
    // Lets a plain QWidget paint the background and the bottom border that the style sheet gives
    // it.
    Caption->setAttribute(Qt::WA_StyledBackground);
    Caption->setGeometry(0, 0, DesignWidth, CaptionHeight);
    CaptionText = new QLabel(Caption);
    CaptionText->setObjectName(QStringLiteral("CaptionText"));
    CaptionText->setFont(PixelFont(12, true));
    CaptionText->setTextFormat(Qt::PlainText);
    // Ends at x = 424 (6 + 418), one pixel before the close button, which starts at 446 - 20 - 1 =
    // 425. Both are one pixel lower than the strip, which leaves its bottom border uncovered.
    CaptionText->setGeometry(6, 0, DesignWidth - 6 - CaptionHeight - 2, CaptionHeight - 1);
    CaptionText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CaptionClose = new QToolButton(Caption);
    CaptionClose->setObjectName(QStringLiteral("CaptionClose"));
    CaptionClose->setGeometry(DesignWidth - CaptionHeight - 1, 0, CaptionHeight, CaptionHeight - 1);
    CaptionClose->setText(QStringLiteral("\u2715"));
    CaptionClose->setFont(PixelFont(12));
    // The visible text is only a cross sign, so a screen reader needs a word for it.
    CaptionClose->setAccessibleName(QStringLiteral("Close"));
    CaptionClose->setFocusPolicy(Qt::TabFocus);
    connect(CaptionClose, &QToolButton::clicked, this, &TAboutBox::close);
    m_dragger->watch(Caption);
    m_dragger->watch(CaptionText);
}

void TAboutBox::FormCreate()
{
    StartMatrix();
    // The name is put in after the lookup, so a translation can place %s wherever its grammar
    // wants it.
    setWindowTitle(m_context.lookup(QStringLiteral("About %s")).replace(QLatin1String("%s"), m_context.productName));
    // Null unless ownTitleBar made a caption strip.
    if (CaptionText)
        CaptionText->setText(windowTitle());
    Label2->setText(m_context.productName + u' ' + m_context.versionText);
    BitBtn1->setText(m_context.lookup(QStringLiteral("OK")));
    BitBtn2->setText(m_context.lookup(QStringLiteral("Info")));
    Credits1->setText(m_context.lookup(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(m_context.lookup(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(m_context.lookup(QStringLiteral("License...")));

    m_homePage = QUrl(MakerPageUrl(m_context.makerSite, QStringLiteral("/")));
    // The label shows the bare host, while the tooltip gives the full address that a click opens.
    Label5->setText(m_homePage.host());
    Label5->setToolTip(PlainToolTip(m_homePage.toString()));

    HighDPIImageYukle();
    // Gives (61, 77), where the 324 × 220 picture panel lies wholly behind Panel1 at rest. Showing
    // it therefore changes nothing to the eye until Panel1 starts to move.
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
    PanelEgg->stackUnder(Panel1);
}

void TAboutBox::HighDPIImageYukle()
{
    Image2->reload();
    ImageEgg->reload();
}

// ---------------------------------------------------------------------------------------------------
// Falling characters

void TAboutBox::StartMatrix()
{
    m_matrix.setTickCount(0);
    bitmapWidth = DesignWidth;
    bitmapHeight = DesignHeight;
    InitMatrix();
    tmTimer->setInterval(MatrixTickMs);
    tmTimer->start();
}

// Starts both the canvas and the drops afresh, unlike FormAfterMonitorDpiChanged(), which renews
// only the canvas.
void TAboutBox::InitMatrix()
{
    m_canvas.reset(size(), devicePixelRatioF(), PixelFont(11, true));
    m_matrix.InitMatrix(bitmapWidth, bitmapHeight);
    update();
}

void TAboutBox::tmTimerTimer()
{
    m_matrix.MatrixTick(m_canvas);
    // Only the margin is repainted. What is drawn behind the panels stays in the canvas and
    // appears when a panel moves away, as paintEvent() draws from the whole image.
    const QRegion dirty = QRegion(m_canvas.takeDirty()) & marginRegion();
    if (!dirty.isEmpty())
        update(dirty);
}

QRegion TAboutBox::marginRegion() const
{
    QRegion region(rect());
    // Geometry and visibility are read anew at each call, so the region follows Panel1 while it
    // slides, and PanelEgg counts only while it is shown.
    for (const QWidget *panel : { Panel1, PanelEgg }) {
        if (panel->isVisible())
            region -= panel->geometry();
    }
    return region;
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    // The characters already drawn belong to the old scale: start from black, the drops carry on.
    m_canvas.reset(size(), devicePixelRatioF(), PixelFont(11, true));
    HighDPIImageYukle();
    update();
}

void TAboutBox::paintEvent(QPaintEvent *)
{
    // The scale can also change while the window stays on its screen, so each paint compares the
    // ratios. The update() this causes leads to one more paint, which finds the canvas already at
    // the new ratio.
    if (!qFuzzyCompare(m_canvas.ratio(), devicePixelRatioF()) || m_canvas.image().isNull())
        FormAfterMonitorDpiChanged();
    QPainter painter(this);
    // WA_OpaquePaintEvent means that Qt clears nothing beforehand, so this image has to cover the
    // whole window.
    painter.drawImage(QPoint(0, 0), m_canvas.image());
    // Without the desktop's frame, a thin edge of its own keeps the black window apart from a dark desktop.
    if (m_context.ownTitleBar) {
        painter.setPen(QColor(0x3a, 0x40, 0x48));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle's size;
        // without the -1 they would fall beyond the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The native window exists only once the dialog is being shown, so the signal cannot be
    // connected in the constructor. The flag keeps a later show from connecting twice or moving
    // the window back to the centre.
    if (!m_screenHooked && windowHandle()) {
        m_screenHooked = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged);
        // Centred on the screen, not on the main window.
        CentreOnScreen(this);
    }
}

// ---------------------------------------------------------------------------------------------------
// Hidden picture

void TAboutBox::Image1DblClick()
{
    // A double-click during the slide is ignored; ImageEggDblClick() has the same guard, so the
    // panel is never put back while the timer still pushes it.
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer()
{
    Panel1->move(Panel1->x() + EggStepPixels, Panel1->y());
    // Panel1 stays visible but lies outside the window, so its geometry no longer cuts anything
    // out of the margin.
    if (Panel1->x() > width())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick()
{
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    // (446 - 350) / 2 = 48 is the x that buildWindow() gave it; the slide never changed y.
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// ---------------------------------------------------------------------------------------------------
// Info menu, links and the licence

quint32 TAboutBox::ticks() const
{
    return m_context.tickCount ? m_context.tickCount() : SystemTicks();
}

void TAboutBox::BitBtn2Click()
{
    PopupBelow(BitBtn2, PopupMenu1);
}

void TAboutBox::PopupBelow(QPushButton *button, QMenu *menu)
{
    if (menu->isVisible()) {
        menu->hide();
        return;
    }
    // Pressing the button while its menu is open closes the menu first, and the click arrives
    // after that. Closed at 1000 and clicked at 1060 gives 60, so the menu stays closed; at 1150
    // it opens. The unsigned difference also holds across the wrap: closed at 4294967290, now 10,
    // gives 16.
    if (button == m_lastPopupButton && menu == m_lastPopupMenu
        && quint32(ticks() - m_lastPopupClosed) < MenuReopenGuardMs) {
        // Forgetting the pair limits the guard to one click: the next one opens the menu however
        // soon it comes.
        m_lastPopupButton = nullptr;
        m_lastPopupMenu = nullptr;
        return;
    }
    m_lastPopupButton = button;
    m_lastPopupMenu = menu;
    // The menu's close time is taken when it hides (aboutToHide above).
    m_lastPopupClosed = ticks();
    // popup() returns at once, unlike exec(); the chosen item reports through its triggered
    // signal.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TAboutBox::Label5Click()
{
    m_context.openUrl(m_homePage);
}

void TAboutBox::Credits1Click()
{
    m_context.openUrl(QUrl(MakerPageUrl(m_context.makerSite, QStringLiteral("/blog/credits-and-acknowledgements/"))));
}

void TAboutBox::Howtouninstall1Click()
{
    m_context.openUrl(
        QUrl(MakerPageUrl(m_context.makerSite, QStringLiteral("/blog/how-to-uninstall-quorvel-software/"))));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = LicenseFilePath(m_context.programFolder);
    // An empty path means that no licence file was found; the user is told, and openUrl is not
    // called.
    if (path.isEmpty()) {
        Dialogs::openMessage(this, QMessageBox::Critical, m_context.lookup(QStringLiteral("License")),
            m_context.lookup(QStringLiteral("File not found!")), {});
        return;
    }
    m_context.openUrl(QUrl::fromLocalFile(path));
}

// Returning true ends the event here, before the watched control sees it; whatever is not claimed
// goes on to the base class.
bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Image1) {
            Image1DblClick();
            return true;
        }
        if (watched == ImageEgg) {
            ImageEggDblClick();
            return true;
        }
    }
    if (watched == Label5 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Label5Click();
            return true;
        }
    }
    // The link is no handle for dragging: its press stays with it.
    if (watched == Label5 && event->type() == QEvent::MouseButtonPress)
        return true;
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The link opens only if the button is released over it, so moving off it before letting
        // go cancels the click.
        if (Label5->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            Label5Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
