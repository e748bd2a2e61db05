#pragma once

#include "chart/chartstyle.h"

#include <QObject>

class QAction;
class QMenu;
class Settings;

/// The View menu's Theme: the Automatic, Dark and Light items, the look they give the application (and,
/// through chartStyleChanged, the charts), and the stored choice.
class ThemeSwitch final : public QObject
{
    Q_OBJECT

public:
    /// Adds the three items to themeMenu; the design carries the check on "Dark" until restore().
    ThemeSwitch(QMenu *themeMenu, Settings &settings, QObject *parent);

    /// The stored choice at start-up: a stored "Dark", "Light" or "Auto" sets its check mark; any other
    /// value gives the light look and leaves the marks as designed; no key means automatic. Nothing is
    /// written.
    void restore();
    bool darkLook() const { return m_dark; }

    void Dark1Click();
    void Light1Click();
    void Automatic1Click();
    void DarkModYap();
    void LightModYap();

signals:
    /// A look was applied: the charts' colours in it.
    void chartStyleChanged(const ChartStyle &style);

private:
    void mark(QAction *checked);
    void applyTheme(bool dark);
    void applyLook(bool dark);

    Settings &m_settings;
    QAction *Automatic1;
    QAction *Dark1;
    QAction *Light1;
    bool m_dark = false;
};
