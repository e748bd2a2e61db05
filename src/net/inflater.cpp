/*
 * Drives zlib over a compressed body that comes in pieces and appends the decoded bytes to the
 * caller's buffer. feed() picks the wrapper format from the coding and, for deflate, from the
 * first two bytes, which it gathers in m_head; it then sets the stream up once and passes the
 * input to inflateSome(). Reaching the stream's end sets m_ended, after which input is ignored.
 * complete() is to be asked after the last piece, as feed() reports no problem for a body that
 * merely stops early.
 */
#include "inflater.h"

#include <zlib.h>

#include <utility>

struct Inflater::Stream
{
    z_stream z {};
};

Inflater::Inflater(Coding coding)
    : m_coding(coding)
    , m_stream(std::make_unique<Stream>())
{ }

Inflater::~Inflater()
{
    // zlib's state exists only after a successful inflateInit2().
    if (m_started)
        inflateEnd(&m_stream->z);
}

Inflater::Problem Inflater::feed(const char *data, size_t size, QByteArray &out, qint64 maxOut)
{
    if (m_ended)
        return Problem::None;
    if (!m_started) {
        m_head.append(data, qsizetype(size));
        if (m_coding == Coding::Deflate && m_head.size() < 2)
            return Problem::None;
        int windowBits = 16 + MAX_WBITS;
        if (m_coding == Coding::Deflate) {
            const unsigned b0 = quint8(m_head[0]), b1 = quint8(m_head[1]);
            // A zlib header has the method in its low four bits and is a multiple of 31 as a
            // big-endian number: 78 9C is 30876 = 31 * 996. Otherwise the negative window size
            // tells zlib to expect bare deflate data.
            windowBits = (b0 & 0x0F) == Z_DEFLATED && (b0 * 256 + b1) % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
        }
        if (inflateInit2(&m_stream->z, windowBits) != Z_OK)
            return Problem::OutOfMemory;
        m_started = true;
        const QByteArray head = std::exchange(m_head, {});
        return inflateSome(head.constData(), size_t(head.size()), out, maxOut);
    }
    return inflateSome(data, size, out, maxOut);
}

bool Inflater::complete() const
{
    // A single held-back deflate byte leaves m_head non-empty and so counts as cut off.
    return m_ended || (!m_started && m_head.isEmpty());
}

Inflater::Problem Inflater::inflateSome(const char *data, size_t size, QByteArray &out, qint64 maxOut)
{
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    char chunk[64 * 1024];
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return rc == Z_MEM_ERROR ? Problem::OutOfMemory : Problem::Damaged;
        const qsizetype produced = qsizetype(sizeof chunk - z.avail_out);
        // Checked before appending, so out never grows past maxOut; bytes already in out count
        // too.
        if (out.size() + produced > maxOut)
            return Problem::TooLarge;
        out.append(chunk, produced);
        m_ended = rc == Z_STREAM_END;
        // zlib could make no progress, and trying again with the same input would loop forever.
        if (rc == Z_BUF_ERROR && produced == 0)
            break;
    }
    return Problem::None;
}
