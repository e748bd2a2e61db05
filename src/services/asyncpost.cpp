#include "asyncpost.h"

#include "net/httpclient.h"

AsyncPost::AsyncPost(QObject *context, QString url, FormFields fields, int timeLimitMs, Done done)
    : m_handOver(context)
    , m_url(std::move(url))
    , m_fields(std::move(fields))
    , m_timeLimitMs(timeLimitMs)
    , m_done(std::move(done))
{
    m_thread = std::thread([this] { Execute(); });
}

AsyncPost::~AsyncPost()
{
    m_handOver.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void AsyncPost::Execute()
{
    std::optional<QString> reply;
    int errorStatus = 0;
    try {
        reply = PostForm(m_url, m_fields, m_timeLimitMs, m_handOver.cancelFlag());
    } catch (const HttpError &e) {
        errorStatus = e.httpStatus();
    } catch (...) {
        // No reply (a failed exchange or anything unexpected): the caller says so in its own words.
    }
    if (!m_handOver.isCancelled())
        m_handOver.runOnMain([&] { m_done(reply, errorStatus); });
}
