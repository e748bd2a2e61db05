// Every shipped translation can be read: each character of its texts has a glyph in the font the
// windows use (through the font's fall-backs, as the window draws it), so that no text shows as boxes.
// Japanese and simplified Chinese need a CJK font on the machine (scripts/install-deps.sh installs one).

#include "i18n/languagefiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QWidget>
#include <QtTest>

class TestGlyphs : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasGlyphs_data();
    void everyTextHasGlyphs();
};

void TestGlyphs::everyTextHasGlyphs_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(QStringLiteral(PRICELUME_SOURCE_DIR "/resources/Languages"));
    const QStringList files = folder.entryList({ QStringLiteral("*.lang.txt") }, QDir::Files, QDir::Name);
    QVERIFY2(files.size() >= 10, qPrintable(folder.path()));
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestGlyphs::everyTextHasGlyphs()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<QStringList> lines = DecodeLanguageFile(file.readAll());
    QVERIFY(lines.has_value());

    // The font a window of the program is given.
    const QWidget window;
    const QFontMetrics metrics(window.font());
    QString missing;
    int texts = 0;
    for (const QString &line : *lines) {
        const qsizetype close = line.indexOf(u'}');
        if (!line.startsWith(u'{') || close < 0)
            continue;
        ++texts;
        const QString text = line.mid(close + 1);
        for (const char32_t c : text.toUcs4()) {
            if (QChar::isSpace(c) || !QChar::isPrint(c) || metrics.inFontUcs4(c))
                continue;
            const QString character = QString::fromUcs4(&c, 1);
            if (!missing.contains(character))
                missing += character;
        }
    }
    QVERIFY2(texts > 10, qPrintable(path));
    QVERIFY2(missing.isEmpty(),
        qPrintable(QStringLiteral("no glyph in \"%1\" or its fall-backs for %2 characters, such as %3")
                       .arg(window.font().family())
                       .arg(missing.size())
                       .arg(missing.left(12))));
}

QTEST_MAIN(TestGlyphs)
#include "tst_glyphs.moc"
