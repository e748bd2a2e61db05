#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

/// Decodes a gzip or deflate body as it arrives, so that a body that doesn't end properly is noticed and
/// the decoded size is limited while it grows. HTTP's "deflate" is meant to carry a zlib header, but some
/// servers send bare deflate data: the first two bytes tell which.
class Inflater
{
public:
    enum class Coding { Gzip, Deflate };
    enum class Problem { None, OutOfMemory, Damaged, TooLarge };

    explicit Inflater(Coding coding);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    /// Appends what data decodes to, as long as out stays within maxOut bytes. Bytes after the end of
    /// the stream are ignored, as browsers do.
    Problem feed(const char *data, size_t size, QByteArray &out, qint64 maxOut);

    /// The stream reached its proper end (or nothing of it arrived at all).
    bool complete() const;

private:
    struct Stream;
    Problem inflateSome(const char *data, size_t size, QByteArray &out, qint64 maxOut);

    Coding m_coding;
    std::unique_ptr<Stream> m_stream;
    bool m_started = false;
    bool m_ended = false;
    QByteArray m_head;
};
