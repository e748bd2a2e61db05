#include "coincatalogue.h"

#include "core/localeformats.h"
#include "net/httpclient.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <simdjson.h>
#include <string_view>
#include <unordered_set>

CoinListError::CoinListError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

namespace {

// memcpy for the short texts of a coin without a library call for each: up to 16 bytes are copied as two
// words that may overlap.
void CopyShort(char *target, std::string_view text)
{
    const char *source = text.data();
    const size_t size = text.size();
    if (size >= 8 && size <= 16) {
        quint64 head, tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + size - 8, 8);
        std::memcpy(target, &head, 8);
        std::memcpy(target + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        quint32 head, tail;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + size - 4, 4);
        std::memcpy(target, &head, 4);
        std::memcpy(target + size - 4, &tail, 4);
    } else if (size < 4) {
        for (size_t i = 0; i < size; ++i)
            target[i] = source[i];
    } else {
        std::memcpy(target, source, size);
    }
}

// A-Z lowered, every other byte as it is.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QString ElementPath(size_t index, const char *member)
{
    return QStringLiteral("[%1].%2").arg(index).arg(QLatin1String(member));
}

// 0, 1 or 2 for the keys "id", "name" and "symbol", else -1.
int MemberSlot(std::string_view key)
{
    switch (key.size()) {
    case 2:
        return key[0] == 'i' && key[1] == 'd' ? 0 : -1;
    case 4:
        return std::memcmp(key.data(), "name", 4) == 0 ? 1 : -1;
    case 6:
        return std::memcmp(key.data(), "symbol", 6) == 0 ? 2 : -1;
    default:
        return -1;
    }
}

// The favourite ids, for an exact test of every id of a read: compared as UTF-8 bytes, which is comparing
// the texts exactly. Most ids differ from every favourite in length, first or last byte: a 256-bit filter
// on those three spares them the hashing.
class FavoriteIds
{
public:
    explicit FavoriteIds(const QStringList &ids)
    {
        for (const QString &id : ids) {
            const std::string bytes = id.toStdString();
            const unsigned key = Key(bytes);
            m_filter[key / 64] |= quint64(1) << (key % 64);
            m_ids.insert(bytes);
        }
    }

    bool contains(std::string_view id) const
    {
        const unsigned key = Key(id);
        return (m_filter[key / 64] >> (key % 64) & 1) && m_ids.find(id) != m_ids.end();
    }

private:
    static unsigned Key(std::string_view id)
    {
        return id.empty() ? 0 : unsigned(13 * id.size() + uchar(id.front()) + 7 * uchar(id.back())) % 256;
    }

    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> m_ids;
    quint64 m_filter[4] = {};
};

struct CoinViews
{
    std::string_view id;
    std::string_view name;
    std::string_view symbol;
    unsigned found = 0; // bit 0, 1, 2: "id", "name", "symbol" is a member
    unsigned notText = 0; // the same bits: that member's value is no text
};

// The three members of a coin's element, in one pass over its members (the first of a repeated member
// counts).
CoinViews FindMembers(simdjson::dom::element element)
{
    // Three named texts rather than an array indexed by the member: they stay in registers.
    CoinViews coin;
    simdjson::dom::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return coin;
    for (const simdjson::dom::key_value_pair field : object) {
        const int slot = MemberSlot(field.key);
        if (slot < 0 || (coin.found & (1u << slot)))
            continue;
        coin.found |= 1u << slot;
        std::string_view text;
        if (field.value.get_string().get(text) != simdjson::SUCCESS)
            coin.notText |= 1u << slot;
        else if (slot == 0)
            coin.id = text;
        else if (slot == 1)
            coin.name = text;
        else
            coin.symbol = text;
    }
    return coin;
}

// The members of array element index, or the error that a read of "[index].id", ".name" and ".symbol" in
// turn meets first.
CoinViews ReadCoin(simdjson::dom::element element, size_t index)
{
    static constexpr const char *Members[3] = { "id", "name", "symbol" };
    const CoinViews coin = FindMembers(element);
    if (coin.found != 7 || coin.notText) [[unlikely]] {
        for (int i = 0; i < 3; ++i) {
            if (!(coin.found & (1u << i)))
                throw CoinListError(QStringLiteral("Path not found: %1").arg(ElementPath(index, Members[i])));
            if (coin.notText & (1u << i))
                throw CoinListError(QStringLiteral("Value at %1 is not a text").arg(ElementPath(index, Members[i])));
        }
    }
    return coin;
}

} // namespace

struct CoinCatalogue::Document
{
    // CoinListText as UTF-8 (kept so each read needn't encode it again), with room behind it for the
    // parser's reads past the end: parse(std::string) sees the room and reads the bytes where they are.
    std::string json;
    // Kept with its buffers, sized for the largest reply so far: a read of a reply no larger allocates
    // nothing. Its document, and so each element below, lasts until the next parse.
    simdjson::dom::parser parser;
    // Coin i's element in the parser's document: where CoinText 3i, 3i + 1 and 3i + 2 are found.
    std::vector<simdjson::dom::element> coins;
    // Their texts' size in bytes, a NUL after each counted: what the search's lowered copy takes.
    size_t textBytes = 0;

    void keepJson(QByteArrayView utf8)
    {
        json.clear();
        json.reserve(size_t(utf8.size()) + simdjson::SIMDJSON_PADDING);
        json.append(utf8.data(), size_t(utf8.size()));
    }
};

CoinCatalogue::CoinCatalogue()
    : m_document(std::make_unique<Document>())
{ }

CoinCatalogue::~CoinCatalogue() = default;

void CoinCatalogue::setCoinListText(const QString &text)
{
    m_coinListText = text;
    m_document->keepJson(text.toUtf8());
}

void CoinCatalogue::setCoinListReply(const QByteArray &body)
{
    m_coinListText = HttpClient::decodeText(body);
    // A valid UTF-8 body is its own encoding (without a byte-order mark): no need to encode the text again.
    const QByteArrayView bytes = body.startsWith("\xEF\xBB\xBF") ? QByteArrayView(body).sliced(3) : body;
    if (simdjson::validate_utf8(bytes.data(), size_t(bytes.size())))
        m_document->keepJson(bytes);
    else
        m_document->keepJson(m_coinListText.toUtf8());
}

QUtf8StringView CoinCatalogue::bytes(const CoinText &text) const
{
    Q_ASSERT_X(text.read == m_read, "CoinCatalogue::bytes", "a record of an earlier read");
    if (text.read != m_read || text.index / 3 >= m_document->coins.size())
        return {};
    // The element was read whole: it has the member, and it is text.
    const CoinViews coin = FindMembers(m_document->coins[text.index / 3]);
    const std::string_view bytes = text.index % 3 == 0 ? coin.id : text.index % 3 == 1 ? coin.name : coin.symbol;
    return QUtf8StringView(bytes.data(), qsizetype(bytes.size()));
}

QString CoinCatalogue::text(const CoinText &text) const
{
    return RecordText(bytes(text));
}

QList<CoinTexts> CoinCatalogue::texts(const QList<TMyRecord> &records) const
{
    QList<CoinTexts> rows;
    rows.reserve(records.size());
    for (const TMyRecord &record : records)
        rows.append({ text(record.FColumn1), text(record.FColumn2), text(record.FColumn3) });
    return rows;
}

void CoinCatalogue::DataYenile(const QStringList &favoriteIdList)
{
    // The records are overwritten in place, every member of each (emptying them first would cost a
    // second write of each); nothing sees them before the read ends.
    m_shown.clear();
    m_document->coins.clear();
    m_document->textBytes = 0;
    m_lowered.clear();
    m_loweredStart.clear();
    ++m_read;
    try {
        ReadRecords(favoriteIdList);
    } catch (...) {
        // An unreadable reply leaves an empty catalogue rather than half of one.
        m_records.clear();
        m_document->coins.clear();
        m_document->textBytes = 0;
        throw;
    }
}

void CoinCatalogue::ReadRecords(const QStringList &favoriteIdList)
{
    simdjson::dom::element root;
    if (auto error = m_document->parser.parse(m_document->json).get(root))
        throw CoinListError(QStringLiteral("Invalid JSON: %1").arg(QLatin1String(simdjson::error_message(error))));
    simdjson::dom::array array;
    if (root.get_array().get(array) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("The coin list is not a JSON array"));
    if (m_document->json.size() >= std::numeric_limits<quint32>::max())
        throw CoinListError(QStringLiteral("The coin list is too large"));

    const FavoriteIds favorites(favoriteIdList);

    // simdjson counts up to 0xFFFFFF elements; an array that long is counted again.
    size_t count = array.size();
    if (count >= 0xFFFFFF)
        count = size_t(std::distance(array.begin(), array.end()));
    // Each element takes more than 3 bytes of JSON: the number of each text fits a CoinText.
    m_records.resize(qsizetype(count));
    std::vector<simdjson::dom::element> &coins = m_document->coins;
    coins.reserve(count);
    size_t textBytes = 0;
    TMyRecord *record = m_records.data();
    quint32 index = 0;
    for (const simdjson::dom::element element : array) {
        const CoinViews coin = ReadCoin(element, index);
        *record++ = TMyRecord { .FIndex = qint32(index),
            .FColumn1 = { 3 * index, m_read },
            .FColumn2 = { 3 * index + 1, m_read },
            .FColumn3 = { 3 * index + 2, m_read },
            .FChecked = favorites.contains(coin.id) };
        coins.push_back(element);
        textBytes += coin.id.size() + coin.name.size() + coin.symbol.size() + 3;
        ++index;
    }
    m_document->textBytes = textBytes;
}

void CoinCatalogue::LowerTexts()
{
    m_lowered.resize(m_document->textBytes);
    m_loweredStart.resize(3 * m_document->coins.size() + 1);
    char *const lowered = m_lowered.data();
    quint32 *start = m_loweredStart.data();
    size_t used = 0;
    const auto append = [&](std::string_view text) {
        *start++ = quint32(used);
        CopyShort(lowered + used, text);
        lowered[used + text.size()] = '\0';
        used += text.size() + 1;
    };
    for (const simdjson::dom::element element : m_document->coins) {
        const CoinViews coin = FindMembers(element);
        append(coin.id);
        append(coin.name);
        append(coin.symbol);
    }
    *start = quint32(used);
    Q_ASSERT(used == m_lowered.size());
    std::transform(m_lowered.cbegin(), m_lowered.cend(), m_lowered.begin(), AsciiLower);
}

void CoinCatalogue::ListYenile(const QString &ara)
{
    m_shown.clear();
    if (ara.isEmpty()) {
        m_shown = m_records;
        return;
    }

    if (m_loweredStart.empty())
        LowerTexts();
    std::string needle = ara.toStdString();
    std::transform(needle.cbegin(), needle.cend(), needle.begin(), AsciiLower);
    const std::string_view lowered(m_lowered);
    const auto fieldHolds = [&](const CoinText &field) {
        const size_t start = m_loweredStart[field.index];
        return lowered.substr(start, m_loweredStart[field.index + 1] - 1 - start).find(needle)
            != std::string_view::npos;
    };

    if (needle.find('\0') != std::string::npos) {
        // The fields' NUL terminators could match inside such a needle: look at each field alone.
        for (const TMyRecord &record : std::as_const(m_records)) {
            if (fieldHolds(record.FColumn1) || fieldHolds(record.FColumn2) || fieldHolds(record.FColumn3))
                m_shown.append(record);
        }
        return;
    }

    // One search over all the texts at once: a needle without NUL can only match inside one field (every
    // field ends with NUL), so a hit names its record, and the search goes on after that record.
    const auto recordStart = [this](qsizetype record) { return m_loweredStart[3 * size_t(record)]; };
    qsizetype record = 0;
    const qsizetype count = m_records.size();
    size_t pos = 0;
    while (record < count) {
        pos = lowered.find(needle, pos);
        if (pos == std::string_view::npos)
            break;
        while (record + 1 < count && recordStart(record + 1) <= pos)
            ++record;
        m_shown.append(m_records[record]);
        if (++record < count)
            pos = recordStart(record);
    }
}

bool CoinCatalogue::toggleShown(int k)
{
    if (k < 0 || k >= m_shown.size())
        return false;
    TMyRecord &shown = m_shown[k];
    if (shown.FIndex < 0 || shown.FIndex >= m_records.size())
        return false;
    shown.FChecked = !shown.FChecked;
    m_records[shown.FIndex].FChecked = shown.FChecked;
    return true;
}

FavoriteTexts CoinCatalogue::favoriteTexts() const
{
    // The stored lists are split at every comma when read back.
    const auto keepWhole = [this](const CoinText &value) { return text(value).replace(u',', QChar(0x201A)); };
    QStringList symbols, ids, names;
    for (const TMyRecord &record : m_records) {
        if (!record.FChecked)
            continue;
        symbols.append(keepWhole(record.FColumn3));
        ids.append(keepWhole(record.FColumn1));
        names.append(keepWhole(record.FColumn2));
    }
    return { symbols.join(u','), ids.join(u','), names.join(u',') };
}

QString FormatCount(qint64 n, const LocaleFormats &locale)
{
    const QString digits = QString::number(n < 0 ? 0 - quint64(n) : quint64(n));
    QString text;
    if (n < 0)
        text.append(u'-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && !locale.thousandsSeparator.isNull())
            text.append(locale.thousandsSeparator);
        text.append(digits.at(i));
    }
    return text;
}

QString RecordText(QUtf8StringView text)
{
    if (text.size() < 3 || std::memcmp(text.data(), "\xEF\xBB\xBF", 3) != 0)
        return text.toString();
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(text.data(), text.size()));
}

QString CoinCountText(qint64 n, const LocaleFormats &locale)
{
    return FormatCount(n, locale) + (n == 1 ? QStringLiteral(" coin") : QStringLiteral(" coins"));
}
