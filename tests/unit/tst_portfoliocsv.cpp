// The portfolio's CSV file: what the reader takes (dates, quoting, line ends), every kind of bad row named by
// its line with nothing imported, the check against what is held, and the round trip with byte-identical
// exports.

#include "portfolio/holdings.h"
#include "portfolio/portfoliocsv.h"
#include "portfolio/portfoliotext.h"
#include "portfoliofixture.h"

#include <QtTest>

namespace {

const QByteArray Header = "date,coin,kind,amount,price,currency,fee,note\r\n";

// Turns the problems into their full texts in the order the reader gave them, so a comparison
// checks the wording, the line numbers and the order together.
QStringList ProblemTexts(const CsvImport &import)
{
    QStringList texts;
    for (const CsvProblem &problem : import.problems)
        texts.append(CsvProblemText(problem));
    return texts;
}

/// A record in one line, to compare in a failure message.
QString Describe(const Transaction &t)
{
    // A missing price or fee shows as "-" so that it can't be mistaken for a 0 that was entered:
    // "usd|0|" has a fee of zero, "usd|-|" has none. The values go in through one arg() call,
    // which fills the places in a single pass; with chained calls a "%1" inside a note would be
    // filled in as well.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(UtcDateText(t.timeMs), t.coin, TransactionKindName(t.kind), ShortestNumberText(t.amount),
            t.price ? ShortestNumberText(*t.price) : QStringLiteral("-"), t.currency,
            t.fee ? ShortestNumberText(*t.fee) : QStringLiteral("-"), t.note);
}

QStringList Described(const QList<Transaction> &transactions)
{
    QStringList lines;
    for (const Transaction &t : transactions)
        lines.append(Describe(t));
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot with a partner ending in _data runs
// once for each row that the partner adds, so a new case for reading or refusing needs only a new
// row there.
class TestPortfolioCsv : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refusesBadRows_data();
    void refusesBadRows();
    void judgesSellsWithWhatIsThere();
    void roundTrip();
    void exportIsByteIdentical();
};

// Each row pairs a whole file with the records expected from it, written as Describe() gives them.
// Such a file must also pass the holdings check, so a sell or transfer out needs enough of its
// coin bought or moved in before it.
void TestPortfolioCsv::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("records");

    // A day alone means its midnight in UTC and is shown as a day again. Seconds may be left out,
    // so 14:30Z gives the same record as 14:30:00Z, and a fraction is read as part of a second: .5
    // becomes 500 ms. 2024 is a leap year, so 29 February exists.
    QTest::newRow("dates") << Header
            + "2024-03-01,bitcoin,buy,1,100,usd,,\r\n2024-03-01T14:30:00Z,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01T14:30Z,bitcoin,buy,1,100,usd,,\r\n2024-02-29T23:59:59.5Z,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01T00:00:00.250Z,bitcoin,buy,1,100,usd,,\r\n"
                           << QStringList { "2024-03-01|bitcoin|buy|1|100|usd|-|",
                                  "2024-03-01T14:30:00Z|bitcoin|buy|1|100|usd|-|",
                                  "2024-03-01T14:30:00Z|bitcoin|buy|1|100|usd|-|",
                                  "2024-02-29T23:59:59.500Z|bitcoin|buy|1|100|usd|-|",
                                  "2024-03-01T00:00:00.250Z|bitcoin|buy|1|100|usd|-|" };
    // The kind and the currency are taken in any of the letter cases used here and come back in
    // lower case. Numbers may have an exponent: 3.1e3 is 3100. A fee of 0 stays a fee, while an
    // empty one is none. The 2.5 ethereum bought covers the 0.001 sold and the 0.5 moved out.
    QTest::newRow("kinds, numbers, a fee and the currency's letter case")
        << Header
            + "2024-03-01,ethereum,Buy,2.5,3000.25,USD,1.5,first\r\n"
              "2024-03-02,ethereum,SELL,1e-3,3.1e3,usd,0,\r\n"
              "2024-03-03,ethereum,transfer_out,0.5,,,,to my wallet\r\n"
              "2024-03-04,dogecoin,transfer_in,1000,,,,airdrop\r\n"
        << QStringList { "2024-03-01|ethereum|buy|2.5|3000.25|usd|1.5|first",
               "2024-03-02|ethereum|sell|0.001|3100|usd|0|", "2024-03-03|ethereum|transfer_out|0.5|-||-|to my wallet",
               "2024-03-04|dogecoin|transfer_in|1000|-||-|airdrop" };
    // Inside quotes a comma and a line end belong to the text, and two double quotes stand for
    // one. The line end in a note stays CR LF as written. An empty quoted field counts as empty,
    // so a fee of "" is no fee rather than a bad number.
    QTest::newRow("quoting") << Header
            + "2024-03-01,bitcoin,buy,1,100,usd,,\"a, b\"\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,,\"she said \"\"hold\"\"\"\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,,\"two\r\nlines\"\r\n"
              "\"2024-03-01\",\"bitcoin\",\"buy\",\"1\",\"100\",\"usd\",\"\",\"\"\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,,\"\"\r\n"
                             << QStringList { "2024-03-01|bitcoin|buy|1|100|usd|-|a, b",
                                    "2024-03-01|bitcoin|buy|1|100|usd|-|she said \"hold\"",
                                    "2024-03-01|bitcoin|buy|1|100|usd|-|two\r\nlines",
                                    "2024-03-01|bitcoin|buy|1|100|usd|-|", "2024-03-01|bitcoin|buy|1|100|usd|-|" };
    // The line ends are mixed on purpose: the header and the first record end in LF, and one of
    // the blank lines is a CR LF. The LF inside the quoted note is kept, and the last record
    // counts although the file stops right after it.
    QTest::newRow("LF line ends, a byte-order mark, blank lines, no last line end")
        << QByteArray("\xEF\xBB\xBF"
                      "date,coin,kind,amount,price,currency,fee,note\n\n"
                      "2024-03-01,bitcoin,buy,1,100,usd,,\"x\ny\"\n\r\n"
                      "2024-03-02,bitcoin,buy,1,100,usd,,last")
        << QStringList { "2024-03-01|bitcoin|buy|1|100|usd|-|x\ny", "2024-03-02|bitcoin|buy|1|100|usd|-|last" };
    // A portfolio without transactions is valid and gives no records and no problem; a file of no
    // bytes at all is refused, as the rows for bad files show.
    QTest::newRow("only the header") << Header << QStringList {};
    // The spaces around the note are part of it and aren't trimmed. The bytes of a byte-order mark
    // are dropped only at the very start of a file; here, in the middle of a note, they are text.
    QTest::newRow("text kept as it is") << Header
            + "2024-03-01,bitcoin,buy,1,100,usd,, Ünïcode 🚀 \xEF\xBB\xBF"
              "kept \r\n"
                                        << QStringList { "2024-03-01|bitcoin|buy|1|100|usd|-| Ünïcode 🚀 \xEF\xBB\xBF"
                                                         "kept " };
}

void TestPortfolioCsv::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, records);
    const CsvImport import = ReadPortfolioCsv(file);
    // The problems are compared first: if a file is refused by mistake, the failure then shows the
    // reader's reasons instead of only an empty list of records.
    QCOMPARE(ProblemTexts(import), QStringList());
    QCOMPARE(Described(import.transactions), records);
}

// Each row pairs a file with the full list of its problems, so a missing, extra or reordered one
// fails too. A quote left open takes in everything up to the end of the file, which is why the
// good row after it brings no problem or record of its own.
void TestPortfolioCsv::refusesBadRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("problems");

    const QByteArray good = "2024-03-01,bitcoin,buy,1,100,usd,,\r\n";
    // Only real UTC times from 1970 on are taken. A day that doesn't exist, a missing Z, hour 24,
    // a space in place of the T and an offset from UTC are each refused instead of being adjusted.
    // The long fraction is refused as well, not rounded to 251 ms or cut to 250.
    QTest::newRow("dates")
        << Header + good
            + "2024-02-30,bitcoin,buy,1,100,usd,,\r\n03/01/2024,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01T14:30:00,bitcoin,buy,1,100,usd,,\r\n2024-03-01T24:00:00Z,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01 14:30:00Z,bitcoin,buy,1,100,usd,,\r\n1969-12-31,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01T14:30:00+01:00,bitcoin,buy,1,100,usd,,\r\n,bitcoin,buy,1,100,usd,,\r\n"
              "2024-03-01T14:30:00.25099999999999Z,bitcoin,buy,1,100,usd,,\r\n"
        << QStringList {
               "line 3: the date \"2024-02-30\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 4: the date \"03/01/2024\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 5: the date \"2024-03-01T14:30:00\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 6: the date \"2024-03-01T24:00:00Z\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 7: the date \"2024-03-01 14:30:00Z\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 8: the date \"1969-12-31\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 9: the date \"2024-03-01T14:30:00+01:00\" is not a UTC date such as 2024-03-01 or "
               "2024-03-01T14:30:00Z",
               "line 10: the date \"\" is not a UTC date such as 2024-03-01 or 2024-03-01T14:30:00Z",
               "line 11: the date \"2024-03-01T14:30:00.25099999999999Z\" is not a UTC date such as 2024-03-01 or "
               "2024-03-01T14:30:00Z",
           };
    // "1,5" is in quotes so that it reaches the number check as one field; bare, it would split
    // and give a wrong field count. 1e999 is too large for a double and is refused rather than
    // taken as infinity. The space in " 1" isn't trimmed away.
    QTest::newRow("kinds and amounts") << Header
            + "2024-03-01,bitcoin,swap,1,100,usd,,\r\n2024-03-01,bitcoin,buy,-1,100,usd,,\r\n"
              "2024-03-01,bitcoin,buy,0,100,usd,,\r\n2024-03-01,bitcoin,buy,\"1,5\",100,usd,,\r\n"
              "2024-03-01,bitcoin,buy, 1,100,usd,,\r\n2024-03-01,bitcoin,buy,inf,100,usd,,\r\n"
              "2024-03-01,bitcoin,buy,1e999,100,usd,,\r\n2024-03-01,bitcoin,buy,,100,usd,,\r\n"
                                       << QStringList {
                                              "line 2: the kind \"swap\" is not buy, sell, transfer_in or transfer_out",
                                              "line 3: the amount \"-1\" is not a number above 0",
                                              "line 4: the amount \"0\" is not a number above 0",
                                              "line 5: the amount \"1,5\" is not a number above 0",
                                              "line 6: the amount \" 1\" is not a number above 0",
                                              "line 7: the amount \"inf\" is not a number above 0",
                                              "line 8: the amount \"1e999\" is not a number above 0",
                                              "line 9: the amount \"\" is not a number above 0",
                                          };
    // A buy must have both a price and a currency, and each has its own message. A price or fee
    // may be 0, unlike an amount. A transfer must leave all three fields empty; one message covers
    // them however many are filled in.
    QTest::newRow("prices, currencies and fees") << Header
            + "2024-03-01,bitcoin,buy,1,,usd,,\r\n2024-03-01,bitcoin,buy,1,100,,,\r\n"
              "2024-03-01,bitcoin,buy,1,-5,usd,,\r\n2024-03-01,bitcoin,buy,1,100,us dollar,,\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,x,\r\n2024-03-01,bitcoin,transfer_in,1,100,usd,,\r\n"
              "2024-03-01,,buy,1,100,usd,,\r\n"
                                                 << QStringList {
                                                        "line 2: a buy needs a price",
                                                        "line 3: a buy needs a currency",
                                                        "line 4: the price \"-5\" is not a number of 0 or more",
                                                        "line 5: the currency \"us dollar\" is not a code such as usd",
                                                        "line 6: the fee \"x\" is not a number of 0 or more",
                                                        "line 7: a transfer has no price, currency or fee",
                                                        "line 8: the coin id is missing",
                                                    };
    // A row gives one problem, its faults joined by "; " in the order of the columns. Reading goes
    // on after the first fault, so the user can mend the row in one go.
    QTest::newRow("several faults in one row")
        << Header + "2024-13-01,bitcoin,sell,abc,,,,\r\n"
        << QStringList { "line 2: the date \"2024-13-01\" is not a UTC date such as 2024-03-01 or "
                         "2024-03-01T14:30:00Z; the amount \"abc\" is not a number above 0; a sell needs a price; "
                         "a sell needs a currency" };
    // Line numbers count the lines of the file, those inside a quoted note too.
    QTest::newRow("columns and quoting") << Header
            + "2024-03-01,bitcoin,buy,1,100,usd,\r\n2024-03-01,bitcoin,buy,1,100,usd,,,extra\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,,\"a\r\nb\",\r\n2024-03-01,bitcoin,buy,1,100,usd,,no\"quote\r\n"
              "2024-03-01,bitcoin,buy,1,100,usd,,\"closed\"then\r\n"
            + good + "2024-03-01,bitcoin,buy,1,100,usd,,\"open\r\n" + good
                                         << QStringList {
                                                "line 2: it has 7 fields, not 8",
                                                "line 3: it has 9 fields, not 8",
                                                "line 4: it has 9 fields, not 8",
                                                "line 6: a double quote inside a field that is not quoted",
                                                "line 7: text after the closing double quote of a field",
                                                "line 9: a quoted field is not closed",
                                            };
    // Worked through by date: 1.5 bought on 1 March, less 1 sold on the 2nd, leaves 0.5. The
    // transfer of 1 on the 3rd doesn't fit and isn't taken off, so the sell on the 5th is still
    // judged against 0.5. The problems are listed by line, not by date.
    QTest::newRow("sells beyond holdings, in time order")
        << Header
            + "2024-03-05,bitcoin,sell,1,100,usd,,\r\n2024-03-01,bitcoin,buy,1.5,100,usd,,\r\n"
              "2024-03-02,bitcoin,sell,1,100,usd,,\r\n2024-03-03,bitcoin,transfer_out,1,,,,\r\n"
        << QStringList {
               "line 2: the sell of 1 bitcoin on 2024-03-05 is more than the 0.5 held then",
               "line 5: the transfer out of 1 bitcoin on 2024-03-03 is more than the 0.5 held then",
           };
    // The kind holds the control characters ESC and BEL, which a terminal would act on if they
    // were printed. The message must spell them out as \x1b and \x07.
    QTest::newRow("a text shown, never obeyed")
        << Header
            + "2024-03-01,bitcoin,\x1b]0;owned\x07"
              ",1,100,usd,,\r\n"
        << QStringList { "line 2: the kind \"\\x1b]0;owned\\x07\" is not buy, sell, transfer_in or transfer_out" };
    // The byte E9 is "é" in Latin-1 but can't stand before a line end in UTF-8. The line is
    // refused instead of being imported with a replacement character in its note.
    QTest::newRow("not UTF-8") << Header + "2024-03-01,bitcoin,buy,1,100,usd,,caf\xE9\r\n"
                               << QStringList { "line 2: the line is not UTF-8 text" };
    // A wrong header ends the reading: the row after it is neither imported nor reported, since
    // its fields can't be matched to columns.
    QTest::newRow("another header") << QByteArray("date;coin;kind;amount;price;currency;fee;note\r\n") + good
                                    << QStringList { "line 1: the first line must be "
                                                     "date,coin,kind,amount,price,currency,fee,note" };
    // The columns are fixed by position. The right names in another order are refused too, rather
    // than used to find the fields.
    QTest::newRow("columns in another order") << QByteArray("coin,date,kind,amount,price,currency,fee,note\r\n")
            + good << QStringList { "line 1: the first line must be date,coin,kind,amount,price,currency,fee,note" };
    QTest::newRow("an empty file") << QByteArray()
                                   << QStringList { "line 1: the file is empty: the first line must be "
                                                    "date,coin,kind,amount,price,currency,fee,note" };
}

void TestPortfolioCsv::refusesBadRows()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, problems);
    const CsvImport import = ReadPortfolioCsv(file);
    QCOMPARE(ProblemTexts(import), problems);
    // Holds for the files with good rows among the bad as well: one problem anywhere leaves no
    // records to import.
    QVERIFY(import.transactions.isEmpty());
}

// A file's sells are judged together with what the portfolio holds already.
void TestPortfolioCsv::judgesSellsWithWhatIsThere()
{
    // The portfolio holds 1 bitcoin from 1 March and sells it on 10 March. With the first file the
    // count goes 1, 3, 1.5 and then 0.5 after that last sell, so it never falls below zero.
    const QList<Transaction> existing
        = Numbered({ Buy(QStringLiteral("bitcoin"), 1, 100, At(0)), Sell(QStringLiteral("bitcoin"), 1, 100, At(9)) });
    // Bought before: the file's sell fits...
    CsvImport import = ReadPortfolioCsv(Header
            + "2024-03-05,bitcoin,buy,2,100,usd,,\r\n"
              "2024-03-06,bitcoin,sell,1.5,100,usd,,\r\n",
        existing);
    QCOMPARE(ProblemTexts(import), QStringList());
    // Only the file's own two records come back; the existing ones serve the check and aren't
    // returned.
    QCOMPARE(import.transactions.size(), 2);
    // ...but one that leaves too little for a later sell already there is named as such.
    import = ReadPortfolioCsv(Header + "2024-03-05,bitcoin,sell,0.5,100,usd,,\r\n", existing);
    // The sell in the file fits by itself, as 1 less 0.5 leaves 0.5, but the 1 sold on 10 March
    // then doesn't. That sell isn't in the file, so the text has no line number in front.
    QCOMPARE(ProblemTexts(import),
        QStringList {
            "with the rows of this file, the sell of 1 bitcoin on 2024-03-10 is more than the 0.5 held then" });
    QVERIFY(import.transactions.isEmpty());
}

// Export, then import, gives the same records, and exports them to the same bytes.
void TestPortfolioCsv::roundTrip()
{
    // The values are the hard ones for number texts: 1.0000000000000002 is the next double after
    // 1, and 5e-324 is the smallest above 0. The list must also pass the holdings check when read
    // back. The two transfers at the latest time depend on their order: with the one out first, 3
    // ethereum would leave while only 5e-324 is held.
    QList<Transaction> records { Buy(QStringLiteral("bitcoin"), 0.1, 43012.52, At(0, 14) + 30 * 60000 + 250, 1.25),
        Buy(QStringLiteral("shiba-inu"), 1e9, 8.942189806384498e-05, At(1)),
        Buy(QStringLiteral("odd, \"coin\""), 1.0000000000000002, 0.30000000000000004, At(1), 0.0),
        Sell(QStringLiteral("bitcoin"), 0.05, 1e21, At(2), std::nullopt, QStringLiteral("usd")),
        Transfer(TransactionKind::TransferIn, QStringLiteral("ethereum"), 123.456, LatestTimeMs),
        Transfer(TransactionKind::TransferOut, QStringLiteral("ethereum"), 3, LatestTimeMs),
        Buy(QStringLiteral("ethereum"), 5e-324, 2, EarliestTimeMs, std::nullopt, QStringLiteral("eur")) };
    // The notes hold what the format itself uses. A lone comma written bare would make a ninth
    // field, and a lone double quote has to be written as four: one doubled, between two that
    // enclose it.
    records[0].note = QStringLiteral("line one\r\nline two, with \"quotes\"");
    records[1].note = QStringLiteral("\uFEFFstarts with a byte-order mark");
    records[2].note = QStringLiteral("🚀 naïve\ttab\rcarriage return\nnew line");
    records[3].note = QStringLiteral(",");
    records[4].note = QStringLiteral("\"");

    const QByteArray exported = WritePortfolioCsv(records);
    const CsvImport imported = ReadPortfolioCsv(exported);
    QCOMPARE(ProblemTexts(imported), QStringList());
    // The file is in time order; equal times keep their order.
    QList<Transaction> inTimeOrder;
    for (const qsizetype i : TimeOrder(records))
        inTimeOrder.append(records[i]);
    // Checked before the loop, which uses the same index in both lists.
    QCOMPARE(imported.transactions.size(), inTimeOrder.size());
    for (qsizetype i = 0; i < inTimeOrder.size(); ++i)
        QVERIFY2(SameRecord(imported.transactions[i], inTimeOrder[i]), qPrintable(Describe(inTimeOrder[i])));
    // Comparing bytes also catches a value that reads back equal but is written in a second way.
    QCOMPARE(WritePortfolioCsv(imported.transactions), exported);
}

void TestPortfolioCsv::exportIsByteIdentical()
{
    // Given out of time order on purpose: 4, 1 and 2 March. The times are in milliseconds, so 30 *
    // 60000 adds half an hour and gives 14:30.
    QList<Transaction> records { Sell(QStringLiteral("bitcoin"), 0.5, 70000, At(3, 9), 2.5),
        Buy(QStringLiteral("bitcoin"), 1.5, 43012.5, At(0), 0.1),
        Transfer(TransactionKind::TransferIn, QStringLiteral("ethereum"), 2, At(1, 14) + 30 * 60000) };
    records[0].note = QStringLiteral("took profit, \"some\"");
    // Written out in full so that any change to the format shows here, even one that reader and
    // writer would agree on. Midnight is written as a day alone, the transfer's price, currency
    // and fee stay empty, and only the note that needs quotes has them.
    const QByteArray expected = "date,coin,kind,amount,price,currency,fee,note\r\n"
                                "2024-03-01,bitcoin,buy,1.5,43012.5,usd,0.1,\r\n"
                                "2024-03-02T14:30:00Z,ethereum,transfer_in,2,,,,\r\n"
                                "2024-03-04T09:00:00Z,bitcoin,sell,0.5,70000,usd,2.5,\"took profit, \"\"some\"\"\"\r\n";
    QCOMPARE(WritePortfolioCsv(records), expected);
    // The same records entered in another order give the same bytes.
    std::reverse(records.begin(), records.end());
    // This relies on the three times being different. Records of the same time keep the order of
    // the list, so reversing those could change the bytes.
    QCOMPARE(WritePortfolioCsv(records), expected);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPortfolioCsv)
#include "tst_portfoliocsv.moc"
