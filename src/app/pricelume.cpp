#include "app/appform.h"
#include "app/programhelp.h"
#include "app/versioninfo.h"
#include "desktop/waylandtitlebars.h"

#include <QApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Dates and numbers follow the user's locale (the C library's, from the environment).
    std::setlocale(LC_ALL, "");
    // --help and --version answer before Qt looks for a display, so they work on a console and at build time.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<EarlyAnswer> answer = ProgramEarlyAnswer(args)) {
        std::fputs(answer->text.toLocal8Bit().constData(), stdout);
        return answer->status;
    }
    QApplication app(argc, argv);
    const VersionStrings version = VersionStrings::current();
    // No display name: the desktop would add " — Pricelume" to every window title and cut the dialogs'.
    QApplication::setApplicationName(version.productName);
    QApplication::setOrganizationName(version.companyName);
    QApplication::setApplicationVersion(version.versionText);
    QApplication::setDesktopFileName(QStringLiteral("pricelume"));
    // Closing the coin picker must not end the program; the main window's close does.
    QApplication::setQuitOnLastWindowClosed(false);

    // Where the Wayland compositor draws the title bars, Qt is spared its own (and the EGL start they cost).
    WaylandTitleBars titleBars;
    AppStartOptions options;
    options.titleBars = titleBars.titleBars();
    TAppForm form(std::move(options));
    form.show();
    titleBars.firstWindowShown();
    return app.exec();
}
