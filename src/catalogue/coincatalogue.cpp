#include "coincatalogue.h"

#include "platform/httpclient.h"
#include "platform/localeformats.h"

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

QString ElementPath(size_t index, const char *member)
{
    return QStringLiteral("[%1].%2").arg(index).arg(QLatin1String(member));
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
    std::string_view texts[3];
    unsigned found = 0;
    unsigned notText = 0;
    simdjson::dom::object object;
    if (element.get_object().get(object) == simdjson::SUCCESS) {
        for (const simdjson::dom::key_value_pair field : object) {
            const int slot = field.key == "id" ? 0 : field.key == "name" ? 1 : field.key == "symbol" ? 2 : -1;
            if (slot < 0 || (found & (1u << slot)))
                continue;
            found |= 1u << slot;
            if (field.value.get_string().get(texts[slot]) != simdjson::SUCCESS)
                notText |= 1u << slot;
        }
    }
    if (found != 7 || notText) {
        for (int i = 0; i < 3; ++i) {
            if (!(found & (1u << i)))
                throw CoinListError(QStringLiteral("Path not found: %1").arg(ElementPath(index, Members[i])));
            if (notText & (1u << i))
                throw CoinListError(QStringLiteral("Value at %1 is not a text").arg(ElementPath(index, Members[i])));
        }
    }
    return { texts[0], texts[1], texts[2] };
}

} // namespace

void CoinCatalogue::setCoinListText(const QString &text)
{
    m_coinListText = text;
    m_coinListUtf8 = text.toUtf8();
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
}

void CoinCatalogue::DataYenile(const QStringList &favoriteIdList)
{
    m_records.clear();
    m_shown.clear();
    m_text.reset();
    m_lowered.reset();
    m_textSize = 0;
    m_fieldStart.clear();

    // Read into fresh containers and take them only when the whole reply was read, so an unreadable
    // reply leaves an empty catalogue rather than half of one.
    const simdjson::padded_string json(m_coinListUtf8.constData(), size_t(m_coinListUtf8.size()));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parser.parse(json).get(root))
        throw CoinListError(QStringLiteral("Invalid JSON: %1").arg(QLatin1String(simdjson::error_message(error))));
    simdjson::dom::array array;
    if (root.get_array().get(array) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("The coin list is not a JSON array"));
    if (json.size() >= std::numeric_limits<quint32>::max())
        throw CoinListError(QStringLiteral("The coin list is too large"));

    // The ids compared as UTF-8 bytes, which is comparing the texts exactly.
    std::vector<std::string> favoriteBytes;
    favoriteBytes.reserve(size_t(favoriteIdList.size()));
    for (const QString &id : favoriteIdList)
        favoriteBytes.push_back(id.toStdString());
    const std::unordered_set<std::string_view> favorites(favoriteBytes.cbegin(), favoriteBytes.cend());
    // Most ids have a length no favourite has: a bit per length spares them the hashing.
    quint64 favoriteLengths = 0;
    for (const std::string &id : favoriteBytes)
        favoriteLengths |= quint64(1) << std::min<size_t>(id.size(), 63);

    const size_t count = array.size();
    QList<TMyRecord> records(qsizetype(count), TMyRecord {});
    TMyRecord *record = records.data();
    // Each text with its NUL is shorter than its member in the JSON, so the JSON's size is room enough.
    size_t capacity = json.size();
    auto text = std::make_unique_for_overwrite<char[]>(capacity);
    size_t used = 0;
    std::vector<quint32> fieldStart(3 * count + 1);
    quint32 *nextStart = fieldStart.data();

    size_t index = 0;
    for (const simdjson::dom::element element : array) {
        const CoinTexts coin = ReadCoin(element, index);
        record->FIndex = qint32(index);
        record->FChecked
            = (favoriteLengths & (quint64(1) << std::min<size_t>(coin.id.size(), 63))) && favorites.contains(coin.id);
        ++record;
        for (const std::string_view field : { coin.id, coin.name, coin.symbol }) {
            if (capacity - used < field.size() + 1) {
                // Not reached for JSON that reads; kept so that no input can overrun the store.
                const size_t grown = std::max(2 * capacity, used + field.size() + 1);
                auto larger = std::make_unique_for_overwrite<char[]>(grown);
                std::memcpy(larger.get(), text.get(), used);
                text = std::move(larger);
                capacity = grown;
            }
            *nextStart++ = quint32(used);
            std::memcpy(text.get() + used, field.data(), field.size());
            text[used + field.size()] = '\0';
            used += field.size() + 1;
        }
        ++index;
    }
    *nextStart = quint32(used);

    // The views are made once the text has its final place.
    for (size_t i = 0; i < count; ++i) {
        const quint32 *start = &fieldStart[3 * i];
        records[qsizetype(i)].FColumn1 = QUtf8StringView(text.get() + start[0], start[1] - start[0] - 1);
        records[qsizetype(i)].FColumn2 = QUtf8StringView(text.get() + start[1], start[2] - start[1] - 1);
        records[qsizetype(i)].FColumn3 = QUtf8StringView(text.get() + start[2], start[3] - start[2] - 1);
    }
    auto lowered = std::make_unique_for_overwrite<char[]>(used);
    AsciiLowerCopy(text.get(), lowered.get(), used);

    m_text = std::move(text);
    m_lowered = std::move(lowered);
    m_textSize = used;
    m_records = std::move(records);
    m_fieldStart = std::move(fieldStart);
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
    const auto keepWhole = [](QUtf8StringView value) { return value.toString().replace(u',', QChar(0x201A)); };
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

QString CoinCountText(qint64 n, const LocaleFormats &locale)
{
    return FormatCount(n, locale) + (n == 1 ? QStringLiteral(" coin") : QStringLiteral(" coins"));
}
