#pragma once

#include <QDateTime>

#include <memory>
#include <mutex>

/// The time now, in UTC: what waits, countdowns and ages are counted by. Passed to those who read the
/// time, so that tests can hold it still and move it on (FakeClock) instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Safe to call from any thread.
    virtual QDateTime nowUtc() const = 0;

    /// The system's clock, shared.
    static std::shared_ptr<const Clock> system();
};

/// The system's clock.
class SystemClock final : public Clock
{
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

/// A clock that stands still until it is set or moved on; for tests.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start)
        : m_now(std::move(start))
    { }
    QDateTime nowUtc() const override;
    void set(const QDateTime &now);
    void advanceSeconds(qint64 seconds);

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
};
