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

/// Which text of the catalogue's read it is, and which read that was. Only that catalogue can turn it into
/// text (CoinCatalogue::text), and only until its next read: a text of an earlier read is refused (an
/// assertion in checked builds, an empty text otherwise), never read from memory that now holds something else.
struct CoinText
{
    quint32 index = 0; ///< 3 * FIndex for the id, + 1 for the name, + 2 for the symbol
    quint32 read = 0;
};

/// One coin of the catalogue. A record holds no pointer: a copy of it can't dangle.
struct TMyRecord
{
    qint32 FIndex = 0; ///< position in the full catalogue (the reply array)
    CoinText FColumn1; ///< id
    CoinText FColumn2; ///< name
    CoinText FColumn3; ///< symbol, letter case as the service gives it
    bool FChecked = false;
};

/// A coin's three texts, owned: what leaves the catalogue for a file or a terminal.
struct CoinTexts
{
    QString id;
    QString name;
    QString symbol;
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
    CoinCatalogue(const CoinCatalogue &) = delete;
    CoinCatalogue &operator=(const CoinCatalogue &) = delete;

    const QList<TMyRecord> &MyRecords() const { return m_records; }
    const QList<TMyRecord> &ShownRecords() const { return m_shown; }
    QString CoinListText() const { return m_coinListText; }
    QString SearchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }

    /// A text of a record of the current read, as UTF-8 bytes (valid until the next read), or as a QString
    /// (RecordText).
    QUtf8StringView bytes(const CoinText &text) const;
    QString text(const CoinText &text) const;
    /// The records' texts, copied out.
    QList<CoinTexts> texts(const QList<TMyRecord> &records) const;

    /// Keeps the text of a reply that was downloaded without error.
    void setCoinListText(const QString &text);
    /// Decodes reply bytes as a download does (HttpClient::decodeText) and keeps the text.
    void setCoinListReply(const QByteArray &body);

    /// Reads CoinListText into MyRecords, replacing it (texts of earlier records are refused), and ticks each coin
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
    void LowerTexts();

    QList<TMyRecord> m_records;
    QList<TMyRecord> m_shown;
    QString m_coinListText;
    QString m_searchText;
    // CoinListText as UTF-8, the parser kept from read to read with the document of the last read, and
    // each coin's element in that document (see the source file). A CoinText of the current read is
    // resolved there, until the next read replaces the document.
    struct Document;
    std::unique_ptr<Document> m_document;
    // The texts with A-Z lowered, each followed by a NUL, for the search; text i starts at
    // m_loweredStart[i] (and one more entry marks the end). Made by the first search after a read.
    std::string m_lowered;
    std::vector<quint32> m_loweredStart;
    quint32 m_read = 0; // counts the reads; a CoinText carries the count of the read that made it
};

/// The count as "%.0n" formats it in the locale: digits grouped by the thousands separator.
QString FormatCount(qint64 n, const LocaleFormats &locale);

/// The status bar's text: FormatCount followed by " coin" for exactly 1, else " coins".
QString CoinCountText(qint64 n, const LocaleFormats &locale);
