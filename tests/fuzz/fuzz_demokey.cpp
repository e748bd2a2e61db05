// The Demo key's host rule on any URL: a URL that may carry the key has the API address's scheme,
// host and port; and no key that could add a header passes.

#include "coingecko/demokey.h"
#include "fuzzcheck.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    if (MaySendDemoKey(text, QStringLiteral("https://api.coingecko.test"))) {
        const QUrl url(text, QUrl::StrictMode);
        FUZZ_REQUIRE(url.scheme().toLower() == QLatin1String("https"));
        FUZZ_REQUIRE(url.host().toLower() == QLatin1String("api.coingecko.test"));
        FUZZ_REQUIRE(url.port(443) == 443);
    }
    if (IsUsableDemoKey(text)) {
        for (QChar c : text)
            FUZZ_REQUIRE(c.unicode() > 0x20 && c.unicode() < 0x7F);
    }
    return 0;
}
