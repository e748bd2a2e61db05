/*
 * Starts the program, loads the endpoints from the data folder and hands the remaining arguments
 * to the command named first, whose status becomes the exit code. Help, the version and a missing
 * command are answered before the endpoints are loaded. The chart and markets commands get the C
 * streams directly; coins and portfolio write through text streams made here.
 */
#include "app/datafolder.h"
#include "app/programhelp.h"
#include "app/versioninfo.h"
#include "chartcommand.h"
#include "clihelp.h"
#include "coingecko/endpoints.h"
#include "coinscommand.h"
#include "marketscommand.h"
#include "portfoliocommand.h"

#include <QCoreApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const VersionStrings version = VersionStrings::current();

    // Only the first argument is looked at, so chart --help reaches the chart command. Help that
    // was asked for goes to stdout with 0, help for a missing command to stderr with 64.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(CliHelp().toUtf8().constData(), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 64 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::fputs(VersionLine(QStringLiteral("pricelume-cli")).toUtf8().constData(), stdout);
        return 0;
    }

    const QString command = args.takeFirst();
    const QString dataFolder = ProgramDataFolder(version.companyName, version.productName);
    const Endpoints endpoints = Endpoints::load(dataFolder);
    // On stderr, so that redirected CSV or JSON stays free of it.
    if (const QString notice = endpoints.demoKeyNotice(); !notice.isEmpty())
        std::fprintf(stderr, "pricelume-cli: %s\n", notice.toUtf8().constData());

    if (command == QLatin1String("chart"))
        return RunChartCommand(args, endpoints.coinGeckoApi, stdout, stderr, endpoints.coinGeckoOptions(), dataFolder);
    if (command == QLatin1String("coins")) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = RunCoinsCommand(args, endpoints.coinGeckoApi, out, err, endpoints.coinGeckoOptions());
        // QTextStream buffers, so the status is held back until both streams are written out.
        out.flush();
        err.flush();
        return status;
    }
    if (command == QLatin1String("markets")) {
        MarketsCommandContext context;
        context.apiBase = endpoints.coinGeckoApi;
        context.http = endpoints.coinGeckoOptions();
        // No separator is added, so dataFolder has to end with one.
        context.settingsPath = dataFolder + QStringLiteral("settings.ini");
        // The local store keeps no watchlist replies yet: --offline finds nothing stored.
        context.terminal = isatty(fileno(stdout));
        return RunMarketsCommand(args, stdout, stderr, context);
    }
    if (command == QLatin1String("portfolio")) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = RunPortfolioCommand(args, dataFolder, out, err);
        out.flush();
        err.flush();
        return status;
    }
    std::fprintf(stderr, "pricelume-cli: unknown command '%s'\n\n%s", command.toUtf8().constData(),
        CliHelp().toUtf8().constData());
    return 64;
}
