#include "app/datafolder.h"
#include "app/programhelp.h"
#include "app/versioninfo.h"
#include "chartcommand.h"
#include "coingecko/endpoints.h"
#include "coinscommand.h"
#include "portfoliocommand.h"

#include <QCoreApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>

namespace {

QString usage()
{
    return QStringLiteral("Usage: pricelume-cli COMMAND [OPTIONS]\n"
                          "\n"
                          "Pricelume's headless companion: the same downloads and readers as the window.\n"
                          "\n"
                          "Commands:\n"
                          "  chart [COIN] [--vs CODE] [--days N] [--offline] [--from-file FILE] [--api URL]\n"
                          "                 print a coin's chart title and its prices as CSV lines\n"
                          "  coins [--from-file FILE] [--search TEXT] [--html FILE | --csv FILE] [--api URL]\n"
                          "                 list or export CoinGecko's coin catalogue\n"
                          "  portfolio [import FILE | export FILE | value] [--vs CODE] [--days N]\n"
                          "            [--offline] [--format csv|json]\n"
                          "                 the portfolio: its holdings, its CSV file, its value over time\n"
                          "\n"
                          "Options:\n"
                          "  --help         show this help (COMMAND --help for a command's own)\n"
                          "  --version      show the version\n");
}

} // namespace

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const VersionStrings version = VersionStrings::current();

    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(usage().toUtf8().constData(), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 64 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::fputs(VersionLine(QStringLiteral("pricelume-cli")).toUtf8().constData(), stdout);
        return 0;
    }

    const QString command = args.takeFirst();
    const QString dataFolder = ProgramDataFolder(version.companyName, version.productName);
    const Endpoints endpoints = Endpoints::load(dataFolder);
    if (const QString notice = endpoints.demoKeyNotice(); !notice.isEmpty())
        std::fprintf(stderr, "pricelume-cli: %s\n", notice.toUtf8().constData());

    if (command == QLatin1String("chart"))
        return RunChartCommand(args, endpoints.coinGeckoApi, stdout, stderr, endpoints.coinGeckoOptions(), dataFolder);
    if (command == QLatin1String("coins")) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = RunCoinsCommand(args, endpoints.coinGeckoApi, out, err, endpoints.coinGeckoOptions());
        out.flush();
        err.flush();
        return status;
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
        usage().toUtf8().constData());
    return 64;
}
