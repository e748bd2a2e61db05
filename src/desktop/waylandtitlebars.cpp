/*
 * Finds out who draws title bars in a short exchange on a private Wayland connection, then passes
 * the answer to Qt through an environment variable. Ask() collects the registry's globals and, if
 * a decoration manager is among them, configures a trial toplevel; DispatchUntil() drives both
 * waits against one clock. The listeners write through data pointers into locals of Ask(), so
 * events may be dispatched only while those live. WaylandTitleBars sets the variable when
 * constructed and removes it at firstWindowShown() or on destruction, whichever comes first.
 */
#include "waylandtitlebars.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cerrno>
#include <cstring>
#include <functional>
#include <poll.h>
#include <wayland-client.h>

namespace {

constexpr char TitleBarVariable[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";

// Filled by Global() as the registry is listed; a member still null after a complete listing was
// not offered. Ask() destroys whatever was bound.
struct Globals
{
    wl_compositor *compositor = nullptr;
    xdg_wm_base *wmBase = nullptr;
    zxdg_decoration_manager_v1 *decorations = nullptr;
};

// Runs once for each global announced. The null checks keep the first of two alike, since a second
// bind would overwrite the only pointer to the first proxy. Binding at version 1 keeps later
// versions' events, for which the listeners here have no handlers, from being sent.
void Global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !globals->compositor)
        globals->compositor
            = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !globals->wmBase)
        globals->wmBase = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 && !globals->decorations)
        globals->decorations = static_cast<zxdg_decoration_manager_v1 *>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
}

// Does nothing but has to be there: libwayland aborts the program when an event arrives for a null
// listener entry.
void GlobalRemoved(void *, wl_registry *, uint32_t) { }

const wl_registry_listener RegistryListener { Global, GlobalRemoved };

void Done(void *data, wl_callback *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}

const wl_callback_listener SyncListener { Done };

// A client that leaves pings unanswered may be treated as hung by the compositor.
void Ping(void *, xdg_wm_base *wmBase, uint32_t serial)
{
    xdg_wm_base_pong(wmBase, serial);
}

const xdg_wm_base_listener WmBaseListener { Ping };

void SurfaceConfigured(void *data, xdg_surface *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}

const xdg_surface_listener SurfaceListener { SurfaceConfigured };

void ToplevelConfigure(void *, xdg_toplevel *, int32_t, int32_t, wl_array *) { }
void ToplevelClose(void *, xdg_toplevel *) { }

// Bound at version 1: the events of later versions never come.
const xdg_toplevel_listener ToplevelListener = [] {
    xdg_toplevel_listener listener {};
    listener.configure = ToplevelConfigure;
    listener.close = ToplevelClose;
    return listener;
}();

void DecorationConfigure(void *data, zxdg_toplevel_decoration_v1 *, uint32_t mode)
{
    *static_cast<uint32_t *>(data) = mode;
}

const zxdg_toplevel_decoration_v1_listener DecorationListener { DecorationConfigure };

// Reads and handles the compositor's events until done() or the deadline; false at the deadline or on an error.
bool DispatchUntil(wl_display *display, const std::function<bool()> &done, const QElapsedTimer &clock, int timeoutMs)
{
    // wl_display_prepare_read() fails while events are queued, so those are dispatched first. Once
    // it succeeds, it must be paired with either a read or a cancel, which is why the exits before
    // the read cancel.
    while (!done()) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        // The dispatch just above may have brought the awaited event; without this second look,
        // poll() would wait for something that has already come.
        if (done()) {
            wl_display_cancel_read(display);
            return true;
        }
        // Requests must leave the buffer before the wait, or the compositor has nothing to answer.
        // EAGAIN only means that the socket is full for now.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        // The clock started in Ask(), so both waits share one budget: with 1000 ms allowed and 300
        // spent on the globals, the toplevel gets 700.
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd fd { wl_display_get_fd(display), POLLIN, 0 };
        const int ready = left > 0 ? poll(&fd, 1, int(left)) : 0;
        // No time left and a failed poll both give up, except for EINTR: a signal sends the loop
        // round again with whatever time then remains.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        // Reading only queues the events; the dispatch after it runs the listeners that can make
        // done() true.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

CompositorTitleBars Ask(wl_display *display, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    bool synced = false;
    // The compositor handles requests in order, so this callback fires after the globals have been
    // announced and marks the list as complete.
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SyncListener, &synced);
    const bool listed = DispatchUntil(
        display, [&] { return synced; }, clock, timeoutMs);
    if (!synced)
        wl_callback_destroy(sync);

    // Stays Unknown when the listing fails, the compositor or shell global is missing, or no
    // decoration mode arrives.
    CompositorTitleBars answer = CompositorTitleBars::Unknown;
    if (listed && globals.compositor && globals.wmBase && !globals.decorations) {
        // No server-side decorations on offer (GNOME's mutter, weston): every window draws its own.
        answer = CompositorTitleBars::Client;
    } else if (listed && globals.compositor && globals.wmBase) {
        // A toplevel that asks for no mode, as Qt's do; it is never given a buffer, so it never shows.
        xdg_wm_base_add_listener(globals.wmBase, &WmBaseListener, nullptr);
        wl_surface *surface = wl_compositor_create_surface(globals.compositor);
        xdg_surface *shellSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, surface);
        bool configured = false;
        xdg_surface_add_listener(shellSurface, &SurfaceListener, &configured);
        xdg_toplevel *toplevel = xdg_surface_get_toplevel(shellSurface);
        xdg_toplevel_add_listener(toplevel, &ToplevelListener, nullptr);
        zxdg_toplevel_decoration_v1 *decoration
            = zxdg_decoration_manager_v1_get_toplevel_decoration(globals.decorations, toplevel);
        uint32_t mode = 0;
        zxdg_toplevel_decoration_v1_add_listener(decoration, &DecorationListener, &mode);
        // The first commit, without a buffer, is what makes the compositor send the initial
        // configure. The toplevel role and the decoration are set up before it so that the answer
        // takes them into account.
        wl_surface_commit(surface);
        // The decoration's mode comes before the surface's configure that ends the sequence.
        DispatchUntil(
            display, [&] { return configured; }, clock, timeoutMs);
        // The wait's result isn't consulted: a mode that arrived counts even if the time ran out
        // before the surface's configure.
        if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE)
            answer = CompositorTitleBars::Compositor;
        else if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE)
            answer = CompositorTitleBars::Client;
        // The order matters: the protocol wants the decoration gone before its toplevel, the
        // toplevel before its xdg_surface, and that before the wl_surface.
        zxdg_toplevel_decoration_v1_destroy(decoration);
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shellSurface);
        wl_surface_destroy(surface);
    }
    if (globals.decorations)
        zxdg_decoration_manager_v1_destroy(globals.decorations);
    if (globals.wmBase)
        xdg_wm_base_destroy(globals.wmBase);
    if (globals.compositor)
        wl_compositor_destroy(globals.compositor);
    wl_registry_destroy(registry);
    wl_display_flush(display);
    return answer;
}

} // namespace

CompositorTitleBars AskCompositorTitleBars(int timeoutMs)
{
    // A connection of our own beside Qt's: what it makes and asks leaves Qt's windows alone.
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return CompositorTitleBars::Unknown;
    const CompositorTitleBars answer = Ask(display, timeoutMs);
    wl_display_disconnect(display);
    return answer;
}

WaylandTitleBars::WaylandTitleBars()
{
    if (!IsWaylandPlatform(QGuiApplication::platformName()))
        return;
    m_titleBars = AskCompositorTitleBars();
    // Presence alone counts as the user's choice, whatever the value. As the variable is set only
    // where there was none, unsetting it later restores the old state and no earlier value needs
    // saving.
    m_leftToCompositor = LeaveTitleBarsToCompositor(qEnvironmentVariableIsSet(TitleBarVariable), m_titleBars);
    if (m_leftToCompositor)
        qputenv(TitleBarVariable, "1");
}

WaylandTitleBars::~WaylandTitleBars()
{
    firstWindowShown();
}

void WaylandTitleBars::firstWindowShown()
{
    if (m_restored)
        return;
    // Makes later calls, the destructor's included, do nothing, so they can't remove a value that
    // was set after the restore.
    m_restored = true;
    if (m_leftToCompositor)
        qunsetenv(TitleBarVariable);
}
