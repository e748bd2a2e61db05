#pragma once

#include <QString>
#include <QStringList>

class QDate;
class QTime;

/// The user's number and date formats, as a value that formatting functions take as an argument
/// (so that tests can hand in en_US or de_DE whatever the machine's locale is).
struct LocaleFormats
{
    QChar decimalSeparator = u'.';
    QChar thousandsSeparator = u','; ///< a null QChar when the locale groups no digits
    QString shortDateFormat; ///< strftime form, e.g. "%m/%d/%Y"
    QString longTimeFormat; ///< strftime form, e.g. "%I:%M:%S %p" (composites like %r are expanded)
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");
    QStringList abbreviatedMonths; ///< 12 names for %b
    QStringList months; ///< 12 names for %B
    QStringList abbreviatedDays; ///< 7 names for %a, Sunday first
    QStringList days; ///< 7 names for %A, Sunday first
    QString localeName; ///< e.g. "en-US"

    /// ";" where the decimal separator is ",", else ",".
    QString listSeparator() const;

    QString formatShortDate(const QDate &date) const;
    QString formatLongTime(const QTime &time) const;
    /// Our own strftime over a date and a time of day: %d %e %m %y %Y %H %I %M %S %p %b %h %B %a %A %j %n %t
    /// %% and the composites %D %T %R %F %r, with the GNU flags - _ 0 ^; other conversions are kept as written.
    QString format(const QString &strftimeFormat, const QDate &date, const QTime &time) const;

    /// The formats of the C library's locale of the user (LC_TIME, LC_NUMERIC from the environment).
    static LocaleFormats system();
    /// The formats of a named C library locale ("de_DE.UTF-8"); falls back to the built-in table for
    /// en_US and de_DE when the locale is not installed.
    static LocaleFormats fromLocaleName(const char *name);
    /// Built-in en_US and de_DE formats, independent of the machine.
    static LocaleFormats enUS();
    static LocaleFormats deDE();
};
