#pragma once

#include "app/versioninfo.h"
#include "core/localeformats.h"
#include "core/textlookup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QTimer;
class QUrl;
class QWidget;
class TChecker;
class TNewVer;
class UpdateStore;

/// What the maker's services need of the program.
struct MakerServicesContext
{
    VersionStrings version;
    QString makerSite; ///< scheme and host of the maker's site
    QString dataFolder; ///< where update.ini goes when there is no per-user config folder
    QString updateStoreFolder; ///< the folder of update.ini; empty: config folder, company, product
    LocaleFormats locale;
    std::function<void(const QUrl &url)> openUrl;
    /// Reports a file that couldn't be written and the system's reason, as for the settings.
    std::function<void(const QString &path, const QString &reason)> writeFailure;
    /// The part of the main window at whose bottom right the update notice shows (on Wayland); null: the notice
    /// is a window of its own at the screen's top right.
    QWidget *noticeHost = nullptr;
    /// Qt's platform name: on Wayland the About box draws its caption itself.
    QString platformName;
};

/// The maker's services seen from the main window: the online help, the update check with its notice
/// and the "Update Notifications" switch, the feedback window and the About box.
class MakerServices final : public QObject
{
    Q_OBJECT

public:
    /// The Help menu's items of the services; updateNotifications is disabled until the check has read
    /// update.ini.
    struct Items
    {
        QAction *help = nullptr;
        QAction *updateNotifications = nullptr;
        QAction *feedback = nullptr;
        QAction *about = nullptr;
    };
    MakerServices(MakerServicesContext context, const Items &items, QWidget *window);
    ~MakerServices() override;

    void setTextLookup(TextLookup lookup) { m_lookup = std::move(lookup); }
    /// Starts polling the update check once a second.
    void startUpdateCheck();
    /// The update notice, once the check has reported a new version.
    TNewVer *newVersionNotice() const;

    void Help2Click();
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    void SendFeedback1Click();
    void About1Click();

private:
    MakerServicesContext m_context;
    QWidget *m_window;
    QAction *UpdateNotifications1;
    QTimer *TimerChecker;
    TextLookup m_lookup = Untranslated;
    bool m_showUpdate = true; ///< update.ini's ShowUpdate as last read or written

    // The check is declared after the store it uses, so it ends first.
    std::unique_ptr<UpdateStore> m_updateStore;
    std::unique_ptr<TChecker> m_checker;
    std::unique_ptr<TNewVer> m_newVer; ///< the notice as a window of its own
    QPointer<TNewVer> m_notice; ///< the notice, a window of its own or a child of the host
};
