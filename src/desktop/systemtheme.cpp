/*
 * Answers whether the desktop prefers a dark look by asking the settings portal over D-Bus and
 * blocking for the reply. SystemPrefersDark() stops at the first stage that settles the matter:
 * the override, the check for a session bus, the connection, then the reply, whose first argument
 * ColorSchemePrefersDark() unwraps. The answer isn't cached: without an override, a later call
 * asks again.
 */
#include "systemtheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariant>

namespace {

// Three states: empty means ask the desktop, while a held false is an answer in its own right.
std::optional<bool> g_override;

// Bounds each call by itself, so ReadOne followed by Read can wait for up to twice this.
constexpr int PortalTimeoutMs = 500;

const char *const PortalService = "org.freedesktop.portal.Desktop";
const char *const PortalPath = "/org/freedesktop/portal/desktop";
const char *const PortalInterface = "org.freedesktop.portal.Settings";
const char *const AppearanceNamespace = "org.freedesktop.appearance";
const char *const ColorSchemeKey = "color-scheme";

QDBusMessage CallPortal(const QDBusConnection &bus, const char *method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(PortalService), QLatin1String(PortalPath), QLatin1String(PortalInterface), QLatin1String(method));
    call << QString::fromLatin1(AppearanceNamespace) << QString::fromLatin1(ColorSchemeKey);
    return bus.call(call, QDBus::Block, PortalTimeoutMs);
}

} // namespace

bool SessionBusLikely()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QLatin1String("/bus"));
}

bool ColorSchemePrefersDark(const QVariant &portalReply)
{
    // A Read reply of the number 1 inside two QDBusVariant layers is peeled in two passes; the
    // third finds a plain number and stops.
    QVariant value = portalReply;
    // A reply nests at most a few layers; the bound guards against a pathological self-wrapping value.
    for (int depth = 0; depth < 8; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        else if (value.metaType() == QMetaType::fromType<QVariant>())
            value = value.value<QVariant>();
        else
            break;
    }
    // The type is checked before converting because toLongLong() would also turn true or the text
    // "1" into 1.
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

void SetSystemPrefersDarkOverride(std::optional<bool> prefersDark)
{
    g_override = prefersDark;
}

bool SystemPrefersDark()
{
    if (g_override)
        return *g_override;
    if (!SessionBusLikely())
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;

    // ReadOne is the current method; portals older than version 2 only know Read.
    QDBusMessage reply = CallPortal(bus, "ReadOne");
    // Only an unknown method is tried again under the older name. A timeout is not, so a silent
    // portal costs one wait.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = CallPortal(bus, "Read");
    // An error reply can carry arguments too (its message text), so the type is checked first;
    // constFirst() needs a list that isn't empty.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return ColorSchemePrefersDark(reply.arguments().constFirst());
}
