/*
 * Hands out one shared system clock and a settable one whose mutex lets one thread move the time
 * while others read it.
 */
#include "clock.h"

std::shared_ptr<const Clock> Clock::system()
{
    static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

QDateTime FakeClock::nowUtc() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FakeClock::set(const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
}

void FakeClock::advanceSeconds(qint64 seconds)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.addSecs(seconds);
}
