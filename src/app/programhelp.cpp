#include "programhelp.h"

#include "versioninfo.h"

QString ProgramHelp()
{
    return QStringLiteral(
        "Usage: pricelume [--help | --version]\n"
        "\n"
        "Charts the market history of one cryptocurrency at a time from CoinGecko's public API: the price\n"
        "as a line, the market capitalisation below it and the latest price in the title. Rest the pointer\n"
        "on the line to read a point's UTC date, time and price; drag to zoom. F5 refreshes, F10 opens the\n"
        "menus, Ctrl+Q quits.\n"
        "\n"
        "Options:\n"
        "  --help         show this help\n"
        "  --version      show the version\n"
        "\n"
        "Qt's own options, such as -platform or -style, are passed on to Qt.\n"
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
    return programName + u' ' + ReleaseVersion() + u'\n';
}

std::optional<EarlyAnswer> ProgramEarlyAnswer(const QStringList &args)
{
    if (args.isEmpty())
        return std::nullopt;
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return EarlyAnswer { ProgramHelp(), 0 };
    if (args.first() == QLatin1String("--version"))
        return EarlyAnswer { VersionLine(QStringLiteral("pricelume")), 0 };
    return std::nullopt;
}
