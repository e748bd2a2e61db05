#include "coincatalogue.h"

#include "platform/httpclient.h"
#include "platform/localeformats.h"

#include <QSet>
#include <cstring>
#include <limits>
#include <simdjson.h>

CoinListError::CoinListError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

namespace {

constexpr char AsciiLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

void AppendLowered(std::string &buffer, std::string_view text)
{
    const size_t start = buffer.size();
    buffer.append(text);
    for (size_t i = start; i < buffer.size(); ++i)
        buffer[i] = AsciiLowerChar(buffer[i]);
    buffer.push_back('\0');
}

QString ElementPath(size_t index, const char *member)
{
    return QStringLiteral("[%1].%2").arg(index).arg(QLatin1String(member));
}

std::string_view ReadMember(simdjson::dom::element element, size_t index, const char *member)
{
    simdjson::dom::object object;
    simdjson::dom::element value;
    if (element.get_object().get(object) != simdjson::SUCCESS || object[member].get(value) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("Path not found: %1").arg(ElementPath(index, member)));
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("Value at %1 is not a text").arg(ElementPath(index, member)));
    return text;
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
    m_lowered.clear();
    m_fieldStart.clear();

    // Read into fresh containers and take them only when the whole reply was read, so an unreadable
    // reply leaves an empty catalogue rather than half of one.
    QList<TMyRecord> records;
    std::string lowered;
    std::vector<quint32> fieldStart;

    const simdjson::padded_string json(m_coinListUtf8.constData(), size_t(m_coinListUtf8.size()));
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parser.parse(json).get(root))
        throw CoinListError(QStringLiteral("Invalid JSON: %1").arg(QLatin1String(simdjson::error_message(error))));
    simdjson::dom::array array;
    if (root.get_array().get(array) != simdjson::SUCCESS)
        throw CoinListError(QStringLiteral("The coin list is not a JSON array"));

    const QSet<QString> favorites(favoriteIdList.cbegin(), favoriteIdList.cend());
    const size_t count = array.size();
    records.reserve(qsizetype(count));
    fieldStart.reserve(3 * count + 1);
    lowered.reserve(json.size() / 2);
    size_t index = 0;
    for (simdjson::dom::element element : array) {
        const std::string_view id = ReadMember(element, index, "id");
        const std::string_view name = ReadMember(element, index, "name");
        const std::string_view symbol = ReadMember(element, index, "symbol");
        if (lowered.size() + id.size() + name.size() + symbol.size() + 3 > std::numeric_limits<quint32>::max())
            throw CoinListError(QStringLiteral("The coin list is too large"));

        TMyRecord record;
        record.FIndex = qint32(index);
        record.FColumn1 = FromUtf8(id);
        record.FColumn2 = FromUtf8(name);
        record.FColumn3 = FromUtf8(symbol);
        record.FChecked = favorites.contains(record.FColumn1);
        records.append(std::move(record));

        for (std::string_view field : { id, name, symbol }) {
            fieldStart.push_back(quint32(lowered.size()));
            AppendLowered(lowered, field);
        }
        ++index;
    }
    fieldStart.push_back(quint32(lowered.size()));

    m_records = std::move(records);
    m_lowered = std::move(lowered);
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
    for (char &c : needle)
        c = AsciiLowerChar(c);

    const char *buffer = m_lowered.data();
    const size_t size = m_lowered.size();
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
    const auto keepWhole = [](QString value) { return value.replace(u',', QChar(0x201A)); };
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
