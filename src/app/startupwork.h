#pragma once

#include "chart/chartquery.h"
#include "store/chartstore.h"

#include <QImage>
#include <QList>

#include <future>
#include <optional>
#include <thread>

class Settings;

/// The days box's range: the window keeps the days within it, and so does the start query.
constexpr int FirstDays = 1;
constexpr int LastDays = 999999;

/// The chart query the window starts with, worked out from the settings as the window sets its controls from them:
/// the kept coin among the favourites, the kept currency (else the first), the kept days within the days box's range.
/// Empty when the kept coin is not among the favourites: the chart then keeps the query it had.
std::optional<ChartQueryKey> StartChartQuery(const Settings &settings);

/// Work the first window needs but that needn't wait for the window to be built, done on a thread of its own while the
/// main thread builds the window (and waits for the desktop's session bus): the font database, the start query's chart
/// from the local store and the window's icon. Each result is
/// waited for where it is used. Make it on the GUI thread before any control; the destructor waits for the thread.
class StartupWork
{
public:
    /// store is read for query on the thread; store outlives this object.
    StartupWork(const ChartStore &store, std::optional<ChartQueryKey> query);
    ~StartupWork();
    StartupWork(const StartupWork &) = delete;
    StartupWork &operator=(const StartupWork &) = delete;

    /// The stored chart of key: the read done ahead when it was for key (once), else a read now.
    std::optional<StoredChart> storedChart(const ChartQueryKey &key);
    /// The program's icon in the sizes the window system is given (16, 32, 64 and 128 pixels), drawn ahead; waits for
    /// them. Empty when they couldn't be drawn.
    QList<QImage> windowIconImages();

private:
    const ChartStore &m_store;
    std::optional<ChartQueryKey> m_query;
    std::promise<std::optional<StoredChart>> m_chartRead;
    std::future<std::optional<StoredChart>> m_chart;
    std::promise<QList<QImage>> m_windowIconDrawn;
    std::future<QList<QImage>> m_windowIcon;
    std::thread m_thread; // last: it starts when the rest is ready
};
