#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QUrl;
class QWidget;

/// What a box says when a link could not be opened: that no program opened it, then the address (the
/// path, for a file) on a line of its own, for the user to copy.
QString UnopenedLinkText(const QUrl &url);

/// Opens links with the desktop's opener. When the opener can't (no browser, no launcher), a box over
/// the open modal window (else over window) says so, with the address as text that can be selected and
/// copied. Copyable, so that it can stand where a std::function<void(const QUrl &)> is asked for.
class LinkOpener
{
public:
    /// Opens url; false when nothing could open it (QDesktopServices::openUrl).
    using Opener = std::function<bool(const QUrl &url)>;

    LinkOpener(Opener opener, QWidget *window, QString title);
    void operator()(const QUrl &url) const;

private:
    Opener m_opener;
    QPointer<QWidget> m_window;
    QString m_title;
};
