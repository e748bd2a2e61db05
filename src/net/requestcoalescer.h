#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// The type-free part of RequestCoalescer.
class RequestCoalescerBase
{
public:
    using Value = std::shared_ptr<const void>;
    using Download = std::function<Value(const std::atomic<bool> &cancel)>;

    RequestCoalescerBase() = default;
    /// Cancels every download under way, wakes every waiting caller (who gets Cancelled) and joins the
    /// downloads' threads.
    ~RequestCoalescerBase();
    RequestCoalescerBase(const RequestCoalescerBase &) = delete;
    RequestCoalescerBase &operator=(const RequestCoalescerBase &) = delete;

    /// How many callers wait for the download of key now (0 when none runs).
    int waiting(const QString &key) const;

protected:
    Value fetchValue(const QString &key, Download download, const std::atomic<bool> *cancel);

private:
    struct Flight;

    void joinFinished();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QString, std::shared_ptr<Flight>> m_inFlight; // the downloads that new callers may join
    std::vector<std::pair<std::shared_ptr<Flight>, std::thread>> m_threads; // every thread not yet joined
    int m_callers = 0;
    bool m_closing = false;
};

/// Lets identical requests share one download while it runs. The first caller for a key (the URL)
/// starts the download on a thread of the coalescer's own; callers that arrive with the same key before
/// it ends wait for the same download, and each gets its result or the exception it threw. A caller
/// arriving after the end starts a new download: nothing is kept.
///
/// A caller whose cancel flag is set stops waiting within 25 ms and gets HttpError(Cancelled); the
/// download goes on for the others and is cancelled (its own flag set) only when every caller waiting
/// for it has cancelled. Thread-safe; destroying the coalescer cancels everything and joins its threads.
template <typename Result> class RequestCoalescer : private RequestCoalescerBase
{
public:
    using Download = std::function<Result(const std::atomic<bool> &cancel)>;

    /// Blocks until the download for key ends. download runs on another thread and must give up soon
    /// after its cancel flag is set. Throws what download threw, or HttpError(Cancelled).
    Result fetch(const QString &key, Download download, const std::atomic<bool> *cancel = nullptr)
    {
        const Value value = fetchValue(
            key,
            [download = std::move(download)](
                const std::atomic<bool> &stop) -> Value { return std::make_shared<const Result>(download(stop)); },
            cancel);
        return *static_cast<const Result *>(value.get());
    }

    using RequestCoalescerBase::waiting;
};
