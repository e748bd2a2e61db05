/*
 * Sends one notification over the session bus and reports failure through a callback. The call is
 * asynchronous, so the caller goes on at once. Both failure paths reach the callback from the
 * event loop of context, never from inside this function.
 */
#include "desktopnotification.h"

#include "systemtheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace {

constexpr int NotifyTimeoutMs = 5000;

} // namespace

void ShowDesktopNotification(
    const QString &appName, const QString &title, const QString &body, QObject *context, std::function<void()> failed)
{
    // A connection built from an empty name is not connected, so the check below covers both a bus
    // that is unlikely to exist and one that can't be reached.
    QDBusConnection bus = SessionBusLikely() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, std::move(failed));
        return;
    }
    // In the arguments, 0 replaces no earlier notification and -1 leaves the display time to the
    // server.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    // Servers may read the body (not the summary) as markup: a coin's name could carry "<" or "&".
    call << appName << uint(0) << QString() << title << body.toHtmlEscaped() << QStringList() << QVariantMap()
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, NotifyTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [failed = std::move(failed)](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            if (finished->isError())
                failed();
        });
}
