#pragma once

#include "transaction.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

/// The first line of the portfolio's CSV file.
inline constexpr char PortfolioCsvHeader[] = "date,coin,kind,amount,price,currency,fee,note";

/// The transactions as a CSV file: the header, then one record a transaction in time order (equal times in
/// list order): the date in ISO 8601 UTC, numbers in their shortest round-trip form with "." (no price,
/// currency or fee for a transfer; no fee when none was given), fields quoted by RFC 4180 when they hold
/// a comma, a double quote or a line break. UTF-8 without a byte-order mark, CR LF after each record. The
/// same records always give the same bytes.
QByteArray WritePortfolioCsv(const QList<Transaction> &transactions);

/// A row that can't be imported.
struct CsvProblem
{
    qsizetype line = 0; ///< where its record begins, from 1 (the header); 0: no one row, the file as a whole
    QString reason;
};

struct CsvImport
{
    QList<Transaction> transactions; ///< in file order, id 0; empty when there is any problem
    QList<CsvProblem> problems; ///< in line order
};

/// Reads a portfolio CSV file (as WritePortfolioCsv() writes it; LF line ends, a byte-order mark and blank
/// lines are taken too) whose transactions are to be added to existing. Every row is checked first: its
/// fields (TransactionProblems()), its quoting, and whether its sells and transfers out fit what is held
/// beside existing. Any problem imports nothing, and each bad row is named by its line with its reasons.
/// Linear in the size of the file, apart from one sort by time.
CsvImport ReadPortfolioCsv(QByteArrayView bytes, const QList<Transaction> &existing = {});

/// "line 7: the amount \"-1\" is not a number above 0", or the reason alone for the file as a whole.
QString CsvProblemText(const CsvProblem &problem);
