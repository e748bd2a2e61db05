/*
 * Wires the Help menu's actions to their handlers and runs the update check from a one-second
 * timer. The first tick creates the store and the checker, later ticks ask whether the checker is
 * done, and the tick that finds it done stops the timer, sets the menu mark and may create the
 * notice. The switch's handler writes through the same store, so it has no effect before that
 * first tick. Windows receive m_lookup as it is when they are built, so a lookup set later reaches
 * only those opened afterwards.
 */
#include "makerservices.h"

#include "app/datafolder.h"
#include "desktop/osdescription.h"
#include "desktop/windowsystem.h"
#include "services/about.h"
#include "services/check.h"
#include "services/feedback.h"
#include "services/newversion.h"
#include "services/updatestore.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>

// The window becomes the QObject parent and so destroys this object with itself.
// UpdateNotifications1 is kept because later ticks and clicks change it; the other actions are
// needed only for their connections.
MakerServices::MakerServices(MakerServicesContext context, const Items &items, QWidget *window)
    : QObject(window)
    , m_context(std::move(context))
    , m_window(window)
    , UpdateNotifications1(items.updateNotifications)
{
    TimerChecker = new QTimer(this);
    TimerChecker->setObjectName(QStringLiteral("TimerChecker"));
    // Only the interval is set here; no tick comes until startUpdateCheck().
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &MakerServices::TimerCheckerTimer);
    connect(items.help, &QAction::triggered, this, &MakerServices::Help2Click);
    connect(UpdateNotifications1, &QAction::triggered, this, &MakerServices::UpdateNotifications1Click);
    connect(items.feedback, &QAction::triggered, this, &MakerServices::SendFeedback1Click);
    connect(items.about, &QAction::triggered, this, &MakerServices::About1Click);
}

MakerServices::~MakerServices()
{
    // A check under way is cancelled and joined before its store goes.
    m_checker.reset();
}

TNewVer *MakerServices::newVersionNotice() const
{
    // Null until a notice exists, and null again once it is destroyed, because QPointer follows
    // the object's lifetime.
    return m_notice;
}

void MakerServices::startUpdateCheck()
{
    TimerChecker->start();
}

void MakerServices::Help2Click()
{
    // The page name comes from the product name: "Coin Chart" gives /help/coin-chart/. As the path
    // starts with a slash, makerSite has to come without one at its end.
    const QString page = m_context.version.productName.toLower().replace(u' ', u'-');
    m_context.openUrl(QUrl(m_context.makerSite + QStringLiteral("/help/") + page + u'/'));
}

void MakerServices::TimerCheckerTimer()
{
    const VersionStrings &version = m_context.version;
    if (!m_checker) {
        QString folder = m_context.updateStoreFolder;
        // A folder given by the context wins, then the per-user config folder with company and
        // product, and dataFolder only when there is no config home.
        if (folder.isEmpty()) {
            const QString configHome = UserConfigHome();
            folder = configHome.isEmpty() ? m_context.dataFolder
                                          : configHome + u'/' + version.companyName + u'/' + version.productName;
        }
        // The checker is handed a reference to the store, so the store has to exist first.
        m_updateStore = std::make_unique<UpdateStore>(folder);
        TChecker::Request request;
        request.url = m_context.makerSite + QStringLiteral("/php/check2.php");
        request.appName = version.captionText;
        request.versionText = version.versionText;
        request.os = SystemOsDescription();
        request.localeCode = LocaleCode(m_context.locale.localeName);
        request.locale = m_context.locale;
        m_checker = std::make_unique<TChecker>(*m_updateStore, request);
        // The outcome is looked at on the next tick at the earliest.
        return;
    }
    if (!m_checker->UpdateCheckDone())
        return;
    TimerChecker->stop();
    const TChecker::Outcome &outcome = m_checker->outcome();
    // Until now m_showUpdate held only its default, so the switch could not have shown the stored
    // state.
    UpdateNotifications1->setEnabled(true);
    m_showUpdate = outcome.showUpdate != 0;
    UpdateNotifications1->setChecked(m_showUpdate);
    // The test of m_notice keeps a second notice from being made while one exists.
    if (outcome.updateAvailable && !m_notice) {
        NewVersionContext notice;
        notice.productName = version.productName;
        notice.newVersionText = outcome.newVersionText;
        notice.newVersionURL = outcome.newVersionURL;
        notice.makerSite = m_context.makerSite;
        notice.lookup = m_lookup;
        notice.openUrl = m_context.openUrl;
        notice.mainWindow = m_window;
        notice.host = m_context.noticeHost;
        if (notice.host) {
            // A child of the host, which owns it.
            m_notice = new TNewVer(notice);
        } else {
            // Without a host the notice is owned here, and m_notice merely points to it.
            m_newVer = std::make_unique<TNewVer>(notice);
            m_notice = m_newVer.get();
        }
    }
}

void MakerServices::UpdateNotifications1Click()
{
    // The stored value says where the switch stands, so a direct call acts as a click does; the new
    // value counts from the next start. The mark follows the file: a failed write leaves both as they
    // were and is reported.
    if (!m_updateStore)
        return;
    QString error;
    // The value written is the opposite of the current state: 0 when notices are on, 1 when they
    // are off.
    const bool written = m_updateStore->writeShowUpdate(m_showUpdate ? 0 : 1, &error);
    if (written)
        m_showUpdate = !m_showUpdate;
    // A click on a checkable action has already flipped its mark, so this puts it back after a
    // failed write. setChecked() doesn't emit triggered, so the handler isn't entered again.
    UpdateNotifications1->setChecked(m_showUpdate);
    if (!written && m_context.writeFailure)
        m_context.writeFailure(m_updateStore->filePath(), error);
}

void MakerServices::SendFeedback1Click()
{
    FeedbackContext feedback;
    feedback.productName = m_context.version.productName;
    feedback.captionText = m_context.version.captionText;
    feedback.versionText = m_context.version.versionText;
    feedback.makerSite = m_context.makerSite;
    feedback.lookup = m_lookup;
    // Allocated on the heap because show() returns at once; a local form would be gone when the
    // handler ends.
    auto *form = new TFeedbackForm(feedback, m_window);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

void MakerServices::About1Click()
{
    AboutContext about;
    about.productName = m_context.version.productName;
    about.versionText = m_context.version.versionText;
    about.makerSite = m_context.makerSite;
    about.programFolder = QCoreApplication::applicationDirPath();
    about.lookup = m_lookup;
    about.openUrl = m_context.openUrl;
    about.ownTitleBar = IsWaylandPlatform(m_context.platformName);
    auto *box = new TAboutBox(about, m_window);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}
