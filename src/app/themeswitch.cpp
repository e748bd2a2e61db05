/*
 * Builds three checkable theme items and turns a click, or the stored choice at start-up, into an
 * application look. Clicks and restore() both end in applyLook(), which sets style and palette and
 * then emits the matching chart style; only clicks store the choice. Connect chartStyleChanged
 * before calling restore(), or the first style goes unheard.
 */
#include "themeswitch.h"

#include "app/settings.h"
#include "app/theme.h"
#include "desktop/systemtheme.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

ThemeSwitch::ThemeSwitch(QMenu *themeMenu, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    auto item = [this, themeMenu](const char *name, const QString &caption, void (ThemeSwitch::*handler)(), bool on) {
        QAction *action = themeMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setChecked(on);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Automatic1 = item("Automatic1", QStringLiteral("Automatic"), &ThemeSwitch::Automatic1Click, false);
    themeMenu->addSeparator();
    Dark1 = item("Dark1", QStringLiteral("Dark"), &ThemeSwitch::Dark1Click, true);
    Light1 = item("Light1", QStringLiteral("Light"), &ThemeSwitch::Light1Click, false);
}

void ThemeSwitch::restore()
{
    bool dark = false;
    if (m_settings.contains(SettingKey::Theme)) {
        const QString theme = m_settings.text(SettingKey::Theme);
        if (theme == QLatin1String("Dark")) {
            dark = true;
            mark(Dark1);
        } else if (theme == QLatin1String("Light")) {
            mark(Light1);
        } else if (theme == QLatin1String("Auto")) {
            dark = SystemPrefersDark();
            mark(Automatic1);
        }
    } else {
        dark = SystemPrefersDark();
        mark(Automatic1);
    }
    applyTheme(dark);
}

// Qt toggles a checkable action before it emits triggered, so a click on the item already checked
// would clear its mark; setting all three puts it back. setChecked() doesn't emit triggered, so no
// handler runs again.
void ThemeSwitch::mark(QAction *checked)
{
    for (QAction *item : { Automatic1, Dark1, Light1 })
        item->setChecked(item == checked);
}

void ThemeSwitch::applyTheme(bool dark)
{
    if (dark)
        DarkModYap();
    else
        LightModYap();
}

void ThemeSwitch::DarkModYap()
{
    applyLook(true);
}

void ThemeSwitch::LightModYap()
{
    applyLook(false);
}

void ThemeSwitch::applyLook(bool dark)
{
    m_dark = dark;
    if (dark)
        ApplyDarkLook(*qApp);
    else
        ApplyLightLook(*qApp);
    // The palette is read back only after the look is applied, because the greyed text colour is
    // worked out from it.
    emit chartStyleChanged(ChartStyleFor(dark, QApplication::palette()));
}

void ThemeSwitch::Dark1Click()
{
    mark(Dark1);
    DarkModYap();
    // Stored last, so the look holds for this run even when the write fails.
    m_settings.storeText(SettingKey::Theme, QStringLiteral("Dark"));
}

void ThemeSwitch::Light1Click()
{
    mark(Light1);
    LightModYap();
    m_settings.storeText(SettingKey::Theme, QStringLiteral("Light"));
}

void ThemeSwitch::Automatic1Click()
{
    mark(Automatic1);
    applyTheme(SystemPrefersDark());
    m_settings.storeText(SettingKey::Theme, QStringLiteral("Auto"));
}
