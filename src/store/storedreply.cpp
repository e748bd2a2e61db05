#include "storedreply.h"

#include "chart/timestamptotext.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Layout, all integers little-endian:
//   "PLR" and the format version (1)
//   flags: bit 0 = hasMarketCaps, bit 1 = hasVolumes, bit 2 = points were left out (the other bits are 0)
//   varint n, n bytes: lastPriceText as UTF-8
//   prices: varint count, times, count doubles
//   market caps: varint count, times, count doubles
//   volumes, when bit 1 is set: varint count, times, count doubles
//   when bit 2 is set: three varints, the points left out of the prices, market caps and volumes
// Times: a tag, then for TimesRaw count doubles, for TimesWhole a zig-zag varint of the first time and
// of each difference to the one before, for TimesAsPrices nothing (the market caps share the price times).
constexpr char Magic[3] = { 'P', 'L', 'R' };
constexpr quint8 FormatVersion = 1;
constexpr quint8 FlagMarketCaps = 1;
constexpr quint8 FlagVolumes = 2;
constexpr quint8 FlagDropped = 4;
enum TimesTag : quint8 { TimesRaw = 0, TimesWhole = 1, TimesAsPrices = 2 };
// Whole numbers up to 2^53 are exact doubles, and their differences fit an int64.
constexpr double WholeLimit = 9007199254740992.0;

bool isWhole(double x)
{
    return std::fabs(x) <= WholeLimit && std::trunc(x) == x && !(x == 0 && std::signbit(x));
}

void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

void putDoubles(QByteArray &out, const std::vector<double> &values)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(values.size() * sizeof(double)));
    char *p = out.data() + at;
    for (double v : values) {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, p);
        p += sizeof bits;
    }
}

void putTimes(QByteArray &out, const std::vector<double> &times)
{
    bool whole = true;
    for (double x : times)
        whole = whole && isWhole(x);
    if (!whole) {
        out.append(char(TimesRaw));
        putDoubles(out, times);
        return;
    }
    out.append(char(TimesWhole));
    qint64 before = 0;
    for (double x : times) {
        const qint64 t = qint64(x);
        putVarint(out, zigzag(t - before));
        before = t;
    }
}

class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_p(reinterpret_cast<const quint8 *>(bytes.data()))
        , m_end(m_p + bytes.size())
    { }

    bool atEnd() const { return m_p == m_end; }
    size_t left() const { return size_t(m_end - m_p); }

    bool byte(quint8 &b)
    {
        if (m_p == m_end)
            return false;
        b = *m_p++;
        return true;
    }

    bool varint(quint64 &v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            quint8 b = 0;
            if (!byte(b))
                return false;
            // The tenth byte holds the top bit only.
            if (shift == 63 && b > 1)
                return false;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    bool bytes(size_t n, const char *&at)
    {
        if (n > left())
            return false;
        at = reinterpret_cast<const char *>(m_p);
        m_p += n;
        return true;
    }

    /// count finite doubles.
    bool doubles(size_t count, std::vector<double> &values)
    {
        const char *at = nullptr;
        if (count > left() / sizeof(double) || !bytes(count * sizeof(double), at))
            return false;
        values.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const quint64 bits = qFromLittleEndian<quint64>(at + i * sizeof(double));
            std::memcpy(&values[i], &bits, sizeof bits);
            if (!std::isfinite(values[i]))
                return false;
        }
        return true;
    }

    bool times(size_t count, std::vector<double> &values, const std::vector<double> *priceTimes)
    {
        quint8 tag = 0;
        if (!byte(tag))
            return false;
        switch (tag) {
        case TimesRaw:
            return doubles(count, values);
        case TimesAsPrices:
            if (!priceTimes || priceTimes->size() != count)
                return false;
            values = *priceTimes;
            return true;
        case TimesWhole: {
            // Every time takes a byte at least: a count beyond the bytes left is refused before allocating.
            if (count > left())
                return false;
            values.resize(count);
            qint64 t = 0;
            for (size_t i = 0; i < count; ++i) {
                quint64 step = 0;
                if (!varint(step))
                    return false;
                const qint64 delta = unzigzag(step);
                // Both within +-2^54 before adding, so the sum can't overflow; the result must be whole.
                if (delta > 2 * qint64(WholeLimit) || delta < -2 * qint64(WholeLimit))
                    return false;
                t += delta;
                if (t > qint64(WholeLimit) || t < -qint64(WholeLimit))
                    return false;
                values[i] = double(t);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    const quint8 *m_p;
    const quint8 *m_end;
};

} // namespace

bool IsStorableReply(const ChartReply &reply)
{
    return reply.status == ChartReply::Status::Read && reply.pricesComplete && !reply.priceX.empty()
        && reply.priceX.size() == reply.priceY.size() && reply.capX.size() == reply.capY.size()
        && !reply.lastPriceText.isEmpty() && (reply.hasMarketCaps ? reply.marketCapsComplete : reply.capX.empty())
        && reply.volumeX.size() == reply.volumeY.size() && (reply.hasVolumes || reply.volumeX.empty())
        && reply.droppedPrices >= 0 && reply.droppedCaps >= 0
        && reply.droppedVolumes >= 0
        // Bytes kept before the reader left such times out, or changed since, must not bring them back.
        && std::all_of(reply.priceX.begin(), reply.priceX.end(), IsChartTime)
        && std::all_of(reply.capX.begin(), reply.capX.end(), IsChartTime)
        && std::all_of(reply.volumeX.begin(), reply.volumeX.end(), IsChartTime);
}

namespace {

// Compared bit for bit: 0.0 and -0.0 are equal as numbers but not as times kept.
bool sharesPriceTimes(const std::vector<double> &xs, const std::vector<double> &priceX)
{
    return !xs.empty() && xs.size() == priceX.size()
        && std::memcmp(xs.data(), priceX.data(), xs.size() * sizeof(double)) == 0;
}

// A series after the prices: its count, its times (or the tag that it has the prices' times), its values.
void putSeries(
    QByteArray &out, const std::vector<double> &xs, const std::vector<double> &ys, const std::vector<double> &priceX)
{
    putVarint(out, xs.size());
    if (sharesPriceTimes(xs, priceX))
        out.append(char(TimesAsPrices));
    else
        putTimes(out, xs);
    putDoubles(out, ys);
}

} // namespace

QByteArray EncodeStoredReply(const ChartReply &reply)
{
    if (!IsStorableReply(reply))
        return {};
    QByteArray out;
    const bool sharedTimes = sharesPriceTimes(reply.capX, reply.priceX);
    out.reserve(qsizetype(64 + reply.lastPriceText.size() * 3 + reply.priceX.size() * 12
        + reply.capX.size() * (sharedTimes ? 8 : 20) + reply.volumeX.size() * 20));
    out.append(Magic, sizeof Magic);
    out.append(char(FormatVersion));
    const bool dropped = reply.droppedPrices > 0 || reply.droppedCaps > 0 || reply.droppedVolumes > 0;
    out.append(char((reply.hasMarketCaps ? FlagMarketCaps : 0) | (reply.hasVolumes ? FlagVolumes : 0)
        | (dropped ? FlagDropped : 0)));
    const QByteArray lastPrice = reply.lastPriceText.toUtf8();
    putVarint(out, quint64(lastPrice.size()));
    out.append(lastPrice);
    putVarint(out, reply.priceX.size());
    putTimes(out, reply.priceX);
    putDoubles(out, reply.priceY);
    putSeries(out, reply.capX, reply.capY, reply.priceX);
    if (reply.hasVolumes)
        putSeries(out, reply.volumeX, reply.volumeY, reply.priceX);
    if (dropped) {
        for (int count : { reply.droppedPrices, reply.droppedCaps, reply.droppedVolumes })
            putVarint(out, quint64(count));
    }
    return out;
}

std::optional<ChartReply> DecodeStoredReply(QByteArrayView bytes)
{
    Reader in(bytes);
    const char *magic = nullptr;
    quint8 version = 0;
    quint8 flags = 0;
    if (!in.bytes(sizeof Magic, magic) || std::memcmp(magic, Magic, sizeof Magic) != 0 || !in.byte(version)
        || version != FormatVersion || !in.byte(flags) || (flags & ~(FlagMarketCaps | FlagVolumes | FlagDropped)) != 0)
        return std::nullopt;

    ChartReply reply;
    reply.status = ChartReply::Status::Read;
    reply.pricesComplete = true;
    reply.marketCapsComplete = true;
    reply.hasMarketCaps = flags & FlagMarketCaps;
    quint64 length = 0;
    const char *text = nullptr;
    if (!in.varint(length) || !in.bytes(length, text))
        return std::nullopt;
    reply.lastPriceText = QString::fromUtf8(text, qsizetype(length));

    quint64 count = 0;
    if (!in.varint(count) || count > in.left() || !in.times(count, reply.priceX, nullptr)
        || !in.doubles(count, reply.priceY))
        return std::nullopt;
    if (!in.varint(count) || count > in.left() || !in.times(count, reply.capX, &reply.priceX)
        || !in.doubles(count, reply.capY))
        return std::nullopt;
    reply.hasVolumes = flags & FlagVolumes;
    if (reply.hasVolumes
        && (!in.varint(count) || count > in.left() || !in.times(count, reply.volumeX, &reply.priceX)
            || !in.doubles(count, reply.volumeY)))
        return std::nullopt;
    if (flags & FlagDropped) {
        for (int *dropped : { &reply.droppedPrices, &reply.droppedCaps, &reply.droppedVolumes }) {
            if (!in.varint(count) || count > quint64(std::numeric_limits<int>::max()))
                return std::nullopt;
            *dropped = int(count);
        }
        // The flag is written only with a count: one form per reply.
        if (reply.droppedPrices == 0 && reply.droppedCaps == 0 && reply.droppedVolumes == 0)
            return std::nullopt;
    }
    if (!in.atEnd() || !IsStorableReply(reply))
        return std::nullopt;
    return reply;
}
