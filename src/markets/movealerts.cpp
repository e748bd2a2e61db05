/*
 * Tells a coin's 24-hour move once per side by remembering, per id, which sides of the threshold
 * it is already past. Each update compares a row's change with that memory, reports only newly
 * passed sides and then overwrites the memory. The same memory can be pruned to a list of ids, or
 * written as text and read back.
 */
#include "movealerts.h"

#include "core/localeformats.h"
#include "marketrow.h"
#include "watchlisttext.h"

#include <QSet>
#include <QUrl>
#include <algorithm>

MoveAlerts::MoveAlerts(double thresholdPercent)
    : m_threshold(thresholdPercent)
{ }

std::vector<MoveCrossing> MoveAlerts::update(const std::vector<MarketRow> &rows)
{
    std::vector<MoveCrossing> crossings;
    for (const MarketRow &row : rows) {
        if (!row.change24h)
            continue;
        const double change = *row.change24h;
        const unsigned before = m_outside.value(row.id);
        const unsigned now = (change > m_threshold ? Above : 0u) | (change < -m_threshold ? Below : 0u);
        // Only sides not told before remain. With a threshold of 5, changes of 5.2, 6, 4.9 and 5.1
        // tell at 5.2 and again at 5.1; going from 6 straight to -6 tells Down.
        const unsigned fresh = now & ~before;
        if (fresh) {
            crossings.push_back({ row.id, row.name, row.symbol,
                fresh == Above ? MoveCrossing::Direction::Up : MoveCrossing::Direction::Down, change });
        }
        // An entry exists only while the coin is outside, so falling back inside arms the alert
        // again.
        if (now)
            m_outside.insert(row.id, now);
        else
            m_outside.remove(row.id);
    }
    return crossings;
}

void MoveAlerts::keepOnly(const QStringList &ids)
{
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    m_outside.removeIf([&](const QHash<QString, unsigned>::iterator &it) { return !kept.contains(it.key()); });
}

QString MoveAlerts::state() const
{
    QStringList parts;
    for (auto it = m_outside.cbegin(); it != m_outside.cend(); ++it) {
        // Encoding escapes colons and commas, so an id can't be mistaken for the separators.
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(it.key()));
        if (it.value() & Above)
            parts << QStringLiteral("up:") + id;
        if (it.value() & Below)
            parts << QStringLiteral("down:") + id;
    }
    // The hash has no fixed order; sorting gives equal states equal text.
    parts.sort();
    return parts.join(u',');
}

void MoveAlerts::restoreState(const QString &text)
{
    m_outside.clear();
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(u':');
        const QString side = part.left(colon);
        const QString id = QUrl::fromPercentEncoding(part.mid(colon + 1).toLatin1());
        // Without a colon, left(-1) and mid(0) both give the whole part, so a bare "up" is stopped
        // only by the colon test.
        if (colon < 0 || id.isEmpty() || (side != QLatin1String("up") && side != QLatin1String("down")))
            continue;
        m_outside[id] |= side == QLatin1String("up") ? Above : Below;
    }
}

QString MoveAlertText(const MoveCrossing &crossing, const LocaleFormats &locale)
{
    QString coin = crossing.name.isEmpty() ? crossing.id : crossing.name;
    if (!crossing.symbol.isEmpty())
        coin += QStringLiteral(" (") + crossing.symbol.toUpper() + u')';
    return QStringLiteral("%1 is %2 %3 per cent in 24 hours")
        .arg(coin, crossing.direction == MoveCrossing::Direction::Up ? QStringLiteral("up") : QStringLiteral("down"),
            PercentFigureText(crossing.change24h, locale));
}
