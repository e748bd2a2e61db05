#include "coinform.h"

#include "widgets/icons.h"

#include "coincatalogue.h"
#include "coinexport.h"
#include "coinlistdownload.h"
#include "coinlistmodel.h"
#include "widgets/dialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Exposes the option the delegate paints with, so a press can be tested against the drawn tick box.
class TickDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::initStyleOption;
    using QStyledItemDelegate::QStyledItemDelegate;
};

} // namespace

// The list: a press on a row's tick box or Space on the selected row asks for a toggle. While it has no rows it
// says why in its middle (the list downloads, or could not be had), in the look's text colour.
class CoinListView final : public QTableView
{
public:
    CoinListView(std::function<void(int)> onToggle, QWidget *parent)
        : QTableView(parent)
        , m_onToggle(std::move(onToggle))
        , m_delegate(new TickDelegate(this))
    {
        setItemDelegate(m_delegate);
    }

    void setEmptyText(const QString &text)
    {
        if (text == m_emptyText)
            return;
        m_emptyText = text;
        setAccessibleDescription(text);
        viewport()->update();
    }
    QString emptyText() const { return m_emptyText; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        if (m_emptyText.isEmpty() || (model() && model()->rowCount() > 0))
            return;
        QPainter painter(viewport());
        // The active text colour also while the list is disabled for the download: a message must be read.
        painter.setPen(palette().color(QPalette::Active, QPalette::Text));
        const int margin = fontMetrics().height();
        painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
            Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Space) {
            QTableView::keyPressEvent(event);
            return;
        }
        // Space toggles whatever the modifiers; with no row selected it does nothing.
        event->accept();
        const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        if (!rows.isEmpty())
            m_onToggle(rows.first().row());
    }

    // The second press of a double click comes here too (before the double-click event), so a double
    // click toggles twice.
    void mousePressEvent(QMouseEvent *event) override
    {
        const int row = tickRowAt(event->position().toPoint());
        QTableView::mousePressEvent(event);
        if (row >= 0)
            m_onToggle(row);
    }

private:
    int tickRowAt(const QPoint &pos)
    {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || !index.data(Qt::CheckStateRole).isValid())
            return -1;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        m_delegate->initStyleOption(&option, index);
        const QRect tick = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        return tick.contains(pos) ? index.row() : -1;
    }

    std::function<void(int)> m_onToggle;
    TickDelegate *m_delegate;
    QString m_emptyText;
};

namespace {

QWidget *ButtonStrip(QWidget *parent, const QString &name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedHeight(41);
    return panel;
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(150, 35);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFormCoins::TFormCoins(CoinCatalogue &catalogue, const QString &apiBase, std::function<QStringList()> favoriteIds,
    const LocaleFormats &locale, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_catalogue(catalogue)
    , m_apiBase(apiBase)
    , m_favoriteIds(std::move(favoriteIds))
    , m_lookup(Untranslated)
    , m_locale(locale)
    , m_csvSeparator(locale.listSeparator())
{
    setObjectName(QStringLiteral("FormCoins"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Coins"));

    m_model = new CoinListModel(m_catalogue, this);

    auto *panel1 = ButtonStrip(this, QStringLiteral("Panel1"));
    m_updateList = Button(panel1, QStringLiteral("Button1"), QStringLiteral("Update List"));
    m_updateList->setIcon(ProgramIcon(QStringLiteral("arrow_refresh")));
    m_exportList = Button(panel1, QStringLiteral("Button4"), QStringLiteral("Export List..."));
    m_exportList->setIcon(ProgramIcon(QStringLiteral("text_exports")));
    auto *panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(3, 3, 3, 3);
    panel1Layout->addWidget(m_updateList);
    panel1Layout->addWidget(m_exportList);
    panel1Layout->addStretch();

    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("SearchBox1"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setAccessibleName(QStringLiteral("Search"));
    const QIcon findIcon = ProgramIcon(QStringLiteral("search"));
    if (!findIcon.isNull()) {
        QAction *search = m_searchBox->addAction(findIcon, QLineEdit::TrailingPosition);
        search->setText(QStringLiteral("Search"));
        connect(search, &QAction::triggered, this, &TFormCoins::SearchBox1InvokeSearch);
    }

    m_listView = new CoinListView([this](int k) { toggleRow(k); }, this);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setModel(m_model);
    m_listView->setShowGrid(true);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One stop for Tab: the arrows move inside the list, Tab goes on to the buttons.
    m_listView->setTabKeyNavigation(false);
    m_listView->setAccessibleName(QStringLiteral("Coins"));
    m_listView->setWordWrap(false);
    m_listView->verticalHeader()->hide();
    // Fixed row heights keep a list of many thousands of rows cheap to lay out and scroll.
    m_listView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_listView->verticalHeader()->setDefaultSectionSize(m_listView->fontMetrics().height() + 6);
    m_listView->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < 3; ++column)
        m_listView->setColumnWidth(column, 150);

    auto *panel2 = ButtonStrip(this, QStringLiteral("Panel2"));
    m_ok = Button(panel2, QStringLiteral("Button2"), QStringLiteral("OK"));
    QFont bold = m_ok->font();
    bold.setBold(true);
    m_ok->setFont(bold);
    m_cancel = Button(panel2, QStringLiteral("Button3"), QStringLiteral("Cancel"));
    auto *panel2Layout = new QHBoxLayout(panel2);
    panel2Layout->setContentsMargins(3, 3, 3, 3);
    panel2Layout->addStretch();
    panel2Layout->addWidget(m_ok);
    panel2Layout->addWidget(m_cancel);

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusPanel = new QLabel(statusBar);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel"));
    m_statusPanel->setMinimumWidth(50);
    statusBar->addWidget(m_statusPanel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    layout->addWidget(m_searchBox);
    layout->addWidget(m_listView, 1);
    layout->addWidget(panel2);
    layout->addWidget(statusBar);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(50);
    m_timer1->setSingleShot(true);

    connect(m_timer1, &QTimer::timeout, this, &TFormCoins::Timer1Timer);
    connect(m_updateList, &QPushButton::clicked, this, &TFormCoins::Button1Click);
    connect(m_exportList, &QPushButton::clicked, this, &TFormCoins::Button4Click);
    connect(m_ok, &QPushButton::clicked, this, &TFormCoins::Button2Click);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_searchBox, &QLineEdit::textChanged, this, &TFormCoins::SearchBox1InvokeSearch);
    connect(m_searchBox, &QLineEdit::returnPressed, this, &TFormCoins::SearchBox1InvokeSearch);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    resize(506, 358);
    // Typing searches straight away.
    m_searchBox->setFocus();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    // Nothing to pick from until the first read.
    m_ok->setEnabled(false);
    m_timer1->start();
}

TFormCoins::~TFormCoins()
{
    // Cancels a download under way and waits for its thread before any control goes.
    m_download.reset();
}

void TFormCoins::setSaveFavorites(SaveFavorites save)
{
    m_saveFavorites = std::move(save);
}

void TFormCoins::setTextLookup(TextLookup lookup)
{
    if (lookup)
        m_lookup = std::move(lookup);
}

QTableView *TFormCoins::listView() const
{
    return m_listView;
}

QString TFormCoins::emptyListText() const
{
    return m_listView->emptyText();
}

QString TFormCoins::statusText() const
{
    return m_statusPanel->text();
}

void TFormCoins::DataYenile()
{
    m_model->rebuild([this] { m_catalogue.DataYenile(m_favoriteIds ? m_favoriteIds() : QStringList()); });
}

void TFormCoins::ListYenile(const QString &ara)
{
    m_model->rebuild([this, &ara] { m_catalogue.ListYenile(ara); });
    m_statusPanel->setText(CoinCountText(m_catalogue.ShownRecords().size(), m_locale));
}

void TFormCoins::Timer1Timer()
{
    m_timer1->stop();
    m_updateList->click();
}

void TFormCoins::setBusy(bool busy)
{
    m_busy = busy;
    if (busy) {
        m_focusBeforeBusy = focusWidget();
        m_searchedWhileBusy = false;
    }
    // While the list downloads, the search box and "Cancel" (which closes the window and so cancels it) are
    // usable: typing goes on in the search box, and searches the new list once it has come.
    for (QWidget *control : { static_cast<QWidget *>(m_updateList), static_cast<QWidget *>(m_exportList),
             static_cast<QWidget *>(m_listView) })
        control->setEnabled(!busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
        m_focusWhileBusy = focusWidget();
    } else {
        unsetCursor();
        // A control disabled while busy gave its focus away: it gets it back, unless the user moved it since.
        if (m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() && focusWidget() == m_focusWhileBusy
            && m_focusBeforeBusy != m_focusWhileBusy)
            m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    }
    updateOkButton();
}

void TFormCoins::updateOkButton()
{
    // With no catalogue "OK" would store no favourites at all: it waits for a catalogue to pick from.
    m_ok->setEnabled(!m_busy && !m_catalogue.MyRecords().isEmpty());
}

void TFormCoins::Button1Click()
{
    if (m_busy)
        return;
    // The download runs on a worker: both windows keep repainting and the main window stays usable.
    // An earlier download has ended by now; replacing it only collects its thread.
    m_download = std::make_unique<CoinListDownload>(
        this, m_apiBase + QStringLiteral("/api/v3/coins/list"),
        [this](const CoinListDownload::Result &result) { downloadFinished(result); }, m_httpOptions);
    setBusy(true);
    m_listView->setEmptyText(QStringLiteral("Downloading the coin list…"));
}

void TFormCoins::downloadFinished(const CoinListDownload::Result &result)
{
    if (!result.error) {
        m_catalogue.setCoinListReply(result.body);
        if (readCatalogue() && m_keeping.keep && !m_catalogue.MyRecords().isEmpty())
            m_keeping.keep(m_catalogue.CoinListText());
        return;
    }
    // The error box first; the catalogue of an earlier download, if any, is read once it is closed.
    // Without one in this run, the one kept from an earlier run stands in. The list says why it is empty.
    m_listView->setEmptyText(QStringLiteral("The coin list could not be downloaded: %1").arg(*result.error));
    const QPointer<TFormCoins> alive(this);
    Dialogs::openMessage(
        this, QMessageBox::Critical, m_lookup(QStringLiteral("Connection Error!")), *result.error, [alive] {
            if (!alive)
                return;
            if (alive->m_catalogue.CoinListText().isEmpty() && alive->m_keeping.stored) {
                if (const std::optional<QString> kept = alive->m_keeping.stored())
                    alive->m_catalogue.setCoinListText(*kept);
            }
            alive->readCatalogue();
        });
}

void TFormCoins::setKeeping(Keeping keeping)
{
    m_keeping = std::move(keeping);
}

bool TFormCoins::readCatalogue()
{
    QString readError;
    if (!m_catalogue.CoinListText().isEmpty()) {
        try {
            DataYenile();
        } catch (const CoinListError &error) {
            readError = error.message();
        }
        // Also after a failed read: the list then shows the (empty) catalogue it really has. A search typed
        // while the list came goes on.
        if (m_busy && m_searchedWhileBusy)
            SearchBox1InvokeSearch();
        else
            ListYenile(QString());
    }
    setBusy(false);
    if (!readError.isEmpty())
        m_listView->setEmptyText(QStringLiteral("The coin list could not be read: %1").arg(readError));
    else if (!m_catalogue.CoinListText().isEmpty())
        m_listView->setEmptyText(QString());
    if (!readError.isEmpty())
        Dialogs::openMessage(
            this, QMessageBox::Critical, QGuiApplication::applicationDisplayName(), readError, std::function<void()>());
    return readError.isEmpty();
}

void TFormCoins::SearchBox1InvokeSearch()
{
    if (m_busy)
        m_searchedWhileBusy = true;
    m_catalogue.setSearchText(m_searchBox->text());
    ListYenile(m_catalogue.SearchText());
}

void TFormCoins::toggleRow(int k)
{
    if (k < 0 || k >= m_model->rowCount())
        return;
    if (m_catalogue.toggleShown(k))
        m_model->rowChanged(k);
}

void TFormCoins::Button2Click()
{
    if (m_busy || m_catalogue.MyRecords().isEmpty())
        return;
    const QPointer<TFormCoins> alive(this);
    const bool saved = !m_saveFavorites || m_saveFavorites(m_catalogue.favoriteTexts());
    // A failed save keeps the window open with its ticks, so that "OK" can be tried again.
    if (alive && saved)
        close();
}

void TFormCoins::Button4Click()
{
    int filterIndex = 0;
    const QString path = Dialogs::saveFileName(this, QString(),
        QStringLiteral("HTML (*.html)|*.html|CSV (*.csv)|*.csv"), QStringLiteral("html"), &filterIndex);
    if (path.isEmpty())
        return;
    // The rows the list shows (a new window shows none before its first read).
    const QList<CoinTexts> rows = m_catalogue.texts(m_catalogue.ShownRecords().mid(0, m_model->rowCount()));
    QString error;
    if (!ExportCoinList(path, rows, m_csvSeparator, &error))
        showError(QGuiApplication::applicationDisplayName(), error);
}

void TFormCoins::showError(const QString &title, const QString &text)
{
    Dialogs::message(this, QMessageBox::Critical, title, text);
}
