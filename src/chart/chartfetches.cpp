/*
 * Runs chart downloads and shows what they bring. start() and fetchOther() both take the shared
 * steps from queryFetch(), add their own steps for showing the outcome and hand the set to a
 * TGetAPI kept in m_fetches. Within a fetch, the address step must run before any step that reads
 * the asked query, and the refusal step before the error step that passes its status on. A 429
 * sets m_backoff, which followWait() turns into a running or stopped countdown. Fetches that are
 * done stay in the list until reapFinished() removes them.
 */
#include "chartfetches.h"

#include "chart/getapi.h"
#include "core/clock.h"
#include "store/chartstore.h"

#include <QTimer>

#include <algorithm>

ChartFetches::ChartFetches(std::function<ChartQueryKey()> query, const Clock &clock, Showing showing, QObject *parent)
    : QObject(parent)
    , m_query(std::move(query))
    , m_clock(clock)
    , m_showing(std::move(showing))
    , m_reader(std::make_unique<ChartReader>())
{
    m_countdown = new QTimer(this);
    m_countdown->setObjectName(QStringLiteral("TimerCountdown"));
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &ChartFetches::tick);
}

ChartFetches::~ChartFetches()
{
    // Cancel every fetch under way first, then wait for their threads.
    for (auto &fetch : m_fetches)
        fetch->cancel();
    // The steps hold this and use its members, so the fetches go while those members still exist.
    m_fetches.clear();
}

int ChartFetches::running() const
{
    // Fetches that are done but not yet reaped are still in the list, so its size would count too
    // many.
    return int(std::count_if(m_fetches.begin(), m_fetches.end(), [](const auto &fetch) { return !fetch->isDone(); }));
}

void ChartFetches::reapFinished()
{
    for (auto &fetch : m_fetches) {
        // One reader is kept: when m_reader is filled, the reader of another done fetch goes with
        // that fetch below.
        if (!m_reader && fetch->isDone())
            m_reader = fetch->takeReader();
    }
    std::erase_if(m_fetches, [](const auto &fetch) { return fetch->isDone(); });
}

bool ChartFetches::holdsAutoRefresh() const
{
    return m_backoff.holdsBack(m_clock.nowUtc());
}

void ChartFetches::answered()
{
    m_backoff.answered();
    followWait();
}

void ChartFetches::followWait()
{
    if (m_backoff.holdsBack(m_clock.nowUtc()))
        m_countdown->start();
    else
        m_countdown->stop();
}

void ChartFetches::tick()
{
    // Comes first, so that isActive() below tells whether the wait has passed. With 2.5 seconds
    // left at the start, the ticks after about 1 and 2 seconds go on, and the third stops the
    // timer and frees the refreshes.
    followWait();
    emit waitTicked();
    if (!m_countdown->isActive())
        emit autoRefreshFreed();
}

ChartFetches::QueryFetch ChartFetches::queryFetch(std::function<ChartQueryKey()> query)
{
    // The steps share these two values through pointers: one step writes them, later ones read
    // them.
    QueryFetch fetch { {}, std::make_shared<ChartQueryKey>(), std::make_shared<int>(0) };
    TGetAPI::Steps &steps = fetch.steps;
    steps.buildUrl = [this, query = std::move(query), asked = fetch.asked] {
        *asked = query();
        return ChartRequestUrl(m_apiBase, asked->coinId, asked->vsCurrency, asked->daysText);
    };
    // Identical requests under way share one download.
    steps.download = [this](const QString &url, const HttpOptions &options) {
        return m_coalescer.fetch(
            url,
            [url, options](const std::atomic<bool> &cancel) {
                // The shared download watches the coalescer's flag, not that of the fetch which
                // began it; the fetch's own flag goes to the coalescer as the last argument.
                HttpOptions own = options;
                own.cancel = &cancel;
                return TGetAPI::DownloadChartText(url, own);
            },
            options.cancel);
    };
    // On the worker's thread: the download time is the system's.
    steps.keep = [store = m_store, asked = fetch.asked](const ChartReply &reply) {
        // This is the store set when the fetch was built; a later setStore() affects only later
        // fetches.
        if (store)
            store->putChart(*asked, reply, QDateTime::currentDateTimeUtc());
    };
    steps.refused = [this, refusedWith = fetch.refusedWith](int status, const QByteArray &retryAfter) {
        *refusedWith = status;
        // Other statuses, such as 404, are passed on but start no wait.
        if (status == 429)
            m_backoff.rateLimited(m_clock.nowUtc(), retryAfter);
    };
    return fetch;
}

void ChartFetches::start()
{
    reapFinished();
    // The query as the fetch asked for it: what its reply is kept and shown as.
    QueryFetch fetch = queryFetch(m_query);
    TGetAPI::Steps &steps = fetch.steps;
    steps.showError = [this, asked = fetch.asked, refusedWith = fetch.refusedWith](const QString &message) {
        followWait();
        m_showing.error(*asked, message, *refusedWith);
    };
    steps.showReply = [this, asked = fetch.asked](const ChartReply &reply, const QString &text,
                          std::function<void()> done) { m_showing.reply(*asked, reply, text, std::move(done)); };
    steps.finished = [this] {
        emit finished();
        // The thread ends right after this step; collect it (and the reader it had) once it has.
        QTimer::singleShot(0, this, [this] { reapFinished(); });
    };
    // A fetch started while another still has the reader reads with one of its own.
    m_fetches.push_back(std::make_unique<TGetAPI>(this, std::move(steps), m_http, std::move(m_reader)));
}

void ChartFetches::fetchOther(
    const ChartQueryKey &key, bool automatic, std::function<void(const ChartReply &reply)> shown, OtherFailed failed)
{
    reapFinished();
    // A stored chart is shown even when the download is then skipped, so shown and failed can both
    // run before this call returns.
    if (m_store) {
        if (std::optional<StoredChart> stored = m_store->chart(key))
            shown(stored->reply);
    }
    if (automatic && holdsAutoRefresh()) {
        failed(QStringLiteral("CoinGecko asked to wait after too many requests"), 0);
        return;
    }
    // Kept under the query asked for, whatever the charts show meanwhile.
    QueryFetch fetch = queryFetch([key] { return key; });
    TGetAPI::Steps &steps = fetch.steps;
    steps.showError = [this, failed, refusedWith = fetch.refusedWith](const QString &message) {
        followWait();
        // The countdown's first tick is a second away, so the start of a wait is told at once.
        emit waitTicked();
        failed(message, *refusedWith);
    };
    steps.showReply = [shown, failed](const ChartReply &reply, const QString &, std::function<void()> done) {
        // A price list that stopped partway counts as failed, with status 0 because the server
        // refused nothing.
        if (reply.status == ChartReply::Status::Read && reply.pricesComplete)
            shown(reply);
        else
            failed(QStringLiteral("the reply holds no price list"), 0);
        done();
    };
    steps.finished = [this] { QTimer::singleShot(0, this, [this] { reapFinished(); }); };
    // No reader is passed, so the one kept here stays for start().
    m_fetches.push_back(std::make_unique<TGetAPI>(this, std::move(steps), m_http));
}
