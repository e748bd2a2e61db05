#pragma once

#include "core/ownedworker.h"
#include "net/httpclient.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

/// The coin list download on a worker thread of its own, so that a slow server freezes no window:
///   download (worker) -> finished (main).
/// The worker touches nothing but the network. Destroying the download cancels it and joins the
/// thread; finished() then never runs.
class CoinListDownload
{
public:
    struct Result
    {
        QByteArray body; ///< the reply's body when the download succeeded
        std::optional<QString> error; ///< what went wrong otherwise, as the error box shows it
    };

    /// context is a main-thread object in whose thread finished runs. Starts at once.
    CoinListDownload(QObject *context, const QString &url, std::function<void(const Result &result)> finished,
        HttpOptions options = {});

    /// True once finished() ran or the download was cancelled.
    bool isDone() const { return m_worker.isDone(); }
    void cancel() { m_worker.cancel(); }

private:
    void Execute();

    QString m_url;
    std::function<void(const Result &)> m_finished;
    HttpOptions m_options;
    OwnedWorker m_worker; // last: it is joined before the members above go
};
