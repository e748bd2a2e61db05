#pragma once

#include <string>

/// |x| written to 18 significant digits: digit[0] stands at 10^exp. The rounding rules of prices and
/// of the CSV price text are judged on this form.
struct Digits18
{
    char digit[18];
    int exp;
};

/// The 18 significant digits of a finite, non-negative value (exact; independent of the C library's locale).
Digits18 digits18(double ax);

/// The digits of |x| / 10^lowest rounded to a whole number, halfway away from zero judged on the
/// 18-digit form; "0" when nothing is left. One digit longer than asked when the rounding carries.
std::string roundAt(const Digits18 &v, int lowest);
