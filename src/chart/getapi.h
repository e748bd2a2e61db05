#pragma once

#include "chartreader.h"
#include "platform/httpclient.h"
#include "platform/localeformats.h"
#include "platform/mainthread.h"

#include <QString>
#include <atomic>
#include <functional>
#include <thread>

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
    };

    /// context is a main-thread object whose thread runs the steps. Starts at once.
    TGetAPI(QObject *context, Steps steps, HttpOptions options = {});
    ~TGetAPI();
    TGetAPI(const TGetAPI &) = delete;
    TGetAPI &operator=(const TGetAPI &) = delete;

    /// True once step D ran (or the fetch was cancelled) and the thread has nothing left to do.
    bool isDone() const { return m_done.load(); }
    void cancel() { m_handOver.cancel(); }

    /// The download itself: the body of the reply as text, lines joined by CR LF. Throws HttpError.
    static QString DownloadChartText(const QString &url, const HttpOptions &options);

private:
    void Execute();
    void Guncelle();

    MainThreadHandOver m_handOver;
    Steps m_steps;
    HttpOptions m_options;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};
