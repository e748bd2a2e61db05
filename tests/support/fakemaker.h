#pragma once

#include "fakeserver.h"

#include <QList>
#include <QPair>
#include <QString>
#include <mutex>

/// The maker's two form handlers, for tests and the offline demo. "/php/check2.php" names the version
/// the request itself carries (so the program sees no newer one) unless an offered version is set;
/// "/php/feedback.php" answers "OK" and keeps every feedback it was sent. Thread-safe: the server asks
/// from its own threads.
class FakeMaker
{
public:
    using Fields = QList<QPair<QString, QString>>;

    /// The version the check names; empty: the version of the request.
    void setOfferedVersion(const QString &version);
    /// The download link the check names.
    void setDownloadUrl(const QString &url);

    /// The reply to a POST of one of the two paths; nullopt for anything else.
    std::optional<FakeServer::Reply> answer(const FakeServer::Request &request);
    /// Makes answer() the server's handler.
    void serve(FakeServer &server);

    /// The fields of every feedback post so far, in order.
    QList<Fields> feedbackPosts() const;

    /// The fields of an application/x-www-form-urlencoded body, decoded.
    static Fields parseForm(const QByteArray &body);
    /// A check reply in the service's form: version, url, an empty line, result.
    static QByteArray checkReply(const QString &version, const QString &url, const QString &result = "1");

private:
    mutable std::mutex m_mutex;
    QString m_offeredVersion;
    QString m_downloadUrl = QStringLiteral("https://quorvel.example/download/");
    QList<Fields> m_feedback;
};
