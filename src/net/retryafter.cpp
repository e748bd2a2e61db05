#include "retryafter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

using std::chrono::milliseconds;

/// Reads the value from its start; each step consumes what it matched or fails.
class Cursor
{
public:
    explicit Cursor(std::string_view text)
        : m_text(text)
    { }

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    /// Exactly `count` digits.
    bool digits(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9')
                return false;
            value = value * 10 + (m_text[m_pos++] - '0');
        }
        return true;
    }

    /// One of the names, compared regardless of ASCII case; its index.
    template <size_t N> bool name(const std::array<std::string_view, N> &names, int &index)
    {
        for (size_t i = 0; i < N; ++i) {
            const std::string_view word = names[i];
            if (m_text.size() - m_pos < word.size())
                continue;
            bool same = true;
            for (size_t k = 0; k < word.size() && same; ++k)
                same = lower(m_text[m_pos + k]) == lower(word[k]);
            if (same) {
                m_pos += word.size();
                index = int(i);
                return true;
            }
        }
        return false;
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    std::string_view m_text;
    size_t m_pos = 0;
};

constexpr std::array<std::string_view, 7> ShortDays = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
// Longest first, so that a short name doesn't match the start of a long one.
constexpr std::array<std::string_view, 7> LongDays
    = { "Wednesday", "Thursday", "Saturday", "Tuesday", "Monday", "Friday", "Sunday" };
constexpr std::array<std::string_view, 12> Months
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

struct Stamp
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/// Seconds since 1970 UTC; nullopt for a date that doesn't exist. A second of 60 (a leap second) is
/// the first second of the next minute.
std::optional<qint64> secondsSinceEpoch(const Stamp &s)
{
    static constexpr int MonthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (s.month < 1 || s.month > 12 || s.day < 1 || s.hour > 23 || s.minute > 59 || s.second > 60)
        return std::nullopt;
    if (s.day > MonthDays[s.month - 1] + (s.month == 2 && isLeap(s.year) ? 1 : 0))
        return std::nullopt;
    // Days from civil (proleptic Gregorian), counted from 1970-01-01.
    const int y = s.year - (s.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (s.month + (s.month > 2 ? -3 : 9)) + 2) / 5 + s.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

bool month(Cursor &c, Stamp &s)
{
    if (!c.name(Months, s.month))
        return false;
    ++s.month; // January is 1
    return true;
}

bool clock(Cursor &c, Stamp &s)
{
    return c.digits(2, s.hour) && c.literal(":") && c.digits(2, s.minute) && c.literal(":") && c.digits(2, s.second);
}

/// "Sun, 06 Nov 1994 08:49:37 GMT"
bool imfFixdate(std::string_view text, Stamp &s)
{
    Cursor c(text);
    int ignored = 0;
    return c.name(ShortDays, ignored) && c.literal(", ") && c.digits(2, s.day) && c.literal(" ") && month(c, s)
        && c.literal(" ") && c.digits(4, s.year) && c.literal(" ") && clock(c, s) && c.literal(" GMT") && c.atEnd();
}

/// "Sunday, 06-Nov-94 08:49:37 GMT"; the century is settled by the caller.
bool rfc850Date(std::string_view text, Stamp &s)
{
    Cursor c(text);
    int ignored = 0;
    return c.name(LongDays, ignored) && c.literal(", ") && c.digits(2, s.day) && c.literal("-") && month(c, s)
        && c.literal("-") && c.digits(2, s.year) && c.literal(" ") && clock(c, s) && c.literal(" GMT") && c.atEnd();
}

/// "Sun Nov  6 08:49:37 1994": the day is two digits or a blank and one digit.
bool asctimeDate(std::string_view text, Stamp &s)
{
    Cursor c(text);
    int ignored = 0;
    if (!c.name(ShortDays, ignored) || !c.literal(" ") || !month(c, s) || !c.literal(" "))
        return false;
    if (c.literal(" ")) {
        if (!c.digits(1, s.day))
            return false;
    } else if (!c.digits(2, s.day)) {
        return false;
    }
    return c.literal(" ") && clock(c, s) && c.literal(" ") && c.digits(4, s.year) && c.atEnd();
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

/// "120"; nullopt when the text is not a whole number of seconds (a sign, as in "-5", makes it none).
std::optional<milliseconds> delaySeconds(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    qint64 seconds = 0;
    const qint64 longest = std::chrono::duration_cast<std::chrono::seconds>(RetryAfterLongest).count();
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        // Saturates instead of overflowing: a long run of digits is simply "too long".
        seconds = std::min(seconds * 10 + (ch - '0'), longest + 1);
    }
    return std::chrono::seconds(seconds);
}

} // namespace

std::chrono::milliseconds RetryAfterWait(QByteArrayView value, const QDateTime &now)
{
    const std::string_view text = trimmed(std::string_view(value.data(), size_t(value.size())));
    std::optional<milliseconds> wait = delaySeconds(text);
    if (!wait) {
        Stamp stamp;
        std::optional<qint64> when;
        if (imfFixdate(text, stamp) || asctimeDate(text, stamp)) {
            when = secondsSinceEpoch(stamp);
        } else if (rfc850Date(text, stamp) && now.isValid()) {
            // The latest year with these two last digits that is at most 50 years ahead.
            const int thisYear = now.toUTC().date().year();
            stamp.year += thisYear - thisYear % 100;
            if (stamp.year > thisYear + 50)
                stamp.year -= 100;
            else if (stamp.year + 100 <= thisYear + 50)
                stamp.year += 100;
            when = secondsSinceEpoch(stamp);
        }
        if (!when || !now.isValid())
            return RetryAfterDefault;
        wait = milliseconds(*when * 1000 - now.toMSecsSinceEpoch());
    }
    return std::clamp(*wait, milliseconds(0), RetryAfterLongest);
}
