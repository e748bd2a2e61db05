/*
 * Checks the formatting of dates and times from percent patterns, and the separators, names and
 * patterns that belong to a locale. The formats come from three sources in turn: the built-in US
 * and German sets, a locale given by name, and the locale settings in the environment. Fixed dates
 * and times are put through each of them and compared as text. The environment test changes
 * variables of the whole process and puts them back before it compares.
 */
#include "core/localeformats.h"

#include <QDate>
#include <QTime>
#include <QtTest>

// Each slot ending in _data fills the table for the slot of the same name, which QtTest then runs
// once per row.
class TestLocaleFormats : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void builtIn();
    void namedLocales_data();
    void namedLocales();
    void systemFollowsEnvironment_data();
    void systemFollowsEnvironment();
};

// Just the pattern and the time vary; the date is fixed in conversions(), so a new row must expect
// 5 March 2023.
void TestLocaleFormats::conversions_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // Sunday 5 March 2023.
    const QTime morning(7, 8, 9);
    QTest::newRow("day") << "%d" << morning << "05";
    QTest::newRow("day, blank padded") << "%e" << morning << " 5";
    // The minus drops the padding of whichever field follows: 05/03/07 becomes 5/3/7.
    QTest::newRow("no padding") << "%-d/%-m/%-H" << morning << "5/3/7";
    QTest::newRow("blank padding") << "%_m" << morning << " 3";
    // The flag overrides the field's own habit: %e pads with a blank, %0e with a zero.
    QTest::newRow("zero padding") << "%0e" << morning << "05";
    QTest::newRow("years") << "%y %Y" << morning << "23 2023";
    QTest::newRow("time") << "%H:%M:%S" << morning << "07:08:09";
    QTest::newRow("12-hour morning") << "%I %p" << morning << "07 AM";
    // Hour 0 is shown as 12 AM and hour 12 as 12 PM; from 13 on 12 is taken off, so 13 gives 01
    // PM.
    QTest::newRow("midnight hour") << "%I %p" << QTime(0, 0, 1) << "12 AM";
    QTest::newRow("noon") << "%I %p" << QTime(12, 0) << "12 PM";
    QTest::newRow("afternoon") << "%I %p" << QTime(13, 0) << "01 PM";
    QTest::newRow("names") << "%a %A %b %B %h" << morning << "Sun Sunday Mar March Mar";
    QTest::newRow("upper case") << "%^a" << morning << "SUN";
    // 31 days of January, 28 of February and 5 of March make 64, padded to three digits.
    QTest::newRow("day of year") << "%j" << morning << "064";
    QTest::newRow("specials") << "%n%t%%" << morning << "\n\t%";
    QTest::newRow("composites") << "%D %T %R %F" << morning << "03/05/23 07:08:09 07:08 2023-03-05";
    // The modifiers E and O are skipped, and the field after them is written as usual.
    QTest::newRow("alternative forms as plain") << "%Ey %OH" << morning << "23 07";
    // An unknown field is copied as it stands, with its flag, so that a mistake in a pattern can
    // be seen in the output.
    QTest::newRow("unknown kept") << "%Q %-Q" << morning << "%Q %-Q";
    QTest::newRow("lone percent at the end") << "x%" << morning << "x%";
}

void TestLocaleFormats::conversions()
{
    QFETCH(QString, format);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The built-in US formats give English names whatever the locale of the machine is.
    QCOMPARE(LocaleFormats::enUS().format(format, QDate(2023, 3, 5), time), text);
}

// The built-in sets are checked with literal results, independent of the locales installed on the
// machine.
void TestLocaleFormats::builtIn()
{
    const LocaleFormats en = LocaleFormats::enUS();
    QCOMPARE(en.formatShortDate(QDate(2023, 11, 14)), QStringLiteral("11/14/2023"));
    QCOMPARE(en.formatLongTime(QTime(22, 13, 20)), QStringLiteral("10:13:20 PM"));
    QCOMPARE(en.listSeparator(), QStringLiteral(","));
    QCOMPARE(en.localeName, QStringLiteral("en-US"));

    const LocaleFormats de = LocaleFormats::deDE();
    QCOMPARE(de.formatShortDate(QDate(2023, 11, 14)), QStringLiteral("14.11.2023"));
    QCOMPARE(de.formatLongTime(QTime(22, 13, 20)), QStringLiteral("22:13:20"));
    // %B uses the date alone, so the invalid QTime() does no harm.
    QCOMPARE(de.format(QStringLiteral("%B"), QDate(2023, 3, 1), QTime()), QString::fromUtf8("M\xC3\xA4rz"));
    QCOMPARE(de.decimalSeparator, QChar(u','));
    QCOMPARE(de.thousandsSeparator, QChar(u'.'));
    // The comma is the German decimal separator, so lists need another character to stay readable:
    // 1,5;2,5.
    QCOMPARE(de.listSeparator(), QStringLiteral(";"));
    QCOMPARE(de.localeName, QStringLiteral("de-DE"));
}

// The names are in POSIX form with an underscore and an encoding; the expected localeName has a
// hyphen and no encoding.
void TestLocaleFormats::namedLocales_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QChar>("thousands");
    QTest::addColumn<QString>("localeName");
    // en_US and de_DE give the same whether the machine has them installed or not.
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "11/14/2023"
                           << "10:13:20 PM" << QChar(u'.') << QChar(u',') << "en-US";
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << "14.11.2023"
                           << "22:13:20" << QChar(u',') << QChar(u'.') << "de-DE";
    // The C locale has a two-digit year and a 24-hour clock. It groups no thousands, which a null
    // QChar stands for, and it reports itself as en-US.
    QTest::newRow("C") << QByteArray("C") << "11/14/23"
                       << "22:13:20" << QChar(u'.') << QChar() << "en-US";
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << "11/14/23"
                             << "22:13:20" << QChar(u'.') << QChar() << "en-US";
    QTest::newRow("POSIX") << QByteArray("POSIX") << "11/14/23"
                           << "22:13:20" << QChar(u'.') << QChar() << "en-US";
}

void TestLocaleFormats::namedLocales()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QChar, decimal);
    QFETCH(QChar, thousands);
    QFETCH(QString, localeName);
    const LocaleFormats f = LocaleFormats::fromLocaleName(name.constData());
    QCOMPARE(f.formatShortDate(QDate(2023, 11, 14)), date);
    QCOMPARE(f.formatLongTime(QTime(22, 13, 20)), time);
    QCOMPARE(f.decimalSeparator, decimal);
    QCOMPARE(f.thousandsSeparator, thousands);
    QCOMPARE(f.localeName, localeName);
    // A full set of names is needed whatever the source, since %B and %A must find one for every
    // month and weekday.
    QCOMPARE(f.months.size(), 12);
    QCOMPARE(f.days.size(), 7);
}

// An empty value means that the variable is unset. The order of precedence is LC_ALL, then the
// variable of the category, then LANG.
void TestLocaleFormats::systemFollowsEnvironment_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcTime");
    QTest::addColumn<QByteArray>("lcNumeric");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QChar>("decimal");
    QTest::newRow("LC_ALL wins") << QByteArray("de_DE.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8")
                                 << QByteArray("C") << "14.11.2023" << QChar(u',');
    // The two categories are looked up separately, so a US date can go with a German decimal
    // comma.
    QTest::newRow("categories apart") << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("de_DE.UTF-8")
                                      << QByteArray("C") << "11/14/2023" << QChar(u',');
    QTest::newRow("LANG alone") << QByteArray() << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8")
                                << "14.11.2023" << QChar(u',');
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << "11/14/23"
                                 << QChar(u'.');
}

void TestLocaleFormats::systemFollowsEnvironment()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcTime);
    QFETCH(QByteArray, lcNumeric);
    QFETCH(QByteArray, lang);
    QFETCH(QString, date);
    QFETCH(QChar, decimal);

    // The three arrays go together by index: name, wanted value and value to restore.
    const char *names[] = { "LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG" };
    const QByteArray values[] = { lcAll, lcTime, lcNumeric, lang };
    QByteArray saved[4];
    // The old value must be read before the new one is set. Each variable is either set or
    // removed, so nothing from the machine's own environment shows through.
    for (int i = 0; i < 4; ++i) {
        saved[i] = qgetenv(names[i]);
        if (values[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], values[i]);
    }
    const LocaleFormats f = LocaleFormats::system();
    // This comes before the comparisons because a failing QCOMPARE returns from the function at
    // once and would leave the changed variables to the rows that follow. qgetenv gives an empty
    // array for an unset variable, so an empty value is restored by unsetting.
    for (int i = 0; i < 4; ++i) {
        if (saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QCOMPARE(f.formatShortDate(QDate(2023, 11, 14)), date);
    QCOMPARE(f.decimalSeparator, decimal);
}

QTEST_GUILESS_MAIN(TestLocaleFormats)
#include "tst_localeformats.moc"
