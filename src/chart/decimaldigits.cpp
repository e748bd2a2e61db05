/*
 * Turns a double into 18 significant digits and rounds that form as decimal text.
 */
#include "decimaldigits.h"

#include <charconv>

Digits18 digits18(double ax)
{
    // to_chars is exact and ignores the C library's locale (Qt sets LC_NUMERIC from the environment).
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 17);
    Digits18 v {};
    v.digit[0] = buf[0];
    for (int i = 1; i < 18; ++i)
        v.digit[i] = buf[i + 1];
    int exp = 0;
    // from_chars accepts a minus but no plus sign, so the plus is skipped.
    const char *e = buf + 20; // "d.ddddddddddddddddde+XX"
    std::from_chars(*e == '+' ? e + 1 : e, res.ptr, exp);
    v.exp = exp;
    return v;
}

std::string roundAt(const Digits18 &v, int lowest)
{
    // Counts the digits that stay: 99.5 with lowest 0 has exp 1, so 2 stay; the 5 after them
    // carries through both nines and gives "100".
    const int keep = v.exp - lowest + 1;
    if (keep <= 0)
        return keep == 0 && v.digit[0] >= '5' ? std::string("1") : std::string("0");
    if (keep >= 18)
        return std::string(v.digit, 18) + std::string(keep - 18, '0');
    std::string r(v.digit, keep);
    if (v.digit[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && r[i] == '9') {
            r[i] = '0';
            --i;
        }
        if (i < 0)
            r.insert(r.begin(), '1');
        else
            ++r[i];
    }
    return r;
}
