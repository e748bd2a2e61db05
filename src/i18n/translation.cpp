/*
 * Shows the language window and carries out the choice made in it. The constructor builds the
 * widgets without texts, then FormCreate fills in the translated texts and the sorted language
 * list. Each list entry carries its file name and flag name as item data, and the other methods
 * read the choice back from there. Selecting an entry shows its translators; "OK" on a changed
 * choice asks first, then stores the choice, writes the restart script, starts it and quits. What
 * reaches outside the window goes mostly through the callbacks in m_context.
 */
#include "translation.h"

#include "core/messagetext.h"
#include "i18n/languagefiles.h"
#include "i18n/languageflags.h"
#include "i18n/languagestate.h"
#include "i18n/restartscript.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

// Q_INIT_RESOURCE can't be used inside a namespace, so this function stands outside the anonymous
// one below. The static constant makes the registration run once, however many windows are opened.
static void InitFlagResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(flags);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// The smallest size of the window; FormCreate enlarges it where the contents need more room.
constexpr int DesignClientWidth = 622;
constexpr int DesignClientHeight = 227;
// Item data of the language list: the language file's name, empty for the built-in English.
constexpr int FileRole = Qt::UserRole;
// Item data of the language list: the flag picture's name without folder and extension.
constexpr int FlagRole = Qt::UserRole + 1;
const QString MakerName = QStringLiteral("Quorvel");

QFont SizedFont(const QFont &base, int points)
{
    QFont font = base;
    font.setPointSize(points);
    return font;
}

} // namespace

// Passes the call on with the arguments in another order: here the message comes before the kind
// and the title.
QMessageBox::StandardButton CustomMessageDialog(QWidget *parent, const QString &message, QMessageBox::Icon type,
    QMessageBox::StandardButtons buttons, const QString &title, const QStringList &captions)
{
    return Dialogs::messageWithCaptions(parent, type, title, message, buttons, captions);
}

TTranslateForm::TTranslateForm(TranslateFormContext context, QWidget *parent)
    : QDialog(parent)
    , m_context(std::move(context))
{
    // The order matters here. The flags must be registered before FormCreate loads the icons, an
    // unset lookup must be replaced before it is called for the texts, and the widgets must exist
    // before FormCreate fills them.
    InitFlagResources();
    if (!m_context.lookup)
        m_context.lookup = Untranslated;
    buildWindow();
    FormCreate();
}

TTranslateForm::~TTranslateForm() = default;

void TTranslateForm::buildWindow()
{
    setObjectName(QStringLiteral("TTranslateForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *content = new QWidget(this);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);

    Label1 = new QLabel(content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SizedFont(font(), 12));
    // Translations come from files, so plain text keeps a "<" in them from being taken for markup.
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(content);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(SizedFont(font(), 12));
    Label2->setTextFormat(Qt::PlainText);

    ComboBox1 = new QComboBox(content);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(SizedFont(font(), 10));
    ComboBox1->setMinimumWidth(355);
    ComboBox1->setIconSize(QSize(16, 16));
    ComboBox1->setMaxVisibleItems(16);

    RichEdit1 = new QPlainTextEdit(content);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // This has to follow setReadOnly, which sets interaction flags of its own.
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setFont(SizedFont(font(), 12));
    RichEdit1->setMinimumSize(355, 151);
    RichEdit1->setBackgroundRole(QPalette::Window);
    // The text is drawn on the viewport, so it needs the window's background colour as well as the
    // box itself.
    RichEdit1->viewport()->setBackgroundRole(QPalette::Window);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);

    // A shortcut letter marked with "&" in a label's text moves the focus to its buddy, the field
    // beside it.
    Label1->setBuddy(ComboBox1);
    Label2->setBuddy(RichEdit1);
    grid->addWidget(Label1, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label2, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(RichEdit1, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Panel2"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);
    separator->setForegroundRole(QPalette::PlaceholderText);
    Panel2 = separator;

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(39);
    auto *bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(12, 3, 3, 3);
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(SizedFont(font(), 12));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setTextFormat(Qt::RichText);
    Label3->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Label3->setToolTip(PlainToolTip(m_context.translationPage));
    Button1 = new QPushButton(Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(SizedFont(font(), 12));
    Button1->setIcon(ProgramIcon(QStringLiteral("tick_button")));
    Button1->setMinimumSize(172, 33);
    Button1->setDefault(true);
    bottom->addWidget(Label3, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(Button1, 0, Qt::AlignVCenter);

    // The stretch of 1 gives any extra height to the content, so the line and the button row keep
    // theirs.
    column->addWidget(content, 1);
    column->addWidget(Panel2);
    column->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    // Both actions get their texts in FormCreate.
    Copy1 = PopupMenu1->addAction(ProgramIcon(QStringLiteral("copy")), QString());
    SelectAll1 = PopupMenu1->addAction(QString());

    // Connected before the list is filled, which is why FormCreate has to silence the combo box
    // while it adds entries.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TTranslateForm::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TTranslateForm::Button1Click);
    connect(Label3, &QLabel::linkActivated, this, &TTranslateForm::Label3Click);
    connect(Copy1, &QAction::triggered, this, &TTranslateForm::Copy1Click);
    connect(SelectAll1, &QAction::triggered, this, &TTranslateForm::SelectAll1Click);
    // For a scroll area such as this box the signal's position is relative to the viewport, so it
    // is the viewport that maps it to the screen.
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(pos)); });
}

void TTranslateForm::FormCreate()
{
    const TextLookup &lookup = m_context.lookup;
    setWindowTitle(lookup(QStringLiteral("Language")));
    Label1->setText(lookup(QStringLiteral("User Interface Language:")));
    // The drop-down list is a widget of its own and doesn't take over the label, so assistive
    // software gets the name from here.
    ComboBox1->view()->setAccessibleName(Label1->text());
    Label2->setText(lookup(QStringLiteral("Translated by:")));
    Button1->setText(lookup(QStringLiteral("OK")));
    // The link target is only a mark that makes the label clickable; Label3Click takes the address
    // from the context. The label shows rich text, so the translation is escaped before it goes
    // in.
    Label3->setText(QStringLiteral("<a href=\"translation\">%1</a>")
                        .arg(lookup(QStringLiteral("Contribute to Translation")).toHtmlEscaped()));
    Copy1->setText(lookup(QStringLiteral("Copy")));
    SelectAll1->setText(lookup(QStringLiteral("Select All")));

    // The built-in English first, so that it stays ahead of a file's entry of the same name.
    struct Entry
    {
        QString text;
        QString file;
    };
    std::vector<Entry> entries { { BuiltInEnglish(), QString() } };
    const LanguageState *language = m_context.language.get();
    if (language) {
        for (const QString &file : language->LanguageFiles())
            entries.push_back({ LanguageNameOf(file), file });
    }
    // The order ignores case. The sort must be stable, or a file entry that is also called
    // "English" could move ahead of the built-in one.
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0; });

    // Empty when no language file is in use, which is also what the built-in entry holds as its
    // file, so the loop below selects that entry without a special case.
    const QString fileInUse = language && !language->LanguageFilePath().isEmpty()
        ? QFileInfo(language->LanguageFilePath()).fileName()
        : QString();
    // Adding the first item to an empty combo box makes it current and would run ComboBox1Change
    // before the item's file name is set. The blocker lasts to the end of this method, so
    // ComboBox1Change is called by hand once the selection is made.
    const QSignalBlocker quiet(ComboBox1);
    int selected = -1;
    int builtIn = 0;
    for (const Entry &entry : entries) {
        const QString flag = FlagOfLanguage(entry.text);
        ComboBox1->addItem(SvgIcon(QStringLiteral(":/flags/%1.svg").arg(flag)), entry.text);
        const int index = ComboBox1->count() - 1;
        ComboBox1->setItemData(index, entry.file, FileRole);
        ComboBox1->setItemData(index, flag, FlagRole);
        // The position is only known after sorting, so it is noted here for the fallback below.
        if (entry.file.isEmpty())
            builtIn = index;
        if (selected < 0 && entry.file == fileInUse)
            selected = index;
    }
    // Reached when the file in use is not among the listed ones; the built-in entry is always
    // there.
    if (selected < 0)
        selected = builtIn;
    ComboBox1->setCurrentIndex(selected);
    ComboBox1Change();
    // Button1Click compares with this to tell whether the choice has changed.
    InitialLanguage = fileOfEntry(selected);

    // Fixed in size: the design size, or larger where the desktop's fonts or a translation need it.
    adjustSize();
    // Width and height are compared separately: a size hint of 700 by 200 gives a window of 700 by
    // 227.
    setFixedSize(sizeHint().expandedTo(QSize(DesignClientWidth, DesignClientHeight)));
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centres the window in the area that panels leave free. With 1920 by 1040 free from the
        // corner (0, 0), the centre is (959, 519), and a window of 622 by 227 goes to (648, 406).
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

// An index outside the list, such as -1, also gives an empty name and so can't be told from the
// built-in English.
QString TTranslateForm::fileOfEntry(int index) const
{
    return ComboBox1->itemData(index, FileRole).toString();
}

QString TTranslateForm::flagOfEntry(int index) const
{
    return ComboBox1->itemData(index, FlagRole).toString();
}

QStringList TTranslateForm::translators() const
{
    const QString text = RichEdit1->toPlainText();
    // Splitting an empty text would give a list with one empty name instead of an empty list.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// The names are read from the selected file each time, as the language state holds the lines of
// the file in use alone. The names start out empty and the box is always rewritten, so those of
// the previous entry don't linger when nothing can be read.
void TTranslateForm::ComboBox1Change()
{
    QStringList names;
    const int index = ComboBox1->currentIndex();
    if (ComboBox1->itemText(index) == BuiltInEnglish()) {
        names = { MakerName };
    } else if (m_context.language) {
        // A file that can't be read or decoded leaves the box empty.
        QFile file(m_context.language->LanguageFolder() + u'/' + fileOfEntry(index));
        // The list may hold pipes, and opening one could block the window, so the test for a
        // regular file comes first.
        if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
            if (const std::optional<QStringList> lines = DecodeLanguageFile(file.readAll()))
                names = TranslatorsOf(*lines);
        }
    }
    RichEdit1->setPlainText(names.join(u'\n'));
}

void TTranslateForm::Button1Click()
{
    const QString file = fileOfEntry(ComboBox1->currentIndex());
    // An unchanged choice closes the window without a question, a write or a restart.
    if (file == InitialLanguage) {
        accept();
        return;
    }
    const TextLookup &lookup = m_context.lookup;
    const QMessageBox::StandardButton answer = CustomMessageDialog(this, lookup(QStringLiteral("Restart Application?")),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, lookup(QStringLiteral("Confirmation")),
        { lookup(QStringLiteral("Yes")), lookup(QStringLiteral("No")) });
    // Any other answer leaves the window open with the selection as it is, so the user can still
    // pick another entry.
    if (answer != QMessageBox::Yes)
        return;
    restart(file);
}

// The choice is stored before the script starts, because the language is picked once at start-up
// and the new instance must find it. A failure to store it or to write the script ends the method
// with the window still open and this instance running. Callbacks that are not set are skipped.
void TTranslateForm::restart(const QString &fileName)
{
    if (m_context.setLanguageFile && !m_context.setLanguageFile(fileName))
        return;
    QString error;
    const QString script = WriteRestartScript(m_context.dataFolder, m_context.programFile, &error);
    if (script.isEmpty()) {
        Dialogs::message(this, QMessageBox::Critical, QGuiApplication::applicationDisplayName(), error);
        return;
    }
    // The script waits until this instance has ended, then starts the program again.
    if (m_context.startDetached)
        m_context.startDetached(QStringLiteral("/bin/sh"), { script });
    // The window is closed before quit is called. The script is already counting its one second by
    // then.
    accept();
    if (m_context.quit)
        m_context.quit();
}

void TTranslateForm::Label3Click()
{
    // The page comes from the context, not from the link that was clicked.
    if (m_context.openUrl)
        m_context.openUrl(QUrl(m_context.translationPage));
}

void TTranslateForm::Copy1Click()
{
    // Copies the selected text, so with no selection the clipboard stays as it was.
    RichEdit1->copy();
}

void TTranslateForm::SelectAll1Click()
{
    RichEdit1->selectAll();
}
