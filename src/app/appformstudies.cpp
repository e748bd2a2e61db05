// The main window's chart types and studies (candles, volume, moving averages, compare) and the chart as
// a picture: copied, or saved as PNG or SVG.

#include "appform.h"

#include "catalogue/coincatalogue.h"
#include "chart/chartcontroller.h"
#include "chart/chartdisplay.h"
#include "chart/chartexports.h"
#include "chart/chartstudies.h"
#include "store/chartstore.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSpinBox>

void TAppForm::buildStudyMenus(QMenu *File1, QMenu *View1)
{
    m_studies = new ChartStudies(*m_chart, this);
    // The first coin's chart stays and the information bar says why; a coin CoinGecko does not know is not kept.
    connect(m_studies, &ChartStudies::compareFailed, this, [this](const QString &, bool ended) {
        if (ended) {
            m_settings->storeRemoved(SettingKey::CompareWith);
            StopComparing1->setEnabled(false);
        }
    });

    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TAppForm::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto choice = [&item](QMenu *menu, QActionGroup *group, const char *name, const QString &caption,
                      void (TAppForm::*handler)(), bool checked) {
        QAction *action = item(menu, name, caption, handler);
        action->setCheckable(true);
        action->setChecked(checked);
        group->addAction(action);
        return action;
    };

    // The picture items beside BMP and JPEG, before Exit's separator; Copy Chart in File and in Edit.
    QAction *exitSeparator = nullptr;
    const QList<QAction *> fileItems = File1->actions();
    for (qsizetype i = 1; i < fileItems.size(); ++i) {
        if (fileItems[i]->objectName() == QLatin1String("Exit1"))
            exitSeparator = fileItems[i - 1];
    }
    QMenu pictures;
    item(&pictures, "SaveasPNG1", QStringLiteral("Save as PNG..."), &TAppForm::SaveasPNG1Click);
    item(&pictures, "SaveasSVG1", QStringLiteral("Save as SVG..."), &TAppForm::SaveasSVG1Click);
    QAction *CopyChart1 = item(&pictures, "CopyChart1", QStringLiteral("Copy Chart"), &TAppForm::CopyChart1Click);
    // Ctrl+C copies the chart unless a text box has the focus: a text box takes its own copy key first.
    CopyChart1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    for (QAction *action : pictures.actions()) {
        action->setParent(this);
        File1->insertAction(exitSeparator, action);
    }
    QMenu *Edit1 = new QMenu(QStringLiteral("&Edit"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->addAction(CopyChart1);
    menuBar()->insertMenu(View1->menuAction(), Edit1);

    View1->addSeparator();
    QMenu *ChartType1 = View1->addMenu(QStringLiteral("Chart Type"));
    ChartType1->setObjectName(QStringLiteral("ChartType1"));
    auto *types = new QActionGroup(this);
    Line1 = choice(ChartType1, types, "Line1", QStringLiteral("Line"), &TAppForm::Line1Click, true);
    Candles1 = choice(ChartType1, types, "Candles1", QStringLiteral("Candles"), &TAppForm::Candles1Click, false);
    QMenu *LowerChart1 = View1->addMenu(QStringLiteral("Lower Chart"));
    LowerChart1->setObjectName(QStringLiteral("LowerChart1"));
    auto *lower = new QActionGroup(this);
    LowerMarketCapitalization1 = choice(LowerChart1, lower, "LowerMarketCapitalization1",
        QStringLiteral("Market Capitalization"), &TAppForm::LowerMarketCapitalization1Click, true);
    Volume1 = choice(LowerChart1, lower, "Volume1", QStringLiteral("Volume"), &TAppForm::Volume1Click, false);
    MovingAverages1
        = item(View1, "MovingAverages1", QStringLiteral("Moving Averages"), &TAppForm::MovingAverages1Click);
    MovingAverages1->setCheckable(true);
    item(View1, "MovingAverageSpans1", QStringLiteral("Moving Average Spans..."), &TAppForm::MovingAverageSpans1Click);
    item(View1, "CompareWith1", QStringLiteral("Compare With..."), &TAppForm::CompareWith1Click);
    StopComparing1 = item(View1, "StopComparing1", QStringLiteral("Stop Comparing"), &TAppForm::StopComparing1Click);
    StopComparing1->setEnabled(false);
}

void TAppForm::applyStudyOptions()
{
    const bool candles = m_settings->text(SettingKey::ChartType) == QLatin1String("Candles");
    (candles ? Candles1 : Line1)->setChecked(true);
    m_studies->setChartType(candles ? ChartStudies::ChartType::Candles : ChartStudies::ChartType::Line);
    const bool volume = m_settings->text(SettingKey::LowerChart) == QLatin1String("Volume");
    (volume ? Volume1 : LowerMarketCapitalization1)->setChecked(true);
    m_studies->setLowerChart(volume ? ChartStudies::LowerChart::Volume : ChartStudies::LowerChart::MarketCaps);
    ChartStudies::AverageSpans spans;
    // A span that is no whole number from 1 up keeps its default.
    auto span = [this](SettingKey key, int fallback) {
        const int value = m_settings->integer(key);
        return value >= 1 && value <= 10000 ? value : fallback;
    };
    spans.days1 = span(SettingKey::MovingAverageDays1, spans.days1);
    spans.days2 = span(SettingKey::MovingAverageDays2, spans.days2);
    spans.candles1 = span(SettingKey::MovingAverageCandles1, spans.candles1);
    spans.candles2 = span(SettingKey::MovingAverageCandles2, spans.candles2);
    m_studies->setAverageSpans(spans);
    MovingAverages1->setChecked(m_settings->isOn(SettingKey::MovingAverages));
    m_studies->setMovingAveragesOn(MovingAverages1->isChecked());
    const QString compared = m_settings->text(SettingKey::CompareWith);
    if (!compared.isEmpty())
        CompareWithCoin(compared);
}

namespace {

// One of a menu's exclusive items chosen: its mark, then its value kept under key.
void Choose(QAction *item, Settings &settings, SettingKey key, const QString &value)
{
    item->setChecked(true);
    settings.storeText(key, value);
}

} // namespace

void TAppForm::Line1Click()
{
    Choose(Line1, *m_settings, SettingKey::ChartType, QStringLiteral("Line"));
    m_studies->setChartType(ChartStudies::ChartType::Line);
}

void TAppForm::Candles1Click()
{
    Choose(Candles1, *m_settings, SettingKey::ChartType, QStringLiteral("Candles"));
    m_studies->setChartType(ChartStudies::ChartType::Candles);
}

void TAppForm::LowerMarketCapitalization1Click()
{
    Choose(LowerMarketCapitalization1, *m_settings, SettingKey::LowerChart, QStringLiteral("MarketCapitalization"));
    m_studies->setLowerChart(ChartStudies::LowerChart::MarketCaps);
}

void TAppForm::Volume1Click()
{
    Choose(Volume1, *m_settings, SettingKey::LowerChart, QStringLiteral("Volume"));
    m_studies->setLowerChart(ChartStudies::LowerChart::Volume);
}

void TAppForm::MovingAverages1Click()
{
    m_studies->setMovingAveragesOn(turnOver(SettingKey::MovingAverages, MovingAverages1));
}

void TAppForm::MovingAverageSpans1Click()
{
    // A small window of its own that doesn't block: the spans take effect when it is accepted.
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("MovingAverageSpans"));
    dialog->setWindowTitle(QStringLiteral("Moving Averages"));
    auto *form = new QFormLayout(dialog);
    const ChartStudies::AverageSpans now = m_studies->averageSpans();
    auto spin = [dialog, form](const QString &label, int value, const QString &suffix) {
        auto *box = new QSpinBox(dialog);
        box->setRange(1, 10000);
        box->setValue(value);
        box->setSuffix(suffix);
        box->setAccessibleName(label);
        form->addRow(label, box);
        return box;
    };
    QSpinBox *days1 = spin(QStringLiteral("First average on the line:"), now.days1, QStringLiteral(" days"));
    QSpinBox *days2 = spin(QStringLiteral("Second average on the line:"), now.days2, QStringLiteral(" days"));
    QSpinBox *candles1 = spin(QStringLiteral("First average on candles:"), now.candles1, QStringLiteral(" candles"));
    QSpinBox *candles2 = spin(QStringLiteral("Second average on candles:"), now.candles2, QStringLiteral(" candles"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [=, this] {
        ChartStudies::AverageSpans spans { days1->value(), days2->value(), candles1->value(), candles2->value() };
        m_settings->storeTogether([&](Settings &settings) {
            settings.setInteger(SettingKey::MovingAverageDays1, spans.days1);
            settings.setInteger(SettingKey::MovingAverageDays2, spans.days2);
            settings.setInteger(SettingKey::MovingAverageCandles1, spans.candles1);
            settings.setInteger(SettingKey::MovingAverageCandles2, spans.candles2);
        });
        m_studies->setAverageSpans(spans);
    });
    dialog->open();
}

namespace {

// The coin list kept from an earlier run, read; empty when there is none or it can't be read
QList<CoinTexts> KeptCoins(ChartStore *store)
{
    const std::optional<StoredCatalogue> kept = store ? store->catalogue() : std::nullopt;
    if (!kept)
        return {};
    CoinCatalogue stored;
    stored.setCoinListText(kept->text);
    try {
        stored.DataYenile({});
    } catch (const CoinListError &) {
        return {};
    }
    return stored.texts(stored.MyRecords());
}

} // namespace

void TAppForm::CompareWith1Click()
{
    // The favourites to pick from. Typing finds any coin of the catalogue by a part of its name, symbol or id
    // (offered as "Name (symbol) – id"); any other CoinGecko coin id may be typed as it is.
    auto *dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("CompareWith"));
    dialog->setWindowTitle(QStringLiteral("Compare With"));
    dialog->setLabelText(QStringLiteral("Coin (a favourite, or type to search the coin list):"));
    const QStringList favourites = m_favorites.itemTexts();
    dialog->setComboBoxItems(favourites);
    dialog->setComboBoxEditable(true);

    // The coins to search: this run's catalogue, else the one kept from an earlier run (read once; the picker
    // keeping a newer one reads that anew), else none.
    const bool thisRun = !m_catalogue->MyRecords().isEmpty();
    if (!thisRun && !m_keptCoins)
        m_keptCoins = std::make_unique<const QList<CoinTexts>>(KeptCoins(m_store.get()));
    const QList<CoinTexts> coins = thisRun ? m_catalogue->texts(m_catalogue->MyRecords()) : *m_keptCoins;
    OfferedCoins offered;
    QStringList entries = favourites;
    // A favourite is offered once, by its item text.
    const QSet<QString> favouriteIds(m_favorites.ids.cbegin(), m_favorites.ids.cend());
    for (const CoinTexts &coin : coins) {
        if (favouriteIds.contains(coin.id))
            continue;
        const QString item = coin.name + QStringLiteral(" (") + coin.symbol + u')';
        const QString entry = item + QStringLiteral(" – ") + coin.id;
        offered.insert(entry, { coin.id, item });
        entries << entry;
    }
    if (auto *box = dialog->findChild<QComboBox *>()) {
        auto *completer = new QCompleter(entries, box);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setMaxVisibleItems(12);
        box->setCompleter(completer);
    }
    // The entries live as long as the dialog's connection: a window closed with the dialog open leaves nothing behind.
    connect(dialog, &QInputDialog::textValueSelected, this,
        [this, offered = std::move(offered)](const QString &choice) { CompareWithCoin(choice, offered); });
    dialog->open();
}

void TAppForm::CompareWithCoin(const QString &choice, const OfferedCoins &offered)
{
    const QString text = choice.trimmed();
    if (text.isEmpty())
        return;
    // A favourite by its item text or its id, a catalogue entry the picker offered; anything else is taken as a
    // coin id.
    QString id = text, name = text;
    const QStringList items = m_favorites.itemTexts();
    qsizetype index = items.indexOf(text);
    if (index < 0)
        index = m_favorites.ids.indexOf(text);
    if (index >= 0) {
        id = m_favorites.ids.at(index);
        name = items.at(index);
    } else if (const auto entry = offered.constFind(text); entry != offered.cend()) {
        std::tie(id, name) = *entry;
    }
    m_settings->storeText(SettingKey::CompareWith, id);
    StopComparing1->setEnabled(true);
    m_studies->compareWith(id, name);
}

void TAppForm::StopComparing1Click()
{
    m_settings->storeRemoved(SettingKey::CompareWith);
    StopComparing1->setEnabled(false);
    m_studies->compareWith(QString(), QString());
}

void TAppForm::CopyChart1Click()
{
    m_chart->exports().CopyChart1Click();
}

void TAppForm::SaveasPNG1Click()
{
    m_chart->exports().SaveasPNG1Click();
}

void TAppForm::SaveasSVG1Click()
{
    m_chart->exports().SaveasSVG1Click();
}
