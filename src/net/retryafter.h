#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <chrono>

/// How long to wait before asking again after a "429 Too Many Requests" (or a 503), from the value of
/// the reply's Retry-After header at the moment `now`. The value is a number of seconds ("120") or an
/// HTTP date in any of its three forms: "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
/// "Sunday, 06-Nov-94 08:49:37 GMT" (a two-digit year is the nearest that is not more than 50 years
/// ahead of now) and "Sun Nov  6 08:49:37 1994". Blanks around the value are allowed.
///  - absent (empty), unreadable or a negative number of seconds: RetryAfterDefault
///  - a date in the past: zero
///  - never more than RetryAfterLongest
/// A date gives the time from now until it, to the millisecond.
std::chrono::milliseconds RetryAfterWait(QByteArrayView value, const QDateTime &now);

inline constexpr std::chrono::milliseconds RetryAfterDefault = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds RetryAfterLongest = std::chrono::hours(24);
