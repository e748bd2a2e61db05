// The portfolio's CSV import: any bytes give either transactions or problems, never both; what it takes is
// valid and fits the holdings, and exports to a file that imports as the same records and exports to the
// same bytes again. The file's dates read back as themselves.

#include "fuzzcheck.h"
#include "portfolio/holdings.h"
#include "portfolio/portfoliocsv.h"
#include "portfolio/portfoliotext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const qsizetype lines = bytes.count('\n') + 1;

    const CsvImport import = ReadPortfolioCsv(bytes);
    FUZZ_REQUIRE(import.problems.isEmpty() || import.transactions.isEmpty());
    for (const CsvProblem &problem : import.problems)
        FUZZ_REQUIRE(problem.line >= 0 && problem.line <= lines && !problem.reason.isEmpty());
    if (import.problems.isEmpty()) {
        for (const Transaction &t : import.transactions)
            FUZZ_REQUIRE(TransactionProblems(t).isEmpty());
        FUZZ_REQUIRE(HoldingProblems(import.transactions).isEmpty());
        const QByteArray exported = WritePortfolioCsv(import.transactions);
        const CsvImport again = ReadPortfolioCsv(exported);
        FUZZ_REQUIRE(again.problems.isEmpty() && again.transactions.size() == import.transactions.size());
        const std::vector<qsizetype> order = TimeOrder(import.transactions);
        for (qsizetype i = 0; i < again.transactions.size(); ++i)
            FUZZ_REQUIRE(SameRecord(again.transactions[i], import.transactions[order[size_t(i)]]));
        FUZZ_REQUIRE(WritePortfolioCsv(again.transactions) == exported);
    }

    if (const std::optional<qint64> time = ParseUtcDate(bytes)) {
        FUZZ_REQUIRE(*time >= EarliestTimeMs && *time <= LatestTimeMs);
        FUZZ_REQUIRE(ParseUtcDate(UtcDateText(*time).toLatin1()) == time);
    }
    return 0;
}
