#pragma once

#include "chart/chartquery.h"
#include "chart/chartreader.h"
#include "chart/pricealerts.h"
#include "core/localeformats.h"

#include <QObject>
#include <QString>
#include <functional>

class ChartView;
class QAction;
class QPoint;

/// The price alerts of the coin and currency shown: the dashed lines on the price chart, the pop-up
/// menu's "Add Alert at <price>" and "Remove Alerts", and the message when a refresh of the same coin and
/// currency sees the latest price cross one.
class ChartAlerts final : public QObject
{
    Q_OBJECT

public:
    struct Keeping
    {
        std::function<PriceAlertSet(const QString &coinId, const QString &currencyCode)> load;
        /// Writes the set; false when it could not be written (the caller has said why).
        std::function<bool(const QString &coinId, const QString &currencyCode, const PriceAlertSet &alerts)> store;
    };
    /// Tells the user that an alert was crossed (title, text).
    using Notifier = std::function<void(const QString &title, const QString &text)>;

    /// query gives the coin and currency asked for now.
    ChartAlerts(ChartView *priceChart, std::function<ChartQueryKey()> query, LocaleFormats locale, QObject *parent);

    void setKeeping(Keeping keeping);
    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }

    const PriceAlertSet &alerts() const { return m_alerts; }
    QAction *addAction() const { return m_add; }
    QAction *removeAction() const { return m_remove; }
    /// Before the menu opens at globalPos: the price under the pointer into the add item's text.
    void prepareActions(const QPoint &globalPos);
    bool add(double price);
    bool removeAll();

    /// The price chart draws something else than prices on its value axis (per-cent changes): the lines are
    /// hidden and no alert can be added there, until it draws prices again.
    void setPriceAxisReplaced(bool replaced);

    /// Loads the alerts of the query's coin and currency when they are not the ones loaded.
    void sync();
    /// A reply of asked was shown: each alert its latest price crossed is told, with the names the
    /// selection shows (coinText, currencyText).
    void check(
        const ChartQueryKey &asked, const ChartReply &reply, const QString &coinText, const QString &currencyText);

private:
    void show();

    ChartView *m_chart;
    std::function<ChartQueryKey()> m_query;
    LocaleFormats m_locale;
    Keeping m_keeping;
    Notifier m_notifier;
    QString m_key; // PriceAlertKey of the alerts loaded
    PriceAlertSet m_alerts;
    AlertWatch m_watch;
    QAction *m_add = nullptr;
    QAction *m_remove = nullptr;
    double m_price = 0; // what the add item adds
    bool m_axisReplaced = false;
};
