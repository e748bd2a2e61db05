#pragma once

#include "core/textlookup.h"
#include "matriximage.h"
#include "matrixrain.h"

#include <QDialog>
#include <QUrl>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class IconPicture;
class SvgPicture;
class WindowDragger;

/// What the about window shows and where its links and the licence go.
struct AboutContext
{
    QString productName;
    QString versionText; ///< "2.4"
    QString makerSite; ///< scheme and host of the maker's site, "https://quorvel.example"
    QString programFolder; ///< where license.txt is looked for
    TextLookup lookup = Untranslated;
    /// Opens a web address or a file in the desktop's application for it.
    std::function<void(const QUrl &url)> openUrl;
    /// The falling characters' random source (empty: seeded from the system).
    MatrixRain::Random random;
    /// A millisecond clock for the Info menu's re-open guard (empty: the system's).
    std::function<quint32()> tickCount;
    /// Frameless, with a caption strip of its own that holds only a close button: on Wayland, where the title
    /// bar (the desktop's, or the one Qt 6.4 draws) offers minimise and maximise even on a window of fixed size.
    bool ownTitleBar = false;
};

/// The about window: the maker's logo, the program's icon, name and version, "OK", "Info" with its menu
/// (acknowledgements, uninstall instructions, licence) and the maker's web address, on a black window
/// whose margin carries falling characters. Double-clicking the icon slides the panel away and shows a
/// hidden picture; double-clicking the picture brings the panel back. Deleted when closed.
class TAboutBox final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 446;
    static constexpr int DesignHeight = 374;
    static constexpr int CaptionHeight = 20; ///< the caption strip of ownTitleBar

    explicit TAboutBox(AboutContext context, QWidget *parent = nullptr);
    ~TAboutBox() override;

    /// Renders the logo and the hidden picture for the screen's current scale.
    void HighDPIImageYukle();

    // Handlers, named as in the window design.
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerEggTimer();
    void tmTimerTimer();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    /// Shows menu below button, unless this very menu of this button closed less than 100 ms ago (the
    /// click that closed it must not open it again).
    void PopupBelow(QPushButton *button, QMenu *menu);

    const MatrixRain &matrix() const { return m_matrix; }
    const QImage &matrixImage() const { return m_canvas.image(); }
    WindowDragger *dragger() const { return m_dragger; }

    // Controls, named as in the window design.
    QWidget *Panel1 = nullptr;
    SvgPicture *Image2 = nullptr;
    QFrame *Bevel1 = nullptr;
    IconPicture *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLabel *Label5 = nullptr;
    QWidget *PanelEgg = nullptr;
    SvgPicture *ImageEgg = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Credits1 = nullptr;
    QAction *Howtouninstall1 = nullptr;
    QAction *LicensePrivacyPolicy1 = nullptr;
    QTimer *tmTimer = nullptr;
    QTimer *TimerEgg = nullptr;
    // The caption strip, with ownTitleBar only.
    QWidget *Caption = nullptr;
    QLabel *CaptionText = nullptr;
    QToolButton *CaptionClose = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void buildWindow();
    void buildCaption();
    void StartMatrix();
    void InitMatrix();
    void FormAfterMonitorDpiChanged();
    /// The part of the window outside its opaque panels, where the characters show.
    QRegion marginRegion() const;
    quint32 ticks() const;

    AboutContext m_context;
    MatrixRain m_matrix;
    MatrixImage m_canvas;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    WindowDragger *m_dragger = nullptr;
    QUrl m_homePage;

    // The Info menu's re-open guard.
    QPushButton *m_lastPopupButton = nullptr;
    QMenu *m_lastPopupMenu = nullptr;
    quint32 m_lastPopupClosed = 0;
    bool m_screenHooked = false;
};
