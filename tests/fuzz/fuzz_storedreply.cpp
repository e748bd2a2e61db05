// The store's form of a chart reply: any bytes decode to nothing or to a storable reply that is stored
// and read again alike; and any reply the reader makes that may be stored comes back to the last bit.

#include "fuzzcheck.h"
#include "store/storedreply.h"

#include <cstring>

namespace {

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool same(const ChartReply &a, const ChartReply &b)
{
    return a.status == b.status && a.pricesComplete == b.pricesComplete && a.hasMarketCaps == b.hasMarketCaps
        && a.marketCapsComplete == b.marketCapsComplete && a.lastPriceText == b.lastPriceText
        && sameBits(a.priceX, b.priceX) && sameBits(a.priceY, b.priceY) && sameBits(a.capX, b.capX)
        && sameBits(a.capY, b.capY) && a.hasVolumes == b.hasVolumes && sameBits(a.volumeX, b.volumeX)
        && sameBits(a.volumeY, b.volumeY) && a.droppedPrices == b.droppedPrices && a.droppedCaps == b.droppedCaps
        && a.droppedVolumes == b.droppedVolumes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);

    if (const std::optional<ChartReply> decoded = DecodeStoredReply(bytes)) {
        FUZZ_REQUIRE(IsStorableReply(*decoded));
        const std::optional<ChartReply> again = DecodeStoredReply(EncodeStoredReply(*decoded));
        FUZZ_REQUIRE(again && same(*again, *decoded));
    }

    const ChartReply read = ReadChartReply(bytes);
    const QByteArray stored = EncodeStoredReply(read);
    FUZZ_REQUIRE(stored.isEmpty() != IsStorableReply(read));
    if (!stored.isEmpty()) {
        const std::optional<ChartReply> back = DecodeStoredReply(stored);
        FUZZ_REQUIRE(back && same(*back, read));
    }
    return 0;
}
