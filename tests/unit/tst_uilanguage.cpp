/*
 * Checks the Windows language number chosen for a locale, by building a QLocale from each row's
 * name and comparing the number returned.
 */
#include "i18n/uilanguage.h"

#include <QTest>

class TestUiLanguage : public QObject
{
    Q_OBJECT

private slots:
    // A Windows language id is the sublanguage times 1024 plus the primary language: 1031 is 1 *
    // 1024 + 7, and Austria's 3079 is 3 * 1024 + 7.
    void windowsLanguageId_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("id");
        QTest::newRow("German, Germany") << "de_DE" << 1031;
        QTest::newRow("German, Austria") << "de_AT" << 3079;
        QTest::newRow("German, Switzerland") << "de_CH" << 2055;
        // A territory without its own entry falls back to the primary language number, 7 for
        // German, with no sublanguage added.
        QTest::newRow("German, Belgium: the primary id") << "de_BE" << 7;
        QTest::newRow("German alone: its usual territory") << "de" << 1031;
        QTest::newRow("English, US") << "en_US" << 1033;
        QTest::newRow("English, UK") << "en_GB" << 2057;
        QTest::newRow("English, Nigeria: the primary id") << "en_NG" << 9;
        QTest::newRow("French") << "fr_FR" << 1036;
        QTest::newRow("French, Canada") << "fr_CA" << 3084;
        QTest::newRow("Turkish") << "tr_TR" << 1055;
        // 3 * 1024 + 10, the id for the modern sort order, not the traditional 1034.
        QTest::newRow("Spanish, Spain") << "es_ES" << 3082;
        QTest::newRow("Spanish, Mexico") << "es_MX" << 2058;
        // 419 is a region code, not a country: 22 * 1024 + 10.
        QTest::newRow("Spanish, Latin America") << "es_419" << 22538;
        QTest::newRow("Portuguese, Brazil") << "pt_BR" << 1046;
        QTest::newRow("Portuguese, Portugal") << "pt_PT" << 2070;
        QTest::newRow("Chinese, PRC") << "zh_CN" << 2052;
        QTest::newRow("Chinese, Taiwan") << "zh_TW" << 1028;
        QTest::newRow("Chinese, Hong Kong") << "zh_HK" << 3076;
        QTest::newRow("Japanese") << "ja_JP" << 1041;
        QTest::newRow("Russian") << "ru_RU" << 1049;
        QTest::newRow("Italian") << "it_IT" << 1040;
        QTest::newRow("Dutch") << "nl_NL" << 1043;
        QTest::newRow("Dutch, Belgium") << "nl_BE" << 2067;
        // The script matters as well as the territory: 9 * 1024 + 26.
        QTest::newRow("Serbian in Latin letters") << "sr_Latn_RS" << 9242;
        QTest::newRow("C locale: US English") << "C" << 1033;
        // 0 means that no id is known; callers must not take it for a language.
        QTest::newRow("a language without an id") << "sw_KE" << 0;
    }

    void windowsLanguageId()
    {
        QFETCH(QString, locale);
        QFETCH(int, id);
        QCOMPARE(WindowsLanguageId(QLocale(locale)), id);
    }
};

QTEST_GUILESS_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
