// The main window's options for reading the chart: crosshair, time axis, log scale, full precision, range
// presets and price alerts.

#include "appform.h"

#include "app/windowkeeper.h"
#include "chart/chartcontroller.h"
#include "chart/pricealerts.h"
#include "chart/view/chartview.h"
#include "desktop/desktopnotification.h"

#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSystemTrayIcon>

// The marks set here are only defaults: crosshair on, the other three off, until
// applyReadingOptions brings in the stored choices. The handlers hang on triggered, which Qt emits
// when an item is activated but not for setChecked, so setting a mark from code doesn't run them.
void TAppForm::buildReadingMenus(QMenu *View1)
{
    auto option = [this, View1](const char *name, const QString &caption, void (TAppForm::*handler)(), bool checked) {
        QAction *action = View1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setChecked(checked);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    View1->addSeparator();
    Crosshair1 = option("Crosshair1", QStringLiteral("Crosshair"), &TAppForm::Crosshair1Click, true);
    TimeAxis1 = option("TimeAxis1", QStringLiteral("Time Axis"), &TAppForm::TimeAxis1Click, false);
    LogarithmicScale1
        = option("LogarithmicScale1", QStringLiteral("Logarithmic Scale"), &TAppForm::LogarithmicScale1Click, false);
    FullPrecisionPrices1 = option(
        "FullPrecisionPrices1", QStringLiteral("Full Precision Prices"), &TAppForm::FullPrecisionPrices1Click, false);
    QMenu *Range1 = View1->addMenu(QStringLiteral("Range"));
    Range1->setObjectName(QStringLiteral("Range1"));
    const std::pair<int, QString> presets[] = { { 1, QStringLiteral("1 day") }, { 7, QStringLiteral("7 days") },
        { 30, QStringLiteral("30 days") }, { 90, QStringLiteral("90 days") }, { 180, QStringLiteral("180 days") },
        { 365, QStringLiteral("1 year") } };
    for (const auto &[days, caption] : presets) {
        QAction *action = Range1->addAction(caption);
        // The day count is copied into the lambda because presets is gone once this method
        // returns; picking "7 days" later calls RangeClick(7).
        connect(action, &QAction::triggered, this, [this, days = days] { RangeClick(days); });
    }
}

// Needs the four actions from buildReadingMenus, so it must run after that method.
void TAppForm::applyReadingOptions()
{
    restoreSwitch(SettingKey::Crosshair, Crosshair1, &ChartDisplay::setCrosshairOn);
    restoreSwitch(SettingKey::TimeAxis, TimeAxis1, &ChartDisplay::setTimeAxisOn);
    restoreSwitch(SettingKey::LogarithmicScale, LogarithmicScale1, &ChartDisplay::setLogScaleOn);
    restoreSwitch(SettingKey::FullPrecisionPrices, FullPrecisionPrices1, &ChartDisplay::setFullPrecisionOn);

    // The alerts are kept by coin and currency together. Loading reads the settings document at
    // the moment of the call, and storing hands back storeTogether's result, so the caller can
    // learn how the write went.
    ChartAlerts::Keeping keeping;
    keeping.load = [this](const QString &coinId, const QString &currencyCode) {
        return LoadPriceAlerts(m_settings->document(), coinId, currencyCode);
    };
    keeping.store = [this](const QString &coinId, const QString &currencyCode, const PriceAlertSet &alerts) {
        return m_settings->storeTogether(
            [&](Settings &settings) { StorePriceAlerts(settings.document(), coinId, currencyCode, alerts); });
    };
    m_chart->alerts().setKeeping(std::move(keeping));
    m_chart->setNotifier([this](const QString &title, const QString &text) { notifyAlert(title, text); });
}

void TAppForm::Crosshair1Click()
{
    // Qt has already flipped the item's mark when this handler runs. The chart is given the value
    // turnOver returns, as in the three handlers below.
    m_chart->display().setCrosshairOn(turnOver(SettingKey::Crosshair, Crosshair1));
}

void TAppForm::TimeAxis1Click()
{
    m_chart->display().setTimeAxisOn(turnOver(SettingKey::TimeAxis, TimeAxis1));
}

void TAppForm::LogarithmicScale1Click()
{
    m_chart->display().setLogScaleOn(turnOver(SettingKey::LogarithmicScale, LogarithmicScale1));
}

void TAppForm::FullPrecisionPrices1Click()
{
    m_chart->display().setFullPrecisionOn(turnOver(SettingKey::FullPrecisionPrices, FullPrecisionPrices1));
}

void TAppForm::RangeClick(int days)
{
    // The box must hold the new value first, since SpinEdit1KeyDown takes no argument. A preset
    // outside the box's range would be cut to its nearest limit by setValue.
    SpinEdit1->setValue(days);
    SpinEdit1KeyDown();
}

void TAppForm::notifyAlert(const QString &title, const QString &text)
{
    QSystemTrayIcon *TrayIcon1 = m_keeper->trayIcon();
    // A tray message needs both a visible icon and a system that supports messages; otherwise the
    // desktop notification is used, never both.
    if (TrayIcon1->isVisible() && QSystemTrayIcon::supportsMessages()) {
        TrayIcon1->showMessage(title, text);
        return;
    }
    // The lambda keeps its own copy of text, so it doesn't depend on the caller's string still
    // existing.
    ShowDesktopNotification(
        m_version.productName, title, text, this, [this, text] { m_chart->display().showStatusText(text); });
}
