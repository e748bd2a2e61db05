/*
 * Runs the chart command from argument list to exit status. The arguments are parsed first, and a
 * wrong one ends the run before anything is read or downloaded. Then one ChartReply is filled from
 * the local store, a saved file or a download, the last of which is also put into the store. Notes
 * on missing points go to stderr, and the reply is printed either as candles or as a title and
 * price lines. Data and help go to out and messages to err, so redirected output stays free of
 * messages.
 */
#include "chartcommand.h"

#include "app/settings.h"
#include "chart/candles.h"
#include "chart/chartquery.h"
#include "chart/chartreader.h"
#include "chart/getapi.h"
#include "chart/pointorder.h"
#include "chart/pricecsv.h"
#include "core/localeformats.h"
#include "core/messagetext.h"
#include "core/outsidetext.h"
#include "net/httpclient.h"
#include "store/chartstore.h"

#include <QDateTime>
#include <QFile>

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The coin's item text from the default favourites ("Bitcoin (btc)"), or the id itself.
QString coinItemText(const QString &coinId)
{
    // The index found in ids is used on itemTexts(), so the two lists have to stay parallel. A
    // coin outside them is no error: its id is shown as typed.
    const FavoriteLists defaults = FavoriteLists::build(
        Settings::defaultFavoriteIds(), Settings::defaultFavoriteNames(), Settings::defaultFavoriteSymbols());
    const qsizetype index = defaults.ids.indexOf(coinId);
    return index >= 0 ? defaults.itemTexts().at(index) : coinId;
}

// The match is case-sensitive, and a code missing from the table is not refused: an unlisted xyz
// comes back as XYZ.
QString currencyItemText(const QString &code)
{
    for (const Currency &currency : Currencies()) {
        if (currency.code == code)
            return currency.text;
    }
    return code.toUpper();
}

// The candles of the reply's prices (as read when the reply has them, else as stored), in ascending time.
void printCandles(const ChartReply &reply, const QString &bucketText, FILE *out)
{
    std::vector<double> xs = reply.priceX;
    // priceValues is used only when it has a value for each time. With another length the pairs of
    // time and price would no longer line up, so priceY is taken.
    std::vector<double> ys = reply.priceValues.size() == reply.priceX.size() ? reply.priceValues : reply.priceY;
    // Sorting comes before the span is taken: back minus front is the covered time only in
    // ascending order. Times 30, 10, 20 give 20 once sorted, but -10 as they came.
    SortPointsByTime(xs, ys);
    const double span = xs.empty() ? 0.0 : xs.back() - xs.front();
    // RunChartCommand lets through auto or a text that parses, so the fallback serves auto.
    // value_or's argument is worked out in either case, so CandleBucketFor is also called with a
    // span of 0 when there are no points.
    const double bucket = ParseCandleBucket(bucketText).value_or(CandleBucketFor(span));
    const QByteArray csv = CandleCsv(BuildCandles(xs, ys, bucket));
    std::fwrite(csv.constData(), 1, size_t(csv.size()), out);
}

} // namespace

QString ChartCommandHelp()
{
    // The defaults, the limit of 999999 days and the exit codes stand here as plain text, apart
    // from the code in RunChartCommand that applies them; a change there has to be made here as
    // well.
    return QStringLiteral(
        "Usage: pricelume-cli chart [COIN] [--vs CODE] [--days N] [--candles BUCKET] [--offline] [--from-file FILE]\n"
        "                          [--api URL]\n"
        "\n"
        "Fetches a coin's market chart from CoinGecko as the Pricelume window does and prints the chart\n"
        "title, then one line per price point as \"Save as CSV...\" writes it (UTC date and time, price),\n"
        "in your locale's formats. Control characters in the title are shown as escapes (see\n"
        "pricelume-cli --help). Points whose time lies before 1970 or after 9999 are left out; stderr\n"
        "says how many.\n"
        "\n"
        "  COIN              CoinGecko coin id (default: bitcoin)\n"
        "  --vs CODE         quote currency: usd, eur, gbp, cad, try, btc, bnb (default: usd)\n"
        "  --days N          days of history, 1 to 999999 (default: 365)\n"
        "  --candles BUCKET  print open-high-low-close candles instead, as CSV lines\n"
        "                    \"time,open,high,low,close\" (UTC start of each bucket); BUCKET is a whole\n"
        "                    number and m, h, d or w (30m, 4h, 1d, 1w), or auto for the chart's own\n"
        "  --offline         answer from the window's local store only, without downloading; the\n"
        "                    time of the stored download goes to stderr\n"
        "  --from-file FILE  read a saved market_chart reply instead of downloading; COIN and --vs\n"
        "                    then only name what it is\n"
        "  --api URL         CoinGecko API address (default: from endpoints.ini, else\n"
        "                    https://api.coingecko.com)\n"
        "  -h, --help        show this help\n"
        "\n"
        "Exit status: 0 success, 1 the reply holds no usable price list, 2 the download failed (or,\n"
        "with --offline, nothing is stored for the query), 64 wrong usage.\n");
}

int RunChartCommand(const QStringList &args, const QString &defaultApiBase, FILE *out, FILE *err,
    const HttpOptions &http, const QString &storeFolder)
{
    QString coin = QStringLiteral("bitcoin");
    QString vs = QStringLiteral("usd");
    int days = 365;
    QString fromFile;
    QString apiBase = defaultApiBase;
    bool coinGiven = false;
    bool offline = false;
    QString candles; // the bucket as typed; empty: the price series

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // Takes the next argument as the option's value, whatever it looks like: in --vs --offline
        // the currency becomes "--offline". Moving i here keeps the loop from reading the value
        // again as an argument.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size()) {
                print(err, QStringLiteral("pricelume-cli chart: %1 needs a value\n").arg(arg));
                return false;
            }
            target = args[++i];
            return true;
        };
        // Help ends the run where it stands, so the order counts: --help --days 0 returns 0,
        // --days 0 --help returns 64.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(out, ChartCommandHelp());
            return 0;
        } else if (arg == QLatin1String("--vs")) {
            if (!value(vs))
                return 64;
        } else if (arg == QLatin1String("--days")) {
            QString text;
            if (!value(text))
                return 64;
            bool ok = false;
            days = text.toInt(&ok);
            // toInt clears ok for text that is no whole number or does not fit an int, so 12x, 0
            // and 1000000 are all refused.
            if (!ok || days < 1 || days > 999999) {
                print(err, QStringLiteral("pricelume-cli chart: --days takes a whole number from 1 to 999999\n"));
                return 64;
            }
        } else if (arg == QLatin1String("--from-file")) {
            if (!value(fromFile))
                return 64;
        } else if (arg == QLatin1String("--api")) {
            if (!value(apiBase))
                return 64;
        } else if (arg == QLatin1String("--candles")) {
            if (!value(candles))
                return 64;
            // Checked here, so that a mistyped bucket is refused before any download. The text
            // itself is kept, and printCandles parses it again.
            if (candles != QLatin1String("auto") && !ParseCandleBucket(candles)) {
                print(err,
                    QStringLiteral("pricelume-cli chart: --candles takes auto or a whole number and m, h, d or w "
                                   "(30m, 4h, 1d, 1w), at most 52w\n"));
                return 64;
            }
        } else if (arg == QLatin1String("--offline")) {
            offline = true;
        } else if (arg.startsWith(u'-') || coinGiven) {
            // Reached by an unknown option and by a second coin: bitcoin ethereum stops at
            // ethereum. A coin id can therefore not begin with a dash.
            print(err, QStringLiteral("pricelume-cli chart: unexpected argument '%1' (see --help)\n").arg(arg));
            return 64;
        } else {
            coin = arg;
            coinGiven = true;
        }
    }

    if (offline && !fromFile.isEmpty()) {
        print(err, QStringLiteral("pricelume-cli chart: give only one of --offline and --from-file\n"));
        return 64;
    }
    // One key serves the lookup, the download and the saving: its daysText also goes into the
    // request URL, so a chart is stored under the same days text that it was asked for with.
    const ChartQueryKey key { coin, vs, DaysTextFor(days) };
    const LocaleFormats locale = LocaleFormats::system();

    ChartReply reply;
    if (offline) {
        std::optional<StoredChart> stored;
        if (!storeFolder.isEmpty())
            stored = ChartStore(storeFolder).chart(key);
        if (!stored) {
            print(err,
                QStringLiteral("pricelume-cli chart: nothing is stored for %1 in %2 over %3 days\n")
                    .arg(coin, vs, key.daysText));
            return 2;
        }
        print(err,
            QStringLiteral("pricelume-cli chart: from the local store, downloaded %1 UTC\n")
                .arg(stored->fetched.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        reply = std::move(stored->reply);
    } else {
        QString text;
        if (!fromFile.isEmpty()) {
            QFile file(fromFile);
            if (!file.open(QIODevice::ReadOnly)) {
                print(
                    err, QStringLiteral("pricelume-cli chart: cannot read %1: %2\n").arg(fromFile, file.errorString()));
                return 1;
            }
            text = HttpClient::decodeTextLines(file.readAll());
        } else {
            try {
                text = TGetAPI::DownloadChartText(ChartRequestUrl(apiBase, coin, vs, key.daysText), http);
            } catch (const HttpError &error) {
                print(err, QStringLiteral("Connection Error! ") + TerminalText(error.message()) + u'\n');
                return 2;
            }
        }
        if (text.isEmpty()) {
            print(err, QStringLiteral("pricelume-cli chart: the reply is empty\n"));
            return 1;
        }
        reply = ReadChartReply(text);
        // The reply's own text is shown, since it may hold the server's reason. Its line breaks
        // are kept, while TerminalText shows other control characters as escapes.
        if (reply.status == ChartReply::Status::Unusable) {
            print(err,
                QStringLiteral("ERROR: the reply holds no price list:\n")
                    + TerminalText(MessageBoxText(text), TerminalLineBreaks::Kept) + u'\n');
            return 1;
        }
        if (reply.status == ChartReply::Status::NotAnObject) {
            print(err, QStringLiteral("ERROR: the reply is not a JSON object\n"));
            return 1;
        }
        // A download is kept for the window and for --offline; a saved file is not a download.
        if (fromFile.isEmpty() && !storeFolder.isEmpty())
            ChartStore(storeFolder).putChart(key, reply, QDateTime::currentDateTimeUtc());
    }

    // An incomplete reading is only reported, whichever source the reply came from; the points
    // read so far are still printed, with status 0.
    if (!reply.pricesComplete) {
        print(err,
            QStringLiteral("pricelume-cli chart: the reading stopped at price element %1 (not a [time, price] "
                           "pair); the points before it follow\n")
                .arg(reply.priceX.size()));
    }
    if (reply.droppedPrices > 0) {
        print(err,
            reply.droppedPrices == 1
                ? QStringLiteral(
                    "pricelume-cli chart: 1 price point left out: its time lies before 1970 or after 9999\n")
                : QStringLiteral("pricelume-cli chart: %1 price points left out: their times lie before 1970 or after "
                                 "9999\n")
                      .arg(reply.droppedPrices));
    }
    // No title line here: the output is CSV from its first byte.
    if (!candles.isEmpty()) {
        printCandles(reply, candles, out);
        return 0;
    }
    // The last price is shown only after a full reading. Otherwise the title is empty but its line
    // is still printed, so the price lines begin on the second line in both cases.
    const QString title = reply.pricesComplete
        ? ChartTitle(coinItemText(coin), reply.lastPriceText, currencyItemText(vs), locale)
        : QString();
    // The coin as typed or known, and the price: one line, whatever it holds.
    print(out, TerminalText(title) + QStringLiteral("\r\n"));
    // The chart keeps its points in ascending time, and the file is written from the chart.
    std::vector<double> xs = reply.priceX, ys = reply.priceY;
    SortPointsByTime(xs, ys);
    const QByteArray csv = PriceCsv(xs, ys, locale);
    std::fwrite(csv.constData(), 1, size_t(csv.size()), out);
    return 0;
}
