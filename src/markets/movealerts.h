#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

struct LocaleFormats;
struct MarketRow;

/// A favourite's 24-hour change that passed the alert's bound.
struct MoveCrossing
{
    enum class Direction { Up, Down };
    QString id;
    QString name;
    QString symbol;
    Direction direction = Direction::Up;
    double change24h = 0; ///< per cent
};

/// The move alert: a favourite's 24-hour change passing +N % or -N % is told once per coin and direction,
/// and again only after it has fallen back inside (to N % or less that way). Fed every reply; its state is
/// kept as text in the settings, so that a restart doesn't tell the same move again.
class MoveAlerts
{
public:
    static constexpr double DefaultThresholdPercent = 5;

    /// thresholdPercent is N, above 0.
    explicit MoveAlerts(double thresholdPercent = DefaultThresholdPercent);

    double thresholdPercent() const { return m_threshold; }
    void setThresholdPercent(double percent) { m_threshold = percent; }

    /// The rows of a reply (the favourites'): the crossings to tell, in row order. A row whose 24-hour change
    /// is unknown, and a coin the reply lacks, keep their state.
    std::vector<MoveCrossing> update(const std::vector<MarketRow> &rows);

    /// Forgets the coins not among ids (a favourite removed).
    void keepOnly(const QStringList &ids);

    /// The coins outside the bound and which way, as text: "down:dogecoin,up:bitcoin" (ids percent-encoded,
    /// sorted), "" when none.
    QString state() const;
    /// Takes a state as state() wrote it; parts that don't read are dropped.
    void restoreState(const QString &text);

private:
    enum Side : unsigned { Above = 1, Below = 2 };
    double m_threshold;
    QHash<QString, unsigned> m_outside; ///< id -> the sides it is past, told already
};

/// What the alert tells: "Ethereum (ETH) is up 5.2 per cent in 24 hours".
QString MoveAlertText(const MoveCrossing &crossing, const LocaleFormats &locale);
