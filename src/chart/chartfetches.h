#pragma once

#include "chart/chartquery.h"
#include "chart/chartreader.h"
#include "chart/getapi.h"
#include "chart/refreshstate.h"
#include "net/httpclient.h"
#include "net/requestcoalescer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ChartStore;
class Clock;
class QTimer;

/// The chart downloads: each fetch asks for the query as it is when it builds its address, keeps a reply
/// that reads well in the local store (lent, may be null) and hands the reply or the error to the
/// showing side. Fetches of the same address at the same time share one download; the reader is lent to
/// the newest fetch that finds it home. After a "429 Too Many Requests" automatic refreshes wait as long as
/// the reply's Retry-After asks (holdsAutoRefresh), and a timer ticks once a second while they do.
class ChartFetches final : public QObject
{
    Q_OBJECT

public:
    /// What a fetch hands back, on the main thread.
    struct Showing
    {
        /// A failed download: the message, the status the server refused it with (0: none reached).
        std::function<void(const ChartQueryKey &asked, const QString &message, int refusedWith)> error;
        /// A reply; done runs once it is shown.
        std::function<void(
            const ChartQueryKey &asked, const ChartReply &reply, const QString &text, std::function<void()> done)>
            reply;
    };

    /// query gives the query as it is now; clock the time the wait after a 429 counts by (it outlives this).
    ChartFetches(std::function<ChartQueryKey()> query, const Clock &clock, Showing showing, QObject *parent);
    /// Cancels every fetch under way and waits for its thread: none outlives this.
    ~ChartFetches() override;

    void setApiBase(const QString &apiBase) { m_apiBase = apiBase; }
    void setHttpOptions(const HttpOptions &options) { m_http = options; }
    void setStore(ChartStore *store) { m_store = store; }

    void start();
    int running() const;

    /// Downloads another query's chart as start() does: the same worker, store, coalescing and wait after a
    /// 429 (an automatic one is skipped while the wait lasts, with the reason). shown gets a reply read in
    /// full (first the stored one, when there is one); failed gets the reason a download failed and the HTTP
    /// status the server refused it with (0: none reached, or no refusal). Neither runs after this is gone.
    using OtherFailed = std::function<void(const QString &reason, int refusedWith)>;
    void fetchOther(const ChartQueryKey &key, bool automatic, std::function<void(const ChartReply &reply)> shown,
        OtherFailed failed);

    /// True while CoinGecko's wait after a 429 has not passed: an automatic refresh is skipped.
    bool holdsAutoRefresh() const;
    const RefreshBackoff &backoff() const { return m_backoff; }
    /// A reply was shown: the wait after a 429, if any, is over.
    void answered();

signals:
    /// A fetch has ended, whatever its outcome.
    void finished();
    /// Once a second while the wait after a 429 lasts, and once when it has passed.
    void waitTicked();
    /// The wait after a 429 has passed: automatic refreshes go on.
    void autoRefreshFreed();

private:
    void reapFinished();
    /// The steps every fetch of a query takes: its address from query() as it is when the fetch builds it,
    /// one download shared by identical requests under way, the reply that reads well kept in the store under
    /// the query asked, and the wait after a 429. The fetch's own steps show what came.
    struct QueryFetch
    {
        TGetAPI::Steps steps;
        std::shared_ptr<ChartQueryKey> asked; ///< the query asked, once the address is built
        std::shared_ptr<int> refusedWith; ///< the status the server refused the fetch with (0: none)
    };
    QueryFetch queryFetch(std::function<ChartQueryKey()> query);
    /// Runs the countdown while the wait lasts.
    void followWait();
    void tick();

    std::function<ChartQueryKey()> m_query;
    const Clock &m_clock;
    Showing m_showing;
    QString m_apiBase;
    HttpOptions m_http;
    ChartStore *m_store = nullptr;
    RefreshBackoff m_backoff;
    QTimer *m_countdown = nullptr;
    // Shared by the fetches' workers; it outlives them (they are cancelled and joined first).
    RequestCoalescer<QString> m_coalescer;
    // The reader comes back when its fetch is done: its parser and buffers keep their room from one refresh
    // to the next.
    std::unique_ptr<ChartReader> m_reader;
    std::vector<std::unique_ptr<TGetAPI>> m_fetches;
};
