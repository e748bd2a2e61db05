/*
 * Holds the help text for the whole program, which main prints to stdout on request and to stderr
 * when the command is missing or unknown.
 */
#include "clihelp.h"

QString CliHelp()
{
    // Backslashes are doubled, so \\x1b in the source prints as \x1b; a single one would put the
    // control character itself into the help. The commands' usage lines are repeated here by hand,
    // so an option added to a command has to be added both here and in that command's own help.
    return QStringLiteral(
        "Usage: pricelume-cli COMMAND [OPTIONS]\n"
        "\n"
        "Pricelume's headless companion: the same downloads and readers as the window.\n"
        "\n"
        "Text from outside (coin names, chart titles, a server's reasons) is printed with its control\n"
        "characters shown as escapes, never obeyed: \\t, \\n and \\r, \\xHH for the other control characters\n"
        "(\\x1b for escape), \\u00HH for U+0080 to U+009F, and \\\\ for a backslash. A coin stays one line.\n"
        "\n"
        "Commands:\n"
        "  chart [COIN] [--vs CODE] [--days N] [--candles BUCKET] [--offline] [--from-file FILE] [--api URL]\n"
        "                 print a coin's chart title and its prices (or candles) as CSV lines\n"
        "  coins [--from-file FILE] [--search TEXT] [--html FILE | --csv FILE] [--api URL]\n"
        "                 list or export CoinGecko's coin catalogue\n"
        "  markets [ID...] [--vs CODE] [--format csv|json] [--offline] [--from-file FILE] [--api URL]\n"
        "                 print the watchlist (price, changes, market cap) as CSV or JSON\n"
        "  portfolio [import FILE | export FILE | value] [--vs CODE] [--days N] [--offline] [--format csv|json]\n"
        "                 the portfolio: its holdings, its CSV file, its value over time\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this help (COMMAND --help for a command's own)\n"
        "  --version      show the version\n");
}
