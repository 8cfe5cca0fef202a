#include "Features/Shelf/Views/ShelfWindow.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

std::vector<xcb_atom_t> atomList(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property)
{
    std::vector<xcb_atom_t> out;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        out.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

std::uint32_t cardinal(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::uint32_t value = 0;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1), nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&value, xcb_get_property_value(reply), 4);
    std::free(reply);
    return value;
}

void sendToRoot(xcb_connection_t *c, xcb_window_t w, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0,
                std::uint32_t d2 = 0, std::uint32_t d3 = 0)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// The states the window wants: sticky, out of the taskbar and the pager, and above the others
// when its flags say so.
std::vector<xcb_atom_t> wantedStates(xcb_connection_t *c, const QWidget *window)
{
    std::vector<xcb_atom_t> wanted {atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                    atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        wanted.push_back(atom(c, "_NET_WM_STATE_ABOVE"));
    return wanted;
}

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// Whether the window lacks a trait the window manager keeps: a wanted state it lists as
// supported (openbox lists no sticky state and never writes one), or every desktop.
bool lacksTraits(xcb_connection_t *c, const QWidget *window)
{
    const auto w = xcb_window_t(window->winId());
    if (cardinal(c, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL) != kAllDesktops)
        return true;
    const std::vector<xcb_atom_t> supported = atomList(c, rootOf(c), atom(c, "_NET_SUPPORTED"));
    const std::vector<xcb_atom_t> has = atomList(c, w, atom(c, "_NET_WM_STATE"));
    for (xcb_atom_t a : wantedStates(c, window))
        if (std::find(supported.begin(), supported.end(), a) != supported.end() && std::find(has.begin(), has.end(), a) == has.end())
            return true;
    return false;
}

// Whether the window manager manages the window now: it has given it WM_STATE Normal.
bool isManaged(xcb_connection_t *c, xcb_window_t w)
{
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    return cardinal(c, w, wmState, wmState) == 1;
}

// Sticky, out of the taskbar and the pager, on every desktop: as properties while the window
// manager does not manage the window (before it is mapped, or while a withdrawal is still being
// read), and as requests to the window manager once it does.
void writeDesktopTraits(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const std::vector<xcb_atom_t> wanted = wantedStates(c, window);
    if (!window->isVisible() || !isManaged(c, w)) {
        std::vector<xcb_atom_t> atoms = atomList(c, w, state);
        for (xcb_atom_t a : wanted)
            if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                            atoms.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    } else {
        constexpr std::uint32_t add = 1, fromApplication = 1;
        for (size_t i = 0; i < wanted.size(); i += 2)
            sendToRoot(c, w, state, add, wanted[i], i + 1 < wanted.size() ? wanted[i + 1] : 0, fromApplication);
        sendToRoot(c, w, desktop, kAllDesktops, fromApplication);
    }
    xcb_flush(c);
}

// Keeps the traits while the window is shown. A window shown again right after it was hidden
// can be mapped before the window manager has read its withdrawal: reading it, the window manager
// erases the traits written for the new mapping, and it may read it after the window's first
// exposure too, however late a loaded window manager comes to it. So whenever the window manager
// changes the window's state or desktop or starts managing it, a trait it lacks is asked for
// again (as a property while the window is not managed, as a request once it is), a few times
// at most a show, so that a window manager that refuses one is not asked without end. Only a
// trait actually missing is asked for: a state the window manager does not keep would use up
// the asks before the erasure comes.
class TraitsKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    static constexpr int kMostAsks = 6;

    TraitsKeeper(QWidget *widget, QWindow *window) : QObject(window), m_widget(widget)
    {
        m_c = connection();
        m_state = atom(m_c, "_NET_WM_STATE");
        m_wmState = atom(m_c, "WM_STATE");
        m_desktop = atom(m_c, "_NET_WM_DESKTOP");
        qGuiApp->installNativeEventFilter(this);
    }
    ~TraitsKeeper() override { qGuiApp->removeNativeEventFilter(this); }

    // A new show: the while starts again.
    void restart()
    {
        m_asks = 0;
        m_armed = true;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !m_widget || !m_armed)
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const auto w = xcb_window_t(m_widget->winId());
        const auto type = event->response_type & 0x7F;
        bool look = false;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            look = notify->window == w && (notify->atom == m_state || notify->atom == m_wmState || notify->atom == m_desktop);
        } else if (type == XCB_MAP_NOTIFY) {
            look = reinterpret_cast<xcb_map_notify_event_t *>(event)->window == w;
        }
        if (!look || !m_widget->isVisible() || m_asks >= kMostAsks)
            return false;
        // Looked at once this event has been handled, as the window manager sees the window then.
        QMetaObject::invokeMethod(this, [this] { keep(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void keep()
    {
        if (!m_widget || !m_widget->isVisible() || m_asks >= kMostAsks)
            return;
        if (!lacksTraits(m_c, m_widget))
            return;
        ++m_asks;
        writeDesktopTraits(m_widget);
    }

    QPointer<QWidget> m_widget;
    xcb_connection_t *m_c = nullptr;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_desktop = XCB_ATOM_NONE;
    bool m_armed = false;
    int m_asks = 0;
};

// A floating window takes no keyboard. A platform that makes it the active window anyway (the
// offscreen one does so with every window it shows) has the keyboard given back at once to the
// window that had it, as the person expects it to have stayed.
class KeyboardHandback : public QObject {
public:
    explicit KeyboardHandback(QWindow *window) : QObject(window), m_window(window)
    {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
            if (!focus || focus == m_window)
                return;
            if (!focus->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                m_previous = focus;
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::WindowActivate)
            QMetaObject::invokeMethod(this, [this] {
                if (m_window && m_window->isActive() && m_previous && m_previous->isVisible())
                    m_previous->requestActivate();
            }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWindow> m_window;
    QPointer<QWindow> m_previous;
};

qreal primaryBottom()
{
    const QScreen *primary = qGuiApp ? qGuiApp->primaryScreen() : nullptr;
    return primary ? primary->geometry().y() + primary->geometry().height() : 0;
}

// The window's own helper of this type. Neither helper declares Q_OBJECT, so findChild would
// take any child for one: they are told apart by their C++ type.
template <class Helper>
Helper *helperOf(QWindow *window)
{
    for (QObject *child : window->children())
        if (auto *helper = dynamic_cast<Helper *>(child))
            return helper;
    return nullptr;
}

} // namespace

namespace ShelfWindow {

void apply(QWidget *window, Kind kind)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (kind == Kind::floating)
        flags |= Qt::WindowDoesNotAcceptFocus;
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_ShowWithoutActivating, kind == Kind::floating);
    window->winId();
    if (kind == Kind::floating && window->windowHandle()
        && !helperOf<KeyboardHandback>(window->windowHandle()))
        new KeyboardHandback(window->windowHandle());
    writeDesktopTraits(window);
}

void show(QWidget *window)
{
    const bool shown = window->isVisible();
    writeDesktopTraits(window);
    // Qt writes its own _NET_WM_STATE on mapping and keeps ours; a window already shown gets
    // the requests instead, and a window mapped now has them kept while the window manager
    // takes it.
    if (!shown && connection() && window->windowHandle()) {
        auto *keeper = helperOf<TraitsKeeper>(window->windowHandle());
        if (!keeper)
            keeper = new TraitsKeeper(window, window->windowHandle());
        keeper->restart();
    }
    window->show();
}

void takeKeyboard(QWidget *window, std::uint32_t eventTime)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->isVisible())
        return;
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t userTime = atom(c, "_NET_WM_USER_TIME");
    // Qt may keep the user time on a window of its own, named by _NET_WM_USER_TIME_WINDOW.
    const xcb_window_t timeWindow = cardinal(c, w, atom(c, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW);
    for (xcb_window_t target : {w, timeWindow})
        if (target != XCB_WINDOW_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, userTime, XCB_ATOM_CARDINAL, 32, 1, &eventTime);
    constexpr std::uint32_t fromApplication = 1;
    sendToRoot(c, w, atom(c, "_NET_ACTIVE_WINDOW"), fromApplication, eventTime, XCB_WINDOW_NONE);
    xcb_flush(c);
}

QRectF toQt(const QRectF &up, qreal bottom) { return {up.x(), bottom - up.y() - up.height(), up.width(), up.height()}; }
// The conversion is its own inverse.
QRectF fromQt(const QRectF &qt, qreal bottom) { return toQt(qt, bottom); }
QPointF pointFromQt(const QPointF &p, qreal bottom) { return {p.x(), bottom - p.y()}; }
QRect toQtWindow(const QRectF &up, qreal bottom)
{
    const QRectF qt = toQt(up, bottom);
    return {QPoint(qRound(qt.x()), qRound(qt.y())), QSize(qRound(qt.width()), qRound(qt.height()))};
}
QRectF toQt(const QRectF &up) { return toQt(up, primaryBottom()); }
QRectF fromQt(const QRectF &qt) { return fromQt(qt, primaryBottom()); }
QPointF pointFromQt(const QPointF &p) { return pointFromQt(p, primaryBottom()); }
QRectF frame(const QScreen *screen) { return screen ? fromQt(QRectF(screen->geometry())) : QRectF(); }
QRectF visibleFrame(const QScreen *screen) { return screen ? fromQt(QRectF(screen->availableGeometry())) : QRectF(); }

QRect toQtWindow(const QRectF &upRect) { return toQtWindow(upRect, primaryBottom()); }

void setFrame(QWidget *window, const QRectF &upRect)
{
    const QRect target = toQtWindow(upRect);
    window->setGeometry(target);
    // Qt skips a move to where it believes the widget stands already, though its native window
    // may stand elsewhere (where the window manager put it as it mapped it).
    if (QWindow *handle = window->windowHandle(); handle && window->isVisible() && handle->geometry() != target)
        handle->setGeometry(target);
}

QRect nativeGeometry(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window || !window->windowHandle() || !window->windowHandle()->handle())
        return {};
    const auto w = xcb_window_t(window->winId());
    xcb_translate_coordinates_reply_t *at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, rootOf(c), 0, 0), nullptr);
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    QRect rect;
    if (at && size) {
        // The server's pixels; the shelf's geometry is in Qt's device-independent ones.
        const qreal ratio = window->devicePixelRatioF();
        rect = QRect(QPoint(int(at->dst_x / ratio), int(at->dst_y / ratio)),
                     QSize(int(size->width / ratio), int(size->height / ratio)));
    }
    std::free(at);
    std::free(size);
    return rect;
}

} // namespace ShelfWindow

class ForeignActivationWatch::Filter : public QAbstractNativeEventFilter {
public:
    explicit Filter(ForeignActivationWatch *watch) : m_watch(watch)
    {
        m_c = connection();
        if (!m_c)
            return;
        m_root = rootOf(m_c);
        m_active = atom(m_c, "_NET_ACTIVE_WINDOW");
        // Add property changes on the root window to whatever Qt already listens to there.
        xcb_get_window_attributes_reply_t *attrs =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_root), nullptr);
        const std::uint32_t mask = (attrs ? attrs->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attrs);
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (!m_c || eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (notify->window != m_root || notify->atom != m_active)
            return false;
        const xcb_window_t active = cardinal(m_c, m_root, m_active, XCB_ATOM_WINDOW);
        if (active == XCB_WINDOW_NONE || isOurs(active))
            return false;
        emit m_watch->otherApplicationActivated(active);
        return false;
    }

private:
    bool isOurs(xcb_window_t w) const
    {
        for (const QWindow *window : QGuiApplication::allWindows())
            if (window->handle() && xcb_window_t(window->winId()) == w)
                return true;
        return false;
    }

    ForeignActivationWatch *m_watch;
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_active = XCB_ATOM_NONE;
};

ForeignActivationWatch::ForeignActivationWatch(QObject *parent) : QObject(parent), m_filter(new Filter(this))
{
    qGuiApp->installNativeEventFilter(m_filter);
}

ForeignActivationWatch::~ForeignActivationWatch()
{
    qGuiApp->removeNativeEventFilter(m_filter);
    delete m_filter;
}

} // namespace quorvel
