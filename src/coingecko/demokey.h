#pragma once

#include <QString>
#include <QStringView>

/// The request header that carries a CoinGecko Demo API key.
inline constexpr char DemoKeyHeader[] = "x-cg-demo-api-key";

/// Whether a request to `url` may carry the Demo API key: its scheme, host and port are exactly those of
/// the configured CoinGecko API address (host names regardless of letter case, default ports filled in),
/// and that address is https, or plain http on the loopback host of the offline demo and the tests
/// (127.x.x.x, ::1, localhost). So the key goes to CoinGecko's API and nowhere else: not to the maker's
/// site, not to a look-alike host, not over plain http. Ask again for every hop of a redirect.
bool MaySendDemoKey(const QString &url, const QString &coinGeckoApi);

/// A key that can go into the header as it is: 1 to 128 visible ASCII characters, no blank or line
/// break, so that no key can add a header of its own.
bool IsUsableDemoKey(QStringView key);

/// Why IsUsableDemoKey() refuses the key, for a notice that must not show the key itself: "it is empty",
/// "it is longer than 128 characters", "it holds a blank or a control character", "it holds a
/// character that is not ASCII". Empty for a usable key.
QString DemoKeyProblem(QStringView key);

struct HttpOptions;

/// base with the Demo API key as the x-cg-demo-api-key header of every request that may carry it
/// (MaySendDemoKey against coinGeckoApi, and IsUsableDemoKey), and of no other. An empty key adds nothing.
HttpOptions WithDemoKey(HttpOptions base, const QString &key, const QString &coinGeckoApi);
