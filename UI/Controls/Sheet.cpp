/*
 * Closes a shown sheet when the window beside it is clicked, by reading X button events before Qt
 * handles them. Showing a sheet enters it in one filter shared by the application, and hiding or
 * destroying it takes it out. The filter reduces core and XInput 2 events to button, window and
 * time, then looks for a sheet whose owner is the clicked window. If it finds one, the sheet is
 * rejected and the press is swallowed, along with its copies and its release.
 */
#include "UI/Controls/Sheet.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvel::ui {

namespace {

constexpr uint8_t kButtonPress = 4; // core ButtonPress and ButtonRelease
constexpr uint8_t kButtonRelease = 5;
constexpr uint8_t kGenericEvent = 35; // GenericEvent, which carries XInput 2 events
constexpr uint16_t kXIButtonPress = 4;
constexpr uint16_t kXIButtonRelease = 5;

// The head of an XInput 2 device event, as the protocol lays it out (no xinput headers needed).
struct XIDeviceEventHead {
    // Each field falls on its natural alignment, so the struct has no padding and covers the first
    // 28 bytes of the event.
    uint8_t responseType;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType;
    uint16_t deviceId;
    uint32_t time;
    uint32_t detail;
    uint32_t root;
    uint32_t event;
};

// Wheel steps arrive as buttons 4 and up, so scrolling over the backdrop closes nothing.
bool isPointerButton(uint32_t button) { return button == 1 || button == 2 || button == 3; }

// The top-level window a native window id belongs to; never creates a platform window.
QWindow *topLevelOf(uint32_t id)
{
    for (QWindow *w : QGuiApplication::allWindows()) {
        // The handle is tested first because winId() would create a platform window for a QWindow
        // that has none.
        if (!w->handle() || w->winId() != WId(id))
            continue;
        // The id may be that of a native child window, while sheets are matched by top-level
        // window.
        while (w->parent())
            w = w->parent();
        return w;
    }
    return nullptr;
}

class BackdropFilter : public QAbstractNativeEventFilter {
public:
    static BackdropFilter &instance()
    {
        static BackdropFilter filter;
        return filter;
    }

    // Sheets stay in the order they were shown, newest last. Removing first keeps a sheet from
    // being listed twice and moves one shown again to the end.
    void add(Sheet *sheet)
    {
        if (!m_installed && QCoreApplication::instance()) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            m_installed = true;
        }
        remove(sheet);
        m_sheets.emplace_back(sheet);
    }

    void remove(Sheet *sheet)
    {
        // Entries whose sheet is already gone are dropped in the same pass.
        m_sheets.erase(std::remove_if(m_sheets.begin(), m_sheets.end(),
                                      [sheet](const QPointer<Sheet> &s) { return !s || s == sheet; }),
                       m_sheets.end());
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // The last sheet may already be closed when the release of its closing click arrives, so a
        // recorded click keeps the filter at work with an empty list.
        if ((m_sheets.empty() && !m_swallowed.button) || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event made by SendEvent; without the mask, 0x84 would not be seen
        // as a press (4).
        const uint8_t type = event->response_type & 0x7f;
        uint32_t window = 0;
        uint32_t button = 0;
        uint32_t time = 0;
        bool release = false;
        if (type == kButtonPress || type == kButtonRelease) {
            const auto *press = static_cast<const xcb_button_press_event_t *>(message);
            button = press->detail;
            window = press->event;
            time = press->time;
            release = type == kButtonRelease;
        } else if (type == kGenericEvent) {
            // Zero means not asked yet. A missing extension is stored as 0xff, so the server is
            // asked only once.
            if (!m_xinput)
                m_xinput = xinputOpcode();
            XIDeviceEventHead head;
            std::memcpy(&head, message, sizeof head);
            if (head.extension != m_xinput || (head.eventType != kXIButtonPress && head.eventType != kXIButtonRelease))
                return false;
            button = head.detail;
            window = head.event;
            time = head.time;
            release = head.eventType == kXIButtonRelease;
        } else {
            return false;
        }
        if (!isPointerButton(button))
            return false;
        // The server reports one click once per device that Qt listens to (the master pointer
        // and its slave), with the same time: all copies go. Qt makes up a press for a release
        // it never saw a press of, so the release of a swallowed press goes too.
        if (m_swallowed.button == button) {
            // Example: a press of button 1 at time 1000 closes a sheet, and its copy at 1000 goes
            // here. The first release, say at 1080, fixes the release time, so its copy at 1080
            // goes too, while a release at 1200 passes on to Qt.
            if (!release && time == m_swallowed.pressTime)
                return true;
            if (release && (!m_swallowed.releaseTime || time == m_swallowed.releaseTime)) {
                m_swallowed.releaseTime = time;
                return true;
            }
        }
        if (release || !clickOn(window))
            return false;
        m_swallowed = {button, time, 0};
        return true;
    }

private:
    bool clickOn(uint32_t id)
    {
        QWindow *clicked = topLevelOf(id);
        if (!clicked)
            return false;
        // The click then goes to Qt as usual and the sheet stays open.
        if (QWindow *modal = QGuiApplication::modalWindow(); modal && modal->modality() == Qt::ApplicationModal)
            return false;
        // The newest sheet on the clicked window closes; a click inside a sheet is its own.
        for (auto it = m_sheets.rbegin(); it != m_sheets.rend(); ++it) {
            Sheet *sheet = *it;
            if (!sheet || !sheet->isVisible() || !sheet->parentWidget())
                continue;
            QWidget *owner = sheet->parentWidget()->window();
            // A click inside a sheet resolves to the sheet's own window, not its owner's, so it
            // doesn't match. With a sheet on top of a sheet, a click in the lower one closes the
            // upper.
            if (owner->windowHandle() != clicked)
                continue;
            sheet->closeFromBackdrop();
            // Return at once: closing hides the sheet, and hideEvent() erases it from m_sheets,
            // which invalidates the iterator.
            return true;
        }
        return false;
    }

    static uint8_t xinputOpcode()
    {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return 0xff;
        xcb_connection_t *c = x11->connection();
        static const char name[] = "XInputExtension";
        // The length leaves out the terminating zero. Waiting for the reply is a round trip to the
        // server, and the reply is the caller's to free.
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0xff;
        std::free(reply);
        return opcode;
    }

    std::vector<QPointer<Sheet>> m_sheets;
    bool m_installed = false;
    uint8_t m_xinput = 0;
    struct Swallowed {
        uint32_t button = 0;
        uint32_t pressTime = 0;
        uint32_t releaseTime = 0;
    } m_swallowed; // the last click that closed a sheet
};

} // namespace

// Any widget is resolved to its top-level window. Without a window the sheet has no parent, and
// clickOn() passes over it.
Sheet::Sheet(QWidget *window) : QDialog(window ? window->window() : nullptr)
{
    setWindowModality(Qt::WindowModal);
}

// Once the base destructors run, Sheet::hideEvent() is no longer reached, so a sheet destroyed
// while shown has to leave the filter here.
Sheet::~Sheet() { BackdropFilter::instance().remove(this); }

void Sheet::present() { open(); }

void Sheet::closeFromBackdrop()
{
    // Emitted before reject(), so directly connected slots run while the sheet is still shown.
    emit backdropClicked();
    reject();
}

void Sheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    BackdropFilter::instance().add(this);
}

void Sheet::hideEvent(QHideEvent *event)
{
    BackdropFilter::instance().remove(this);
    QDialog::hideEvent(event);
}

} // namespace quorvel::ui
