#include "mainthread.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>

MainThreadHandOver::MainThreadHandOver(QObject *context)
    : m_context(context)
{ }

bool MainThreadHandOver::runOnMain(std::function<void(std::function<void()> done)> step)
{
    // The finished flag is shared with the step, which may call done() after this worker gave up.
    struct StepState
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
    };
    auto state = std::make_shared<StepState>();
    auto done = [state] {
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->cv.notify_all();
    };

    QObject *context = m_context.data();
    if (!context || *m_cancelled)
        return false;
    std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    QMetaObject::invokeMethod(
        context,
        [step = std::move(step), done, cancelled] {
            if (*cancelled) {
                done();
                return;
            }
            step(done);
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state->mutex);
    // cancel() can't reach this step's condition variable: wake up now and then to look at the flag.
    while (!state->finished && !*m_cancelled)
        state->cv.wait_for(lock, std::chrono::milliseconds(20));
    return state->finished && !*m_cancelled;
}

bool MainThreadHandOver::runOnMain(std::function<void()> step)
{
    return runOnMain([step = std::move(step)](std::function<void()> done) {
        step();
        done();
    });
}

void MainThreadHandOver::cancel()
{
    *m_cancelled = true;
}
