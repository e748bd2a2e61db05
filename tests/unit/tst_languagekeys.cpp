// Every text the program passes through the text lookup is translated by every shipped language file,
// with its placeholders kept. The texts are found in the sources: a call whose callee's name ends in
// "lookup" or "Lookup", with a string literal directly inside, e.g. m_lookup(QStringLiteral("OK")).

#include "i18n/languagefiles.h"
#include "i18n/uilanguage.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

QString Unescaped(const QString &literal)
{
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        if (c == u'\\' && i + 1 < literal.size()) {
            const QChar next = literal.at(++i);
            c = next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : next;
        }
        text += c;
    }
    return text;
}

/// The keys the sources look up, each with the first file that does.
QMap<QString, QString> KeysInSources(const QString &sourceFolder)
{
    static const QRegularExpression call(
        QStringLiteral("\\w*[lL]ookup\\s*\\(\\s*(?:QStringLiteral|QLatin1String|QString::fromUtf8|u8|u)?\\s*\\(?\\s*"
                       "\"((?:[^\"\\\\]|\\\\.)*)\""));
    QMap<QString, QString> keys;
    QDirIterator files(
        sourceFolder, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString text = QString::fromUtf8(ReadFileBytes(path));
        for (const QRegularExpressionMatch &match : call.globalMatch(text)) {
            const QString key = Unescaped(match.captured(1));
            if (!keys.contains(key))
                keys.insert(key, QDir(sourceFolder).relativeFilePath(path));
        }
    }
    return keys;
}

/// printf-style and Qt-style placeholders, sorted, so that order changes (which a translation may
/// need for %1 %2) don't count.
QStringList Placeholders(const QString &text)
{
    static const QRegularExpression placeholder(
        QStringLiteral("%(?:[-+ #0]*\\d*(?:\\.\\d+)?(?:l|ll|h)?[sdiuxXfFgGeEcp%]|\\d+)"));
    QStringList found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

} // namespace

class TestLanguageKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString root = QStringLiteral(PRICELUME_SOURCE_DIR);
        const QString sources = root + QStringLiteral("/src");
        m_languageFolder = root + QStringLiteral("/resources/Languages");
        m_keys = KeysInSources(sources);
        // The check itself works: texts the program is known to look up are found.
        QCOMPARE(m_keys.value(QStringLiteral("Connection Error!")), QStringLiteral("catalogue/coinform.cpp"));
        QVERIFY(m_keys.contains(QStringLiteral("ERROR")));
        QVERIFY(m_keys.contains(QStringLiteral("Restart Application?")));
    }

    void everyFileTranslatesEveryKey_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files
            = QDir(m_languageFolder).entryList({ QStringLiteral("*.lang.txt") }, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

    void everyFileTranslatesEveryKey()
    {
        QFETCH(QString, file);
        const std::optional<QStringList> lines = DecodeLanguageFile(ReadFileBytes(m_languageFolder + u'/' + file));
        QVERIFY2(lines, "not valid UTF-8");

        QStringList faults;
        for (auto key = m_keys.cbegin(); key != m_keys.cend(); ++key) {
            const std::optional<QString> value = LanguageFileValue(*lines, key.key());
            if (!value || value->isEmpty())
                faults.append(QStringLiteral("no translation of \"%1\" (looked up in %2)").arg(key.key(), key.value()));
            else if (Placeholders(*value) != Placeholders(key.key()))
                faults.append(QStringLiteral("\"%1\" loses or adds a placeholder: \"%2\"").arg(key.key(), *value));
        }
        // A translation of a text the program no longer has, or with a typing error in its key.
        for (const QString &line : *lines) {
            const qsizetype close = line.indexOf(u'}');
            if (!line.startsWith(u'{') || close < 0)
                continue;
            const QString key = line.mid(1, close - 1);
            if (!m_keys.contains(key) && key != QLatin1String("INFO:Translated By"))
                faults.append(QStringLiteral("a line for a text the program doesn't look up: \"%1\"").arg(key));
        }
        if (TranslatorsOf(*lines) == QStringList { QStringLiteral("INFO:Translated By") })
            faults.append(QStringLiteral("no \"INFO:Translated By\" line"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void codeTableNamesShippedFiles()
    {
        const QStringList files = QDir(m_languageFolder).entryList({ QStringLiteral("*lang.txt") }, QDir::Files);
        const QStringList lines
            = DecodeCodeTable(ReadFileBytes(m_languageFolder + QStringLiteral("/LanguageCodes.csv")));
        QVERIFY(lines.size() > 10);
        for (const QString &line : lines) {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0)
                continue;
            bool number = false;
            line.first(comma).toInt(&number);
            QVERIFY2(number, qPrintable(line));
            QVERIFY2(files.contains(line.sliced(comma + 1)), qPrintable(line));
        }
        // Each shipped language is chosen by at least one desktop language.
        for (const QString &file : files) {
            const bool named = std::any_of(
                lines.cbegin(), lines.cend(), [&](const QString &line) { return line.endsWith(u',' + file); });
            QVERIFY2(named, qPrintable(file));
        }
    }

    // The desktop's language through its Windows language id to the shipped file it chooses.
    void codeTableChoosesTheDesktopsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("German, Austria") << "de_AT"
                                         << "German.lang.txt";
        QTest::newRow("Spanish, Latin America") << "es_419"
                                                << "Spanish.lang.txt";
        QTest::newRow("Portuguese, Brazil") << "pt_BR"
                                            << "PortugueseBrazil.lang.txt";
        QTest::newRow("Chinese, PRC") << "zh_CN"
                                      << "ChineseSimplified.lang.txt";
    }
    void codeTableChoosesTheDesktopsLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        const QStringList lines
            = DecodeCodeTable(ReadFileBytes(m_languageFolder + QStringLiteral("/LanguageCodes.csv")));
        QCOMPARE(CodeTableFile(lines, QString::number(WindowsLanguageId(QLocale(locale)))), file);
    }

private:
    QString m_languageFolder;
    QMap<QString, QString> m_keys;
};

QTEST_GUILESS_MAIN(TestLanguageKeys)
#include "tst_languagekeys.moc"
