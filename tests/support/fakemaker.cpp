/*
 * Plays the maker's web service on top of a FakeServer: serve() installs answer() as the handler,
 * which parses a posted form and either builds a version check reply or stores the fields as
 * feedback. A nullopt from answer() hands the request back to the server's own table of replies.
 * Requests arrive on server threads while a test changes the settings or reads the feedback, so
 * m_mutex guards both.
 */
#include "fakemaker.h"

#include <QUrl>

void FakeMaker::setOfferedVersion(const QString &version)
{
    std::lock_guard lock(m_mutex);
    m_offeredVersion = version;
}

void FakeMaker::setDownloadUrl(const QString &url)
{
    std::lock_guard lock(m_mutex);
    m_downloadUrl = url;
}

std::optional<FakeServer::Reply> FakeMaker::answer(const FakeServer::Request &request)
{
    if (request.method != QLatin1String("POST"))
        return std::nullopt;
    const Fields fields = parseForm(request.body);
    auto field = [&](const QString &name) {
        for (const auto &[n, v] : fields) {
            if (n == name)
                return v;
        }
        return QString();
    };
    FakeServer::Reply reply;
    reply.contentType = "text/html; charset=UTF-8";
    std::lock_guard lock(m_mutex);
    if (request.path == QLatin1String("/php/check2.php")) {
        const QString version = m_offeredVersion.isEmpty() ? field(QStringLiteral("version")) : m_offeredVersion;
        reply.body = checkReply(version, m_downloadUrl);
        return reply;
    }
    if (request.path == QLatin1String("/php/feedback.php")) {
        m_feedback.append(fields);
        reply.body = "OK";
        return reply;
    }
    return std::nullopt;
}

void FakeMaker::serve(FakeServer &server)
{
    // The lambda keeps a bare pointer to this object, which therefore has to outlive the server's
    // last request.
    server.setHandler([this](const FakeServer::Request &request) { return answer(request); });
}

QList<FakeMaker::Fields> FakeMaker::feedbackPosts() const
{
    std::lock_guard lock(m_mutex);
    return m_feedback;
}

FakeMaker::Fields FakeMaker::parseForm(const QByteArray &body)
{
    Fields fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // Plus signs become spaces before percent-decoding, so an encoded plus survives: "1%2B2+3"
        // gives "1+2 3".
        auto decode = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
        fields.append({ decode(pair.left(eq < 0 ? pair.size() : eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1)) });
    }
    return fields;
}

QByteArray FakeMaker::checkReply(const QString &version, const QString &url, const QString &result)
{
    return ("<version>" + version + "</version>\r\n<url>" + url + "</url>\r\n\r\n<result>" + result + "</result>\r\n")
        .toUtf8();
}
