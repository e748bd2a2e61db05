/*
 * Runs a repeating timer that asks for chart refreshes through the refreshDue signal and doesn't
 * fetch anything itself. Both ways of switching on, restore at start-up and the menu click, set
 * the interval before start, because start also reports that interval to the chart display. The
 * chart controller can hold refreshes back: the timer keeps running meanwhile, and its ticks are
 * dropped.
 */
#include "autorefresh.h"

#include "app/settings.h"
#include "chart/chartcontroller.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QTimer>
#include <QWidget>

#include <climits>

AutoRefresh::AutoRefresh(QAction *item, Settings &settings, ChartController &chart, QWidget *window)
    : QObject(window)
    , m_settings(settings)
    , m_chart(chart)
    , m_window(window)
    , AutoRefreshChart1(item)
{
    TimerRefresh = new QTimer(this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    TimerRefresh->setInterval(60000);
    connect(TimerRefresh, &QTimer::timeout, this, &AutoRefresh::tick);
    connect(AutoRefreshChart1, &QAction::triggered, this, &AutoRefresh::AutoRefreshChart1Click);
    // When CoinGecko's wait ends, one refresh runs and the interval goes on from there.
    connect(&m_chart, &ChartController::autoRefreshFreed, this, [this] {
        // The timer runs only while auto-refresh is on, so the end of a wait causes no refresh
        // after it was switched off. Calling start on a running timer begins a full new interval.
        if (TimerRefresh->isActive()) {
            emit refreshDue();
            TimerRefresh->start();
        }
    });
}

void AutoRefresh::tick()
{
    if (!m_chart.holdsAutoRefresh())
        emit refreshDue();
}

void AutoRefresh::restore()
{
    if (!m_settings.isOn(SettingKey::AutoRefresh))
        return;
    AutoRefreshChart1->setChecked(true);
    setInterval(m_settings.integer(SettingKey::AutoRefreshInterval));
    start();
}

// For example, 0 seconds gives 1000 ms, and 3000000 seconds is cut to 2147483647 ms. The 64-bit
// parameter keeps the multiplication from overflowing before the cut.
void AutoRefresh::setInterval(qint64 seconds)
{
    // Below a second counts as a second; beyond what the timer can hold (about 24.8 days), the longest it takes.
    const qint64 ms = qBound<qint64>(1000, seconds * 1000, qint64(INT_MAX));
    TimerRefresh->setInterval(int(ms));
}

void AutoRefresh::start()
{
    TimerRefresh->start();
    m_chart.display().setAutoRefreshShown(true, TimerRefresh->interval() / 1000);
}

void AutoRefresh::AutoRefreshChart1Click()
{
    // The setting says which way the user goes; the mark follows what is done.
    if (m_settings.isOn(SettingKey::AutoRefresh)) {
        AutoRefreshChart1->setChecked(false);
        TimerRefresh->stop();
        m_chart.display().setAutoRefreshShown(false, 0);
        m_settings.storeOn(SettingKey::AutoRefresh, false);
        return;
    }

    // The click has already set the mark, so it is cleared while the prompt is open and stays
    // cleared on cancel.
    AutoRefreshChart1->setChecked(false);
    bool ok = false;
    int proposed = m_settings.text(SettingKey::AutoRefreshInterval).toInt(&ok);
    if (!ok)
        proposed = 60;
    const std::optional<QString> entered = Dialogs::inputText(
        m_window, QStringLiteral("Auto-Refresh"), QStringLiteral("Interval (seconds):"), QString::number(proposed));
    if (entered) {
        // Text that is no whole number, such as "abc", becomes 60, while "-5" is raised to 1.
        int seconds = entered->toInt(&ok);
        if (!ok)
            seconds = 60;
        seconds = qMax(1, seconds);
        AutoRefreshChart1->setChecked(true);
        setInterval(seconds);
        start();
        m_settings.setOn(SettingKey::AutoRefresh, true);
        m_settings.setInteger(SettingKey::AutoRefreshInterval, seconds);
    }
    m_settings.write();
}
