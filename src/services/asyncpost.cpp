#include "asyncpost.h"

#include "net/httpclient.h"

AsyncPost::AsyncPost(QObject *context, QString url, FormFields fields, int timeLimitMs, Done done)
    : m_url(std::move(url))
    , m_fields(std::move(fields))
    , m_timeLimitMs(timeLimitMs)
    , m_done(std::move(done))
    , m_worker(context)
{
    m_worker.start([this] { Execute(); });
}

AsyncPost::~AsyncPost() = default;

void AsyncPost::Execute()
{
    std::optional<QString> reply;
    int errorStatus = 0;
    try {
        reply = PostForm(m_url, m_fields, m_timeLimitMs, m_worker.cancelFlag());
    } catch (const HttpError &e) {
        errorStatus = e.httpStatus();
    } catch (...) {
        // No reply (a failed exchange or anything unexpected): the caller says so in its own words.
    }
    if (!m_worker.mainThread().isCancelled())
        m_worker.mainThread().runOnMain([&] { m_done(reply, errorStatus); });
}
