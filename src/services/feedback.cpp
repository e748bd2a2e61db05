/*
 * Shows a dialog that collects a verdict, a message and an optional e-mail address, and posts them
 * to the maker's service. Both verdict panels lead to choose(), whether by mouse, key or screen
 * reader, and it updates the look of both. BitBtn1Click() checks the input, locks the window and
 * starts an AsyncPost; finishPost() unlocks it on the main thread and reports the result. In
 * between, m_sending blocks changes, a second post and closing. The override cursor set for that
 * time must be restored exactly once, by finishPost() or by the destructor.
 */
#include "feedback.h"

#include "asyncpost.h"
#include "net/httpclient.h"
#include "picture.h"
#include "widgets/dialogs.h"
#include "widgets/icons.h"
#include "windowdrag.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int SideMargin = 10;
// The object name by which the caption label is found inside a verdict panel; the code that makes
// the label and the code that looks it up must agree on it.
const char *const CaptionName = "caption";

// A verdict: chosen with a click, or from the keyboard with Space or Enter, the arrows going over to the other
// one as in a group of radio buttons. A screen reader meets it as a radio button named by its caption.
class VerdictPanel final : public QFrame
{
public:
    explicit VerdictPanel(QWidget *parent)
        : QFrame(parent)
    {
        // Tab reaches the panel, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

    // Set by verdictPanel() and called when a screen reader presses the panel; mouse and keys
    // reach the same choice through the form's event filter.
    std::function<void()> choose;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected)
    {
        // Assistive software hears only of real changes. The value is stored before the event goes
        // out, so a reader that asks for the state in reply gets the new one.
        if (m_selected == selected)
            return;
        m_selected = selected;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    QString caption() const { return findChild<QLabel *>(QLatin1String(CaptionName))->text(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        // QFrame draws no sign of the focus itself, so keyboard users get a focus rectangle one
        // pixel inside the frame.
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = contentsRect().adjusted(1, 1, -1, -1);
        frame.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }

private:
    bool m_selected = false;
};

class VerdictAccessible final : public QAccessibleWidget
{
public:
    explicit VerdictAccessible(VerdictPanel *panel)
        : QAccessibleWidget(panel, QAccessible::RadioButton)
    { }
    VerdictPanel *panel() const { return static_cast<VerdictPanel *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget takes precedence; without one, the visible caption
        // serves, in whatever language it is shown.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return panel()->caption();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = panel()->isSelected();
        return state;
    }
    // The press action is listed first, ahead of those the base class offers.
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString &actionName) override
    {
        // Goes the same way as a click, so a press during a post or on the chosen verdict has no
        // effect here either.
        if (actionName == pressAction() && panel()->choose)
            panel()->choose();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// VerdictPanel has no Q_OBJECT, so its meta-object still reports "QFrame". This dynamic property
// tells the verdict panels from all other frames.
const char *const VerdictProperty = "verdictPanel";

// Qt offers it objects of many classes, and null leaves those to the other factories. The cast
// holds only while the property is set on nothing but a VerdictPanel, as verdictPanel() does.
QAccessibleInterface *VerdictAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QFrame") && object && object->property(VerdictProperty).toBool())
        return new VerdictAccessible(static_cast<VerdictPanel *>(object));
    return nullptr;
}

} // namespace

TFeedbackForm::TFeedbackForm(FeedbackContext context, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
    , m_context(std::move(context))
{
    if (!m_context.lookup)
        m_context.lookup = Untranslated;
    // The window must be created with new, because closing deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    InitPictureResources();
    buildWindow();
    FormCreate();
}

// If the window goes while a post is under way, finishPost() will not run any more, and the wait
// cursor, which applies to the whole application, would stay.
TFeedbackForm::~TFeedbackForm()
{
    if (m_sending)
        QApplication::restoreOverrideCursor();
}

QFrame *TFeedbackForm::verdictPanel(IconPicture *&image, const QString &picture, const QString &name, Verdict verdict)
{
    // A static initialiser runs once per process, so opening the window again does not install the
    // factory a second time.
    static const bool accessible = [] {
        QAccessible::installFactory(VerdictAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    auto *panel = new VerdictPanel(Panel3);
    panel->setProperty(VerdictProperty, true);
    panel->choose = [this, verdict] { choose(verdict); };
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    panel->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    image = new IconPicture(QIcon(picture), QSize(32, 32), panel);
    image->setFixedSize(32, 32);
    auto *text = new QLabel(panel);
    text->setObjectName(QLatin1String(CaptionName));
    text->setFont(PixelFont(16));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    row->addWidget(image);
    row->addWidget(text, 1);
    // The icon's width on the right too, so that the caption sits in the panel's middle.
    row->addSpacing(32);
    // Sends the panel's mouse presses and keys through the form's eventFilter().
    panel->installEventFilter(this);
    return panel;
}

void TFeedbackForm::buildWindow()
{
    setObjectName(QStringLiteral("FeedbackForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(46);
    auto *verdicts = new QHBoxLayout(Panel3);
    verdicts->setContentsMargins(SideMargin, 6, SideMargin, 0);
    verdicts->setSpacing(6);
    // verdictPanel() makes its panels children of Panel3, so Panel3 has to exist by now.
    Panel4 = verdictPanel(Image1, QStringLiteral(":/pictures/like.svg"), QStringLiteral("Panel4"), Verdict::Like);
    Panel5 = verdictPanel(Image2, QStringLiteral(":/pictures/dislike.svg"), QStringLiteral("Panel5"), Verdict::Dislike);
    verdicts->addWidget(Panel4, 1);
    verdicts->addWidget(Panel5, 1);

    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(SideMargin, 8, SideMargin, 4);
    middle->setSpacing(4);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(PixelFont(16));
    Label1->setWordWrap(true);
    // The texts come from the language files: shown as they are.
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(PixelFont(13, true));
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(PixelFont(13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next control instead of typing a tab into the message.
    Memo1->setTabChangesFocus(true);
    Label2->setBuddy(Memo1);
    middle->addWidget(Label1);
    middle->addWidget(Label2);
    middle->addWidget(Memo1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(30);
    auto *email = new QHBoxLayout(Panel1);
    email->setContentsMargins(SideMargin, 2, SideMargin, 2);
    email->setSpacing(8);
    Label3 = new QLabel(Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The line edit enforces its own limit. QPlainTextEdit has no such setting, which is why
    // limitMessage() watches the message box.
    Edit1->setMaxLength(MaxEmailLength);
    Label3->setBuddy(Edit1);
    email->addWidget(Label3, 0, Qt::AlignVCenter);
    email->addWidget(Edit1, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setMinimumHeight(39);
    auto *buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(SideMargin, 3, SideMargin, 3);
    BitBtn1 = new QPushButton(Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(PixelFont(16));
    BitBtn1->setMinimumSize(172, 33);
    BitBtn1->setIcon(ProgramIcon(QStringLiteral("feedback")));
    BitBtn1->setIconSize(QSize(20, 20));
    // Enter in the e-mail box sends nothing; Enter or Space on the button does.
    BitBtn1->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);

    column->addWidget(Panel3);
    column->addLayout(middle, 1);
    column->addWidget(Panel1);
    column->addWidget(Panel2);

    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
    // Reported after every change of the text, so typing, pasting and dropping are all covered;
    // the number of characters removed is not needed.
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { limitMessage(position, added); });
    BitBtn1->installEventFilter(this);

    // Gives both panels their unselected colours, as neither has been chosen through choose() yet.
    showVerdictLook(Panel4, false);
    showVerdictLook(Panel5, false);
}

// The texts are set before the size is fixed, since minimumSizeHint() depends on how much room
// they need.
void TFeedbackForm::FormCreate()
{
    const TextLookup &lookup = m_context.lookup;
    setWindowTitle(m_context.productName + u' ' + lookup(QStringLiteral("feedback")));
    Label1->setText(lookup(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(lookup(QStringLiteral("What did you like or dislike?")));
    Label3->setText(lookup(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(lookup(QStringLiteral("Send")));
    Panel4->findChild<QLabel *>(QLatin1String(CaptionName))->setText(lookup(QStringLiteral("I like it!")));
    Panel5->findChild<QLabel *>(QLatin1String(CaptionName))->setText(lookup(QStringLiteral("I dislike it!")));
    // The design's size, or more when the desktop's fonts or a translation need it.
    setFixedSize(QSize(DesignWidth, DesignHeight).expandedTo(minimumSizeHint()));
    Memo1->setFocus();
}

QString TFeedbackForm::caption(const QFrame *panel) const
{
    return panel->findChild<QLabel *>(QLatin1String(CaptionName))->text();
}

// ---------------------------------------------------------------------------------------------------
// Verdict

void TFeedbackForm::Image1Click()
{
    choose(Verdict::Like);
}

void TFeedbackForm::Image2Click()
{
    choose(Verdict::Dislike);
}

void TFeedbackForm::choose(Verdict verdict)
{
    // Choosing the same verdict again does not clear it, and during a post the verdict stays as it
    // was sent.
    if (m_sending || verdict == m_verdict)
        return;
    m_verdict = verdict;
    showVerdictLook(Panel4, verdict == Verdict::Like);
    showVerdictLook(Panel5, verdict == Verdict::Dislike);
}

void TFeedbackForm::showVerdictLook(QFrame *panel, bool selected)
{
    // Colours come from the form's palette and not from the panel's own, which earlier calls have
    // changed; that is how an unselected panel gets its normal colours back.
    const QPalette base = palette();
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, base.color(selected ? QPalette::Highlight : QPalette::Button));
    p.setColor(QPalette::WindowText, base.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    panel->setPalette(p);
    panel->setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
    static_cast<VerdictPanel *>(panel)->setSelected(selected);
}

// ---------------------------------------------------------------------------------------------------
// Message length

void TFeedbackForm::limitMessage(int position, int added)
{
    QTextDocument *document = Memo1->document();
    // characterCount() counts the final paragraph end too, which no cursor can pass.
    const int end = document->characterCount() - 1;
    const int excess = end - MaxMessageLength;
    // Removing text never triggers a cut. The removal at the end reports a change as well, but by
    // then the text is within the limit and this returns.
    if (excess <= 0 || added <= 0)
        return;
    // What was just typed or pasted is cut from its end; the text that was there stays. An insert into an
    // empty box is reported with that paragraph end counted in, one past the last place a cursor reaches.
    const int insertEnd = std::min(position + added, end);
    // With a limit of 100, pasting 10 characters at position 20 into a text of 95 gives end = 105,
    // excess = 5 and insertEnd = 30. Characters 25 to 30 go, so the first five pasted ones stay
    // and the old text after them is untouched.
    int from = insertEnd - excess;
    int to = insertEnd;
    if (from < position) {
        // The box was over the limit before (no way in allows it, but the limit must hold): its end goes.
        from = MaxMessageLength;
        to = end;
    }
    // A character outside the basic plane takes two UTF-16 units. If the cut would fall between
    // them, it starts one unit earlier, so no lone half is left and the text ends up one unit
    // below the limit.
    if (from > 0 && document->characterAt(from - 1).isHighSurrogate())
        --from;
    QTextCursor cut(document);
    cut.setPosition(from);
    cut.setPosition(to, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

// ---------------------------------------------------------------------------------------------------
// Sending

void TFeedbackForm::BitBtn1Click()
{
    if (m_sending)
        return;
    QString text = Memo1->toPlainText();
    // Line ends become CR LF before trimming, which then removes them at both ends: "a\nb\n" is
    // sent as "a\r\nb".
    text.replace(u'\n', QLatin1String("\r\n"));
    const QString message = text.trimmed();
    const QString feedback = FeedbackText(m_verdict, caption(Panel4), caption(Panel5), message);
    // A message of nothing but blanks and line breaks counts as empty, even when a verdict is
    // chosen.
    if (message.isEmpty()) {
        Memo1->setFocus();
        QApplication::beep();
        return;
    }
    const QString email = Edit1->text().trimmed();
    // The address is optional: an empty one passes, and only one that was typed has to be valid.
    if (!email.isEmpty() && !IsValidEmail(email)) {
        Edit1->setFocus();
        Dialogs::openMessage(this, QMessageBox::Critical, m_context.lookup(QStringLiteral("Failure")),
            m_context.lookup(QStringLiteral("Invalid e-mail address!")), {});
        return;
    }

    const FormFields fields = FeedbackFields(m_context.captionText, m_context.versionText, feedback, email);
    // From here on, each way out has to restore the cursor, so nothing between this and the start
    // of the post may return early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setSending(true);
    // An AsyncPost must not be destroyed from its own callback, so finishPost() leaves the
    // finished one in place and it is dropped here, before the next one starts.
    m_post.reset();
    m_post = std::make_unique<AsyncPost>(this, m_context.makerSite + QStringLiteral("/php/feedback.php"), fields,
        TimeLimitMs, [this](const std::optional<QString> &reply, int errorStatus) { finishPost(reply, errorStatus); });
}

// Read-only fields can still be read and scrolled while the post runs. The verdict panels stay
// enabled, and choose() turns their input away itself.
void TFeedbackForm::setSending(bool sending)
{
    m_sending = sending;
    Memo1->setReadOnly(sending);
    Edit1->setReadOnly(sending);
    BitBtn1->setEnabled(!sending);
}

void TFeedbackForm::finishPost(const std::optional<QString> &reply, int errorStatus)
{
    // Cursor and controls are released before any message box opens, so the user can answer it and
    // return to a working window.
    QApplication::restoreOverrideCursor();
    setSending(false);
    const TextLookup &lookup = m_context.lookup;
    // A reply alone is not enough: its text must confirm the receipt. One that does not ends in
    // the general failure message at the end.
    if (reply && IsFeedbackReceived(*reply)) {
        Dialogs::openMessage(this, QMessageBox::Information, lookup(QStringLiteral("Success")),
            lookup(QStringLiteral("Your feedback is received.")) + QStringLiteral("\n\n")
                + lookup(QStringLiteral("Thank you!")),
            [this] { close(); });
        return;
    }
    // The window stays with its contents, so that "Send" can be tried again (or the message changed).
    if (IsFeedbackRefused(errorStatus)) {
        Dialogs::openMessage(this, QMessageBox::Critical, lookup(QStringLiteral("Failure")),
            lookup(QStringLiteral("The service refused your feedback.")) + QStringLiteral("\n\n")
                + HttpClient::statusLine(errorStatus),
            {});
        return;
    }
    // Covers what is left: no reply, a reply without confirmation, and error statuses that do not
    // count as a refusal.
    Dialogs::openMessage(this, QMessageBox::Critical, lookup(QStringLiteral("Failure")),
        lookup(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) + QStringLiteral("\n\n")
            + lookup(QStringLiteral("Please try again later.")),
        {});
}

// ---------------------------------------------------------------------------------------------------
// Keys and closing

void TFeedbackForm::reject()
{
    // Escape anywhere in the window closes it, unless a post is under way.
    if (!m_sending)
        QDialog::reject();
}

void TFeedbackForm::closeEvent(QCloseEvent *event)
{
    // The title bar's close button arrives here. Closing now would delete the window and cancel
    // the post, so the request is ignored until finishPost() has run.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFeedbackForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the window; a later one leaves it where the user put it.
    if (!m_placed) {
        m_placed = true;
        CentreOnScreen(this);
    }
}

bool TFeedbackForm::eventFilter(QObject *watched, QEvent *event)
{
    // The choice is made on the press, without waiting for the release, and the event ends here.
    if ((watched == Panel4 || watched == Panel5) && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Panel4)
            Image1Click();
        else
            Image2Click();
        return true;
    }
    if ((watched == Panel4 || watched == Panel5) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(watched == Panel4 ? Verdict::Like : Verdict::Dislike);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // Over to the other verdict, which is chosen as it takes the focus.
            QFrame *other = watched == Panel4 ? Panel5 : Panel4;
            other->setFocus(Qt::TabFocusReason);
            // Taking the focus selects nothing by itself, so the choice is made explicitly. During
            // a post the focus still moves, but choose() does nothing.
            choose(other == Panel4 ? Verdict::Like : Verdict::Dislike);
            return true;
        }
        // Other keys, such as Tab, go on to the panel and keep their usual effect.
        default:
            break;
        }
    }
    // With autoDefault off, a push button answers only Space by itself, so Enter is turned into a
    // click here.
    if (watched == BitBtn1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
