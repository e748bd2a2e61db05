#pragma once

#include <QComboBox>

/// A drop-down list (a combo box that can't be typed into):
/// - the open list is as wide as its widest item, within the screen (how long it is, is the style's
///   choice; the program's looks keep it to maxVisibleItems() rows);
/// - it asks for its design width, or, when fitItems is set, for as much more as its widest item
///   needs in the desktop's font; with fitItems off it may shrink to half its design width when the
///   window is short of room.
class DropDownList : public QComboBox
{
    Q_OBJECT
public:
    DropDownList(int designWidth, bool fitItems, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    /// The open list's name for a screen reader. The list is made when it first opens, not with the box, and takes
    /// the name then.
    void setListName(const QString &name);

private:
    QString m_listName;
    int m_designWidth;
    bool m_fitItems;
};
