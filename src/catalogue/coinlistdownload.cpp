#include "coinlistdownload.h"

#include "platform/workerfailure.h"

CoinListDownload::CoinListDownload(
    QObject *context, const QString &url, std::function<void(const Result &)> finished, HttpOptions options)
    : m_handOver(context)
    , m_url(url)
    , m_finished(std::move(finished))
    , m_options(options)
{
    m_options.cancel = m_handOver.cancelFlag();
    m_thread = std::thread([this] { Execute(); });
}

CoinListDownload::~CoinListDownload()
{
    m_handOver.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void CoinListDownload::Execute()
{
    Result result;
    // Nothing may escape the thread: every failure is the error box's.
    try {
        result.body = HttpClient::get(m_url, m_options);
    } catch (const HttpError &error) {
        if (error.kind() == HttpError::Kind::Cancelled) {
            m_done = true;
            return;
        }
        result.error = error.message();
    } catch (const std::exception &error) {
        result.error = WorkerFailureMessage(&error);
    } catch (...) {
        result.error = WorkerFailureMessage(nullptr);
    }
    m_handOver.runOnMain([&] { m_finished(result); });
    m_done = true;
}
