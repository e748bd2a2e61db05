#pragma once

#include <QString>

struct LocaleFormats;

/// A CoinGecko time stamp (milliseconds since 1970 UTC, as decimal text) as the locale's short date, a blank
/// and its long time, in UTC; the date alone at exactly midnight. Text that is not a whole signed 64-bit
/// number counts as 0; the milliseconds are dropped (truncated toward zero).
QString TimestampToText(const QString &msText, const LocaleFormats &locale);

/// The same for a time stamp held as a number: it is first written as its shortest decimal text with at
/// most 15 significant digits (FloatToStr), so a fraction or a value of 1e15 or more reads as 0.
QString TimestampToText(double ms, const LocaleFormats &locale);

/// Whether a time stamp (milliseconds since 1970 UTC) lies from 1970-01-01 up to the end of 9999: the times
/// whose date can be written. A chart leaves out points at other times.
bool IsChartTime(double ms);
