// The coin list reader and the picker's search: no crash, a read is whole or empty, the ticks are the
// favourites, and the search shows exactly the coins a plain search finds, in catalogue order. The input's
// first line is the search text, the rest the reply. One catalogue serves every input, as in the program.

#include "catalogue/coincatalogue.h"
#include "fuzzcheck.h"

#include <string>

namespace {

std::string lowered(QByteArrayView bytes)
{
    std::string s(bytes.constData(), size_t(bytes.size()));
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

bool plainMatch(const CoinCatalogue &catalogue, const TMyRecord &record, const std::string &needle)
{
    for (const CoinText &text : { record.FColumn1, record.FColumn2, record.FColumn3 }) {
        const QUtf8StringView field = catalogue.bytes(text);
        if (lowered(QByteArrayView(field.data(), field.size())).find(needle) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CoinCatalogue catalogue;
    const QByteArray bytes = FuzzBytes(data, size);
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QString search = lineEnd < 0 ? QString() : QString::fromUtf8(bytes.left(lineEnd));
    catalogue.setCoinListReply(lineEnd < 0 ? bytes : bytes.mid(lineEnd + 1));

    const QStringList favourites = { QStringLiteral("bitcoin"), QString(), QStringLiteral("Ethereum") };
    bool read = true;
    try {
        catalogue.DataYenile(favourites);
    } catch (const CoinListError &error) {
        FUZZ_REQUIRE(!error.message().isEmpty());
        read = false;
    }
    const QList<TMyRecord> &records = catalogue.MyRecords();
    FUZZ_REQUIRE(read || records.isEmpty());
    FUZZ_REQUIRE(catalogue.ShownRecords().isEmpty());
    for (qsizetype i = 0; i < records.size(); ++i) {
        FUZZ_REQUIRE(records[i].FIndex == i);
        FUZZ_REQUIRE(records[i].FChecked == favourites.contains(catalogue.text(records[i].FColumn1)));
    }

    catalogue.ListYenile(search);
    const QList<TMyRecord> &shown = catalogue.ShownRecords();
    const std::string needle = lowered(search.toUtf8());
    qsizetype next = 0;
    for (const TMyRecord &record : records) {
        if (!search.isEmpty() && !plainMatch(catalogue, record, needle))
            continue;
        FUZZ_REQUIRE(next < shown.size() && shown[next].FIndex == record.FIndex);
        ++next;
    }
    FUZZ_REQUIRE(next == shown.size());

    if (!shown.isEmpty()) {
        const bool before = shown[0].FChecked;
        FUZZ_REQUIRE(catalogue.toggleShown(0));
        FUZZ_REQUIRE(shown[0].FChecked != before && records[shown[0].FIndex].FChecked != before);
    }
    FUZZ_REQUIRE(!catalogue.toggleShown(int(shown.size())));

    // The stored favourites split back into one entry per ticked coin.
    qsizetype ticked = 0;
    bool emptyId = false;
    for (const TMyRecord &record : records) {
        if (record.FChecked) {
            ++ticked;
            emptyId = emptyId || catalogue.bytes(record.FColumn1).isEmpty();
        }
    }
    const FavoriteTexts texts = catalogue.favoriteTexts();
    if (!emptyId)
        FUZZ_REQUIRE((texts.ids.isEmpty() ? 0 : texts.ids.split(u',').size()) == ticked);
    FUZZ_REQUIRE(texts.names.count(u',') == texts.ids.count(u','));
    return 0;
}
