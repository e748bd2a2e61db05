/*
 * Keeps the price alerts of the selected coin and currency in step with the price chart, the menu
 * items and the store. sync() loads the set when the query's key changes, and show() turns it into
 * chart lines. Changes go through add() and removeAll(), which store the new set before taking it
 * over. check() compares a reply's latest price with the loaded set, so sync() must have run for
 * that selection first.
 */
#include "chartalerts.h"

#include "chart/fullprecision.h"
#include "chart/view/chartview.h"

#include <QAction>
#include <QApplication>

#include <cmath>
#include <limits>

ChartAlerts::ChartAlerts(
    ChartView *priceChart, std::function<ChartQueryKey()> query, LocaleFormats locale, QObject *parent)
    : QObject(parent)
    , m_chart(priceChart)
    , m_query(std::move(query))
    , m_locale(std::move(locale))
{
    m_add = new QAction(QStringLiteral("Add Alert"), this);
    m_add->setObjectName(QStringLiteral("AddAlert"));
    // m_price is read at the click, but prepareActions() set it when the menu opened: the price
    // added is the one the item's text names.
    connect(m_add, &QAction::triggered, this, [this] { add(m_price); });
    m_remove = new QAction(QStringLiteral("Remove Alerts"), this);
    m_remove->setObjectName(QStringLiteral("RemoveAlerts"));
    connect(m_remove, &QAction::triggered, this, &ChartAlerts::removeAll);
}

void ChartAlerts::setKeeping(Keeping keeping)
{
    m_keeping = std::move(keeping);
    // Without a key, sync() sees a change and loads through the new functions, even for the same
    // coin and currency.
    m_key.clear();
    sync();
}

void ChartAlerts::sync()
{
    const ChartQueryKey query = m_query();
    const QString key = PriceAlertKey(query.coinId, query.vsCurrency);
    if (key == m_key)
        return;
    m_key = key;
    // Without a loader each newly selected coin or currency starts with no alerts.
    m_alerts = m_keeping.load ? m_keeping.load(query.coinId, query.vsCurrency) : PriceAlertSet();
    show();
}

void ChartAlerts::show()
{
    std::vector<AlertLine> lines;
    lines.reserve(size_t(m_alerts.size()));
    // Prices have no place on an axis of something else.
    for (double price : m_axisReplaced ? std::vector<double>() : m_alerts.prices())
        lines.push_back({ price, FullPrecisionPrice(price, m_locale) });
    m_chart->setAlertLines(std::move(lines));
}

void ChartAlerts::setPriceAxisReplaced(bool replaced)
{
    if (m_axisReplaced == replaced)
        return;
    m_axisReplaced = replaced;
    show();
}

void ChartAlerts::prepareActions(const QPoint &globalPos)
{
    sync();
    const QPoint pos = m_chart->mapFromGlobal(globalPos);
    const QRect plot = m_chart->plotRect();
    // NaN stands for "no price here": an empty chart, or a pointer above or below the plot. The
    // finite check below then disables the add item.
    m_price = std::numeric_limits<double>::quiet_NaN();
    if (m_chart->count() > 0 && pos.y() >= plot.top() && pos.y() <= plot.bottom())
        m_price = AlertPriceAt(m_chart->valueAtRow(pos.y()), m_chart->valuePerPixelAt(pos.y()));
    const bool can = std::isfinite(m_price) && !m_axisReplaced;
    m_add->setEnabled(can);
    m_add->setText(can ? QStringLiteral("Add Alert at %1").arg(FullPrecisionPrice(m_price, m_locale))
                       : QStringLiteral("Add Alert"));
    m_remove->setEnabled(!m_alerts.isEmpty());
}

bool ChartAlerts::add(double price)
{
    sync();
    // The change is made on a copy and stored first. When the set refuses the price or the store
    // fails, the lines and m_alerts stay as they were.
    PriceAlertSet changed = m_alerts;
    if (!changed.add(price))
        return false;
    const ChartQueryKey query = m_query();
    if (m_keeping.store && !m_keeping.store(query.coinId, query.vsCurrency, changed))
        return false;
    m_alerts = std::move(changed);
    show();
    return true;
}

bool ChartAlerts::removeAll()
{
    sync();
    if (m_alerts.isEmpty())
        return false;
    const ChartQueryKey query = m_query();
    // Removing all alerts is stored as an empty set; if that fails, the alerts stay on the chart.
    if (m_keeping.store && !m_keeping.store(query.coinId, query.vsCurrency, PriceAlertSet()))
        return false;
    m_alerts.clear();
    show();
    return true;
}

void ChartAlerts::check(
    const ChartQueryKey &asked, const ChartReply &reply, const QString &coinText, const QString &currencyText)
{
    if (reply.priceY.empty())
        return;
    // Another coin or currency than the alerts loaded: its first price crosses nothing.
    const QString key = PriceAlertKey(asked.coinId, asked.vsCurrency);
    if (key != m_key) {
        // Dropping the watch's memory keeps a price of one selection from being compared with that
        // of another.
        m_watch.forget();
        return;
    }
    const double latest = reply.priceY.back();
    // One refresh may cross several alerts; each gets its own beep and message.
    for (const AlertCrossing &crossing : m_watch.update(key, latest, m_alerts)) {
        QApplication::beep();
        const QString text
            = QStringLiteral("%1 %2 %3 %4 (now %5 %4)")
                  .arg(coinText,
                      crossing.direction == CrossDirection::Up ? QStringLiteral("rose to") : QStringLiteral("fell to"),
                      FullPrecisionPrice(crossing.price, m_locale), currencyText, FullPrecisionPrice(latest, m_locale));
        if (m_notifier)
            m_notifier(QStringLiteral("Price alert"), text);
    }
}
