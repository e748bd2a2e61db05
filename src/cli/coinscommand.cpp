/*
 * Reads CoinGecko's coin list from a saved file or a download and writes the matching coins as
 * lines or to one HTML or CSV file. Options are collected first, then a CoinCatalogue takes the
 * reply, parses it, filters it and yields the rows for both kinds of output. The catalogue's calls
 * depend on that order. Results go to out, and each failure puts a message on err and returns a
 * nonzero status.
 */
#include "coinscommand.h"

#include "catalogue/coincatalogue.h"
#include "catalogue/coinexport.h"
#include "core/localeformats.h"
#include "core/outsidetext.h"
#include "net/httpclient.h"

#include <QFile>
#include <QTextStream>

namespace {

// The same numbers stand as text in CoinsCommandHelp(), so a change belongs in both.
constexpr int ExitOk = 0;
constexpr int ExitUnusableReply = 1;
constexpr int ExitConnectionError = 2;
constexpr int ExitUsage = 64;
constexpr int ExitCannotWrite = 73;

// An empty outputFile means listing to out; html counts only when a file is named, and false then
// means CSV.
struct CoinsOptions
{
    QString fromFile;
    QString search;
    QString outputFile;
    bool html = false;
    QString apiBase;
};

// Returns the status, so that a caller can report and leave in one statement.
int UsageError(QTextStream &err, const QString &problem)
{
    err << "pricelume-cli coins: " << problem << "\n\n" << CoinsCommandHelp();
    return ExitUsage;
}

} // namespace

QString CoinsCommandHelp()
{
    return QStringLiteral(
        "Usage: pricelume-cli coins [--from-file FILE] [--search TEXT] [--html FILE | --csv FILE] [--api URL]\n"
        "\n"
        "Downloads CoinGecko's coin catalogue (or reads a saved coins/list reply) and lists the coins\n"
        "as the coin picker shows them: one \"id<TAB>name<TAB>symbol\" line per coin, then the count.\n"
        "Control characters in the texts are shown as escapes (\\t, \\n, \\x1b...; see pricelume-cli --help).\n"
        "\n"
        "Options:\n"
        "  --from-file FILE  read the reply from FILE instead of downloading it\n"
        "  --search TEXT     only coins whose id, name or symbol contains TEXT (A-Z match a-z)\n"
        "  --html FILE       write the coins to FILE as an HTML table instead of listing them\n"
        "  --csv FILE        write the coins to FILE as CSV (the locale's list separator)\n"
        "  --api URL         the CoinGecko API address (default: the data folder's endpoints.ini)\n"
        "  -h, --help        show this help\n"
        "\n"
        "Exit status: 0 done, 1 unusable reply, 2 connection error, 64 usage error, 73 file not written.\n");
}

int RunCoinsCommand(
    const QStringList &args, const QString &apiBase, QTextStream &out, QTextStream &err, const HttpOptions &http)
{
    CoinsOptions options;
    options.apiBase = apiBase;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out << CoinsCommandHelp();
            return ExitOk;
        }
        // Each option besides help takes a value, so one test covers them, and a bare word is
        // refused too: coins bitcoin gives unknown argument 'bitcoin'. An option added below has
        // to be named here as well, or its branch is not reached.
        const bool takesValue = arg == QLatin1String("--from-file") || arg == QLatin1String("--search")
            || arg == QLatin1String("--html") || arg == QLatin1String("--csv") || arg == QLatin1String("--api");
        if (!takesValue)
            return UsageError(err, QStringLiteral("unknown argument '%1'").arg(arg));
        if (i + 1 >= args.size())
            return UsageError(err, QStringLiteral("%1 needs a value").arg(arg));
        const QString value = args.at(++i);
        if (arg == QLatin1String("--from-file")) {
            options.fromFile = value;
        } else if (arg == QLatin1String("--search")) {
            options.search = value;
        } else if (arg == QLatin1String("--api")) {
            options.apiBase = value;
        } else {
            // Both options fill outputFile, so a name already there shows a second one: --csv
            // a.csv --html b.html stops here, as does --csv given twice.
            if (!options.outputFile.isEmpty())
                return UsageError(err, QStringLiteral("give only one of --html and --csv"));
            // An empty name would read as no file at all and turn the export into a listing.
            if (value.isEmpty())
                return UsageError(err, QStringLiteral("%1 needs a file name").arg(arg));
            options.outputFile = value;
            options.html = arg == QLatin1String("--html");
        }
    }

    CoinCatalogue catalogue;
    if (!options.fromFile.isEmpty()) {
        QFile file(options.fromFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err << "Cannot read \"" << options.fromFile << "\": " << file.errorString() << '\n';
            // An unreadable file shares status 1 with an unusable reply.
            return ExitUnusableReply;
        }
        catalogue.setCoinListReply(file.readAll());
    } else {
        try {
            catalogue.setCoinListReply(HttpClient::get(options.apiBase + QStringLiteral("/api/v3/coins/list"), http));
        } catch (const HttpError &error) {
            err << "Connection Error! " << TerminalText(error.message()) << '\n';
            return ExitConnectionError;
        }
    }

    // An empty reply is an empty catalogue, as the picker shows it.
    if (!catalogue.CoinListText().isEmpty()) {
        try {
            catalogue.DataYenile({});
        } catch (const CoinListError &error) {
            err << error.message() << '\n';
            return ExitUnusableReply;
        }
    }
    // The search text takes effect through this call, so ShownRecords() is read only after it. It
    // runs for an empty search as well.
    catalogue.ListYenile(options.search);

    const LocaleFormats locale = LocaleFormats::system();
    const QList<CoinTexts> rows = catalogue.texts(catalogue.ShownRecords());
    // With a file named, neither the coins nor the count are printed.
    if (!options.outputFile.isEmpty()) {
        QString error;
        if (!WriteCoinList(options.outputFile, rows, options.html, locale.listSeparator(), &error)) {
            err << error << '\n';
            return ExitCannotWrite;
        }
        return ExitOk;
    }
    // Names from the catalogue may hold anything: shown, never obeyed, and one coin a line.
    for (const CoinTexts &row : rows)
        out << TerminalText(row.id) << '\t' << TerminalText(row.name) << '\t' << TerminalText(row.symbol) << '\n';
    // Counts the rows just printed, so with --search the matches and not the whole catalogue.
    out << CoinCountText(rows.size(), locale) << '\n';
    return ExitOk;
}
