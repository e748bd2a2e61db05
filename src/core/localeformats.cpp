/*
 * Formats dates and times by strftime patterns and gathers what that takes from a locale:
 * patterns, month and day names, AM/PM text and number separators. The public factories build a
 * LocaleFormats value either from built-in tables or through fromCategories(), which asks the C
 * library for a time locale and a number locale and falls back to the tables when one is not
 * installed. The format methods turn a date and time into CalendarFields, and formatFields() walks
 * the pattern over them. Locale objects are made and freed locally, so the process's global locale
 * is not touched.
 */
#include "localeformats.h"

#include <QDate>
#include <QStringDecoder>
#include <QTime>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace {

// Plain values that formatFields() prints. The defaults describe Thursday, 1 January 1970 at
// midnight and show through where fieldsOf() is given an invalid date or time.
struct CalendarFields
{
    qint64 year = 1970;
    int month = 1; // 1..12
    int day = 1;
    int dayOfWeek = 4; // 0 = Sunday
    int dayOfYear = 1; // 1..366
    int hour = 0;
    int minute = 0;
    int second = 0;
};

QStringList englishMonths()
{
    return { QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"),
        QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"),
        QStringLiteral("December") };
}

QStringList englishAbbreviatedMonths()
{
    return { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec") };
}

QStringList englishDays()
{
    return { QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday") };
}

QStringList englishAbbreviatedDays()
{
    return { QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat") };
}

/// The C/POSIX locale's formats.
LocaleFormats cFormats()
{
    LocaleFormats f;
    f.decimalSeparator = u'.';
    f.thousandsSeparator = QChar();
    f.shortDateFormat = QStringLiteral("%m/%d/%y");
    f.longTimeFormat = QStringLiteral("%H:%M:%S");
    f.abbreviatedMonths = englishAbbreviatedMonths();
    f.months = englishMonths();
    f.abbreviatedDays = englishAbbreviatedDays();
    f.days = englishDays();
    f.localeName = QStringLiteral("en-US");
    return f;
}

QString nameAt(const QStringList &names, int index)
{
    // An index outside the list gives empty text, so a short name list leaves a gap in the output
    // instead of reading past its end.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

void appendNumber(QString &out, qint64 value, int width, QChar defaultPad, QChar flag)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // The flag overrides the conversion's own padding: 5 at width 2 with zero padding gives "05",
    // "5" after "-" and " 5" after "_". The flags ^ and # leave the default.
    QChar pad = defaultPad;
    if (flag == u'-')
        pad = QChar();
    else if (flag == u'_')
        pad = u' ';
    else if (flag == u'0')
        pad = u'0';
    // The sign goes before the padding and isn't counted in the width, so -5 at width 3 with zeros
    // gives "-005".
    if (negative)
        out += u'-';
    if (!pad.isNull() && digits.size() < width)
        out += QString(width - digits.size(), pad);
    out += digits;
}

// A small strftime over plain calendar fields: the C library's own would need a struct tm, a global
// locale and a time_t range; this one takes the names from the LocaleFormats value.
QString formatFields(const LocaleFormats &locale, const QString &format, const CalendarFields &f, int depth = 0)
{
    QString out;
    out.reserve(format.size() + 8);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        // Remembered so that a sequence that turns out unknown or cut short can be copied with its
        // flag and modifier.
        const qsizetype start = i;
        qsizetype j = i + 1;
        QChar flag;
        // One flag at most is read and widths are not: "%5d" falls to the default case, which
        // keeps "%5", and the d follows as text.
        if (format.at(j) == u'-' || format.at(j) == u'_' || format.at(j) == u'0' || format.at(j) == u'^'
            || format.at(j) == u'#') {
            flag = format.at(j);
            ++j;
        }
        // The E and O modifiers ask for alternative digits or eras; the plain form serves.
        if (j < n && (format.at(j) == u'E' || format.at(j) == u'O'))
            ++j;
        // The pattern ended after a flag or modifier, as in "%-", so there is no conversion to
        // carry out.
        if (j >= n) {
            out += format.mid(start);
            break;
        }
        const QChar conv = format.at(j);
        i = j;
        // Hours 0 and 12 both read 12, and 13 reads 1.
        const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        QString text;
        bool isText = false;
        switch (conv.unicode()) {
        case 'd':
            appendNumber(out, f.day, 2, u'0', flag);
            break;
        case 'e':
            appendNumber(out, f.day, 2, u' ', flag);
            break;
        case 'm':
            appendNumber(out, f.month, 2, u'0', flag);
            break;
        case 'y':
            // The remainder of a negative year is negative in C++, so 100 is added before the
            // second one: -1 gives 99, 1970 gives 70.
            appendNumber(out, ((f.year % 100) + 100) % 100, 2, u'0', flag);
            break;
        case 'Y':
            appendNumber(out, f.year, 1, u'0', flag);
            break;
        case 'H':
            appendNumber(out, f.hour, 2, u'0', flag);
            break;
        case 'I':
            appendNumber(out, hour12, 2, u'0', flag);
            break;
        case 'M':
            appendNumber(out, f.minute, 2, u'0', flag);
            break;
        case 'S':
            appendNumber(out, f.second, 2, u'0', flag);
            break;
        case 'j':
            appendNumber(out, f.dayOfYear, 3, u'0', flag);
            break;
        case 'p':
            text = f.hour < 12 ? locale.amText : locale.pmText;
            isText = true;
            break;
        case 'b':
        case 'h':
            text = nameAt(locale.abbreviatedMonths, f.month - 1);
            isText = true;
            break;
        case 'B':
            text = nameAt(locale.months, f.month - 1);
            isText = true;
            break;
        case 'a':
            text = nameAt(locale.abbreviatedDays, f.dayOfWeek);
            isText = true;
            break;
        case 'A':
            text = nameAt(locale.days, f.dayOfWeek);
            isText = true;
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case '%':
            out += u'%';
            break;
        case 'D':
        case 'T':
        case 'R':
        case 'F':
        case 'r': {
            // %r gets a fixed 12-hour form here; a locale's own form comes in earlier, through
            // expandComposites(). A flag on a composite is not handed down to its parts.
            QString composite = conv == u'D' ? QStringLiteral("%m/%d/%y")
                : conv == u'T'               ? QStringLiteral("%H:%M:%S")
                : conv == u'R'               ? QStringLiteral("%H:%M")
                : conv == u'F'               ? QStringLiteral("%Y-%m-%d")
                                             : QStringLiteral("%I:%M:%S %p");
            // The composites above hold simple conversions, so one level is enough; the limit
            // bounds the recursion should one come to refer to another.
            if (depth < 4)
                out += formatFields(locale, composite, f, depth + 1);
            break;
        }
        default:
            // Unknown conversions are kept as written.
            out += format.mid(start, j - start + 1);
            break;
        }
        // Names and AM/PM are collected in text so that ^ is handled in one place. The # flag is
        // accepted but changes nothing.
        if (isText)
            out += flag == u'^' ? text.toUpper() : text;
    }
    return out;
}

QString decodeLocaleText(const char *text, const char *codeset)
{
    if (!text)
        return {};
    // ANSI_X3.4-1968 is glibc's name for ASCII, a subset of UTF-8, so both decode the same way.
    if (!codeset || std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return QString::fromUtf8(text);
    QStringDecoder decoder(codeset);
    if (decoder.isValid())
        return decoder.decode(QByteArray(text));
    // Latin-1 maps each byte to a character, so text in a codeset without a decoder still yields
    // something.
    return QString::fromLatin1(text);
}

/// Composite conversions of a glibc format written out: %r needs the locale's own 12-hour form.
QString expandComposites(QString format, const QString &ampmFormat)
{
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u'r') {
                // An empty 12-hour format, as 24-hour locales may have, would make the time
                // vanish, so the C form steps in. The locale's form is inserted as it is, without
                // another pass.
                out += ampmFormat.isEmpty() ? QStringLiteral("%I:%M:%S %p") : ampmFormat;
                ++i;
                continue;
            }
            if (next == u'T' || next == u'D' || next == u'R') {
                out += next == u'T' ? QStringLiteral("%H:%M:%S")
                    : next == u'D'  ? QStringLiteral("%m/%d/%y")
                                    : QStringLiteral("%H:%M");
                ++i;
                continue;
            }
            // Other pairs are copied as a unit. Stepping one character at a time would take the
            // second % of "%%T" for the start of %T and expand literal text.
            out += c;
            out += next;
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

/// "en_US.UTF-8@euro" -> "en_US"; "C.UTF-8" -> "C".
QString baseLocaleName(const QString &name)
{
    QString base = name;
    const qsizetype at = base.indexOf(u'@');
    if (at >= 0)
        base.truncate(at);
    const qsizetype dot = base.indexOf(u'.');
    if (dot >= 0)
        base.truncate(dot);
    return base;
}

QString displayLocaleName(const QString &name)
{
    const QString base = baseLocaleName(name);
    // The C locale has no language, and its names are English, so it is shown as en-US. Others
    // swap the underscore: "de_AT.UTF-8" gives "de-AT".
    if (base.isEmpty() || base == u"C" || base == u"POSIX")
        return QStringLiteral("en-US");
    QString out = base;
    out.replace(u'_', u'-');
    return out;
}

/// The built-in formats that stand in for an uninstalled locale of that name.
LocaleFormats builtInFor(const QString &name)
{
    const QString base = baseLocaleName(name);
    if (base == u"en_US")
        return LocaleFormats::enUS();
    if (base == u"de_DE")
        return LocaleFormats::deDE();
    LocaleFormats f = cFormats();
    f.localeName = displayLocaleName(name);
    return f;
}

void readTimeCategory(LocaleFormats &f, locale_t loc)
{
    const char *codeset = nl_langinfo_l(CODESET, loc);
    // Read first, because both patterns below may contain %r. Each decoded text is a QString of
    // its own, so f stays valid after the caller frees loc.
    const QString ampm = decodeLocaleText(nl_langinfo_l(T_FMT_AMPM, loc), codeset);
    f.shortDateFormat = expandComposites(decodeLocaleText(nl_langinfo_l(D_FMT, loc), codeset), ampm);
    f.longTimeFormat = expandComposites(decodeLocaleText(nl_langinfo_l(T_FMT, loc), codeset), ampm);
    f.amText = decodeLocaleText(nl_langinfo_l(AM_STR, loc), codeset);
    f.pmText = decodeLocaleText(nl_langinfo_l(PM_STR, loc), codeset);
    // Item numbers are listed one by one, so nothing depends on their being consecutive. ABDAY_1
    // and DAY_1 are Sunday, matching dayOfWeek 0.
    static const nl_item abmon[12] = { ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6, ABMON_7, ABMON_8, ABMON_9,
        ABMON_10, ABMON_11, ABMON_12 };
    static const nl_item mon[12]
        = { MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12 };
    static const nl_item abday[7] = { ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7 };
    static const nl_item day[7] = { DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7 };
    // fromCategories() passes in lists already filled with English names; appending to them would
    // leave those at the indexes that nameAt() reads.
    f.abbreviatedMonths.clear();
    f.months.clear();
    f.abbreviatedDays.clear();
    f.days.clear();
    for (int i = 0; i < 12; ++i) {
        f.abbreviatedMonths << decodeLocaleText(nl_langinfo_l(abmon[i], loc), codeset);
        f.months << decodeLocaleText(nl_langinfo_l(mon[i], loc), codeset);
    }
    for (int i = 0; i < 7; ++i) {
        f.abbreviatedDays << decodeLocaleText(nl_langinfo_l(abday[i], loc), codeset);
        f.days << decodeLocaleText(nl_langinfo_l(day[i], loc), codeset);
    }
}

void readNumericCategory(LocaleFormats &f, locale_t loc)
{
    const char *codeset = nl_langinfo_l(CODESET, loc);
    const QString radix = decodeLocaleText(nl_langinfo_l(RADIXCHAR, loc), codeset);
    const QString thousands = decodeLocaleText(nl_langinfo_l(THOUSEP, loc), codeset);
    // The fields hold one QChar, so the first UTF-16 unit of a longer separator is taken. A
    // missing decimal separator becomes a point, a missing thousands separator a null character.
    f.decimalSeparator = radix.isEmpty() ? QChar(u'.') : radix.at(0);
    f.thousandsSeparator = thousands.isEmpty() ? QChar() : thousands.at(0);
}

void copyTimeCategory(LocaleFormats &to, const LocaleFormats &from)
{
    to.shortDateFormat = from.shortDateFormat;
    to.longTimeFormat = from.longTimeFormat;
    to.amText = from.amText;
    to.pmText = from.pmText;
    to.abbreviatedMonths = from.abbreviatedMonths;
    to.months = from.months;
    to.abbreviatedDays = from.abbreviatedDays;
    to.days = from.days;
}

/// The formats of two C library locales, one for the time category, one for the numbers.
LocaleFormats fromCategories(const QByteArray &timeName, const QByteArray &numericName)
{
    LocaleFormats f = cFormats();
    // The time locale gives the name: with de_DE for time and C for numbers, the result is called
    // de-DE and has German dates but a decimal point.
    f.localeName = displayLocaleName(QString::fromLocal8Bit(timeName));

    // newlocale() returns null when the locale is not installed; otherwise the object belongs to
    // this function and must be freed after reading.
    if (locale_t loc = newlocale(LC_TIME_MASK, timeName.constData(), locale_t(nullptr))) {
        readTimeCategory(f, loc);
        freelocale(loc);
    } else {
        copyTimeCategory(f, builtInFor(QString::fromLocal8Bit(timeName)));
    }

    if (locale_t loc = newlocale(LC_NUMERIC_MASK, numericName.constData(), locale_t(nullptr))) {
        readNumericCategory(f, loc);
        freelocale(loc);
    } else {
        const LocaleFormats builtIn = builtInFor(QString::fromLocal8Bit(numericName));
        f.decimalSeparator = builtIn.decimalSeparator;
        f.thousandsSeparator = builtIn.thousandsSeparator;
    }
    return f;
}

/// The name the C library takes for a category: LC_ALL, then the category's own variable, then LANG.
QByteArray categoryName(const char *category)
{
    for (const char *var : { "LC_ALL", category, "LANG" }) {
        const char *value = std::getenv(var);
        // A variable set to nothing counts as unset, so an empty LC_ALL lets LC_TIME or LANG
        // decide. The copy guards against later changes to the environment.
        if (value && *value)
            return QByteArray(value);
    }
    return QByteArrayLiteral("C");
}

CalendarFields fieldsOf(const QDate &date, const QTime &time)
{
    CalendarFields f;
    if (date.isValid()) {
        f.year = date.year();
        f.month = date.month();
        f.day = date.day();
        // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and keeps the
        // others.
        f.dayOfWeek = date.dayOfWeek() % 7;
        f.dayOfYear = date.dayOfYear();
    }
    if (time.isValid()) {
        f.hour = time.hour();
        f.minute = time.minute();
        f.second = time.second();
    }
    return f;
}

} // namespace

QString LocaleFormats::listSeparator() const
{
    // With a decimal comma, a comma between items would be ambiguous: "1,5;2,5" splits cleanly,
    // "1,5,2,5" does not.
    return decimalSeparator == u',' ? QStringLiteral(";") : QStringLiteral(",");
}

QString LocaleFormats::formatShortDate(const QDate &date) const
{
    return formatFields(*this, shortDateFormat, fieldsOf(date, QTime(0, 0)));
}

QString LocaleFormats::formatLongTime(const QTime &time) const
{
    return formatFields(*this, longTimeFormat, fieldsOf(QDate(1970, 1, 1), time));
}

QString LocaleFormats::format(const QString &strftimeFormat, const QDate &date, const QTime &time) const
{
    return formatFields(*this, strftimeFormat, fieldsOf(date, time));
}

LocaleFormats LocaleFormats::system()
{
    return fromCategories(categoryName("LC_TIME"), categoryName("LC_NUMERIC"));
}

LocaleFormats LocaleFormats::fromLocaleName(const char *name)
{
    // A null name means the C locale.
    const QByteArray n = name ? QByteArray(name) : QByteArrayLiteral("C");
    return fromCategories(n, n);
}

LocaleFormats LocaleFormats::enUS()
{
    // Starts from the C formats to take over their English names.
    LocaleFormats f = cFormats();
    f.decimalSeparator = u'.';
    f.thousandsSeparator = u',';
    f.shortDateFormat = QStringLiteral("%m/%d/%Y");
    f.longTimeFormat = QStringLiteral("%I:%M:%S %p");
    f.amText = QStringLiteral("AM");
    f.pmText = QStringLiteral("PM");
    f.localeName = QStringLiteral("en-US");
    return f;
}

LocaleFormats LocaleFormats::deDE()
{
    LocaleFormats f;
    f.decimalSeparator = u',';
    f.thousandsSeparator = u'.';
    f.shortDateFormat = QStringLiteral("%d.%m.%Y");
    f.longTimeFormat = QStringLiteral("%H:%M:%S");
    // Empty, so %p prints nothing with this table.
    f.amText = QString();
    f.pmText = QString();
    f.abbreviatedMonths = { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mär"), QStringLiteral("Apr"),
        QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez") };
    f.months = { QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"), QStringLiteral("April"),
        QStringLiteral("Mai"), QStringLiteral("Juni"), QStringLiteral("Juli"), QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("Oktober"), QStringLiteral("November"),
        QStringLiteral("Dezember") };
    f.abbreviatedDays = { QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
        QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa") };
    f.days
        = { QStringLiteral("Sonntag"), QStringLiteral("Montag"), QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
              QStringLiteral("Donnerstag"), QStringLiteral("Freitag"), QStringLiteral("Samstag") };
    f.localeName = QStringLiteral("de-DE");
    return f;
}
