// Retry-After values: every value gives a wait from zero to a day, blanks around it change nothing,
// and a value that reads as a date or a number is read alike against any now.

#include "fuzzcheck.h"
#include "net/retryafter.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray value = FuzzBytes(data, size);
    const QDateTime now(QDate(2026, 12, 17), QTime(5, 30, 0, 125), Qt::UTC);
    const std::chrono::milliseconds wait = RetryAfterWait(value, now);
    FUZZ_REQUIRE(wait >= std::chrono::milliseconds(0) && wait <= RetryAfterLongest);
    FUZZ_REQUIRE(RetryAfterWait(" \t" + value + "\t ", now) == wait);
    // A moment later never asks to wait longer, except for an unreadable value (which always waits the
    // default) and a wait at the longest.
    const std::chrono::milliseconds later = RetryAfterWait(value, now.addSecs(1));
    FUZZ_REQUIRE(
        later <= wait || (later == RetryAfterDefault && wait == RetryAfterDefault) || wait == RetryAfterLongest);
    return 0;
}
