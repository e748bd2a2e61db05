#include "windowstacking.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The ancestor of our client window that is a direct child of the root: the window manager's frame,
// or the client window itself when nothing reparented it. XCB_WINDOW_NONE when the tree can't be read.
xcb_window_t TopLevelAncestor(xcb_connection_t *connection, xcb_window_t window, xcb_window_t *root)
{
    for (int depth = 0; depth < 64; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        *root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<QRect> OuterGeometry(xcb_connection_t *connection, xcb_get_geometry_cookie_t cookie)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, cookie, nullptr));
    if (!geometry)
        return std::nullopt;
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

} // namespace

bool WindowFullyCovered(QWidget *window)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->isWindow() || !window->internalWinId())
        return false;
    xcb_connection_t *connection = x11->connection();
    if (!connection || xcb_connection_has_error(connection))
        return false;

    xcb_window_t root = XCB_WINDOW_NONE;
    const xcb_window_t self = TopLevelAncestor(connection, xcb_window_t(window->internalWinId()), &root);
    if (self == XCB_WINDOW_NONE)
        return false;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // The children come bottom to top; the ones after our frame lie above it.
    int selfIndex = -1;
    for (int i = 0; i < count; ++i) {
        if (children[i] == self) {
            selfIndex = i;
            break;
        }
    }
    if (selfIndex < 0)
        return false;

    // Ask for everything at once, then read the answers: one round trip instead of two per window.
    const xcb_get_geometry_cookie_t selfGeometryCookie = xcb_get_geometry(connection, self);
    struct Pending
    {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    QList<Pending> pending;
    pending.reserve(count - selfIndex - 1);
    for (int i = count - 1; i > selfIndex; --i)
        pending.append(
            { xcb_get_window_attributes(connection, children[i]), xcb_get_geometry(connection, children[i]) });

    const std::optional<QRect> selfRect = OuterGeometry(connection, selfGeometryCookie);
    QList<QRect> above;
    above.reserve(pending.size());
    for (const Pending &p : std::as_const(pending)) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, p.attributes, nullptr));
        const std::optional<QRect> rect = OuterGeometry(connection, p.geometry);
        // InputOnly windows draw nothing, so they hide nothing.
        if (attributes && rect && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            above.append(*rect);
    }
    return selfRect && WindowFullyCovered(*selfRect, above);
}

void SetStayOnTop(QWidget *window, bool on)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
        if (window && on)
            window->raise();
        return;
    }
    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    const Qt::WindowFlags flags = window->windowFlags() ^ Qt::WindowStaysOnTopHint;
    if (QWindow *handle = window->windowHandle()) {
        // Changing the flags of the existing native window keeps it mapped where it is; going through
        // QWidget::setWindowFlags would hide and re-create it.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
    if (window->geometry() != geometry)
        window->setGeometry(geometry);
    if (wasVisible && !window->isVisible())
        window->show();
    if (on)
        window->raise();
}
