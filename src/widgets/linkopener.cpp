/*
 * Passes a link to the opener and, when that is empty or returns false, opens a box that shows the
 * address without blocking the caller.
 */
#include "linkopener.h"

#include "dialogs.h"

#include <QApplication>
#include <QUrl>

QString UnopenedLinkText(const QUrl &url)
{
    if (url.isLocalFile()) {
        return QStringLiteral("No program could open this file. Its path, to open it yourself:\n\n")
            + url.toLocalFile();
    }
    return QStringLiteral("No program could open this address. To open it in a browser yourself, copy it:\n\n")
        + url.toString();
}

LinkOpener::LinkOpener(Opener opener, QWidget *window, QString title)
    : m_opener(std::move(opener))
    , m_window(window)
    , m_title(std::move(title))
{ }

void LinkOpener::operator()(const QUrl &url) const
{
    if (m_opener && m_opener(url))
        return;
    // A modal dialog blocks the window behind it, so the box belongs over the dialog. If m_window
    // is gone, parent stays null.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = m_window;
    Dialogs::openCopyableMessage(parent, QMessageBox::Warning, m_title, UnopenedLinkText(url));
}
