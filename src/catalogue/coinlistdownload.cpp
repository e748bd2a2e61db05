/*
 * Fetches one URL on a worker thread and hands the body or the failure to a callback on the main
 * thread.
 */
#include "coinlistdownload.h"

#include "net/workerfailure.h"

CoinListDownload::CoinListDownload(
    QObject *context, const QString &url, std::function<void(const Result &)> finished, HttpOptions options)
    : m_url(url)
    , m_finished(std::move(finished))
    , m_options(options)
    , m_worker(context)
{
    // Must come before start(), because Execute reads m_options on the worker thread.
    m_options.cancel = m_worker.cancelFlag();
    m_worker.start([this] { Execute(); });
}

void CoinListDownload::Execute()
{
    Result result;
    // Nothing may escape the thread: every failure is the error box's.
    const WorkerAttempt attempt = RunWorkerAttempt([&] { result.body = HttpClient::get(m_url, m_options); });
    if (attempt.cancelled)
        return;
    result.error = attempt.failure;
    m_worker.mainThread().runOnMain([&] { m_finished(result); });
}
