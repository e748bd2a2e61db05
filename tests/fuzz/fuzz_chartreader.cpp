// The market-chart reader with what it feeds (title and CSV lines): no crash, no unbounded recursion, its
// results consistent, and the same reply read alike as bytes, as the text a download decodes, and in place
// with stale bytes after it.

#include "chart/chartreader.h"
#include "chart/pricecsv.h"
#include "chart/timestamptotext.h"
#include "core/localeformats.h"
#include "core/utf8.h"
#include "fuzzcheck.h"
#include "net/httpclient.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool same(const ChartReply &a, const ChartReply &b)
{
    return a.status == b.status && a.priceX == b.priceX && a.priceY == b.priceY && a.pricesComplete == b.pricesComplete
        && a.lastPriceText == b.lastPriceText && a.hasMarketCaps == b.hasMarketCaps && a.capX == b.capX
        && a.capY == b.capY && a.marketCapsComplete == b.marketCapsComplete && a.hasVolumes == b.hasVolumes
        && a.volumeX == b.volumeX && a.volumeY == b.volumeY && a.droppedPrices == b.droppedPrices
        && a.droppedCaps == b.droppedCaps && a.droppedVolumes == b.droppedVolumes;
}

void checkConsistent(const ChartReply &r)
{
    FUZZ_REQUIRE(r.priceX.size() == r.priceY.size());
    FUZZ_REQUIRE(r.capX.size() == r.capY.size());
    FUZZ_REQUIRE(r.volumeX.size() == r.volumeY.size());
    // Every point kept has a time a date can be written for; the others are counted.
    for (const std::vector<double> *xs : { &r.priceX, &r.capX, &r.volumeX })
        FUZZ_REQUIRE(std::all_of(xs->begin(), xs->end(), IsChartTime));
    FUZZ_REQUIRE(r.droppedPrices >= 0 && r.droppedCaps >= 0 && r.droppedVolumes >= 0);
    FUZZ_REQUIRE(r.hasMarketCaps || r.droppedCaps == 0);
    FUZZ_REQUIRE(r.hasVolumes || r.droppedVolumes == 0);
    if (r.status != ChartReply::Status::Read) {
        FUZZ_REQUIRE(r.priceX.empty() && r.capX.empty() && r.lastPriceText.isEmpty() && !r.hasMarketCaps);
        FUZZ_REQUIRE(r.volumeX.empty() && !r.hasVolumes && r.droppedPrices == 0);
        return;
    }
    FUZZ_REQUIRE(!r.hasVolumes || r.pricesComplete);
    FUZZ_REQUIRE(r.hasVolumes || r.volumeX.empty());
    FUZZ_REQUIRE(r.lastPriceText.isEmpty() == r.priceX.empty());
    FUZZ_REQUIRE(!r.hasMarketCaps || r.pricesComplete);
    FUZZ_REQUIRE(r.hasMarketCaps || r.capX.empty());
}

// A plain recursive-descent reading of RFC 8259 JSON, nested at most 1024 arrays and objects deep, with
// escaped surrogates only in pairs (as simdjson unescapes them). It tells what the reader's status must be.
class PlainJson
{
public:
    enum class Kind { Invalid, Object, Other };
    struct Result
    {
        Kind root = Kind::Invalid;
        bool pricesNonEmptyArray = false; ///< the first member named "prices" is an array with items
    };

    static Result read(QByteArrayView json)
    {
        if (!FuzzValidUtf8(json))
            return {};
        PlainJson r(json.data(), json.data() + json.size());
        Result result;
        r.blanks();
        const bool isObject = r.p < r.end && *r.p == '{';
        if (!r.value(1, &result.pricesNonEmptyArray))
            return {};
        r.blanks();
        if (r.p != r.end)
            return {};
        result.root = isObject ? Kind::Object : Kind::Other;
        return result;
    }

private:
    PlainJson(const char *begin, const char *end)
        : p(begin)
        , end(end)
    { }

    void blanks()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    bool take(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    bool digits()
    {
        const char *start = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > start;
    }
    bool number()
    {
        take('-');
        if (!take('0') && !(p < end && *p >= '1' && *p <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }
    bool hex4(unsigned &code)
    {
        code = 0;
        for (int i = 0; i < 4; ++i, ++p) {
            if (p >= end)
                return false;
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return false;
            code = code * 16 + unsigned(digit);
        }
        return true;
    }
    // A string; its unescaped text goes to out when given.
    bool string(std::string *out)
    {
        if (!take('"'))
            return false;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\') {
                if (out)
                    out->push_back(char(c));
                continue;
            }
            if (p >= end)
                return false;
            const char e = *p++;
            static const std::string simple = "\"\\/bfnrt";
            static const std::string meaning = "\"\\/\b\f\n\r\t";
            if (const size_t k = simple.find(e); k != std::string::npos && e != 'u') {
                if (out)
                    out->push_back(meaning[k]);
                continue;
            }
            if (e != 'u')
                return false;
            unsigned code = 0;
            if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF))
                return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
                unsigned low = 0;
                if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out) {
                const char32_t point = code;
                out->append(QString::fromUcs4(&point, 1).toStdString());
            }
        }
        return false;
    }
    // A value at nesting level `level` (a container here is the level-th one open).
    bool value(int level, bool *pricesNonEmptyArray)
    {
        blanks();
        if (p >= end)
            return false;
        switch (*p) {
        case '{': {
            if (level > 1024)
                return false;
            ++p;
            blanks();
            if (take('}'))
                return true;
            bool pricesSeen = false;
            do {
                blanks();
                std::string key;
                if (!string(&key))
                    return false;
                blanks();
                if (!take(':'))
                    return false;
                const bool isPrices = pricesNonEmptyArray && key == "prices" && !pricesSeen;
                pricesSeen = pricesSeen || key == "prices";
                blanks();
                const bool isArray = p < end && *p == '[';
                const char *start = p;
                if (!value(level + 1, nullptr))
                    return false;
                if (isPrices && isArray) {
                    // "[" blanks "]" is empty; anything else has an item.
                    const char *q = start + 1;
                    while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r')
                        ++q;
                    *pricesNonEmptyArray = *q != ']';
                }
                blanks();
            } while (take(','));
            return take('}');
        }
        case '[':
            if (level > 1024)
                return false;
            ++p;
            blanks();
            if (take(']'))
                return true;
            do {
                if (!value(level + 1, nullptr))
                    return false;
                blanks();
            } while (take(','));
            return take(']');
        case '"':
            return string(nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }
    bool literal(std::string_view word)
    {
        if (size_t(end - p) < word.size() || std::string_view(p, word.size()) != word)
            return false;
        p += word.size();
        return true;
    }

    const char *p;
    const char *end;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const ChartReply reply = ReadChartReply(bytes);
    checkConsistent(reply);

    // Unusable exactly when the reply is no JSON, or an object without a non-empty "prices" array.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const PlainJson::Result plain = PlainJson::read(QByteArrayView(bytes).sliced(bom ? 3 : 0));
    switch (plain.root) {
    case PlainJson::Kind::Invalid:
        FUZZ_REQUIRE(reply.status == ChartReply::Status::Unusable);
        break;
    case PlainJson::Kind::Other:
        FUZZ_REQUIRE(reply.status == ChartReply::Status::NotAnObject);
        break;
    case PlainJson::Kind::Object:
        FUZZ_REQUIRE(
            reply.status == (plain.pricesNonEmptyArray ? ChartReply::Status::Read : ChartReply::Status::Unusable));
        break;
    }

    // In place, with what an earlier, longer content left in the spare room.
    QByteArray roomy(qsizetype(size) + 200, 'A');
    roomy.resize(qsizetype(size));
    if (size > 0)
        std::memcpy(roomy.data(), data, size);
    FUZZ_REQUIRE(same(ReadChartReply(roomy), reply));

    // The route of a download: the decoded text, its lines joined by CR LF. Text that came from valid
    // UTF-8 reads as the bytes do (the Windows-1252 fallback makes other bytes into other text).
    const QString text = HttpClient::decodeTextLines(bytes);
    if (!text.isEmpty()) {
        const ChartReply fromText = ReadChartReply(text);
        checkConsistent(fromText);
        if (DecodeUtf8Strictly(bytes))
            FUZZ_REQUIRE(same(fromText, reply));
    }

    if (reply.status == ChartReply::Status::Read) {
        for (const LocaleFormats &locale : { LocaleFormats::enUS(), LocaleFormats::deDE() }) {
            const QString title
                = ChartTitle(QStringLiteral("Bitcoin (btc)"), reply.lastPriceText, QStringLiteral("USD"), locale);
            FUZZ_REQUIRE(title.isEmpty() == reply.lastPriceText.isEmpty());
            const QByteArray csv = PriceCsv(reply.priceX, reply.priceY, locale);
            FUZZ_REQUIRE(csv.count("\r\n") == qsizetype(reply.priceX.size()));
        }
    }
    return 0;
}
