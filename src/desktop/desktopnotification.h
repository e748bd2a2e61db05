#pragma once

#include <QString>
#include <functional>

class QObject;

/// Shows a notification through the desktop's notification service (org.freedesktop.Notifications, Notify, on
/// the session bus) without waiting for it. The body is shown as plain text: markup characters in it are
/// escaped. failed runs later, in context, when there is no session bus, no service, or it answers with an
/// error or not within five seconds; it never runs after context is gone.
void ShowDesktopNotification(
    const QString &appName, const QString &title, const QString &body, QObject *context, std::function<void()> failed);
