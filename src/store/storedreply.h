#pragma once

#include "chart/chartreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

/// A reply worth keeping for the next start: read in full (every price element read or skipped, and
/// the market caps too when there are any), with at least one price point, every point at a time the reader
/// takes (IsChartTime). Only such a reply sets the title and the "Last updated: " line, so only such a reply
/// can stand in for a fresh one.
bool IsStorableReply(const ChartReply &reply);

/// The reply in the store's compact binary form: a format version, the flags, the last price text, the
/// series (whole-millisecond times as varint deltas, values as the exact doubles) and the counts of points
/// the reader left out. An empty array for a reply that IsStorableReply() refuses.
QByteArray EncodeStoredReply(const ChartReply &reply);

/// The reply that EncodeStoredReply() wrote, the same to the last bit; nullopt for bytes of another
/// format version, cut off, with bytes left over, or describing no storable reply. Linear in the size.
std::optional<ChartReply> DecodeStoredReply(QByteArrayView bytes);
