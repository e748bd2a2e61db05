/*
 * Sets up and runs an offline start of the main window so that its first paint can be measured.
 * The folder path made by makeFolder goes to runChild, which turns it into start options and
 * builds the window from them. The window's hooks for quitting, starting programs and opening
 * links are replaced by stubs that do nothing.
 */
#include "appprobe.h"

#include "chart/chartreader.h"
#include "chart/view/chartview.h"
#include "store/chartstore.h"
#include "support/samplereplies.h"
#include "windowprobe.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace AppProbe {

// Returns the path with a trailing slash, or an empty string if endpoints.ini cannot be opened.
// The folder belongs to dir, so dir must outlive every use of the path.
QString makeFolder(QTemporaryDir &dir, bool stored)
{
    const QString folder = dir.path() + u'/';
    QFile endpoints(folder + QStringLiteral("endpoints.ini"));
    if (!endpoints.open(QIODevice::WriteOnly))
        return {};
    // Nothing listens there: the window never downloads during the measurement anyway.
    endpoints.write("[Endpoints]\r\nCoinGeckoApi=http://127.0.0.1:9\r\nMakerSite=http://127.0.0.1:9\r\n");
    endpoints.close();
    if (stored) {
        // The same 365 days size the sample, span it and name the key it is stored under.
        const int points = SampleReplies::naturalPointCount(365);
        const QString text = QString::fromLatin1(SampleReplies::marketChart(points, 365, 43000, 11, 1765000000000));
        ChartStore(folder).putChart({ QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("365") },
            ReadChartReply(text), QDateTime::currentDateTimeUtc());
    }
    return folder;
}

AppStartOptions offlineOptions(const QString &folder)
{
    AppStartOptions options;
    options.dataFolder = folder;
    options.startFirstRefresh = false;
    options.startUpdateCheck = false;
    options.locale = LocaleFormats::enUS();
    options.quit = [] {};
    options.startDetached = [](const QString &, const QStringList &) { return true; };
    options.openUrl = [](const QUrl &) { return true; };
    return options;
}

int runChild(const QString &folder, int argc, char **argv)
{
    // Widgets need an application object, so it is built before the form and destroyed after it.
    QApplication app(argc, argv);
    TAppForm form(offlineOptions(folder));
    ChartView *chart = form.findChild<ChartView *>(QStringLiteral("Chart1"));
    return WindowProbe::reportFirstPaint(form, *chart, chart->count());
}

} // namespace AppProbe
