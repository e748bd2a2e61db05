/*
 * Wires the chart parts together and holds the query they share. startFetch() loads the query's
 * alerts, shows a stored reply if there is one, then starts the download; its outcome comes back
 * through showReply() or showError(). Both hand it to the display, and a complete reply also
 * checks the alerts and becomes the shown query. That shown query decides whether the store is
 * read again and how exported files are named.
 */
#include "chartcontroller.h"

#include "chart/chartexports.h"
#include "chart/chartfetches.h"
#include "store/chartstore.h"

#include <QStringList>
#include <QWidget>

ChartController::ChartController(QWidget *window, Options options)
    : QObject(window)
    , m_clock(options.clock ? std::move(options.clock) : Clock::system())
{
    // These callbacks use m_display and m_alerts, which are created further down, so no fetch may
    // start before the constructor is done.
    m_fetches = new ChartFetches([this] { return query(); }, *m_clock,
        { [this](const ChartQueryKey &asked, const QString &message, int refusedWith) {
             showError(asked, message, refusedWith);
         },
            [this](const ChartQueryKey &asked, const ChartReply &reply, const QString &text,
                std::function<void()> done) { showReply(asked, reply, text, std::move(done)); } },
        this);
    m_fetches->setApiBase(options.apiBase);
    m_fetches->setHttpOptions(options.http);
    // The display gets a function for the wait after a 429 rather than a copy, so it reads the
    // present state each time it builds its tooltip or notice.
    m_display = new ChartDisplay(
        window, options.locale, *m_clock, [this]() -> const RefreshBackoff & { return m_fetches->backoff(); }, this);
    m_alerts = new ChartAlerts(
        m_display->priceChart(), [this] { return query(); }, options.locale, this);
    // m_notifier is looked up when an alert is crossed, so one set or removed later takes effect.
    m_alerts->setNotifier([this](const QString &title, const QString &text) {
        if (m_notifier)
            m_notifier(title, text);
        else
            m_display->showStatusText(text);
    });
    ChartExports::Source source;
    source.window = window;
    source.chartsPanel = m_display->chartsPanel();
    source.priceChart = m_display->priceChart();
    source.lowerChart = m_display->marketCapChart();
    source.prices = [this]() -> std::pair<const std::vector<double> &, const std::vector<double> &> {
        return { m_display->shownPriceX(), m_display->shownPriceY() };
    };
    // Named after what the charts show: "bitcoin-usd-365d.csv".
    source.nameParts = [this] {
        // Before anything was shown, the name falls back to the current selection.
        const ChartQueryKey shown = m_shownQuery.value_or(query());
        return QStringList { shown.coinId, shown.vsCurrency, shown.daysText + u'd' };
    };
    source.fullPrecision = [this] { return m_display->fullPrecisionOn(); };
    m_exports = new ChartExports(std::move(source), options.locale, this);
    m_exports->setProductName(options.productName);

    connect(m_fetches, &ChartFetches::finished, this, &ChartController::fetchFinished);
    connect(m_fetches, &ChartFetches::waitTicked, m_display, &ChartDisplay::freshnessChanged);
    connect(m_fetches, &ChartFetches::autoRefreshFreed, this, &ChartController::autoRefreshFreed);
}

// The fetches go first (a child's destruction order is not ours to rely on): their workers call back
// into the display and the alerts.
ChartController::~ChartController()
{
    // Deleting it here also takes it out of the QObject children, and happens while the clock and
    // the other members still exist.
    delete m_fetches;
}

void ChartController::setApiBase(const QString &apiBase)
{
    m_fetches->setApiBase(apiBase);
}

void ChartController::setHttpOptions(const HttpOptions &options)
{
    m_fetches->setHttpOptions(options);
}

void ChartController::setStore(ChartStore *store)
{
    m_store = store;
    m_fetches->setStore(store);
}

void ChartController::setProductName(const QString &name)
{
    m_exports->setProductName(name);
}

void ChartController::setCoin(const QString &id, const QString &text)
{
    // Changes the query only; the charts keep their reply until a fetch starts or showStored() is
    // called.
    CoinId = id;
    m_display->setCoinText(text);
}

void ChartController::setCurrency(const QString &code, const QString &text)
{
    VsCurrency = code;
    m_display->setCurrencyText(text);
}

int ChartController::runningFetches() const
{
    return m_fetches->running();
}

bool ChartController::holdsAutoRefresh() const
{
    return m_fetches->holdsAutoRefresh();
}

bool ChartController::showStored(const StoreRead &read)
{
    const ChartQueryKey key = query();
    // An empty m_shownQuery equals no key, so the store is tried as long as nothing has been
    // shown.
    if (!m_store || m_shownQuery == key)
        return false;
    std::optional<StoredChart> stored = read ? read(key) : m_store->chart(key);
    if (!stored)
        return false;
    // A stored reply read in full: the title and the status line as a fresh one gives them, with its time.
    m_display->applyReply(stored->reply, QString(), DaysText, [] {});
    m_shownQuery = key;
    // Must follow applyReply(), which may write the present time into the status line; this
    // replaces it with the time of the download.
    m_display->showStoredTime(stored->fetched);
    return true;
}

void ChartController::startFetch()
{
    emit fetchStarted();
    // The alerts are loaded before the reply can arrive, because check() ignores a reply whose
    // coin and currency are not the loaded ones.
    m_alerts->sync();
    showStored();
    m_fetches->start();
}

void ChartController::showError(const ChartQueryKey &asked, const QString &message, int refusedWith)
{
    // Set first: showConnectionError() ends by rebuilding the tooltip and the notice, and both
    // read the refusal. A status of 0 counts as offline.
    m_display->setRefusal(RangeRefusalText(refusedWith, asked.daysText), refusedWith == 0);
    m_display->showConnectionError(message);
}

void ChartController::showReply(
    const ChartQueryKey &asked, const ChartReply &reply, const QString &text, std::function<void()> done)
{
    // A reply with an incomplete price list is still handed to the display, but it checks no
    // alerts, doesn't become the shown query and leaves the data's age as it was.
    const bool shown = reply.status == ChartReply::Status::Read && reply.pricesComplete;
    // CoinGecko answered: the wait after a 429, if any, is over before the studies ask for what they draw with it.
    if (shown)
        m_fetches->answered();
    m_display->applyReply(reply, text, DaysText, std::move(done));
    if (shown) {
        m_alerts->check(asked, reply, m_display->coinText(), m_display->currencyText());
        m_shownQuery = asked;
        m_display->shown(now());
    }
}

void ChartController::setPriceAxisReplaced(bool replaced)
{
    // The display turns measuring off and the alerts hide their lines; both have to hear of it, or
    // one would go on treating the axis as prices.
    m_display->setPriceAxisReplaced(replaced);
    m_alerts->setPriceAxisReplaced(replaced);
}

void ChartController::fetchOther(const ChartQueryKey &key, bool automatic,
    std::function<void(const ChartReply &reply)> shown,
    std::function<void(const QString &reason, int refusedWith)> failed)
{
    m_fetches->fetchOther(key, automatic, std::move(shown), std::move(failed));
}
