/*
 * Runs one fetch on a worker thread and passes its outcome to the caller's steps on the main
 * thread. The constructor starts the worker, and Guncelle then runs from building the address to
 * the finished step. A false result from runOnMain, or a cancelled attempt, ends the run at once,
 * without finished.
 */
#include "getapi.h"

#include "net/workerfailure.h"

TGetAPI::TGetAPI(QObject *context, Steps steps, HttpOptions options, std::unique_ptr<ChartReader> reader)
    : m_steps(std::move(steps))
    , m_options(options)
    , m_reader(reader ? std::move(reader) : std::make_unique<ChartReader>())
    , m_worker(context)
{
    // The cancel flag has to be in place before start(), because the worker uses m_options from
    // then on.
    m_options.cancel = m_worker.cancelFlag();
    m_worker.start([this] { Execute(); });
}

std::unique_ptr<ChartReader> TGetAPI::takeReader()
{
    // Before isDone() the worker may still be reading with this object, so it isn't given away.
    return isDone() ? std::move(m_reader) : nullptr;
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
}

void TGetAPI::Guncelle()
{
    MainThreadHandOver &main = m_worker.mainThread();
    QString myurl;
    if (!main.runOnMain([&] { myurl = m_steps.buildUrl(); }))
        return;

    QString str;
    ChartReply reply;
    // Nothing may escape the thread, which would end the program: every failure goes to the status line.
    const WorkerAttempt attempt = RunWorkerAttempt([&] {
        str = m_steps.download ? m_steps.download(myurl, m_options) : DownloadChartText(myurl, m_options);
        // Reading is pure and can take milliseconds on a long history: do it here, off the main thread.
        if (!str.isEmpty())
            reply = m_reader->read(str);
        if (m_steps.keep && reply.status == ChartReply::Status::Read)
            m_steps.keep(reply);
    });
    if (attempt.cancelled)
        return;
    if (attempt.failure) {
        // Reading or keep can fail after str was filled; clearing it stops showReply from running
        // after showError.
        str.clear();
        reply = ChartReply();
        if (!main.runOnMain([&] {
                if (m_steps.refused && attempt.httpStatus != 0)
                    m_steps.refused(attempt.httpStatus, attempt.retryAfter);
                m_steps.showError(*attempt.failure);
            }))
            return;
    }

    if (!str.isEmpty()) {
        if (!main.runOnMain([&](std::function<void()> done) { m_steps.showReply(reply, str, std::move(done)); }))
            return;
    }
    str.clear();

    main.runOnMain([&] { m_steps.finished(); });
}
