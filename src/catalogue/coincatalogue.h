#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct LocaleFormats;
namespace simdjson::dom {
class parser;
}

/// One coin of the catalogue. The texts are UTF-8 views into the memory of the catalogue that made
/// the record (no allocation per coin, and a copy costs nothing): valid until that catalogue's next read.
struct TMyRecord
{
    qint32 FIndex = 0; ///< position in the full catalogue (the reply array)
    QUtf8StringView FColumn1; ///< id
    QUtf8StringView FColumn2; ///< name
    QUtf8StringView FColumn3; ///< symbol, letter case as the service gives it
    bool FChecked = false;
};

/// A record's text as a QString, exactly as the reply gave it: unlike QUtf8StringView::toString() (and
/// QString::fromUtf8), which drop a leading U+FEFF as if it were a byte-order mark, it keeps every character.
QString RecordText(QUtf8StringView text);

/// A coin list reply that can't be read: not JSON, not an array, a member missing or not text.
class CoinListError : public std::runtime_error
{
public:
    explicit CoinListError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The favourites as the picker's "OK" stores them: comma-joined, in catalogue order.
struct FavoriteTexts
{
    QString symbols;
    QString ids;
    QString names;
};

/// The program-wide coin catalogue: the full list (MyRecords), the rows the picker shows
/// (ShownRecords), the last good reply (CoinListText) and the last search text. It outlives every
/// picker window. Invariant: every shown record's FIndex addresses an existing catalogue record.
class CoinCatalogue
{
public:
    CoinCatalogue();
    ~CoinCatalogue();
    CoinCatalogue(CoinCatalogue &&) noexcept;
    CoinCatalogue &operator=(CoinCatalogue &&) noexcept;

    const QList<TMyRecord> &MyRecords() const { return m_records; }
    const QList<TMyRecord> &ShownRecords() const { return m_shown; }
    QString CoinListText() const { return m_coinListText; }
    QString SearchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }

    /// Keeps the text of a reply that was downloaded without error.
    void setCoinListText(const QString &text);
    /// Decodes reply bytes as a download does (HttpClient::decodeText) and keeps the text.
    void setCoinListReply(const QByteArray &body);

    /// Reads CoinListText into MyRecords, replacing it (earlier records' texts become invalid), and ticks each coin
    /// whose id equals one of favoriteIdList exactly. ShownRecords is emptied (ListYenile refills it). Throws
    /// CoinListError when the text can't be read; MyRecords is then empty, never half-read.
    void DataYenile(const QStringList &favoriteIdList);

    /// Rebuilds ShownRecords: every record when ara is empty, else the records whose id, name or
    /// symbol contains ara, with ASCII letters compared regardless of case (other characters exactly).
    void ListYenile(const QString &ara);

    /// Inverts the tick of shown row k and of its catalogue record. False when k is not a row.
    bool toggleShown(int k);

    /// The ticked coins of the whole catalogue, in catalogue order. A "," inside a value is stored as
    /// U+201A (single low-9 quotation mark) so the value stays one entry of its list.
    FavoriteTexts favoriteTexts() const;

private:
    void ReadRecords(const QStringList &favoriteIdList);

    QList<TMyRecord> m_records;
    QList<TMyRecord> m_shown;
    QString m_coinListText;
    QByteArray m_coinListUtf8; // CoinListText as UTF-8, kept so each read needn't encode it again
    QString m_searchText;
    // The records' texts stay where m_parser left them until the next read. m_lowered holds them once
    // more for the search: id, name and symbol of each record in order, each followed by a NUL, with
    // A-Z lowered. m_fieldStart[3 * i + f] is where field f of record i starts in it; the last entry is
    // its size. The parser and the buffers keep their room from one read to the next: fresh memory for
    // each read would cost more in page faults than the read itself.
    std::unique_ptr<char[]> m_lowered;
    size_t m_loweredCapacity = 0;
    size_t m_textSize = 0;
    std::vector<quint32> m_fieldStart;
    std::unique_ptr<simdjson::dom::parser> m_parser;
    std::unique_ptr<char[]> m_json;
    size_t m_jsonCapacity = 0;
};

/// The count as "%.0n" formats it in the locale: digits grouped by the thousands separator.
QString FormatCount(qint64 n, const LocaleFormats &locale);

/// The status bar's text: FormatCount followed by " coin" for exactly 1, else " coins".
QString CoinCountText(qint64 n, const LocaleFormats &locale);
