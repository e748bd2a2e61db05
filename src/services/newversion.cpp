#include "newversion.h"

#include "core/messagetext.h"
#include "picture.h"
#include "postform.h"
#include "widgets/colourmaths.h"
#include "widgets/icons.h"
#include "windowdrag.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ScreenGap = 5;
constexpr int ButtonSize = 22;
constexpr int IconBox = 60;

} // namespace

namespace {

Qt::WindowFlags NoticeFlags(const NewVersionContext &context)
{
    if (context.host)
        return Qt::Widget;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
}

} // namespace

TNewVer::TNewVer(NewVersionContext context, QWidget *parent)
    : QWidget(context.host ? context.host.data() : parent, NoticeFlags(context))
    , m_context(std::move(context))
{
    if (!m_context.lookup)
        m_context.lookup = Untranslated;
    if (!m_context.openUrl)
        m_context.openUrl = [](const QUrl &) {};
    buildWindow();
    FormCreate();
}

TNewVer::~TNewVer() = default;

void TNewVer::buildWindow()
{
    setObjectName(QStringLiteral("NewVer"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(1, 1);

    // The content keeps its size and stays centred while the window grows or shrinks around it.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedSize(DesignWidth, DesignHeight);

    Image1 = new IconPicture(ProgramIcon(QStringLiteral("app")), QSize(48, 48), Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, (DesignHeight - IconBox) / 2, IconBox, IconBox);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(DesignWidth - ButtonSize - 1, 1, ButtonSize, DesignHeight - 2);
    Button1 = new QToolButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(0, 0, ButtonSize, ButtonSize);
    Button1->setAutoRaise(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setIcon(ProgramIcon(QStringLiteral("close")));
    Button1->setIconSize(QSize(14, 14));

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    const int left = Image1->geometry().right() + 1;
    Panel2->setGeometry(left, 1, Panel3->x() - left, DesignHeight - 2);
    auto *texts = new QVBoxLayout(Panel2);
    texts->setContentsMargins(2, 5, 2, 4);
    texts->setSpacing(2);
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(PixelFont(13, true));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2 = new QLabel(Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont link = PixelFont(13);
    link.setUnderline(true);
    Label2->setFont(link);
    // The new version's number comes from the update reply.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    texts->addWidget(Label1);
    texts->addWidget(Label2, 1);

    TimerStart = new QTimer(this);
    TimerStart->setInterval(1);
    TimerClose = new QTimer(this);
    TimerClose->setInterval(1000);
    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(AnimationMs);

    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_closing)
            close();
    });
    Label2->installEventFilter(this);

    m_dragger = new WindowDragger(this);
    for (QWidget *w : { Panel1, static_cast<QWidget *>(Image1), static_cast<QWidget *>(Label1), Panel3 })
        m_dragger->watch(w);
}

void TNewVer::FormCreate()
{
    if (inside()) {
        placeInHost();
        m_context.host->installEventFilter(this);
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // The top-right corner of the primary screen, clear of panels along its edges.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        m_shown = QRect(area.right() + 1 - DesignWidth - ScreenGap, area.top() + ScreenGap, DesignWidth, DesignHeight);
    }
    setGeometry(m_shown);
    Label1->setText(m_context.lookup(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(m_context.lookup(QStringLiteral("Click to download")) + u' ' + m_context.productName + u' '
        + m_context.newVersionText);
    Label2->setToolTip(PlainToolTip(linkUrl().toString()));
    TimerLinkTimer(false);
    TimerStart->start();
    TimerClose->start();
}

QUrl TNewVer::linkUrl() const
{
    const QUrl url(m_context.newVersionURL.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return url;
    return QUrl(MakerPageUrl(m_context.makerSite, QStringLiteral("/")));
}

void TNewVer::placeInHost()
{
    // The host's bottom right, where it hides the least of the charts: at the top right it would cover the
    // price chart's title, the latest price, at the window's first size. A host smaller than the notice shows
    // its top left part.
    const QWidget *host = m_context.host;
    m_shown = QRect(std::max(0, host->width() - DesignWidth - ScreenGap),
        std::max(0, host->height() - DesignHeight - ScreenGap), DesignWidth, DesignHeight);
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop();
    // Shown at its starting point, so that no frame of the full size comes first.
    animate(true);
    show();
    if (inside())
        raise();
}

void TNewVer::TimerCloseTimer()
{
    if (--CloseCountdown > 0)
        return;
    TimerClose->stop();
    close();
}

void TNewVer::animate(bool grow)
{
    if (inside()) {
        // Slides: a child is moved where it is put on every platform.
        const QRect away(m_context.host->width(), m_shown.y(), DesignWidth, DesignHeight);
        m_animation->stop();
        m_animation->setStartValue(grow ? away : geometry());
        m_animation->setEndValue(grow ? m_shown : away);
        if (grow)
            setGeometry(away);
        m_animation->start();
        return;
    }
    const QRect current = grow ? m_shown : geometry();
    const QRect point(current.center(), QSize(1, 1));
    m_animation->stop();
    m_animation->setStartValue(grow ? point : current);
    m_animation->setEndValue(grow ? current : point);
    if (grow)
        setGeometry(point);
    m_animation->start();
}

void TNewVer::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isVisible()) {
        TimerClose->stop();
        TimerStart->stop();
        QWidget::closeEvent(event);
        return;
    }
    // First the shrink; its end closes the window for good.
    event->ignore();
    m_closing = true;
    animate(false);
}

void TNewVer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Panel1->move((width() - DesignWidth) / 2, (height() - DesignHeight) / 2);
}

QColor TNewVer::hoverColor() const
{
    // The style's highlight, unless it reads too faintly on the notice's background (3:1 at least).
    const QColor background = palette().color(QPalette::Button);
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor link = palette().color(QPalette::Link);
    return ContrastRatio(highlight, background) >= 3.0
            || ContrastRatio(highlight, background) >= ContrastRatio(link, background)
        ? highlight
        : link;
}

void TNewVer::TimerLinkTimer(bool over)
{
    QPalette p = Label2->palette();
    p.setColor(QPalette::WindowText, over ? hoverColor() : palette().color(QPalette::WindowText));
    Label2->setPalette(p);
}

void TNewVer::Label2Click()
{
    m_context.openUrl(linkUrl());
    close();
}

void TNewVer::Button1Click()
{
    close();
}

bool TNewVer::event(QEvent *event)
{
    // The notice never keeps the keyboard focus: where the desktop gives it anyway, it goes back. (Inside the
    // main window it has no focus of its own to give back.)
    if (event->type() == QEvent::WindowActivate && !inside() && m_context.mainWindow
        && m_context.mainWindow->isVisible() && !m_context.mainWindow->isMinimized())
        m_context.mainWindow->activateWindow();
    return QWidget::event(event);
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_context.host && event->type() == QEvent::Resize) {
        // Kept at the host's bottom right; a slide under way ends there.
        const QRect before = m_shown;
        placeInHost();
        if (m_animation->state() == QAbstractAnimation::Running && !m_closing)
            m_animation->setEndValue(m_shown);
        else if (!m_closing && geometry() == before)
            setGeometry(m_shown);
    }
    if (watched == Label2) {
        switch (event->type()) {
        // Enter and Leave tell at once what a poll of the cursor's place would find out.
        case QEvent::Enter:
            TimerLinkTimer(true);
            break;
        case QEvent::Leave:
            TimerLinkTimer(false);
            break;
        case QEvent::MouseButtonPress:
            return true;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && Label2->rect().contains(mouse->position().toPoint()))
                Label2Click();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TNewVer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
