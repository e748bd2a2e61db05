#include "startupwork.h"

#include "app/settings.h"
#include "widgets/icons.h"

#include <QFontDatabase>

#include <algorithm>

namespace {

// The sizes of a window's icon that the X11 window system is given when the icon is a drawing.
const QList<int> WindowIconSides { 16, 32, 64, 128 };

// Hands what work gives, or what it threw, to promise.
template <typename T, typename Work> void Fulfil(std::promise<T> &promise, Work work)
{
    try {
        promise.set_value(work());
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
}

} // namespace

std::optional<ChartQueryKey> StartChartQuery(const Settings &settings)
{
    const FavoriteLists favorites = FavoriteLists::build(settings.favorites(SettingKey::FavoriteIds),
        settings.favorites(SettingKey::FavoriteNames), settings.favorites(SettingKey::FavoriteSymbols));
    const QString coin = settings.text(SettingKey::Cryptocurrency);
    // One item text per id.
    const qsizetype coinIndex = coin.isEmpty() ? -1 : favorites.itemTexts().indexOf(coin);
    if (coinIndex < 0)
        return std::nullopt;

    const QString price = settings.text(SettingKey::Price);
    const auto &currencies = Currencies();
    const auto currency
        = std::find_if(currencies.cbegin(), currencies.cend(), [&](const Currency &c) { return c.text == price; });
    const Currency &chosen = currency == currencies.cend() ? currencies.first() : *currency;

    const int days = std::clamp(settings.integer(SettingKey::Days), FirstDays, LastDays);
    return ChartQueryKey { favorites.ids[coinIndex], chosen.code, DaysTextFor(days) };
}

StartupWork::StartupWork(const ChartStore &store, std::optional<ChartQueryKey> query)
    : m_store(store)
    , m_query(std::move(query))
    , m_chart(m_chartRead.get_future())
    , m_windowIcon(m_windowIconDrawn.get_future())
{
    m_thread = std::thread([this] {
        // Fontconfig's configuration and the list of fonts, for the whole program: the first text of the window needs
        // them, and the main thread is still making its first controls.
        QFontDatabase::families();
        Fulfil(m_chartRead, [this] { return m_query ? m_store.chart(*m_query) : std::optional<StoredChart>(); });
        // The program's own drawing has fixed colours.
        Fulfil(m_windowIconDrawn,
            [] { return DrawSvgImages(QStringLiteral(":/icons/app.svg"), WindowIconSides, Qt::black); });
    });
}

StartupWork::~StartupWork()
{
    m_thread.join();
}

std::optional<StoredChart> StartupWork::storedChart(const ChartQueryKey &key)
{
    if (m_chart.valid() && m_query == key)
        return m_chart.get();
    return m_store.chart(key);
}

QList<QImage> StartupWork::windowIconImages()
{
    return m_windowIcon.valid() ? m_windowIcon.get() : QList<QImage>();
}
