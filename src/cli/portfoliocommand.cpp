/*
 * Lists the portfolio's holdings, imports or exports its transactions as CSV, or prints its value
 * over time. RunPortfolioCommand gathers the arguments into one Options, refuses options that
 * don't go with the action, and hands over to one of four functions. Each of these makes its own
 * PortfolioStore and must load it before it reads the transactions, from which holdings and values
 * are worked out anew on each run. Prices come through the caller's PortfolioPriceSource, whose
 * functions may be unset. The writers at the end only turn results into bytes and touch neither
 * the store nor a stream.
 */
#include "portfoliocommand.h"

#include "core/savefile.h"
#include "portfolio/holdings.h"
#include "portfolio/portfoliocsv.h"
#include "portfolio/portfoliostore.h"
#include "portfolio/portfoliotext.h"
#include "portfolio/valuation.h"

#include <QFile>
#include <QTextStream>
#include <set>

namespace {

// The help text and the header describe these numbers to users, so all three places have to change
// together.
constexpr int ExitOk = 0;
constexpr int ExitUnreadable = 1;
constexpr int ExitNoPrices = 2;
constexpr int ExitUsage = 64;
constexpr int ExitCannotWrite = 73;

const QString Name = QStringLiteral("pricelume-cli portfolio");

// Returns the exit status so that a caller can write the message and leave in one statement. The
// help goes to err here, unlike with --help, so that out stays empty on an error.
int UsageError(QTextStream &err, const QString &problem)
{
    err << Name << ": " << problem << "\n\n" << PortfolioCommandHelp();
    return ExitUsage;
}

// Writes nothing for an unknown number, which leaves the CSV field empty, while a known 0 is
// written as a number. The caller adds the commas, so the columns stay in place either way.
void AppendOptional(QByteArray &out, const std::optional<double> &value)
{
    if (value)
        out += ShortestNumber(*value);
}

// JSON needs a value after the colon, so an unknown number has to be written as null and can't be
// left out as in the CSV.
void AppendJsonNumber(QByteArray &out, const std::optional<double> &value)
{
    if (value)
        out += ShortestNumber(*value);
    else
        out += "null";
}

// Works on the UTF-8 bytes. Quote, backslash and the bytes below 0x20 must be escaped in JSON;
// bytes from 0x80 up are parts of longer characters and are copied unchanged.
void AppendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    out += '"';
}

// The arguments once parsed. Whether an option was given at all can't be read from here, as `--vs
// usd` looks just like the default; RunPortfolioCommand keeps flags for that.
struct Options
{
    QString action; // empty: the holdings
    QString file;
    QString currency = QStringLiteral("usd");
    bool offline = false;
    bool json = false;
    int days = 0;
};

/// The portfolio read, or the reason on err.
bool LoadPortfolio(PortfolioStore &store, QTextStream &err)
{
    // Any state but Ready counts as a failure. The reason is then already on err, so the caller
    // only picks the exit status.
    const PortfolioStore::Status status = store.load();
    if (status.state == PortfolioStore::State::Ready)
        return true;
    err << Name << ": " << status.reason << '\n';
    return false;
}

// All or nothing: the whole file is read and checked before the store is written, one bad row
// stops the import, and the good rows go in with a single addAll.
int Import(const Options &options, const QString &dataFolder, QTextStream &out, QTextStream &err)
{
    QFile file(options.file);
    if (!file.open(QIODevice::ReadOnly)) {
        err << Name << " import: cannot read " << options.file << ": " << file.errorString() << '\n';
        return ExitUnreadable;
    }
    const QByteArray bytes = file.readAll();
    PortfolioStore store(dataFolder);
    if (!LoadPortfolio(store, err))
        return ExitCannotWrite;
    // The stored transactions go in together with the file's bytes, so the store has to be loaded
    // before this.
    const CsvImport read = ReadPortfolioCsv(bytes, store.transactions());
    if (!read.problems.isEmpty()) {
        // Names every problem and not just the first, so that the file can be put right in one go.
        for (const CsvProblem &problem : read.problems)
            err << options.file << ": " << CsvProblemText(problem) << '\n';
        err << Name << " import: nothing was imported\n";
        return ExitUnreadable;
    }
    // With no problems and no transactions the store isn't written; the command then says
    // "Imported 0 transactions" and exits with 0.
    if (!read.transactions.isEmpty()) {
        const PortfolioStore::EditResult saved = store.addAll(read.transactions);
        if (saved.outcome != PortfolioStore::Outcome::Saved) {
            // A waiting edit would end with this process: nothing is kept.
            const QString reason
                = saved.outcome == PortfolioStore::Outcome::Waiting ? store.status().reason : saved.reason;
            err << Name << " import: nothing was imported: " << reason << '\n';
            // A refusal is put down to what the file holds and gives 1; an edit that is waiting or
            // failed otherwise means that the portfolio wasn't written and gives 73.
            return saved.outcome == PortfolioStore::Outcome::Refused ? ExitUnreadable : ExitCannotWrite;
        }
    }
    out << "Imported " << read.transactions.size() << (read.transactions.size() == 1 ? " transaction" : " transactions")
        << " into " << store.filePath() << '\n';
    return ExitOk;
}

// The CSV text is complete in memory before the output file is touched, and the file is written
// even when there are no transactions.
int Export(const Options &options, const QString &dataFolder, QTextStream &out, QTextStream &err)
{
    PortfolioStore store(dataFolder);
    if (!LoadPortfolio(store, err))
        return ExitUnreadable;
    QString reason;
    if (!SaveFileAtomically(options.file, WritePortfolioCsv(store.transactions()), &reason)) {
        err << Name << " export: cannot write " << options.file << ": " << reason << '\n';
        return ExitCannotWrite;
    }
    const qsizetype n = store.transactions().size();
    out << "Exported " << n << (n == 1 ? " transaction" : " transactions") << " to " << options.file << '\n';
    return ExitOk;
}

// Amounts and costs come from the transactions alone, and prices are needed only for coins still
// held. With nothing held no price is asked for, so the listing works without a price source.
int Holdings(const Options &options, const QString &dataFolder, const PortfolioPriceSource &prices, QTextStream &out,
    QTextStream &err)
{
    PortfolioStore store(dataFolder);
    if (!LoadPortfolio(store, err))
        return ExitUnreadable;
    const QList<Holding> holdings = ComputeHoldings(store.transactions(), options.currency);
    QStringList held;
    for (const Holding &holding : holdings) {
        // A holding at 0 needs no price and isn't asked for, but it stays in holdings and reaches
        // ValuePortfolio with the others.
        if (holding.amount > 0)
            held.append(holding.coin);
    }
    PortfolioPriceSource::Prices now;
    if (!held.isEmpty()) {
        // With the default argument `prices = {}` this function is empty, and calling it would
        // throw.
        if (!prices.pricesNow) {
            err << Name << ": no price source to value the holdings with\n";
            return ExitNoPrices;
        }
        now = prices.pricesNow(held, options.currency, options.offline);
        // An error means that there are no prices at all and ends the command. A price missing for
        // single coins is no error here: those coins are named below and the listing still exits
        // with 0.
        if (!now.error.isEmpty()) {
            err << Name << ": " << now.error << '\n';
            return ExitNoPrices;
        }
    }
    const PortfolioValuation valuation = ValuePortfolio(holdings, now.now);
    for (const QString &coin : valuation.coinsWithoutPrice)
        err << Name << ": no price for " << VisibleText(coin) << '\n';
    for (const HoldingValue &row : valuation.rows) {
        // An empty reason means that there is nothing to tell. The notes go to err, so out holds
        // only the listing and can be parsed.
        if (!row.holding.costUnknownReason.isEmpty())
            err << Name << ": " << VisibleText(row.holding.coin) << ": " << row.holding.costUnknownReason << '\n';
    }
    out << QString::fromUtf8(
        options.json ? PortfolioHoldingsJson(valuation, options.currency) : PortfolioHoldingsCsv(valuation));
    return ExitOk;
}

int Value(const Options &options, const QString &dataFolder, const PortfolioPriceSource &prices, QTextStream &out,
    QTextStream &err)
{
    PortfolioStore store(dataFolder);
    if (!LoadPortfolio(store, err))
        return ExitUnreadable;
    // Every coin of the transactions: which of them were held in the days asked shows only with the replies.
    std::set<QString> coins;
    // The set asks for each coin once, however many transactions it has, and in sorted order.
    for (const Transaction &t : store.transactions())
        coins.insert(t.coin);
    PortfolioPriceSource::History history;
    // Without transactions there is no coin to ask about, so an unset price source is no error
    // then.
    if (!coins.empty()) {
        if (!prices.history) {
            err << Name << " value: no price source for the value over time\n";
            return ExitNoPrices;
        }
        history
            = prices.history(QStringList(coins.begin(), coins.end()), options.currency, options.days, options.offline);
        if (!history.error.isEmpty()) {
            err << Name << " value: " << history.error << '\n';
            return ExitNoPrices;
        }
    }
    // The price series are moved, not copied, so history.series must not be used after this line.
    const ValueSeries series = PortfolioValueSeries(store.transactions(), std::move(history.series), options.currency);
    // The entries are indexes into series.coins. The set drops repeats, so a coin missing at many
    // points is named once.
    std::set<qint32> withoutPrice(series.missing.begin(), series.missing.end());
    for (const qint32 coin : withoutPrice)
        err << Name << " value: " << VisibleText(series.coins[coin]) << " counts as 0 before its first price\n";
    out << QString::fromUtf8(PortfolioValueCsv(series));
    return ExitOk;
}

} // namespace

// Plain text that repeats the options, limits and exit statuses of the code below, so a change to
// one has to be carried over to the other. It is also printed after each usage error.
QString PortfolioCommandHelp()
{
    return QStringLiteral(
        "Usage: pricelume-cli portfolio [ACTION] [--vs CODE] [--days N] [--offline] [--format csv|json]\n"
        "\n"
        "The portfolio kept in portfolio.sqlite in the data folder: its transactions are the truth, and the\n"
        "holdings, costs and values are worked out from them by the average-cost method. Nothing of it is\n"
        "sent anywhere: price requests carry only the coin ids and the currency.\n"
        "\n"
        "Actions:\n"
        "  (none)            print the holdings: the line \"coin,amount,average_cost,value,profit,profit_pct\",\n"
        "                    one line a coin held, then a total line; a number that can't be known is left\n"
        "                    empty (a value without a price; the cost and profit of a coin bought or sold\n"
        "                    in another currency, as stderr says)\n"
        "  import FILE       add the transactions of a CSV file; every row is checked first, and any bad\n"
        "                    row (named with its line on stderr) imports nothing\n"
        "  export FILE       write every transaction to a CSV file\n"
        "  value             print \"time,value,cost\", then one line a time of the held coin with the most\n"
        "                    points: milliseconds since 1970 UTC, the value and the cost basis of what\n"
        "                    was held then (needs --days)\n"
        "\n"
        "The CSV file's first line is date,coin,kind,amount,price,currency,fee,note: the date in UTC as\n"
        "2024-03-01 or 2024-03-01T14:30:00Z, the kind buy, sell, transfer_in or transfer_out, numbers\n"
        "with \".\", a price and a currency for buys and sells only, fields quoted as RFC 4180 says.\n"
        "\n"
        "Options:\n"
        "  --vs CODE         the currency of values and costs (default: usd)\n"
        "  --days N          days of history for value, 1 to 999999\n"
        "  --offline         use the prices in the local store only, without downloading\n"
        "  --format FORMAT   csv (the default) or json, for the holdings\n"
        "  --help            show this help\n"
        "\n"
        "Exit status: 0 done, 1 the CSV file or the portfolio can't be read, 2 no prices, 64 usage error,\n"
        "73 the portfolio or the file not written.\n");
}

// Options may stand before or after the action, so the loop checks each argument by itself, and
// the tests of what goes with which action wait until all have been seen.
int RunPortfolioCommand(const QStringList &args, const QString &dataFolder, QTextStream &out, QTextStream &err,
    const PortfolioPriceSource &prices)
{
    Options options;
    // These record that an option was given, even with its default value, so that an action which
    // has no use for it can refuse it instead of ignoring it.
    bool daysGiven = false;
    bool pricesAsked = false;
    bool formatGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out << PortfolioCommandHelp();
            return ExitOk;
        }
        // One test for all three options with a value; it keeps the ++i in their branches within
        // the list.
        const bool takesValue
            = arg == QLatin1String("--vs") || arg == QLatin1String("--days") || arg == QLatin1String("--format");
        if (takesValue && i + 1 >= args.size())
            return UsageError(err, QStringLiteral("%1 needs a value").arg(arg));
        if (arg == QLatin1String("--vs")) {
            // Put in lower case before the check, so `--vs EUR` and `--vs eur` ask for the same
            // currency.
            options.currency = args.at(++i).toLower();
            if (!IsCurrencyCode(options.currency))
                return UsageError(err, QStringLiteral("--vs takes a currency code such as usd"));
            pricesAsked = true;
        } else if (arg == QLatin1String("--days")) {
            bool ok = false;
            // Text such as "7d" leaves ok false; 0 and 1000000 parse but fall outside the range.
            options.days = args.at(++i).toInt(&ok);
            if (!ok || options.days < 1 || options.days > 999999)
                return UsageError(err, QStringLiteral("--days takes a whole number from 1 to 999999"));
            daysGiven = true;
        } else if (arg == QLatin1String("--format")) {
            const QString format = args.at(++i);
            if (format != QLatin1String("csv") && format != QLatin1String("json"))
                return UsageError(err, QStringLiteral("--format takes csv or json"));
            options.json = format == QLatin1String("json");
            formatGiven = true;
        } else if (arg == QLatin1String("--offline")) {
            options.offline = true;
            // Counts as a question about prices, like --vs, and is therefore refused with import
            // and export.
            pricesAsked = true;
        } else if (arg.startsWith(u'-')) {
            // This also catches a file name that starts with a dash; such a file can be given as
            // `./-name.csv`.
            return UsageError(err, QStringLiteral("unknown argument '%1'").arg(arg));
        } else if (options.action.isEmpty()
            && (arg == QLatin1String("import") || arg == QLatin1String("export") || arg == QLatin1String("value"))) {
            // Only the first such word is the action. After import or export the same words are
            // file names: `import export` imports a file called export.
            options.action = arg;
        } else if ((options.action == QLatin1String("import") || options.action == QLatin1String("export"))
            && options.file.isEmpty()) {
            options.file = arg;
        } else {
            // Reached by a second file name, by a word after value, and by a word that is no
            // action, such as a coin id.
            return UsageError(err, QStringLiteral("unexpected argument '%1'").arg(arg));
        }
    }

    if (options.action == QLatin1String("import") || options.action == QLatin1String("export")) {
        if (options.file.isEmpty())
            return UsageError(err, QStringLiteral("%1 needs a file name").arg(options.action));
        if (daysGiven || pricesAsked || formatGiven)
            return UsageError(err, QStringLiteral("%1 takes a file name only").arg(options.action));
        return options.action == QLatin1String("import") ? Import(options, dataFolder, out, err)
                                                         : Export(options, dataFolder, out, err);
    }
    if (options.action == QLatin1String("value")) {
        // Ensures that Value gets a number of days from 1 to 999999 and not the 0 that Options
        // starts with.
        if (!daysGiven)
            return UsageError(err, QStringLiteral("value needs --days"));
        if (formatGiven)
            return UsageError(err, QStringLiteral("value prints CSV only"));
        return Value(options, dataFolder, prices, out, err);
    }
    // Only the holdings listing is left at this point, as the other actions have returned above.
    if (daysGiven)
        return UsageError(err, QStringLiteral("--days is for value"));
    return Holdings(options, dataFolder, prices, out, err);
}

// Each line has six fields, known or not, so a reader can go by the column position.
QByteArray PortfolioHoldingsCsv(const PortfolioValuation &valuation)
{
    QByteArray out("coin,amount,average_cost,value,profit,profit_pct\n");
    for (const HoldingValue &row : valuation.rows) {
        // Only the coin goes through the CSV field writer, as it is the one field of text; the
        // others are numbers.
        AppendCsvField(out, row.holding.coin);
        out += ',';
        out += ShortestNumber(row.holding.amount);
        out += ',';
        AppendOptional(out, row.holding.averageCost);
        out += ',';
        AppendOptional(out, row.value);
        out += ',';
        AppendOptional(out, row.profit);
        out += ',';
        AppendOptional(out, row.profitPercent);
        out += '\n';
    }
    // The three commas leave amount and average_cost empty, since amounts of different coins can't
    // be added up, and put the total value in the fourth column.
    out += "total,,,";
    AppendOptional(out, valuation.totalValue);
    out += ',';
    AppendOptional(out, valuation.totalProfit);
    out += ',';
    AppendOptional(out, valuation.totalProfitPercent);
    out += '\n';
    return out;
}

// Written by hand in a fixed key order. Text has to go through AppendJsonString and numbers that
// may be unknown through AppendJsonNumber, or the result may not be valid JSON.
QByteArray PortfolioHoldingsJson(const PortfolioValuation &valuation, const QString &currency)
{
    QByteArray out("{\"currency\":");
    AppendJsonString(out, currency);
    out += ",\"holdings\":[";
    for (qsizetype i = 0; i < valuation.rows.size(); ++i) {
        const HoldingValue &row = valuation.rows[i];
        // The comma goes before each object but the first, since JSON allows none after the last;
        // without rows the list is just [].
        out += i == 0 ? "{\"coin\":" : ",{\"coin\":";
        AppendJsonString(out, row.holding.coin);
        out += ",\"amount\":";
        out += ShortestNumber(row.holding.amount);
        out += ",\"average_cost\":";
        AppendJsonNumber(out, row.holding.averageCost);
        out += ",\"value\":";
        AppendJsonNumber(out, row.value);
        out += ",\"profit\":";
        AppendJsonNumber(out, row.profit);
        out += ",\"profit_pct\":";
        AppendJsonNumber(out, row.profitPercent);
        out += '}';
    }
    out += "],\"total\":{\"value\":";
    AppendJsonNumber(out, valuation.totalValue);
    out += ",\"profit\":";
    AppendJsonNumber(out, valuation.totalProfit);
    out += ",\"profit_pct\":";
    AppendJsonNumber(out, valuation.totalProfitPercent);
    out += "}}\n";
    return out;
}

QByteArray PortfolioValueCsv(const ValueSeries &series)
{
    QByteArray out("time,value,cost\n");
    // Room for about 48 bytes a line, so that a long series doesn't make the buffer grow again and
    // again. It is only an estimate: longer lines still fit.
    out.reserve(out.size() + qsizetype(series.points.size()) * 48);
    for (const ValuePoint &point : series.points) {
        out += QByteArray::number(point.timeMs);
        out += ',';
        out += ShortestNumber(point.value);
        out += ',';
        // An unknown cost still leaves its comma, so the line keeps three fields: a value of 12.5
        // without a cost gives `1709251200000,12.5,`.
        AppendOptional(out, point.cost);
        out += '\n';
    }
    return out;
}
