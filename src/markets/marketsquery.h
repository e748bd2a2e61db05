#pragma once

#include <QString>
#include <QStringList>

/// The most ids that one coins/markets request asks for: CoinGecko's largest page.
constexpr int MarketsIdsPerRequest = 250;

/// The coins/markets requests for the ids, in their order, one per 250 ids:
/// apiBase + "/api/v3/coins/markets?vs_currency=usd&ids=a,b&sparkline=true&price_change_percentage=1h,24h,7d"
/// + "&precision=full&per_page=250&page=1". With ids given, CoinGecko still pages its answer (100 rows a page
/// unless per_page says more), so each request asks for page 1 of 250 rows: every id it names comes back.
/// Ids and the currency are percent-encoded (all but A-Z a-z 0-9 - . _ ~, as UTF-8 bytes), so that an id can't
/// split into two or add query items; valid ids are unchanged. Empty ids and repeats are asked once or not at
/// all; no ids give no requests.
QStringList MarketsRequestUrls(const QString &apiBase, const QStringList &ids, const QString &vsCurrency);
