// Resident memory and the first frame of the main window (a year's chart from the store, offline) on the three
// window systems a Linux desktop runs it on, in one run: X11 (an Xvfb of its own), and Wayland under a headless
// weston (no server-side title bars, as GNOME: Qt draws its own, which costs Qt 6.4 its EGL start) and under
// KDE's kwin_wayland --virtual (the compositor draws the title bars, so the program switches Qt's own off and
// skips EGL), plus kwin with Qt's own choice (EGL) for the difference. Each figure is the median of alternating
// new processes, taken at the end of the price chart's first paint (windowprobe.h). A missing window system fails
// the run: a comparison that can't be made is no figure.

#include "appprobe.h"
#include "chart/view/chartview.h"
#include "desktop/waylandtitlebars.h"
#include "windowprobe.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kRounds = 7;

[[noreturn]] void Fail(const QString &why)
{
    std::fprintf(stderr, "bench_wayland: %s\n", qPrintable(why));
    std::exit(1);
}

QString Need(const QString &program, const char *package)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        Fail(QStringLiteral("%1 is missing: install %2 (scripts/install-deps.sh bench)").arg(program, package));
    return path;
}

// A display server of the run's own, stopped (and waited for) when it goes.
struct Server
{
    QString name;
    QStringList environment; ///< what a client needs (NAME=value)
    std::vector<std::unique_ptr<QProcess>> processes; ///< stopped last first
    QTemporaryDir runtime; ///< a private XDG_RUNTIME_DIR

    Server()
    {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~Server()
    {
        for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000)) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    }

    QProcess &start(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(runtime.filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
        if (!process->waitForStarted(10000))
            Fail(QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
        processes.push_back(std::move(process));
        return *processes.back();
    }

    // Waits for a Wayland compositor's socket.
    void waitForSocket(const QString &socket, const QProcess &process, const QString &log)
    {
        for (int tries = 0; !QFileInfo::exists(runtime.filePath(socket)); ++tries) {
            if (process.state() != QProcess::Running || tries > 600) {
                QFile file(runtime.filePath(log));
                file.open(QIODevice::ReadOnly);
                Fail(QStringLiteral("%1 opened no socket:\n%2").arg(name, QString::fromLocal8Bit(file.readAll())));
            }
            QThread::msleep(50);
        }
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        e.remove(QStringLiteral("DISPLAY"));
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return e;
    }
};

std::unique_ptr<Server> StartXvfb()
{
    auto server = std::make_unique<Server>();
    server->name = QStringLiteral("Xvfb");
    const QString xvfb = Need(QStringLiteral("Xvfb"), "xvfb");
    auto process = std::make_unique<QProcess>();
    process->start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!process->waitForStarted(10000) || !process->waitForReadyRead(20000))
        Fail(QStringLiteral("Xvfb did not start"));
    const QString display = QString::fromLatin1(process->readLine()).trimmed();
    server->processes.push_back(std::move(process));
    server->environment = { QStringLiteral("DISPLAY=:") + display, QStringLiteral("QT_QPA_PLATFORM=xcb") };
    return server;
}

QStringList WaylandClient(const Server &server, const QString &socket)
{
    return { QStringLiteral("XDG_RUNTIME_DIR=") + server.runtime.path(), QStringLiteral("WAYLAND_DISPLAY=") + socket,
        QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("QT_IM_MODULE=none") };
}

std::unique_ptr<Server> StartWeston()
{
    auto server = std::make_unique<Server>();
    server->name = QStringLiteral("weston");
    const QString weston = Need(QStringLiteral("weston"), "weston");
    const QString socket = QStringLiteral("bench-weston");
    QProcess &process = server->start(weston,
        { QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socket,
            QStringLiteral("--no-config"), QStringLiteral("--idle-time=0"), QStringLiteral("--width=1280"),
            QStringLiteral("--height=800") },
        server->env());
    server->waitForSocket(socket, process, QStringLiteral("weston.log"));
    server->environment = WaylandClient(*server, socket);
    return server;
}

// kwin_wayland carries a file capability (to raise its file limit); where it can't be granted (a container
// that forbids new privileges) the program doesn't start at all, and a copy without the capability does.
QString RunnableKwin(const QString &kwin, const QString &folder)
{
    QProcess probe;
    probe.start(kwin, { QStringLiteral("--version") });
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return kwin;
    const QString copy = folder + QStringLiteral("/kwin_wayland");
    if (!QFile::copy(kwin, copy))
        Fail(QStringLiteral("kwin_wayland does not start (%1) and can't be copied").arg(probe.errorString()));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess again;
    again.start(copy, { QStringLiteral("--version") });
    if (!again.waitForFinished(20000) || again.exitCode() != 0)
        Fail(QStringLiteral("kwin_wayland does not start: %1").arg(again.errorString()));
    return copy;
}

std::unique_ptr<Server> StartKwin()
{
    auto server = std::make_unique<Server>();
    server->name = QStringLiteral("kwin_wayland");
    const QString kwin = RunnableKwin(Need(QStringLiteral("kwin_wayland"), "kwin-wayland"), server->runtime.path());
    const QString dbus = Need(QStringLiteral("dbus-daemon"), "dbus-daemon");

    // A session bus of its own, as a desktop session has one.
    QProcessEnvironment env = server->env();
    QProcess &bus = server->start(
        dbus, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") }, env);
    Q_UNUSED(bus);
    QString address;
    for (int tries = 0; address.isEmpty() && tries < 200; ++tries) {
        QFile log(server->runtime.filePath(QStringLiteral("dbus-daemon.log")));
        if (log.open(QIODevice::ReadOnly))
            address = QString::fromLatin1(log.readLine()).trimmed();
        if (address.isEmpty())
            QThread::msleep(50);
    }
    if (address.isEmpty())
        Fail(QStringLiteral("the session bus for kwin did not start"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    const QString socket = QStringLiteral("bench-kwin");
    QProcess &process = server->start(kwin,
        { QStringLiteral("--virtual"), QStringLiteral("--socket"), socket, QStringLiteral("--width"),
            QStringLiteral("1280"), QStringLiteral("--height"), QStringLiteral("800"),
            QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"),
            QStringLiteral("--no-kactivities") },
        env);
    server->waitForSocket(socket, process, QStringLiteral("kwin_wayland.log"));
    server->environment = WaylandClient(*server, socket);
    return server;
}

// What the compositor answers the program's title bar question, asked in a child on the server.
CompositorTitleBars AskedTitleBars(const Server &server)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : server.environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--title-bars") });
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        Fail(QStringLiteral("the title bar question on %1 got no answer").arg(server.name));
    return CompositorTitleBars(child.readAllStandardOutput().trimmed().toInt());
}

struct Side
{
    const char *name;
    QStringList environment;
    std::vector<double> ms, mb;
};

// Alternating rounds of the sides on one server, after a first start of each that is not counted (the
// compositor's and the disk's first meeting with the program).
void Measure(const QString &folder, std::vector<Side *> sides)
{
    const QStringList arguments { QStringLiteral("--child"), folder };
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = -1; round < kRounds; ++round) {
        for (Side *side : sides) {
            const WindowProbe::Start start = WindowProbe::run(self, arguments, side->environment);
            if (start.ms < 0 || start.points <= 0)
                Fail(QStringLiteral("the window did not show its chart (%1)").arg(QLatin1String(side->name)));
            if (round < 0)
                continue;
            side->ms.push_back(start.ms);
            side->mb.push_back(start.residentMB);
        }
    }
}

// In a child process: the program's own start (the title bar question included), then the first paint.
int RunChild(const QString &folder, int argc, char **argv)
{
    QApplication app(argc, argv);
    WaylandTitleBars titleBars;
    AppStartOptions options = AppProbe::offlineOptions(folder);
    options.titleBars = titleBars.titleBars();
    TAppForm form(options);
    ChartView *chart = form.findChild<ChartView *>(QStringLiteral("Chart1"));
    return WindowProbe::reportFirstPaint(form, *chart, chart->count());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return RunChild(QString::fromLocal8Bit(argv[2]), childArgc, argv);
    }
    if (argc == 2 && qstrcmp(argv[1], "--title-bars") == 0) {
        std::printf("%d\n", int(AskCompositorTitleBars()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
        Fail(QStringLiteral("Qt's Wayland platform is missing: install qt6-wayland (scripts/install-deps.sh)"));
    QTemporaryDir storedDir;
    const QString folder = AppProbe::makeFolder(storedDir, true);
    if (folder.isEmpty())
        Fail(QStringLiteral("cannot prepare the data folder"));

    Side x11 { "X11 (Xvfb)", {}, {}, {} };
    Side weston { "Wayland, weston: Qt's title bars", {}, {}, {} };
    Side kwin { "Wayland, kwin: kwin's title bars", {}, {}, {} };
    Side kwinQt { "Wayland, kwin: Qt 6.4 left alone", {}, {}, {} };
    {
        const auto server = StartXvfb();
        x11.environment = server->environment;
        // A connection held throughout, so that Xvfb doesn't reset itself after each start (a desktop's X server
        // never does): the compositors run on between starts too.
        const QByteArray display = server->environment.first().section(u'=', 1).toLatin1();
        xcb_connection_t *keeper = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(keeper))
            Fail(QStringLiteral("cannot connect to the X server to keep it running"));
        Measure(folder, { &x11 });
        xcb_disconnect(keeper);
    }
    {
        const auto server = StartWeston();
        if (AskedTitleBars(*server) != CompositorTitleBars::Client)
            Fail(QStringLiteral("weston offers server-side title bars: it no longer stands for GNOME here"));
        weston.environment = server->environment;
        Measure(folder, { &weston });
    }
    {
        const auto server = StartKwin();
        if (AskedTitleBars(*server) != CompositorTitleBars::Compositor)
            Fail(QStringLiteral("kwin draws no title bars: install kwin-style-breeze (scripts/install-deps.sh bench)"));
        kwin.environment = server->environment;
        // A value of the user's own stands: 0 keeps Qt's title bars on, as Qt 6.4 does by itself.
        kwinQt.environment
            = server->environment + QStringList { QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION=0") };
        Measure(folder, { &kwin, &kwinQt });
    }

    std::printf("resident memory and first frame of the main window with a year's chart, by window system\n"
                "(medians of %d alternating starts)\n",
        kRounds);
    std::printf("  %-36s %10s %12s\n", "", "resident", "first frame");
    for (const Side *side : { &x11, &weston, &kwin, &kwinQt })
        std::printf(
            "  %-36s %7.1f MB %9.1f ms\n", side->name, WindowProbe::median(side->mb), WindowProbe::median(side->ms));
    const auto ratio = [](const Side &a, const Side &b, bool memory) {
        return memory ? WindowProbe::median(a.mb) / WindowProbe::median(b.mb)
                      : WindowProbe::median(a.ms) / WindowProbe::median(b.ms);
    };
    std::printf("  kwin against X11: memory %.2fx (goal <= 1.1x), first frame %.2fx (goal <= 1.2x)\n",
        ratio(kwin, x11, true), ratio(kwin, x11, false));
    std::printf("  kwin, its title bars against Qt 6.4 left alone: memory %.2fx, first frame %.2fx (goal <= 0.6x, "
                "<= 0.8x)\n",
        ratio(kwin, kwinQt, true), ratio(kwin, kwinQt, false));
    std::printf("  weston against X11: memory %.2fx, first frame %.2fx (no goal: Qt 6.4 draws the title bar there,\n"
                "  as on GNOME, and starts EGL for it)\n",
        ratio(weston, x11, true), ratio(weston, x11, false));
    return 0;
}
