#include "getapi.h"

#include "platform/workerfailure.h"

#include <optional>

TGetAPI::TGetAPI(QObject *context, Steps steps, HttpOptions options)
    : m_handOver(context)
    , m_steps(std::move(steps))
    , m_options(options)
{
    m_options.cancel = m_handOver.cancelFlag();
    m_thread = std::thread([this] { Execute(); });
}

TGetAPI::~TGetAPI()
{
    m_handOver.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

QString TGetAPI::DownloadChartText(const QString &url, const HttpOptions &options)
{
    HttpOptions compressed = options;
    compressed.acceptCompressed = true;
    return HttpClient::decodeTextLines(HttpClient::get(url, compressed));
}

void TGetAPI::Execute()
{
    Guncelle();
    m_done = true;
}

void TGetAPI::Guncelle()
{
    QString myurl;
    if (!m_handOver.runOnMain([&] { myurl = m_steps.buildUrl(); }))
        return;

    QString str;
    ChartReply reply;
    // Nothing may escape the thread, which would end the program: every failure goes to the status line.
    std::optional<QString> failure;
    try {
        str = m_steps.download ? m_steps.download(myurl, m_options) : DownloadChartText(myurl, m_options);
        // Reading is pure and can take milliseconds on a long history: do it here, off the main thread.
        if (!str.isEmpty())
            reply = ReadChartReply(str);
    } catch (const HttpError &error) {
        if (error.kind() == HttpError::Kind::Cancelled)
            return;
        failure = error.message();
    } catch (const std::exception &error) {
        failure = WorkerFailureMessage(&error);
    } catch (...) {
        failure = WorkerFailureMessage(nullptr);
    }
    if (failure) {
        str.clear();
        reply = ChartReply();
        if (!m_handOver.runOnMain([&] { m_steps.showError(*failure); }))
            return;
    }

    if (!str.isEmpty()) {
        if (!m_handOver.runOnMain([&](std::function<void()> done) { m_steps.showReply(reply, str, std::move(done)); }))
            return;
    }
    str.clear();

    m_handOver.runOnMain([&] { m_steps.finished(); });
}
