/*
 * Sizes a combo box from its design width, and its open list separately from the items. The list
 * is measured anew at each opening, so changed items or fonts need no extra call.
 */
#include "dropdownlist.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

DropDownList::DropDownList(int designWidth, bool fitItems, QWidget *parent)
    : QComboBox(parent)
    , m_designWidth(designWidth)
    , m_fitItems(fitItems)
{
    setEditable(false);
    setSizePolicy(fitItems ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize DropDownList::sizeHint() const
{
    const QSize content = QComboBox::sizeHint();
    return { m_fitItems ? std::max(m_designWidth, content.width()) : m_designWidth, content.height() };
}

QSize DropDownList::minimumSizeHint() const
{
    const QSize content = QComboBox::minimumSizeHint();
    // With fitItems off, a design width of 200 may shrink to 100, and one of 60 to 40. One of 30
    // stays 30, since the minimum never exceeds the design width.
    return { m_fitItems ? sizeHint().width() : std::min(m_designWidth, std::max(m_designWidth / 2, 40)),
        content.height() };
}

void DropDownList::showPopup()
{
    // The open list shows its items whole where the screen allows, however narrow the box.
    QAbstractItemView *list = view();
    if (!m_listName.isNull())
        list->setAccessibleName(m_listName);
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, list->sizeHintForIndex(model()->index(i, modelColumn(), rootModelIndex())).width());
    widest += list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth() + 8;
    const int screenWidth = screen() ? screen()->availableGeometry().width() : widest;
    // At least as wide as the box, at most the screen. Set before the base class opens the list.
    list->setMinimumWidth(std::min(std::max(width(), widest), screenWidth));
    QComboBox::showPopup();
}

void DropDownList::setListName(const QString &name)
{
    m_listName = name;
}
