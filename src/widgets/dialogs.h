#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

/// Modal dialogs behind seams: a test sets the next answer, and the dialog is then not shown at all
/// (so a GUI test never blocks on a modal window). What would have been shown is recorded.
namespace Dialogs {

struct Shown
{
    QString kind; ///< "message", "input" or "save"
    QString title;
    QString text; ///< message text as shown (cut to fit), input prompt or save filter
    QString proposed; ///< the value the dialog proposed; for a save dialog, its start folder and name
    QStringList buttons = {}; ///< the captions a message box gave its buttons, when it gave its own
};

// Message boxes. Their text is plain text, never markup, and as much of it as fits the screen
// (MessageBoxText) with a last line saying how much was left out.
QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
/// A window-modal box that doesn't block: onClosed runs when the user closes it.
void openMessage(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, std::function<void()> onClosed);
/// openMessage with no follow-up, whose text can be selected with the mouse or the keyboard and copied
/// (an address to paste elsewhere).
void openCopyableMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text);
/// A message box whose push buttons, in their order of creation, take the captions of the list (buttons
/// beyond it keep their own).
QMessageBox::StandardButton messageWithCaptions(QWidget *parent, QMessageBox::Icon icon, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons, const QStringList &captions);
void setNextMessageAnswer(QMessageBox::StandardButton answer);

// One-line input box: the entered text, or nullopt on Cancel.
std::optional<QString> inputText(QWidget *parent, const QString &title, const QString &prompt, const QString &value);
void setNextInputAnswer(std::optional<QString> answer);

/// Save-file dialog with overwrite confirmation. filter is in the "Text (*.ext)|*.ext|..." form;
/// defaultSuffix is added to a name typed without one (the suffix of the chosen filter when it has
/// one). Returns the chosen path, or an empty text when cancelled. selectedFilter (0-based) is
/// in and out. A proposed absolute path starts the dialog in its folder; a bare name (or none) in the
/// folder a save dialog was last accepted in, else in the user's documents folder (SaveDialogFolder).
QString saveFileName(QWidget *parent, const QString &proposedName, const QString &filter, const QString &defaultSuffix,
    int *selectedFilter = nullptr);
/// The next save dialog answers with this path (an empty text: cancelled).
void setNextSaveFileName(const QString &path);

/// Every dialog that was asked for since the last call, shown or answered by a seam; then cleared.
QList<Shown> takeShown();

} // namespace Dialogs
