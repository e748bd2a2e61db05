#include "requestcoalescer.h"

#include "httpclient.h"

#include <chrono>

struct RequestCoalescerBase::Flight
{
    std::atomic<bool> cancel { false };
    int waiting = 0;
    bool finished = false;
    Value value;
    std::exception_ptr error;
};

RequestCoalescerBase::~RequestCoalescerBase()
{
    std::unique_lock lock(m_mutex);
    m_closing = true;
    for (auto &[flight, thread] : m_threads)
        flight->cancel = true;
    m_changed.notify_all();
    // The callers still inside fetchValue() see m_closing within one poll and leave.
    m_changed.wait(lock, [this] { return m_callers == 0; });
    std::vector<std::pair<std::shared_ptr<Flight>, std::thread>> threads = std::move(m_threads);
    lock.unlock();
    for (auto &[flight, thread] : threads)
        thread.join();
}

int RequestCoalescerBase::waiting(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<Flight> flight = m_inFlight.value(key);
    return flight ? flight->waiting : 0;
}

void RequestCoalescerBase::joinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_threads, [&](auto &entry) {
            if (!entry.first->finished)
                return false;
            finished.push_back(std::move(entry.second));
            return true;
        });
    }
    // Once its flight is finished a thread takes no lock again: joining it is a short wait at most.
    for (std::thread &thread : finished)
        thread.join();
}

RequestCoalescerBase::Value RequestCoalescerBase::fetchValue(
    const QString &key, Download download, const std::atomic<bool> *cancel)
{
    joinFinished();
    std::unique_lock lock(m_mutex);
    if (m_closing)
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled"));
    std::shared_ptr<Flight> flight = m_inFlight.value(key);
    if (!flight) {
        flight = std::make_shared<Flight>();
        m_threads.reserve(m_threads.size() + 1); // so that adding the thread below can't fail
        m_inFlight.insert(key, flight);
        try {
            // The thread can't finish before this call releases the lock.
            std::thread thread([this, flight, key, download = std::move(download)] {
                Value value;
                std::exception_ptr error;
                try {
                    value = download(flight->cancel);
                } catch (...) {
                    error = std::current_exception();
                }
                {
                    std::lock_guard lock(m_mutex);
                    flight->value = std::move(value);
                    flight->error = error;
                    flight->finished = true;
                    if (m_inFlight.value(key) == flight)
                        m_inFlight.remove(key);
                }
                m_changed.notify_all();
            });
            m_threads.emplace_back(flight, std::move(thread));
        } catch (...) {
            m_inFlight.remove(key);
            throw;
        }
    }
    ++flight->waiting;
    ++m_callers;
    // A cancel flag can't wake a condition: it is looked at every 25 ms.
    while (!flight->finished && !m_closing && !(cancel && cancel->load()))
        m_changed.wait_for(lock, std::chrono::milliseconds(25));
    --flight->waiting;
    --m_callers;
    if (m_closing)
        m_changed.notify_all();
    if (flight->finished) {
        if (flight->error)
            std::rethrow_exception(flight->error);
        return flight->value;
    }
    // Cancelled: the last caller to leave stops the download, and new callers start a fresh one.
    if (flight->waiting == 0) {
        flight->cancel = true;
        if (m_inFlight.value(key) == flight)
            m_inFlight.remove(key);
    }
    throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled"));
}
