/*
 * Checks the folder a save dialog starts in and the file name built from a list of parts. Both
 * tests are tables: a data function gives inputs with the expected result, and the test makes one
 * call for the row and compares. Real folders matter only for the last folder used, which is a
 * temporary one that exists or a path below it that doesn't.
 */
#include "core/savelocation.h"

#include <QTemporaryDir>
#include <QTest>

class TestSaveLocation : public QObject
{
    Q_OBJECT

private slots:
    void startFolder_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("lastExists");
        QTest::addColumn<QString>("folder"); // "<last>": the last folder used
        QTest::newRow("a bare name, first time: documents") << "bitcoin-usd-365d.csv" << false << "/home/u/Documents";
        QTest::newRow("no name, first time: documents") << "" << false << "/home/u/Documents";
        QTest::newRow("a bare name: the last folder") << "bitcoin-usd-365d.csv" << true << "<last>";
        QTest::newRow("no name: the last folder") << "" << true << "<last>";
        // The proposed path wins even though the last folder exists.
        QTest::newRow("an absolute path: its folder") << "/srv/exports/a.csv" << true << "/srv/exports";
    }
    void startFolder()
    {
        QFETCH(QString, proposed);
        QFETCH(bool, lastExists);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // Nothing creates the subfolder, so this path stands for a last folder deleted since.
        const QString last = lastExists ? dir.path() : dir.path() + QStringLiteral("/gone");
        // The temporary path isn't known when the rows are made, so they carry a placeholder that
        // is replaced here.
        const QString expected = folder == QLatin1String("<last>") ? dir.path() : folder;
        QCOMPARE(SaveDialogFolder(proposed, last, QStringLiteral("/home/u/Documents")), expected);
        // Without a documents folder, as some desktops have: no folder, the dialog's own choice.
        if (!lastExists && !proposed.startsWith(u'/'))
            QCOMPARE(SaveDialogFolder(proposed, QString(), QString()), QString());
    }

    void fileName_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("coin, currency, days") << QStringList { "bitcoin", "usd", "365d" } << "csv"
                                              << "bitcoin-usd-365d.csv";
        QTest::newRow("picture") << QStringList { "ethereum", "eur", "30d" } << "jpg"
                                 << "ethereum-eur-30d.jpg";
        // The two blanks in a row become one hyphen, not two.
        QTest::newRow("an id with a blank") << QStringList { "real t  token", "usd", "7d" } << "bmp"
                                            << "real-t-token-usd-7d.bmp";
        // The leading dots and slashes vanish without leaving a hyphen, and the slash inside
        // becomes one, so the name can't lead out of the chosen folder.
        QTest::newRow("no folder from a slash") << QStringList { "../../etc/passwd", "usd", "1d" } << "csv"
                                                << "etc-passwd-usd-1d.csv";
        QTest::newRow("letters of any script") << QStringList { QString::fromUtf8("bitcoin"), QString::fromUtf8("日元"),
            "1d" } << "csv" << QString::fromUtf8("bitcoin-日元-1d.csv");
        // Its separator goes with it, otherwise the name would hold two hyphens in a row.
        QTest::newRow("an empty part is dropped") << QStringList { "bitcoin", "", "365d" } << "csv"
                                                  << "bitcoin-365d.csv";
    }
    void fileName()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QCOMPARE(PartsFileName(parts, suffix), name);
    }
};

QTEST_GUILESS_MAIN(TestSaveLocation)
#include "tst_savelocation.moc"
