#include "infobar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include <algorithm>

InfoBar::InfoBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("InfoBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    // As tall as its wrapped text needs at the width it gets (a fixed height would cut a second line).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    // The icon is drawn when the bar first has something to say: looking it up in the icon theme costs a
    // window's start several milliseconds, and the bar starts hidden.
    const int side = std::max(16, fontMetrics().height());
    m_icon->setFixedSize(side, side);
    m_icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("InfoText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::ToolTipText);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setVisible(false);
}

void InfoBar::setText(const QString &text)
{
    if (text == m_text->text())
        return;
    m_text->setText(text);
    if (!text.isEmpty() && m_icon->pixmap().isNull())
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(m_icon->size()));
    setVisible(!text.isEmpty());
}

QString InfoBar::text() const
{
    return m_text->text();
}
