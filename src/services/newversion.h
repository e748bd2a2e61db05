#pragma once

#include "core/textlookup.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

class IconPicture;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;
class WindowDragger;

/// What the update notice says and where its link goes.
struct NewVersionContext
{
    QString productName;
    QString newVersionText; ///< the version the maker's service named
    QString newVersionURL; ///< its download link (may be empty or anything at all)
    QString makerSite; ///< the home page's site, taken when the link is no http(s) address
    TextLookup lookup = Untranslated;
    std::function<void(const QUrl &url)> openUrl;
    /// The window that keeps the keyboard focus while the notice shows.
    QPointer<QWidget> mainWindow;
    /// Where the notice shows as a part of the main window, at this widget's bottom right (on Wayland, where a
    /// window of its own can't be placed); null: a window of its own at the screen's top right.
    QPointer<QWidget> host;
};

/// The update notice: a small frameless, always-on-top window in the top-right corner of the primary
/// screen that grows from its centre, says "UPDATE AVAILABLE", offers the download link, and closes
/// itself (shrinking to its centre) after 11 seconds. It never takes the keyboard focus. Closing only
/// hides it. Given a host, it is instead a child of the host at its bottom right, over what lies there, that
/// slides in from the host's right edge and out again, the same size, texts and times.
class TNewVer final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 320;
    static constexpr int DesignHeight = 68;
    static constexpr int AnimationMs = 100;

    /// Shows itself at once (TimerStart); a child of context.host when there is one.
    explicit TNewVer(NewVersionContext context, QWidget *parent = nullptr);
    ~TNewVer() override;

    /// The address the link opens: the reply's link when it is an http(s) address, else the home page.
    QUrl linkUrl() const;
    /// The notice's place when fully shown: on the screen, or in its host.
    QRect shownGeometry() const { return m_shown; }
    /// Shown inside a host rather than as a window of its own.
    bool inside() const { return m_context.host != nullptr; }
    WindowDragger *dragger() const { return m_dragger; }

    // Handlers, named as in the window design.
    void TimerStartTimer();
    void TimerCloseTimer();
    /// The link's colour: the style's highlight while the pointer is over it, else the text colour.
    void TimerLinkTimer(bool over);
    void Label2Click();
    void Button1Click();

    /// Seconds left before the notice closes itself.
    int CloseCountdown = 11;

    // Controls, named as in the window design.
    QWidget *Panel1 = nullptr;
    IconPicture *Image1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QWidget *Panel3 = nullptr;
    QToolButton *Button1 = nullptr;
    QTimer *TimerStart = nullptr;
    QTimer *TimerClose = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormCreate();
    void buildWindow();
    /// Grows from (or shrinks to) the centre of the shown place; inside a host, slides in from (or out to)
    /// its right edge.
    void animate(bool grow);
    /// The shown place at the host's bottom right, kept there as the host is resized.
    void placeInHost();
    QColor hoverColor() const;

    NewVersionContext m_context;
    QRect m_shown;
    QPropertyAnimation *m_animation = nullptr;
    WindowDragger *m_dragger = nullptr;
    bool m_closing = false; ///< the shrink has run: the next close hides the window
};
