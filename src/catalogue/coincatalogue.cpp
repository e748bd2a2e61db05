#include "coincatalogue.h"

#include "platform/httpclient.h"
#include "platform/localeformats.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <simdjson.h>
#include <unordered_set>

CoinListError::CoinListError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

namespace {

// Copies size bytes from source to target with A-Z lowered, eight bytes at a time: a byte gets 0x20
// added when it is below 0x80, at least 'A' and at most 'Z'.
void AsciiLowerCopy(const char *source, char *target, size_t size)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 High = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, source + i, 8);
        const quint64 low7 = word & ~High;
        const quint64 atLeastA = low7 + (0x80 - 'A') * Ones;
        const quint64 aboveZ = low7 + (0x80 - 'Z' - 1) * Ones;
        const quint64 upper = (atLeastA ^ aboveZ) & ~word & High;
        word |= upper >> 2;
        std::memcpy(target + i, &word, 8);
    }
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        target[i] = static_cast<char>(unsigned(c) - unsigned('A') < 26u ? c + ('a' - 'A') : c);
    }
}

// simdjson reads up to SIMDJSON_PADDING bytes past the end of its input (their values don't matter).
// Bytes read by appending mostly have that much room left already; otherwise they get it, once.
void KeepParserRoom(QByteArray &bytes)
{
    if (bytes.data_ptr().freeSpaceAtEnd() < qsizetype(simdjson::SIMDJSON_PADDING))
        bytes.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
}

// memcpy for the short texts of a coin without a library call per text: sizes up to 16 bytes are
// copied as two overlapping words.
void CopyText(char *target, const char *source, size_t size)
{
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

struct CoinTexts
{
    std::string_view id;
    std::string_view name;
    std::string_view symbol;
};

// The three members of array element index, in one pass over its members (the first of a repeated
// member counts). Errors name what a read of "[index].id", ".name" and ".symbol" in turn meets first.
CoinTexts ReadCoin(simdjson::dom::element element, size_t index)
{
    static constexpr const char *Members[3] = { "id", "name", "symbol" };
    // Three named texts rather than an array indexed by the member: they stay in registers.
    CoinTexts coin;
    unsigned found = 0;
    unsigned notText = 0;
    simdjson::dom::object object;
    if (element.get_object().get(object) == simdjson::SUCCESS) {
        for (const simdjson::dom::key_value_pair field : object) {
            const int slot = MemberSlot(field.key);
            if (slot < 0 || (found & (1u << slot)))
                continue;
            found |= 1u << slot;
            std::string_view text;
            if (field.value.get_string().get(text) != simdjson::SUCCESS)
                notText |= 1u << slot;
            else if (slot == 0)
                coin.id = text;
            else if (slot == 1)
                coin.name = text;
            else
                coin.symbol = text;
        }
    }
    if (found != 7 || notText) [[unlikely]] {
        for (int i = 0; i < 3; ++i) {
            if (!(found & (1u << i)))
                throw CoinListError(QStringLiteral("Path not found: %1").arg(ElementPath(index, Members[i])));
            if (notText & (1u << i))
                throw CoinListError(QStringLiteral("Value at %1 is not a text").arg(ElementPath(index, Members[i])));
        }
    }
    return coin;
}

} // namespace

CoinCatalogue::CoinCatalogue() = default;
CoinCatalogue::~CoinCatalogue() = default;
CoinCatalogue::CoinCatalogue(CoinCatalogue &&) noexcept = default;
CoinCatalogue &CoinCatalogue::operator=(CoinCatalogue &&) noexcept = default;

void CoinCatalogue::setCoinListText(const QString &text)
{
    m_coinListText = text;
    m_coinListUtf8 = text.toUtf8();
    KeepParserRoom(m_coinListUtf8);
}

void CoinCatalogue::setCoinListReply(const QByteArray &body)
{
    m_coinListText = HttpClient::decodeText(body);
    // A valid UTF-8 body is its own encoding (without a byte-order mark): no need to encode the text again.
    QByteArray bytes = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    if (simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())))
        m_coinListUtf8 = std::move(bytes);
    else
        m_coinListUtf8 = m_coinListText.toUtf8();
    KeepParserRoom(m_coinListUtf8);
}

void CoinCatalogue::DataYenile(const QStringList &favoriteIdList)
{
    m_shown.clear();
    m_textSize = 0;
    m_fieldStart.clear();
    // The records are overwritten in place, every member of each (no clearing first: it would cost a
    // second write of each); nothing sees them before the read ends.
    try {
        ReadRecords(favoriteIdList);
    } catch (...) {
        // An unreadable reply leaves an empty catalogue rather than half of one.
        m_records.clear();
        m_textSize = 0;
        m_fieldStart.clear();
        throw;
    }
}

void CoinCatalogue::ReadRecords(const QStringList &favoriteIdList)
{
    // The reply is read where it is when it has room for simdjson's reads past its end (see
    // KeepParserRoom), else from a copy that has.
    const size_t jsonSize = size_t(m_coinListUtf8.size());
    const char *json = m_coinListUtf8.constData();
    if (m_coinListUtf8.data_ptr().freeSpaceAtEnd() < qsizetype(simdjson::SIMDJSON_PADDING)) {
        if (m_jsonCapacity < jsonSize + simdjson::SIMDJSON_PADDING) {
            m_json.reset();
            m_jsonCapacity = 0;
            m_json = std::make_unique_for_overwrite<char[]>(jsonSize + simdjson::SIMDJSON_PADDING);
            m_jsonCapacity = jsonSize + simdjson::SIMDJSON_PADDING;
        }
        std::memcpy(m_json.get(), json, jsonSize);
        std::memset(m_json.get() + jsonSize, 0, simdjson::SIMDJSON_PADDING);
        json = m_json.get();
    }

    if (!m_parser)
        m_parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    if (auto error = m_parser->parse(json, jsonSize, false).get(root))
        throw CoinListError(QStringLiteral("Invalid JSON: %1").arg(QLatin1String(simdjson::error_message(error))));
    simdjson::dom::array array;
    if (root.get_array().get(array) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("The coin list is not a JSON array"));
    if (jsonSize >= std::numeric_limits<quint32>::max())
        throw CoinListError(QStringLiteral("The coin list is too large"));

    // The ids compared as UTF-8 bytes, which is comparing the texts exactly.
    std::vector<std::string> favoriteBytes;
    favoriteBytes.reserve(size_t(favoriteIdList.size()));
    for (const QString &id : favoriteIdList)
        favoriteBytes.push_back(id.toStdString());
    const std::unordered_set<std::string_view> favorites(favoriteBytes.cbegin(), favoriteBytes.cend());
    // Most ids share no (length, first byte, last byte) key with any favourite: a bit per key spares them
    // the hashing.
    const auto quickKey = [](std::string_view id) {
        return id.empty()
            ? 0u
            : (unsigned(uchar(id.front())) + 7u * unsigned(uchar(id.back())) + 13u * unsigned(id.size())) & 255u;
    };
    quint64 favoriteKeys[4] = {};
    for (const std::string &id : favoriteBytes)
        favoriteKeys[quickKey(id) >> 6] |= quint64(1) << (quickKey(id) & 63);

    // The records view the texts where the parser left them (kept until the next read); the search gets
    // a copy of them, each followed by a NUL, with A-Z lowered. Each text with its NUL is shorter than
    // its member in the JSON, so the JSON's size is room enough.
    const auto reserveLowered = [this](size_t size, size_t keep) {
        if (m_loweredCapacity >= size)
            return;
        auto larger = std::make_unique_for_overwrite<char[]>(size);
        if (keep > 0)
            std::memcpy(larger.get(), m_lowered.get(), keep);
        m_lowered = std::move(larger);
        m_loweredCapacity = size;
    };
    reserveLowered(std::max<size_t>(jsonSize, 1), 0);

    size_t count = array.size();
    if (count >= 0xFFFFFF) {
        // simdjson's count stops there: beyond it the elements are counted one by one.
        count = 0;
        for ([[maybe_unused]] const simdjson::dom::element element : array)
            ++count;
    }
    m_records.resize(qsizetype(count));
    TMyRecord *record = m_records.data();
    m_fieldStart.resize(3 * count + 1);
    quint32 *nextStart = m_fieldStart.data();
    size_t used = 0;

    // Copies a text with its NUL to the end of the search store and returns the text's view.
    const auto store = [&](std::string_view field) {
        // Not reached for JSON that reads; kept so that no input can overrun the store.
        if (m_loweredCapacity - used < field.size() + 1) [[unlikely]]
            reserveLowered(std::max(2 * m_loweredCapacity, used + field.size() + 1), used);
        char *target = m_lowered.get() + used;
        *nextStart++ = quint32(used);
        CopyText(target, field.data(), field.size());
        target[field.size()] = '\0';
        used += field.size() + 1;
        return QUtf8StringView(field.data(), qsizetype(field.size()));
    };

    size_t index = 0;
    for (const simdjson::dom::element element : array) {
        const CoinTexts coin = ReadCoin(element, index);
        const unsigned key = quickKey(coin.id);
        record->FIndex = qint32(index);
        record->FChecked = (favoriteKeys[key >> 6] & (quint64(1) << (key & 63))) && favorites.contains(coin.id);
        record->FColumn1 = store(coin.id);
        record->FColumn2 = store(coin.name);
        record->FColumn3 = store(coin.symbol);
        ++record;
        ++index;
    }
    *nextStart = quint32(used);
    AsciiLowerCopy(m_lowered.get(), m_lowered.get(), used);
    m_textSize = used;
}

void CoinCatalogue::ListYenile(const QString &ara)
{
    m_shown.clear();
    if (ara.isEmpty()) {
        m_shown = m_records;
        return;
    }

    std::string needle = ara.toUtf8().toStdString();
    AsciiLowerCopy(needle.data(), needle.data(), needle.size());

    const char *buffer = m_lowered.get();
    const size_t size = m_textSize;
    const qsizetype recordCount = m_records.size();

    if (needle.find('\0') != std::string::npos) {
        // The fields' NUL terminators could match inside such a needle: look at each field alone.
        for (qsizetype i = 0; i < recordCount; ++i) {
            for (int f = 0; f < 3; ++f) {
                const size_t start = m_fieldStart[size_t(3 * i + f)];
                const size_t end = m_fieldStart[size_t(3 * i + f + 1)] - 1;
                if (std::string_view(buffer + start, end - start).find(needle) != std::string_view::npos) {
                    m_shown.append(m_records.at(i));
                    break;
                }
            }
        }
        return;
    }

    // One search over the whole lowered buffer: a needle without NUL can only match inside one field
    // (every field ends with NUL), so a hit names its record, and the search goes on after that record.
    qsizetype record = 0;
    size_t pos = 0;
    while (pos < size) {
        const void *hit = memmem(buffer + pos, size - pos, needle.data(), needle.size());
        if (!hit)
            break;
        const size_t offset = size_t(static_cast<const char *>(hit) - buffer);
        while (m_fieldStart[size_t(3 * (record + 1))] <= offset)
            ++record;
        m_shown.append(m_records.at(record));
        ++record;
        if (record >= recordCount)
            break;
        pos = m_fieldStart[size_t(3 * record)];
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
    const auto keepWhole = [](QUtf8StringView value) { return RecordText(value).replace(u',', QChar(0x201A)); };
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
