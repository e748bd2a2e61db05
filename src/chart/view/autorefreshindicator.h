#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

/// A small drawn icon for the status line that shows auto-refresh is on: two arrows turning round a clock's
/// hands, in the palette's text colour (so it reads in both looks), square at the status font's height. Its
/// tooltip tells the interval ("Auto-refresh every 5 minutes"). Hidden while auto-refresh is off, when it takes
/// no room in the status line's layout.
class AutoRefreshIndicator final : public QWidget
{
    Q_OBJECT

public:
    explicit AutoRefreshIndicator(QWidget *parent = nullptr);

    /// Shows the icon with the interval in its tooltip (AutoRefreshToolTip) when on, or hides it.
    void setAutoRefresh(bool on, qint64 intervalSeconds);
    bool isAutoRefreshOn() const { return m_on; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_on = false;
};
