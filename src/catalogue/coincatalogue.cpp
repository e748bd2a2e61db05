#include "coincatalogue.h"

#include "platform/httpclient.h"
#include "platform/localeformats.h"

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

struct CoinViews
{
    std::string_view id;
    std::string_view name;
    std::string_view symbol;
};

// The three members of array element index, in one pass over its members (the first of a repeated
// member counts). Errors name what a read of "[index].id", ".name" and ".symbol" in turn meets first.
CoinViews ReadCoin(simdjson::dom::element element, size_t index)
{
    static constexpr const char *Members[3] = { "id", "name", "symbol" };
    // Three named texts rather than an array indexed by the member: they stay in registers.
    CoinViews coin;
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

QUtf8StringView CoinCatalogue::bytes(const CoinText &text) const
{
    Q_ASSERT_X(text.read == m_read, "CoinCatalogue::bytes", "a record of an earlier read");
    if (text.read != m_read || text.offset > m_texts.size() || text.size > m_texts.size() - text.offset)
        return {};
    return QUtf8StringView(m_texts.data() + text.offset, qsizetype(text.size));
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
    m_shown.clear();
    m_records.clear();
    m_texts.clear();
    m_lowered.clear();
    ++m_read;
    try {
        ReadRecords(favoriteIdList);
    } catch (...) {
        // An unreadable reply leaves an empty catalogue rather than half of one.
        m_records.clear();
        m_texts.clear();
        m_lowered.clear();
        throw;
    }
}

void CoinCatalogue::ReadRecords(const QStringList &favoriteIdList)
{
    const size_t jsonSize = size_t(m_coinListUtf8.size());
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parser.parse(m_coinListUtf8.constData(), jsonSize).get(root))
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

    // Each text with its NUL is shorter than its member in the JSON: the JSON's size is room enough.
    m_texts.reserve(jsonSize);
    const auto store = [this](std::string_view field) {
        const CoinText text { quint32(m_texts.size()), quint32(field.size()), m_read };
        m_texts.append(field);
        m_texts.push_back('\0');
        return text;
    };
    m_records.reserve(qsizetype(array.size()));
    size_t index = 0;
    for (const simdjson::dom::element element : array) {
        const CoinViews coin = ReadCoin(element, index);
        TMyRecord record;
        record.FIndex = qint32(index);
        record.FChecked = favorites.contains(coin.id);
        record.FColumn1 = store(coin.id);
        record.FColumn2 = store(coin.name);
        record.FColumn3 = store(coin.symbol);
        m_records.append(record);
        ++index;
    }
    m_lowered.resize(m_texts.size());
    std::transform(m_texts.cbegin(), m_texts.cend(), m_lowered.begin(), AsciiLower);
}

void CoinCatalogue::ListYenile(const QString &ara)
{
    m_shown.clear();
    if (ara.isEmpty()) {
        m_shown = m_records;
        return;
    }

    std::string needle = ara.toStdString();
    std::transform(needle.cbegin(), needle.cend(), needle.begin(), AsciiLower);
    const std::string_view lowered(m_lowered);
    const auto fieldHolds = [&](const CoinText &field) {
        return lowered.substr(field.offset, field.size).find(needle) != std::string_view::npos;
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
    qsizetype record = 0;
    const qsizetype count = m_records.size();
    size_t pos = 0;
    while (record < count) {
        pos = lowered.find(needle, pos);
        if (pos == std::string_view::npos)
            break;
        while (record + 1 < count && m_records[record + 1].FColumn1.offset <= pos)
            ++record;
        m_shown.append(m_records[record]);
        if (++record < count)
            pos = m_records[record].FColumn1.offset;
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
