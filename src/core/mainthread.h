#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

/// Hands steps from a worker thread to the main thread and waits for them, as a worker that must not
/// touch windows does. Unlike a blocking queued call it can't deadlock at exit: cancel() wakes every
/// waiting worker, whose runOnMain() then answers false.
class MainThreadHandOver
{
public:
    /// context lives on the main thread; steps run in its thread and die with it.
    explicit MainThreadHandOver(QObject *context);

    /// Runs step on the main thread and blocks until it has finished. The step receives a "done"
    /// callback and may call it later (say, when a window-modal box closes) instead of at once.
    /// Returns false when cancelled before the step finished.
    bool runOnMain(std::function<void(std::function<void()> done)> step);
    /// Shorthand for a step that is done when it returns.
    bool runOnMain(std::function<void()> step);

    /// Thread-safe. Steps not yet run are skipped; a waiting runOnMain() returns false.
    void cancel();
    bool isCancelled() const { return m_cancelled->load(); }
    const std::atomic<bool> *cancelFlag() const { return m_cancelled.get(); }

private:
    QPointer<QObject> m_context;
    // Shared with queued steps, which may run after this object is gone.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
