#pragma once

#include "core/textlookup.h"

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class LanguageState;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

/// What the language window needs of the program.
struct TranslateFormContext
{
    std::shared_ptr<const LanguageState> language;
    TextLookup lookup = Untranslated;
    QString translationPage; ///< the maker's page for translators
    QString dataFolder; ///< where the restart script goes
    QString programFile; ///< what the restart script starts
    /// Keeps the chosen language file (an empty name: the built-in English); false when it couldn't
    /// (the caller has said why).
    std::function<bool(const QString &fileName)> setLanguageFile;
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    std::function<void(const QUrl &url)> openUrl;
    std::function<void()> quit;
};

/// A message box of the given kind and buttons whose title is title and whose push buttons, in their
/// order of creation, are captioned with captions. Returns the pressed button.
QMessageBox::StandardButton CustomMessageDialog(QWidget *parent, const QString &message, QMessageBox::Icon type,
    QMessageBox::StandardButtons buttons, const QString &title, const QStringList &captions);

/// The language window: the built-in English and the language files with their flags, the selected
/// language's translators, a link for translators, and "OK", which restarts the program in the chosen
/// language after asking.
class TTranslateForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TTranslateForm(TranslateFormContext context, QWidget *parent = nullptr);
    ~TTranslateForm() override;

    /// The language file of the list entry at index: empty for the built-in English.
    QString fileOfEntry(int index) const;
    /// The flag picture the entry at index is drawn with ("de", "flag", "xx"...).
    QString flagOfEntry(int index) const;
    /// The translators box, one line per translator.
    QStringList translators() const;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr;
    QWidget *Panel2 = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *SelectAll1 = nullptr;

    void ComboBox1Change();
    void Button1Click();
    void Label3Click();
    void Copy1Click();
    void SelectAll1Click();

private:
    void FormCreate();
    void buildWindow();
    void restart(const QString &fileName);

    TranslateFormContext m_context;
    /// The language file of the entry selected when the window opened.
    QString InitialLanguage;
};
