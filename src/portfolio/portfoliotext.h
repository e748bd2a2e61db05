#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/csvtext.h"

// The texts that the portfolio's files and the command line share: numbers read back, UTC dates in ISO 8601,
// and outside text made safe to show in a message. Numbers and fields are written by core/csvtext.h.

/// A finite number written with "." as its decimal separator and an optional exponent, the whole text and
/// nothing else: no blanks, no "+" in front, no thousands separators, no "inf" or "nan". "-0" reads as 0.
std::optional<double> ParseDecimalNumber(QByteArrayView text);

/// The earliest and latest times the portfolio takes: 1970-01-01 and the end of 9999-12-31, UTC.
constexpr qint64 EarliestTimeMs = 0;
constexpr qint64 LatestTimeMs = 253402300799999;

/// The time in ISO 8601 UTC: "2024-03-01" at midnight, else "2024-03-01T14:30:00Z", with ".250" before the
/// "Z" when it has milliseconds. Times outside EarliestTimeMs..LatestTimeMs give an empty text.
QString UtcDateText(qint64 ms);

/// Reads "2024-03-01" (midnight UTC) or "2024-03-01T14:30Z", "2024-03-01T14:30:00Z" and
/// "2024-03-01T14:30:00.250Z" (one to three digits after the point). Only UTC ("Z"): a time without a zone
/// would be a guess. nullopt for anything else, and for dates that don't exist (2023-02-29).
std::optional<qint64> ParseUtcDate(QByteArrayView text);

/// Outside text quoted in a message: control characters shown as TerminalText shows them (never obeyed), and cut
/// after maxChars characters with "..." added.
QString VisibleText(QStringView text, qsizetype maxChars = 40);
