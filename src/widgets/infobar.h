#pragma once

#include <QFrame>
#include <QString>

class QLabel;

/// A slim bar that says in plain words what a user needs to know beside a failure (a wait, a limit, old
/// data on screen): an information icon and the text, as plain text that wraps rather than being cut, in
/// the window's font and the tooltip colours (legible in both looks). Hidden while it has nothing to say,
/// when it takes no room.
class InfoBar final : public QFrame
{
    Q_OBJECT

public:
    explicit InfoBar(QWidget *parent = nullptr);

    /// Shows the text; an empty text hides the bar.
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};
