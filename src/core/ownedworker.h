#pragma once

#include "mainthread.h"

#include <atomic>
#include <functional>
#include <thread>

class QObject;

/// A worker thread whose life its owner holds: start() runs the work on a thread of its own, which talks
/// to the main thread through mainThread() only. Destroying the worker cancels it (a step waiting for the
/// main thread gives up, a download that watches cancelFlag() ends) and joins the thread, so the work
/// never outlives what it uses. Declare it after everything the work touches: members end in reverse.
class OwnedWorker
{
public:
    /// context is a main-thread object; the steps handed to the main thread run in its thread.
    explicit OwnedWorker(QObject *context);
    ~OwnedWorker();
    OwnedWorker(const OwnedWorker &) = delete;
    OwnedWorker &operator=(const OwnedWorker &) = delete;

    /// Runs work on the worker thread; call once.
    void start(std::function<void()> work);
    /// True once the work has returned (also when it gave up because it was cancelled).
    bool isDone() const { return m_done.load(); }
    /// Thread-safe; see MainThreadHandOver::cancel().
    void cancel() { m_handOver.cancel(); }

    MainThreadHandOver &mainThread() { return m_handOver; }
    const std::atomic<bool> *cancelFlag() const { return m_handOver.cancelFlag(); }

private:
    MainThreadHandOver m_handOver;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};
