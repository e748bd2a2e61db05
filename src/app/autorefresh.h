#pragma once

#include <QObject>

class ChartController;
class QAction;
class QTimer;
class QWidget;
class Settings;

/// The Settings menu's "Auto-Refresh Chart": the prompt for the interval, the timer, and the stored
/// choice. An automatic refresh waits while CoinGecko asked to (a 429) and goes on at its interval after.
class AutoRefresh final : public QObject
{
    Q_OBJECT

public:
    /// item is the menu's switch.
    AutoRefresh(QAction *item, Settings &settings, ChartController &chart, QWidget *window);

    /// The stored choice at start-up: on, at the stored interval, or off. Nothing is written.
    void restore();

    void AutoRefreshChart1Click();

signals:
    /// An automatic refresh is due.
    void refreshDue();

private:
    void setInterval(qint64 seconds);
    void start();
    void tick();

    Settings &m_settings;
    ChartController &m_chart;
    QWidget *m_window;
    QAction *AutoRefreshChart1;
    QTimer *TimerRefresh;
};
