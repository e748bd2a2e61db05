#pragma once

#include "marketrow.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

/// One coins/markets reply as read.
struct MarketsReply
{
    enum class Status {
        Unusable, ///< not JSON, too large or too deep, or JSON that is neither a list of coins nor an error
        Failed, ///< an error object: the download failed, for `reason`
        Read, ///< a list of coins (possibly empty)
    };
    Status status = Status::Unusable;
    /// Read: the rows in reply order, repeats included (see UniqueMarketRows).
    std::vector<MarketRow> rows;
    /// Read: items of the list that are no coin (not an object, or without a text "id"), left out.
    qsizetype skippedItems = 0;
    /// Failed: why, as one line of plain text ("HTTP/1.1 429 Too Many Requests: You've exceeded the Rate
    /// Limit."); Unusable: what is wrong with the reply.
    QString reason;
    /// Failed: the error object's code (429 for the rate limit, 10012 for a range beyond the public API's),
    /// 0 when it gave none.
    int errorCode = 0;
};

/// Reads coins/markets replies: a JSON array of coin objects, or an error object ({"error":...} or
/// {"status":{"error_code":...,"error_message":...}}, as CoinGecko answers a refused request). Per coin the
/// fields of MarketRow are taken by exact name, the first of each name; other fields are ignored but must be
/// JSON too. The whole reply must be JSON (RFC 8259), nested at most 1024 arrays and objects deep and at most
/// MaxReplyBytes long (the download's own limit); a UTF-8 byte-order mark at its start is skipped.
///
/// A reader keeps its parser and its padded copy of the bytes from one reply to the next, so that each reply
/// doesn't map and fault in fresh memory. One thread at a time uses a reader.
class MarketsReader
{
public:
    static constexpr qsizetype MaxReplyBytes = 32 * 1024 * 1024;

    MarketsReader();
    ~MarketsReader();
    MarketsReader(const MarketsReader &) = delete;
    MarketsReader &operator=(const MarketsReader &) = delete;

    MarketsReply read(const QByteArray &utf8);

private:
    struct Buffers;
    std::unique_ptr<Buffers> d;
};

/// A reply read once, by a reader of its own.
MarketsReply ReadMarketsReply(const QByteArray &utf8);
