/*
 * Answers the command-line options that need no window. ProgramEarlyAnswer() looks at the first
 * argument and returns either a finished text with its exit status or nothing. main() calls it
 * before it creates QApplication, prints the text and ends with that status; without an answer it
 * goes on to start the program.
 */
#include "programhelp.h"

#include "versioninfo.h"

QString ProgramHelp()
{
    // The adjacent literals join into one string, so each line carries its own line break.
    // Descriptions start after 17 characters, and a longer term stands on a line of its own. The
    // text is fixed, so a changed key, option or file has to be edited here too.
    return QStringLiteral(
        "Usage: pricelume [--help | --version]\n"
        "\n"
        "Charts the market history of one cryptocurrency at a time from CoinGecko's public API: the price\n"
        "as a line, the market capitalisation below it and the latest price in the title. Rest the pointer\n"
        "on the line to read a point's UTC date, time and price; drag to zoom. F5 refreshes, F10 opens the\n"
        "menus, Ctrl+Q quits.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this help\n"
        "  --version      show the version\n"
        "\n"
        "Qt's own options, such as -platform or -style, are passed on to Qt.\n"
        "\n"
        "Keys:\n"
        "  F5             refresh the chart\n"
        "  F10            open the menus\n"
        "  F1             open the online help\n"
        "  Ctrl+C         copy the charts as a picture (while no text box has the focus)\n"
        "  Ctrl+Q         quit\n"
        "\n"
        "Chart keys:\n"
        "With the focus on the price chart (Tab moves it there), the keys read, measure and zoom it.\n"
        "  Left, Right    move the read-out point along the line; the first press starts at the latest\n"
        "                 point in view\n"
        "  PgUp, PgDown   move it by a tenth of the points in view\n"
        "  Home, End      move it to the first or the last point\n"
        "  Shift+Left, Shift+Right, Shift+PgUp, Shift+PgDown, Shift+Home, Shift+End\n"
        "                 measure from where the point was to where it goes\n"
        "  +, =, -        zoom in (+ or =) or out (-) around the point\n"
        "  0              undo the zoom\n"
        "  Esc            remove the measuring band, else undo the zoom, else end the read-out\n"
        "  Menu, Shift+F10\n"
        "                 open the chart's pop-up menu at the point (price alerts)\n"
        "\n"
        "Files:\n"
        "  settings.ini   the settings; with endpoints.ini (other servers, a Demo API key) and cache.sqlite\n"
        "                 (the local store of charts and the coin catalogue) in the per-user folder\n"
        "                 $XDG_CONFIG_HOME/QUORVEL/Pricelume/ (by default ~/.config/QUORVEL/Pricelume/),\n"
        "                 or beside the program for a portable copy in a folder of its own\n"
        "  update.ini     the update notice's switch and count, always in the per-user folder\n"
        "\n"
        "Environment:\n"
        "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
        "                 the first that is set chooses the language of message boxes and secondary\n"
        "                 windows, when Pricelume ships it\n"
        "  XDG_CONFIG_HOME\n"
        "                 where the per-user folder is (default: ~/.config)\n");
}

QString VersionLine(const QString &programName)
{
    // The line break belongs to the text because main() prints it with fputs, which adds none.
    return programName + u' ' + ReleaseVersion() + u'\n';
}

// Expects the arguments without the program's own name, as main() collects them from index 1.
std::optional<EarlyAnswer> ProgramEarlyAnswer(const QStringList &args)
{
    // first() must not be called on an empty list, so this test has to come before the
    // comparisons.
    if (args.isEmpty())
        return std::nullopt;
    // Only the first argument counts, and it must match exactly: "--help -style" is answered,
    // "-style --help" is not.
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return EarlyAnswer { ProgramHelp(), 0 };
    if (args.first() == QLatin1String("--version"))
        return EarlyAnswer { VersionLine(QStringLiteral("pricelume")), 0 };
    // An unknown argument is no error here; the program starts, and Qt can read its own options.
    return std::nullopt;
}
