// The language window on its own (entries, flags, translators, "OK" and its question), and the program's
// language: chosen at start-up, used by the message boxes, kept by the window and restarted into.

#include "appfixture.h"
#include "core/inifile.h"
#include "i18n/languagestate.h"
#include "i18n/restartscript.h"
#include "i18n/translation.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"
#include "support/testfiles.h"
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// These two paths are where the fake server gets its replies in
// startUpLanguageTranslatesTheMessageBoxes: one for the chart, one for the list of coins.
const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
const QString CoinListPath = QStringLiteral("/api/v3/coins/list");

// Windows line ends, blanks around the names and one letter written as UTF-8 bytes are here on
// purpose: the tests expect "Anna", "Bernd", "Chris" and "Bestätigung" to come out trimmed and
// whole. The escape \xA4 ends at the t because t is no hex digit; a letter from a to f there would
// be read as part of the number.
const QByteArray GermanFile = "{INFO:Translated By} Anna , Bernd,Chris \r\n"
                              "{Language}Sprache\r\n"
                              "{Restart Application?}Anwendung neu starten?\r\n"
                              "{Confirmation}Best\xC3\xA4tigung\r\n"
                              "{Yes}Ja\r\n"
                              "{No}Nein\r\n"
                              "{ERROR}FEHLER\r\n"
                              "{Connection Error!}Verbindungsfehler!\r\n";

} // namespace

// Tests reach the window in two ways. openWindow builds it alone, with callbacks that only record,
// so the window's own behaviour can be checked. languageWindowOf opens it from a main form made by
// the fixture, where the settings file and the restart script are really written to the fixture's
// folder.
class TestTranslateForm : public QObject
{
    Q_OBJECT

private:
    // QtTest runs all the tests on one object, so this fixture is shared and has to be set up and
    // torn down around each of them. Program starts, opened addresses and quits are recorded in
    // it.
    AppFixture f;
    // Ends with a slash, as writeLanguage and the expected paths append file names directly.
    QString m_languages;
    int m_setLanguageCalls = 0;
    // What openWindow's windows handed over to be kept. Empty means that no choice was confirmed.
    QStringList m_chosenFiles;

    // Takes bytes rather than text, so that a test can write invalid UTF-8 and choose its line
    // ends.
    void writeLanguage(const QString &name, const QByteArray &bytes) { WriteFileBytes(m_languages + name, bytes); }

    /// A language window over the fixture's language folder, with the given file in use.
    std::unique_ptr<TTranslateForm> openWindow(const QString &inUse)
    {
        // One state serves both the window and its lookup, so the entry in use and the window's
        // texts come from the same choice.
        auto state = std::make_shared<LanguageState>();
        state->ChooseLanguageFile(inUse, m_languages, 1033);
        TranslateFormContext context;
        context.language = state;
        context.lookup = LookupOf(state);
        context.translationPage = QStringLiteral("https://quorvel.example/translation/");
        context.dataFolder = f.folder;
        context.programFile = QStringLiteral("/opt/pricelume/pricelume");
        // Returning true reports the choice as kept, though nothing is written to the settings.
        context.setLanguageFile = [this](const QString &file) {
            m_chosenFiles.append(file);
            return true;
        };
        // Nothing is launched: program and arguments are stored at the same index of two lists.
        context.startDetached = [this](const QString &program, const QStringList &arguments) {
            f.started.append(program);
            f.startedArguments.append(arguments);
            return true;
        };
        context.openUrl = [this](const QUrl &url) { f.opened.append(url); };
        context.quit = [this] { ++f.quits; };
        // The callbacks capture this test object, so the window must not outlive it; each test
        // holds the window in a local pointer.
        auto form = std::make_unique<TTranslateForm>(std::move(context));
        form->show();
        return form;
    }

    static QStringList entries(const TTranslateForm &form)
    {
        QStringList texts;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            texts.append(form.ComboBox1->itemText(i));
        return texts;
    }

    // Goes through the same indexes as entries(), so the two lists can be compared position by
    // position.
    static QStringList flags(const TTranslateForm &form)
    {
        QStringList pictures;
        for (int i = 0; i < form.ComboBox1->count(); ++i)
            pictures.append(form.flagOfEntry(i));
        return pictures;
    }

    // Looks for the file rather than the text shown, as the built-in English has no file: an empty
    // name selects it. When nothing matches, QFAIL records the failure but returns only from this
    // helper, and the calling test goes on.
    static void select(TTranslateForm &form, const QString &file)
    {
        for (int i = 0; i < form.ComboBox1->count(); ++i) {
            if (form.fileOfEntry(i) == file) {
                form.ComboBox1->setCurrentIndex(i);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry for ") + file));
    }

    // The window is found as a child of the main form, so the pointer dies with that form and has
    // to be fetched again after a restart. Null if no window was opened.
    static TTranslateForm *languageWindowOf(TAppForm &app)
    {
        app.Language1Click();
        return app.findChild<TTranslateForm *>();
    }

private slots:
    // setUp comes first because the languages path is built from the fixture's folder. The
    // recorded choices are cleared here since the object, and so the list, lives on from test to
    // test.
    void init()
    {
        f.setUp();
        m_languages = f.folder + QStringLiteral("Languages/");
        QVERIFY(QDir().mkpath(m_languages));
        m_chosenFiles.clear();
    }

    void cleanup() { f.tearDown(); }

    void englishOnlyWithTheMaker()
    {
        // Removes the folder init() made, so that the window meets a missing folder, not just an
        // empty one.
        QVERIFY(QDir(m_languages).removeRecursively());
        auto form = openWindow(QString());
        QCOMPARE(entries(*form), QStringList { "English" });
        QCOMPARE(flags(*form), QStringList { "flag" });
        QCOMPARE(form->ComboBox1->currentIndex(), 0);
        QCOMPARE(form->translators(), QStringList { "Quorvel" });
        QCOMPARE(form->windowTitle(), QStringLiteral("Language"));
        QCOMPARE(form->Label1->text(), QStringLiteral("User Interface Language:"));
        QVERIFY(form->width() >= 622 && form->height() >= 227);
    }

    void entriesFlagsAndTranslators()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        writeLanguage(QStringLiteral("Turkish.lang.txt"), "{OK}Tamam\n");
        writeLanguage(QStringLiteral("Dutch.lang.txt"), "{INFO:Translated By}\n");
        // This name is exactly as long as the ending ".lang.txt", nine characters, so no language
        // name is left of it. Its entry is expected with an empty text, which sorts first.
        writeLanguage(QStringLiteral("Xlang.txt"), "{INFO:Translated By}X\n");
        writeLanguage(QStringLiteral("Klingon.lang.txt"), "{INFO:Translated By}Worf\n");
        // The byte FF can't occur in UTF-8. The file is still listed, but names no translators.
        writeLanguage(QStringLiteral("Broken.lang.txt"), "{INFO:Translated By}\xFF\n");
        auto form = openWindow(QStringLiteral("German.lang.txt"));

        QCOMPARE(entries(*form), QStringList({ "", "Broken", "Dutch", "English", "German", "Klingon", "Turkish" }));
        // "flag" belongs to the built-in English. Entries without a picture of their own get "xx":
        // here the empty name, Broken and Klingon.
        QCOMPARE(flags(*form), QStringList({ "xx", "xx", "nl", "flag", "de", "xx", "tr" }));
        // The window's own texts come from the language in use.
        QCOMPARE(form->windowTitle(), QStringLiteral("Sprache"));

        // A file without the translators' line yields the key itself, as any untranslated text
        // does; a line with nothing after the key yields no names. The last case, without a file,
        // is the built-in English.
        const QList<std::pair<QString, QStringList>> cases = {
            { QStringLiteral("German.lang.txt"), { "Anna", "Bernd", "Chris" } },
            { QStringLiteral("Turkish.lang.txt"), { "INFO:Translated By" } },
            { QStringLiteral("Dutch.lang.txt"), {} },
            { QStringLiteral("Xlang.txt"), { "X" } },
            { QStringLiteral("Broken.lang.txt"), {} },
            { QString(), { "Quorvel" } },
        };
        // Checked before anything is selected: the window opens with the translators of the
        // language in use.
        QCOMPARE(form->translators(), cases[0].second);
        for (const auto &[file, names] : cases) {
            // Selecting alone changes the names; "OK" isn't needed for that.
            select(*form, file);
            QCOMPARE(form->translators(), names);
        }
    }

    void copyAndSelectAll()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        auto form = openWindow(QStringLiteral("German.lang.txt"));
        // Copy takes the selection, so everything has to be selected first. The names come out one
        // to a line.
        form->SelectAll1Click();
        form->Copy1Click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Anna\nBernd\nChris"));
        form->Label3Click();
        QCOMPARE(f.opened, QList<QUrl> { QUrl(QStringLiteral("https://quorvel.example/translation/")) });
        QCOMPARE(form->Label3->toolTip(), QStringLiteral("https://quorvel.example/translation/"));
    }

    // With the entry in use still selected there is nothing to restart for: the window closes as
    // accepted, without a question and without handing over a file.
    void okWithoutChangeCloses()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        auto form = openWindow(QStringLiteral("German.lang.txt"));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(Dialogs::takeShown().size(), 0);
        QCOMPARE(m_chosenFiles, QStringList());
    }

    void escapeCloses()
    {
        auto form = openWindow(QString());
        // The key is sent to the focused list, not to the window, so this also proves that the
        // list lets Escape through.
        form->ComboBox1->setFocus();
        QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    void noKeepsItOpenAndWritesNothing()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        writeLanguage(QStringLiteral("Turkish.lang.txt"), "{OK}Tamam\n");
        auto form = openWindow(QStringLiteral("German.lang.txt"));
        select(*form, QStringLiteral("Turkish.lang.txt"));
        // Asked twice, because a "No" must leave both the window and the selection as they were:
        // the second "OK" has to put the same question again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The answer has to be set before the click, since the box is answered while the click
            // is being handled.
            Dialogs::setNextMessageAnswer(QMessageBox::No);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            const QList<Dialogs::Shown> shown = Dialogs::takeShown();
            QCOMPARE(shown.size(), 1);
            // The question speaks the language in use, German, not the Turkish just selected.
            QCOMPARE(shown[0].title, QStringLiteral("Bestätigung"));
            QCOMPARE(shown[0].text, QStringLiteral("Anwendung neu starten?"));
            QCOMPARE(shown[0].buttons, QStringList({ "Ja", "Nein" }));
            QVERIFY(form->isVisible());
        }
        QCOMPARE(m_chosenFiles, QStringList());
        QVERIFY(!QFile::exists(f.folder + QStringLiteral("start.sh")));
        QCOMPARE(f.started, QStringList());
        QCOMPARE(f.quits, 0);
    }

    void theQuestionCaptionsItsButtons()
    {
        QStringList captions;
        // The dialog blocks in its own event loop, so the timer is queued beforehand and fires
        // inside that loop, when the box is the active modal widget. The captions outlive the
        // call, which makes the capture by reference valid.
        QTimer::singleShot(0, this, [&captions] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton *button : box->buttons())
                captions.append(button->text());
            // Ends the dialog's loop; without a click the call below would not return.
            box->button(QMessageBox::No)->click();
        });
        const QMessageBox::StandardButton answer = CustomMessageDialog(nullptr,
            QStringLiteral("Anwendung neu starten?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
            QStringLiteral("Bestätigung"), { QStringLiteral("Ja"), QStringLiteral("Nein") });
        QCOMPARE(answer, QMessageBox::No);
        QCOMPARE(captions, QStringList({ "Ja", "Nein" }));
    }

    void yesKeepsTheChoiceAndRestarts()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        writeLanguage(QStringLiteral("LanguageCodes.csv"), "1031,German.lang.txt\r\n");
        // The code table maps 1031 to German, yet the program starts without a language file:
        // having the files there doesn't choose one.
        auto app = f.makeForm(false);
        QCOMPARE(app->language().LanguageFilePath(), QString());
        TTranslateForm *form = languageWindowOf(*app);
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowModality(), Qt::ApplicationModal);
        QCOMPARE(form->Label3->toolTip(), f.server->baseUrl() + QStringLiteral("/translation/"));

        select(*form, QStringLiteral("German.lang.txt"));
        Dialogs::setNextMessageAnswer(QMessageBox::Yes);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(storedChoice(), QStringLiteral("German.lang.txt"));
        const QString script = f.folder + QStringLiteral("start.sh");
        // The script has to restart the running program, which is this test's own executable.
        QCOMPARE(ReadFileBytes(script), RestartScript(QCoreApplication::applicationFilePath()));
        // The shell gets the script's path as its single argument, so the script needs no execute
        // permission.
        QCOMPARE(f.started, QStringList { "/bin/sh" });
        QCOMPARE(f.startedArguments, QList<QStringList> { { script } });
        QCOMPARE(f.quits, 1);

        // The restarted program speaks the chosen language on an English desktop...
        app.reset();
        // A new form over the same folder stands for the restarted program: all it can know of the
        // choice is what the first one wrote.
        auto restarted = f.makeForm(false);
        QCOMPARE(restarted->language().LanguageName(), QStringLiteral("German"));
        QCOMPARE(restarted->textLookup()(QStringLiteral("ERROR")), QStringLiteral("FEHLER"));

        // ...and the built-in English, once chosen, on a German one.
        form = languageWindowOf(*restarted);
        QCOMPARE(form->fileOfEntry(form->ComboBox1->currentIndex()), QStringLiteral("German.lang.txt"));
        select(*form, QString());
        Dialogs::setNextMessageAnswer(QMessageBox::Yes);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // English is stored by name, not as an empty entry. Without a stored choice, the 1031
        // desktop set below would get German from the code table.
        QCOMPARE(storedChoice(), QStringLiteral("English"));
        QCOMPARE(f.quits, 2);
        restarted.reset();
        f.uiLanguageId = 1031;
        auto english = f.makeForm(false);
        QCOMPARE(english->language().LanguageFilePath(), QString());
        QCOMPARE(english->textLookup()(QStringLiteral("ERROR")), QStringLiteral("ERROR"));
    }

    void unwritableDataFolder_data()
    {
        // Both files are written after a "Yes", and a failure of either has to stop the restart.
        QTest::addColumn<QString>("blocked");
        QTest::newRow("restart script") << "start.sh";
        QTest::newRow("settings file") << "settings.ini";
    }

    void unwritableDataFolder()
    {
        QFETCH(QString, blocked);
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        // The form is made while the folder is still writable, so the failure comes at "OK" and
        // not at start-up.
        auto app = f.makeForm(false);
        // A folder in the file's place: it can't be replaced, not even by root.
        QFile::remove(f.folder + blocked);
        QVERIFY(QDir(f.folder).mkdir(blocked));
        TTranslateForm *form = languageWindowOf(*app);
        select(*form, QStringLiteral("German.lang.txt"));
        // Two answers for two boxes in a row: "Yes" to the question, then "OK" to the error.
        Dialogs::setNextMessageAnswer(QMessageBox::Yes);
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        QTest::mouseClick(form->Button1, Qt::LeftButton);

        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 2);
        // The second box must name the path that couldn't be written.
        QVERIFY2(shown[1].text.contains(f.folder + blocked), qPrintable(shown[1].text));
        // Quitting without a script or a kept choice would leave the user with a closed program or
        // the old language, so neither start nor quit may happen.
        QCOMPARE(f.started, QStringList());
        QCOMPARE(f.quits, 0);
        QVERIFY(form->isVisible());
    }

    void startUpLanguageTranslatesTheMessageBoxes()
    {
        writeLanguage(QStringLiteral("German.lang.txt"), GermanFile);
        // Blanks around the comma and capitals in the file name must not matter: 1031 still finds
        // German.lang.txt.
        writeLanguage(QStringLiteral("LanguageCodes.csv"), "1033,English.lang.txt\n1031 , GERMAN.lang.txt\n");
        f.uiLanguageId = 1031;
        // Each reply provokes one box: a chart without prices for the refresh, a server error for
        // the list of coins.
        f.server->setReply(ChartPath, { 200, "{\"prices\":[]}" });
        f.server->setReply(CoinListPath, { 500, "oops" });
        auto app = f.makeForm(false);
        QCOMPARE(app->language().LanguageName(), QStringLiteral("German"));
        // The main window's own texts stay English.
        QCOMPARE(ui(app).ButtonRefresh->text(), QStringLiteral("Refresh"));

        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        app->ButtonRefreshClick();
        // The button comes back when the request is over, so by then the box has been shown.
        QTRY_VERIFY_WITH_TIMEOUT(ui(app).ButtonRefresh->isEnabled(), 5000);
        QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("FEHLER"));

        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        app->Coins1Click();
        shown.clear();
        // takeShown empties the list it returns, so each poll adds its catch to shown; otherwise
        // the box that ends the wait would be lost to the check below.
        QTRY_VERIFY_WITH_TIMEOUT(!(shown += Dialogs::takeShown()).isEmpty(), 5000);
        QCOMPARE(shown[0].title, QStringLiteral("Verbindungsfehler!"));
    }

    void languageFileThatIsNotUtf8()
    {
        // C3 opens a two-byte character, but the bracket after it can't continue one. The bad byte
        // is on the second line, so the first is valid by itself.
        writeLanguage(QStringLiteral("German.lang.txt"), "{ERROR}FEHLER\n{OK}\xC3(\n");
        writeLanguage(QStringLiteral("LanguageCodes.csv"), "1031,German.lang.txt\n");
        f.uiLanguageId = 1031;
        // Set before the form is made, as the box appears during start-up.
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        auto app = f.makeForm(false);
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(m_languages + QStringLiteral("German.lang.txt")), qPrintable(shown[0].text));
        // The language keeps its name, but none of its texts is used: even the valid line for
        // ERROR falls back to English.
        QCOMPARE(app->language().LanguageName(), QStringLiteral("German"));
        QCOMPARE(app->textLookup()(QStringLiteral("ERROR")), QStringLiteral("ERROR"));
    }

private:
    // Reads the file anew, so it sees what a restarted program would see. The two bracketed words
    // keep an unreadable file and a missing entry apart in a failed comparison.
    QString storedChoice() const
    {
        IniFile ini(f.folder + QStringLiteral("settings.ini"));
        if (!ini.load())
            return QStringLiteral("<unreadable>");
        return ini.readString(QStringLiteral("Language"), QStringLiteral("File"), QStringLiteral("<absent>"));
    }
};

QTEST_MAIN(TestTranslateForm)
#include "tst_translateform.moc"
