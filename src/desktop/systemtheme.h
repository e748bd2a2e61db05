#pragma once

#include <optional>

class QVariant;

/// True when the desktop asks applications for a dark look: the freedesktop settings portal's
/// "org.freedesktop.appearance" "color-scheme" is 1 (prefer dark). False when there is no session bus,
/// no portal, the portal doesn't answer within half a second, or on any other error, so start-up never
/// waits long. A test override, when set, is answered instead.
bool SystemPrefersDark();

/// True when a session bus is there to ask: an address is set, or the usual per-user socket exists. Without
/// either, connecting would make libdbus try to launch a bus of its own.
bool SessionBusLikely();

/// Makes SystemPrefersDark() answer the given value without asking the desktop; nullopt asks it again.
void SetSystemPrefersDarkOverride(std::optional<bool> prefersDark);

/// Reads the portal's answer for "color-scheme": the value may come wrapped in QDBusVariant or QVariant
/// layers (Read nests it twice, ReadOne once). 1 means prefer dark; 0 (no preference), 2 (prefer light),
/// a missing value or anything that is not a whole number give false.
bool ColorSchemePrefersDark(const QVariant &portalReply);
