#pragma once

#include <QColor>

class QPalette;

/// The colours the watchlist draws its rows in, taken from a palette (either look, or the desktop's own): each
/// reads at 3:1 or better on the table's base and alternate base, and the plain texts at 4.5:1 where the palette's
/// own text does.
struct WatchlistColours
{
    QColor text; ///< names and numbers
    QColor secondary; ///< symbols, unknown values, "not found on CoinGecko"
    QColor rising; ///< a change up and a 7-day line that ends higher: the candles' teal, shaded to read
    QColor falling; ///< a change down and a line that ends lower: the candles' red, shaded to read
    QColor marker; ///< the charted coin's marker

    /// The colours of a look; stale: rows drawn muted, as the chart draws data that could not be refreshed (one grey
    /// for names, numbers and changes, the sign of a change still telling up from down).
    static WatchlistColours of(const QPalette &palette, bool stale);
};

/// The colour, or the least step from it towards `towards` that reads at `ratio` or better on both backgrounds
/// (towards itself when even that doesn't); rounded to 8-bit channels as it is drawn.
QColor ReadableOn(
    const QColor &colour, const QColor &towards, const QColor &background1, const QColor &background2, double ratio);
