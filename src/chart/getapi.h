#pragma once

#include "chartreader.h"
#include "core/ownedworker.h"
#include "net/httpclient.h"

#include <QString>
#include <functional>
#include <memory>

/// One market-chart fetch on a worker thread of its own. The worker touches no window: it hands the
/// steps that do to the main thread and waits for each, in this order:
///   A buildUrl (main) -> download and read (worker) -> C showReply or B' showError (main) -> D finished (main).
/// The owner's destruction of a TGetAPI cancels the download and any waiting step, then joins the thread.
class TGetAPI
{
public:
    struct Steps
    {
        /// A: the request URL from the query values as they are now.
        std::function<QString()> buildUrl;
        /// The download failed: beep and show "Connection Error! " + message.
        std::function<void(const QString &message)> showError;
        /// C: apply a non-empty reply; call done() when finished (later, when an error box closes).
        std::function<void(const ChartReply &reply, const QString &text, std::function<void()> done)> showReply;
        /// D: in every case, last.
        std::function<void()> finished;
        /// B: the download; DownloadChartText when empty (tests put failures of their own here).
        std::function<QString(const QString &url, const HttpOptions &options)> download;
        /// Optional, on the worker: a reply that was read (status Read), before it is shown.
        std::function<void(const ChartReply &reply)> keep;
        /// Optional, on the main thread right before showError: the server answered with an error status
        /// (its Retry-After header, if any, for a 429).
        std::function<void(int httpStatus, const QByteArray &retryAfter)> refused;
    };

    /// context is a main-thread object whose thread runs the steps. The fetch reads the reply with reader
    /// (one of its own when null), which the owner may take back once the fetch is done. Starts at once.
    TGetAPI(QObject *context, Steps steps, HttpOptions options = {}, std::unique_ptr<ChartReader> reader = nullptr);

    /// True once step D ran (or the fetch was cancelled) and the thread has nothing left to do.
    bool isDone() const { return m_worker.isDone(); }
    void cancel() { m_worker.cancel(); }
    /// The reader back, once isDone(); null before, and after it was taken.
    std::unique_ptr<ChartReader> takeReader();

    /// The download itself: the body of the reply as text, lines joined by CR LF. Throws HttpError.
    static QString DownloadChartText(const QString &url, const HttpOptions &options);

private:
    void Execute();
    void Guncelle();

    Steps m_steps;
    HttpOptions m_options;
    std::unique_ptr<ChartReader> m_reader;
    OwnedWorker m_worker; // last: it is joined before the members above go
};
