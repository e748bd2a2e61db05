#pragma once

#include "core/ownedworker.h"
#include "postform.h"

#include <QString>
#include <functional>
#include <optional>

/// One PostForm on a worker thread, so that the window that waits for it still repaints:
///   post (worker) -> done(reply, or nullopt when the exchange failed; the HTTP status when the service
///   answered with an error status, else 0) (context's thread).
/// Destroying it cancels the post and joins the thread; done then never runs. done must not destroy
/// the AsyncPost itself.
class AsyncPost
{
public:
    using Done = std::function<void(const std::optional<QString> &reply, int errorStatus)>;

    AsyncPost(QObject *context, QString url, FormFields fields, int timeLimitMs, Done done);
    ~AsyncPost();
    AsyncPost(const AsyncPost &) = delete;
    AsyncPost &operator=(const AsyncPost &) = delete;

private:
    void Execute();

    QString m_url;
    FormFields m_fields;
    int m_timeLimitMs;
    Done m_done;
    OwnedWorker m_worker; // last: it ends first, before what the post uses
};
