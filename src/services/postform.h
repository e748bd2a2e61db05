#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

/// name=value fields of a form, in the order in which they are sent.
using FormFields = QList<QPair<QString, QString>>;

/// True for this machine's own names: "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const QString &host);

/// True when a form may go to url: https, or plain http to this machine (the tests' and the offline
/// demo's fake services). Plain http elsewhere would carry the e-mail address and the download link in
/// the clear, so it is refused.
bool IsPostAllowed(const QString &url);

/// Posts fields to url as an HTML form (application/x-www-form-urlencoded, UTF-8, "+" for spaces,
/// "Connection: close") and returns the reply's body decoded by the character set the reply declares.
/// timeLimitMs is both the connect and the response time-out; the whole exchange ends after twice it.
/// Throws HttpError on any failure of the exchange (an error status included), and without connecting
/// when IsPostAllowed(url) is false.
QString PostForm(
    const QString &url, const FormFields &fields, int timeLimitMs, const std::atomic<bool> *cancel = nullptr);

/// The address of a page of the maker's site: makerSite (scheme and host, no trailing "/") + path,
/// with plain http made https unless the site is on this machine.
QString MakerPageUrl(const QString &makerSite, const QString &path);
