/*
 * Shows message, input and save boxes, or answers them from queues filled ahead, so a caller runs
 * the same way with or without a user. A request is first recorded in one shared list, then takes
 * the front answer of its queue, and only when that queue is empty is a Qt dialog built. The
 * blocking and the non-blocking message boxes draw on the same queue, so answers must be queued in
 * the order the boxes will be asked for. Queues, list and last folder are globals without a lock
 * and outlive any one dialog.
 */
#include "dialogs.h"

#include "core/messagetext.h"
#include "core/savelocation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <deque>

namespace Dialogs {
namespace {

std::deque<QMessageBox::StandardButton> nextMessageAnswers;
// An inner nullopt plays Cancel. takeNext() wraps it in a second optional, whose emptiness means
// that no answer was queued.
std::deque<std::optional<QString>> nextInputAnswers;
std::deque<QString> nextSaveFileNames;
QString lastSaveFolder; // where the last save dialog was accepted
QList<Shown> shown;

// Removes the front entry and returns it, or returns nullopt for an empty queue, which tells the
// caller to show the real dialog.
template <typename T> std::optional<T> takeNext(std::deque<T> &queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// "CSV File (*.csv)|*.csv|..." -> the description of each choice, which QFileDialog reads as its filter
// ("CSV File (*.csv)"), and the pattern of each, for the default extension.
struct FilterChoice
{
    QString description;
    QString pattern;
};

QList<FilterChoice> parseFilter(const QString &filter)
{
    QList<FilterChoice> choices;
    const QStringList parts = filter.split(u'|');
    // Parts go in pairs, and a last part without a partner is dropped: "A|*.a|B" gives one choice.
    // An empty filter splits into one empty part and gives none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        choices.append({ parts[i], parts[i + 1] });
    return choices;
}

QString suffixOfPattern(const QString &pattern)
{
    // "*.csv" -> "csv"; "*.*" and "*" have none.
    const qsizetype dot = pattern.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    // Only what follows the last dot counts: "*.tar.gz" gives "gz", and "*.htm*" gives none
    // because a wildcard can't be part of a typed name.
    const QString suffix = pattern.mid(dot + 1);
    return suffix.contains(u'*') ? QString() : suffix;
}

// As much of the text as a box on the parent's screen can show. QMessageBox wraps its text at half the
// screen's width, at most 500 px, less its icon; text without spaces may widen the box up to the screen.
QString BoxText(QWidget *parent, const QString &text)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    MessageTextLimits limits;
    // On a screen 1920 wide with characters averaging 7 px: min(960, 500) - 80 = 420, so 60
    // characters a line. The inner max keeps a font that reports zero width from dividing by zero.
    limits.lineChars
        = std::max(20, (std::min(available.width() / 2, 500) - 80) / std::max(1, metrics.averageCharWidth()));
    // At most half the screen's height, which leaves room for the title bar, the buttons and the
    // "left out" line.
    limits.maxLines = std::clamp(available.height() / 2 / std::max(1, metrics.lineSpacing()), 5, 30);
    return MessageBoxText(text, limits);
}

// Texts of message boxes are never read as markup: a reply that looks like HTML shows as it is.
QMessageBox *MakeBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons)
{
    // Made without its text, so that the format is already plain when the text is set.
    auto *box = new QMessageBox(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

} // namespace

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    const QString shownText = BoxText(parent, text);
    shown.append({ QStringLiteral("message"), title, shownText, QString() });
    if (auto answer = takeNext(nextMessageAnswers))
        return *answer;
    // Guarded: a parent that goes away while the box is open takes the box with it.
    const QPointer<QMessageBox> box = MakeBox(parent, icon, title, shownText, buttons);
    // NoButton leaves the choice of the default button to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int answer = box->exec();
    // If the parent has already deleted the box, the guarded pointer is null and this does
    // nothing.
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

QMessageBox::StandardButton messageWithCaptions(QWidget *parent, QMessageBox::Icon icon, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons, const QStringList &captions)
{
    const QString shownText = BoxText(parent, text);
    shown.append({ QStringLiteral("message"), title, shownText, QString(), captions });
    if (auto answer = takeNext(nextMessageAnswers))
        return *answer;
    const QPointer<QMessageBox> box = MakeBox(parent, icon, title, shownText, buttons);
    const QList<QAbstractButton *> created = box->buttons();
    // Ends with the shorter of the two lists. Only the label changes: the result is still the
    // StandardButton value, so callers compare with that and not with the caption.
    for (qsizetype i = 0; i < created.size() && i < captions.size(); ++i)
        created[i]->setText(captions[i]);
    const int answer = box->exec();
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

namespace {

// Returns a box that is ready but not yet open, so the caller can still adjust it. Null means a
// queued answer stood in for it and onClosed has already run, before the caller gets control back.
QMessageBox *OpenBox(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, std::function<void()> onClosed)
{
    const QString shownText = BoxText(parent, text);
    shown.append({ QStringLiteral("message"), title, shownText, QString() });
    // Only the presence of an answer matters here; which button it names is dropped.
    if (takeNext(nextMessageAnswers)) {
        if (onClosed)
            onClosed();
        return nullptr;
    }
    QMessageBox *box = MakeBox(parent, icon, title, shownText, QMessageBox::Ok);
    // Nobody waits for this box, so it deletes itself on closing, and callers must not keep the
    // pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no window to block, so the box blocks the whole application.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [onClosed = std::move(onClosed)] {
        if (onClosed)
            onClosed();
    });
    return box;
}

} // namespace

void openMessage(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, std::function<void()> onClosed)
{
    if (QMessageBox *box = OpenBox(parent, icon, title, text, std::move(onClosed)))
        box->open();
}

void openCopyableMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (QMessageBox *box = OpenBox(parent, icon, title, text, {})) {
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box->open();
    }
}

void setNextMessageAnswer(QMessageBox::StandardButton answer)
{
    nextMessageAnswers.push_back(answer);
}

std::optional<QString> inputText(QWidget *parent, const QString &title, const QString &prompt, const QString &value)
{
    shown.append({ QStringLiteral("input"), title, prompt, value });
    if (auto answer = takeNext(nextInputAnswers))
        return *answer;
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    // Cancel and an empty entry both give an empty text; only ok tells them apart.
    if (!ok)
        return std::nullopt;
    return text;
}

void setNextInputAnswer(std::optional<QString> answer)
{
    nextInputAnswers.push_back(std::move(answer));
}

QString saveFileName(QWidget *parent, const QString &proposedName, const QString &filter, const QString &defaultSuffix,
    int *selectedFilter)
{
    const QString folder = SaveDialogFolder(
        proposedName, lastSaveFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString name = QFileInfo(proposedName).fileName();
    // When one of the two is empty, joining them gives the other alone. Otherwise "/tmp" and
    // "a.csv" give "/tmp/a.csv".
    const QString start = folder.isEmpty() || name.isEmpty() ? folder + name : QDir(folder).filePath(name);
    shown.append({ QStringLiteral("save"), QString(), filter, start });
    // Queued and real answers both pass through here, so a queued path also moves the folder the
    // next dialog starts in. An empty path, meaning cancelled, leaves that folder as it was.
    const auto chosen = [](const QString &path) {
        if (!path.isEmpty())
            lastSaveFolder = QFileInfo(path).absolutePath();
        return path;
    };
    if (auto answer = takeNext(nextSaveFileNames))
        return chosen(*answer);

    const QList<FilterChoice> choices = parseFilter(filter);
    QStringList nameFilters;
    for (const FilterChoice &choice : choices)
        nameFilters.append(choice.description);

    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(nameFilters);
    // Clamped into the list: with two choices 5 becomes 1 and -1 becomes 0. With no choices it is
    // 0, which the next test rejects.
    int index = selectedFilter ? qBound(0, *selectedFilter, int(qMax<qsizetype>(0, choices.size() - 1))) : 0;
    if (index < choices.size())
        dialog.selectNameFilter(nameFilters[index]);
    // The filter's own extension wins; defaultSuffix steps in for patterns such as "*.*" and when
    // there are no choices.
    auto suffixFor = [&](int i) {
        const QString fromFilter = i < choices.size() ? suffixOfPattern(choices[i].pattern) : QString();
        return fromFilter.isEmpty() ? defaultSuffix : fromFilter;
    };
    dialog.setDefaultSuffix(suffixFor(index));
    // Keeps the added suffix in step with the filter the user picks. The captured locals stay
    // valid because exec() returns before they go.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&](const QString &nameFilter) { dialog.setDefaultSuffix(suffixFor(int(nameFilters.indexOf(nameFilter)))); });
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Written only after a real dialog is accepted; a cancelled dialog or a queued answer leaves
    // the caller's index alone. Choices with equal descriptions come back as the first of them.
    if (selectedFilter)
        *selectedFilter = qMax(0, int(nameFilters.indexOf(dialog.selectedNameFilter())));
    return chosen(dialog.selectedFiles().constFirst());
}

void setNextSaveFileName(const QString &path)
{
    nextSaveFileNames.push_back(path);
}

QList<Shown> takeShown()
{
    // Hands the records over and leaves an empty list in one step. Answers still queued are not
    // touched.
    return std::exchange(shown, {});
}

} // namespace Dialogs
