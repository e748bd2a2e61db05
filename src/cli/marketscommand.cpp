/*
 * Parses the arguments of the markets subcommand, gets reply bytes from a saved file, the local
 * store or CoinGecko, and prints the rows as CSV or JSON. Replies from all three sources go
 * through readReply, which puts any failure on err and returns an exit status, so its status must
 * be checked before its rows are used. Stored and downloaded rows are then cut down to the asked
 * ids, while a file keeps its other coins too. The table goes to out only as the last step, so a
 * failed run leaves out empty and says why on err.
 */
#include "marketscommand.h"

#include "core/outsidetext.h"

#include "app/settings.h"
#include "chart/chartquery.h"
#include "core/messagetext.h"
#include "markets/marketrow.h"
#include "markets/marketsexport.h"
#include "markets/marketsquery.h"
#include "markets/marketsreader.h"

#include <QFile>
#include <QSet>
#include <iterator>

namespace {

// MarketsCommandHelp and the header state these numbers in words, so a change here has to be made
// there too.
constexpr int ExitOk = 0;
constexpr int ExitUnusableReply = 1;
constexpr int ExitFailed = 2;
constexpr int ExitUsage = 64;

// Writes by length and not as a C string, so a NUL inside the text doesn't cut it short. The text
// goes out as it is: use this for text made here, and tell() for a message that carries text from
// outside.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

/// A message about outside text (ids, reasons, replies): its control characters are shown, not obeyed.
void tell(FILE *err, const QString &text)
{
    // Line breaks have to stay, as each message ends in one and an unusable reply is quoted over
    // several lines.
    print(err, TerminalText(text, TerminalLineBreaks::Kept));
}

QStringList favoriteIds(const QString &settingsPath)
{
    Settings settings(settingsPath);
    // Read only: unlike Settings::open(), a file that doesn't read is left as it is (the defaults apply).
    if (!settingsPath.isEmpty())
        settings.document().load();
    return SplitFavorites(settings.favorites(SettingKey::FavoriteIds));
}

/// The file's bytes, but no more than limit + 1 of them (enough for the reader to refuse a reply that is too
/// large), from a pipe too.
QByteArray readAtMost(QFile &file, qint64 limit)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    // Goes on at exactly limit bytes, because only one byte more shows that the input is too long:
    // with a limit of 100 and 100 bytes read, one last byte is asked for.
    while (bytes.size() <= limit) {
        // Never asks past limit + 1 in total. With a limit of 100000 the first read asks for 65536
        // bytes and the second, after a full first one, for 100001 - 65536 = 34465.
        const qint64 n = file.read(chunk, qint64(std::min<qint64>(sizeof chunk, limit + 1 - bytes.size())));
        // A pipe may give less than was asked for, which is no reason to stop; only 0 (the end) or
        // a negative count (an error) ends the loop.
        if (n <= 0)
            break;
        bytes.append(chunk, qsizetype(n));
    }
    return bytes;
}

// What readReply makes of one reply. The rows and the skipped count are filled in only with
// ExitOk; with another status the message is already on err and the caller has only to return the
// status.
struct Outcome
{
    int status = ExitOk;
    std::vector<MarketRow> rows;
    qsizetype skippedItems = 0;
};

/// One reply read; a reply that can't be used is told on err.
Outcome readReply(MarketsReader &reader, const QByteArray &bytes, FILE *err)
{
    MarketsReply reply = reader.read(bytes);
    Outcome outcome;
    switch (reply.status) {
    // A blank reply has nothing to quote, so its reason stands alone. Otherwise at most the first
    // 4096 bytes are shown; should the cut split a UTF-8 character, fromUtf8 puts a replacement
    // character there.
    case MarketsReply::Status::Unusable:
        // Then the start of the reply, as the chart's error box shows it.
        if (bytes.trimmed().isEmpty())
            tell(err, QStringLiteral("ERROR: %1\n").arg(reply.reason));
        else
            tell(err,
                QStringLiteral("ERROR: %1:\n").arg(reply.reason) + MessageBoxText(QString::fromUtf8(bytes.left(4096)))
                    + u'\n');
        outcome.status = ExitUnusableReply;
        break;
    // The reply arrived but reports a failure, such as an error object, so it gets the same
    // wording and status as a download that failed.
    case MarketsReply::Status::Failed:
        tell(err, QStringLiteral("Connection Error! ") + reply.reason + u'\n');
        outcome.status = ExitFailed;
        break;
    case MarketsReply::Status::Read:
        outcome.rows = std::move(reply.rows);
        outcome.skippedItems = reply.skippedItems;
        break;
    }
    return outcome;
}

/// The rows of the asked ids, in their order in the replies.
std::vector<MarketRow> onlyAsked(std::vector<MarketRow> rows, const QStringList &ids)
{
    // A set keeps the lookup per row cheap and makes an id given twice harmless.
    const QSet<QString> asked(ids.cbegin(), ids.cend());
    // Filters in place and keeps the order of the rows that stay.
    std::erase_if(rows, [&](const MarketRow &row) { return !asked.contains(row.id); });
    return rows;
}

} // namespace

QString MarketsCommandHelp()
{
    return QStringLiteral(
        "Usage: pricelume-cli markets [ID...] [--vs CODE] [--format csv|json] [--offline] [--from-file FILE]\n"
        "                            [--api URL]\n"
        "\n"
        "Fetches the watchlist from CoinGecko's coins/markets, as the Pricelume window does, and prints one\n"
        "line per coin in CoinGecko's order: id, symbol, name, price, the change in per cent over 1 hour,\n"
        "24 hours and 7 days, market cap, 24-hour volume, rank and when CoinGecko last updated it. Numbers\n"
        "read back exactly as CoinGecko sent them; an unknown value is left empty (null in JSON). Coins\n"
        "CoinGecko doesn't know are named on stderr.\n"
        "\n"
        "  ID                CoinGecko coin ids (default: the favourites in settings.ini)\n"
        "  --vs CODE         quote currency: usd, eur, gbp, cad, try, btc, bnb (default: usd)\n"
        "  --format FORMAT   csv (default) or json\n"
        "  --offline         answer from the window's local store only, without downloading; the\n"
        "                    time of the stored download goes to stderr\n"
        "  --from-file FILE  read a saved coins/markets reply instead of downloading, and print\n"
        "                    every coin in it (IDs given are only checked to be in it)\n"
        "  --api URL         CoinGecko API address (default: from endpoints.ini, else\n"
        "                    https://api.coingecko.com)\n"
        "\n"
        "Exit status: 0 success, 1 the reply is unusable, 2 the download failed or CoinGecko refused it\n"
        "(or, with --offline, nothing is stored), 64 wrong usage.\n");
}

// Nearly all usage errors are found before a file, the store or the network is touched. The one
// exception is an empty list of ids, which shows only after the favourites were read.
int RunMarketsCommand(const QStringList &args, FILE *out, FILE *err, const MarketsCommandContext &context)
{
    QStringList ids;
    QString vs = QStringLiteral("usd");
    QString fromFile;
    QString format = QStringLiteral("csv");
    QString apiBase = context.apiBase;
    bool offline = false;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Takes the next argument as the option's value and moves i past it, so that the loop
        // doesn't read it again as an id: in `--vs eur bitcoin`, i goes from 0 to 1 here and the
        // loop goes on with bitcoin at 2. The value may start with a dash.
        const auto value = [&](QString &target) {
            if (i + 1 >= args.size()) {
                print(err, QStringLiteral("pricelume-cli markets: %1 needs a value\n").arg(arg));
                return false;
            }
            target = args[++i];
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(out, MarketsCommandHelp());
            return ExitOk;
        } else if (arg == QLatin1String("--vs")) {
            if (!value(vs))
                return ExitUsage;
        } else if (arg == QLatin1String("--from-file")) {
            if (!value(fromFile))
                return ExitUsage;
        } else if (arg == QLatin1String("--api")) {
            if (!value(apiBase))
                return ExitUsage;
        } else if (arg == QLatin1String("--format")) {
            if (!value(format))
                return ExitUsage;
            // Checked here so that the choice at the end needs to test for json only and can take
            // the rest as csv.
            if (format != QLatin1String("csv") && format != QLatin1String("json")) {
                tell(err, QStringLiteral("pricelume-cli markets: --format takes csv or json, not '%1'\n").arg(format));
                return ExitUsage;
            }
        } else if (arg == QLatin1String("--offline")) {
            offline = true;
        } else if (arg.startsWith(u'-')) {
            // Has to come after the known options: what still starts with a dash here is a
            // mistyped option, not a coin id.
            tell(err, QStringLiteral("pricelume-cli markets: unexpected argument '%1' (see --help)\n").arg(arg));
            return ExitUsage;
        } else {
            // Kept as typed. onlyAsked compares ids exactly, so an id has to be spelled as the
            // reply spells it.
            ids << arg;
        }
    }
    // Both options name the source of the rows. The test waits for the end of the loop because
    // they may come in either order.
    if (offline && !fromFile.isEmpty()) {
        print(err, QStringLiteral("pricelume-cli markets: give only one of --offline and --from-file\n"));
        return ExitUsage;
    }

    MarketsReader reader;
    std::vector<MarketRow> rows;
    qsizetype skippedItems = 0;
    // Ids don't filter a saved reply, and without ids the favourites aren't read, so nothing is
    // then reported as not found.
    if (!fromFile.isEmpty()) {
        QFile file(fromFile);
        if (!file.open(QIODevice::ReadOnly)) {
            tell(err, QStringLiteral("pricelume-cli markets: cannot read %1: %2\n").arg(fromFile, file.errorString()));
            return ExitUnusableReply;
        }
        Outcome outcome = readReply(reader, readAtMost(file, MarketsReader::MaxReplyBytes), err);
        if (outcome.status != ExitOk)
            return outcome.status;
        rows = UniqueMarketRows(std::move(outcome.rows));
        skippedItems = outcome.skippedItems;
        for (const QString &id : IdsNotFound(rows, ids))
            tell(err, QStringLiteral("pricelume-cli markets: %1: %2\n").arg(id, NotFoundOnCoinGeckoText()));
    } else {
        // The favourites stand in only when no id was typed; the two lists aren't mixed. This must
        // come before both branches below, as ids also decides which rows are kept.
        if (ids.isEmpty())
            ids = favoriteIds(context.settingsPath);
        if (offline) {
            // The function may be unset, and calling an empty std::function throws, so that case
            // counts as nothing stored. The store is asked by currency alone: its reply may hold
            // other coins than the ids given, which onlyAsked removes below.
            const std::optional<StoredMarketsReply> stored = context.stored ? context.stored(vs) : std::nullopt;
            if (!stored) {
                tell(err, QStringLiteral("pricelume-cli markets: nothing is stored for the watchlist in %1\n").arg(vs));
                return ExitFailed;
            }
            // Goes to err so that out holds nothing but the table.
            print(err,
                QStringLiteral("pricelume-cli markets: from the local store, downloaded %1 UTC\n")
                    .arg(stored->fetched.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
            Outcome outcome = readReply(reader, stored->reply, err);
            if (outcome.status != ExitOk)
                return outcome.status;
            rows = std::move(outcome.rows);
            skippedItems = outcome.skippedItems;
        } else {
            const QStringList urls = MarketsRequestUrls(apiBase, ids, vs);
            if (urls.isEmpty()) {
                print(err, QStringLiteral("pricelume-cli markets: no coin id to ask for\n"));
                return ExitUsage;
            }
            // A copy, because the context is const and belongs to the caller.
            HttpOptions http = context.http;
            http.acceptCompressed = true;
            // One failed request ends the command and drops the rows already fetched, so a partial
            // list is never printed. For 600 ids at 250 a request there are three, and a failure
            // of the third leaves out empty.
            for (const QString &url : urls) {
                QByteArray body;
                try {
                    body = HttpClient::get(url, http);
                } catch (const HttpError &error) {
                    tell(err, QStringLiteral("Connection Error! ") + error.message() + u'\n');
                    return ExitFailed;
                }
                Outcome outcome = readReply(reader, body, err);
                if (outcome.status != ExitOk)
                    return outcome.status;
                std::move(outcome.rows.begin(), outcome.rows.end(), std::back_inserter(rows));
                skippedItems += outcome.skippedItems;
            }
        }
        // Runs on the rows of all replies joined, so a coin that comes in two replies is seen as
        // well.
        rows = onlyAsked(UniqueMarketRows(std::move(rows)), ids);
        for (const QString &id : IdsNotFound(rows, ids))
            tell(err, QStringLiteral("pricelume-cli markets: %1: %2\n").arg(id, NotFoundOnCoinGeckoText()));
    }
    // Added up over all replies and told once; like an id that wasn't found, it leaves the exit
    // status at 0.
    if (skippedItems > 0) {
        print(err,
            QStringLiteral("pricelume-cli markets: %1 item(s) of the reply are no coin and were left out\n")
                .arg(skippedItems));
    }

    const QByteArray text = format == QLatin1String("json") ? MarketsJson(rows) : MarketsCsv(rows);
    // Only a terminal gets the control characters replaced. A pipe or a file gets the exporter's
    // bytes unchanged, so that a program reads back exactly what was written.
    const QByteArray shown
        = context.terminal ? TerminalText(QString::fromUtf8(text), TerminalLineBreaks::Kept).toUtf8() : text;
    std::fwrite(shown.constData(), 1, size_t(shown.size()), out);
    return ExitOk;
}
