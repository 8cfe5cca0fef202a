// The interrupt key.

#include "App/KeyboardController.h"

#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"

#include "Connection/HealthCheck.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/TerminalPaneMark.h"
#include "Features/Session/Model/PaneState.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>

namespace quorvel {

namespace {

// Keys stay with the view that has them: a terminal pane or a web view, a popup, a dialog.
bool keysBelongElsewhere()
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return true;
    QWidget *focus = QApplication::focusWidget();
    QWidget *window = focus ? focus->window() : QApplication::activeWindow();
    if (!window)
        return true;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool || type == Qt::ToolTip)
        return true;
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (isTerminalPane(w) || w->inherits("QWebEngineView"))
            return true;
    return false;
}

struct Interrupt {
    MacLink *link;
    QString sessionId;
    KeyName key;
};

// What the interrupt key would do now: nothing, or a stop key for the selected session.
std::optional<Interrupt> interruptFor(const Links &links, const Selection &selection, const Presentation &presentation,
                                      const Runtime &runtime)
{
    if (!runtime.phase().isReady() || presentation.isSearching() || presentation.showsCommandCenter() || selection.previewing())
        return std::nullopt;
    if (keysBelongElsewhere())
        return std::nullopt;
    MacLink *link = links.shownLink();
    const std::optional<Session> session = link ? selection.selectedSession() : std::nullopt;
    if (!session)
        return std::nullopt;
    const auto key = PaneState::interruptKey(*session);
    if (!key)
        return std::nullopt;
    return Interrupt{link, session->id, *key};
}

class InterruptMonitor : public QObject {
public:
    static constexpr const char *name = "quorvel.interruptMonitor";
    InterruptMonitor(KeyboardController *keyboard, Links &links, Selection &selection, Presentation &presentation,
                     Runtime &runtime)
        : QObject(keyboard), m_keyboard(keyboard), m_links(links), m_selection(selection), m_presentation(presentation),
          m_runtime(runtime)
    {
        setObjectName(QLatin1String(name));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        Q_ASSERT(QThread::currentThread() == thread());
        if (!m_keyboard)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_keyboard->matchesInterruptKey(*key))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // A menu item on the same key would fire before the press arrives: claim the press
            // when it will interrupt, and act on the press itself.
            if (!interruptFor(m_links, m_selection, m_presentation, m_runtime))
                return false;
            event->accept();
            return true;
        }
        return m_keyboard->interruptSelectedSession(*key);
    }

private:
    QPointer<KeyboardController> m_keyboard;
    // The parts the key reads. The filter is the controller's child, so it goes before them.
    const Links &m_links;
    const Selection &m_selection;
    const Presentation &m_presentation;
    const Runtime &m_runtime;
};

} // namespace

KeyboardController::KeyboardController(Links &links, Selection &selection, Presentation &presentation, Runtime &runtime,
                                       KeymapSettings &keymap, QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_presentation(presentation), m_runtime(runtime), m_keymap(keymap)
{
}

void KeyboardController::installInterruptMonitor()
{
    // Found by name: the monitor has no meta-object of its own for findChild to tell it by.
    if (findChild<QObject *>(QLatin1String(InterruptMonitor::name), Qt::FindDirectChildrenOnly) || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new InterruptMonitor(this, m_links, m_selection, m_presentation, m_runtime));
}

bool KeyboardController::matchesInterruptKey(const QKeyEvent &event) const
{
    const auto binding = m_keymap.combo(QStringLiteral("session.interrupt"));
    if (!binding)
        return false;
    const auto combo = KeyCombo::fromKeyEvent(event);
    if (!combo)
        return false;
    return *combo == *binding || (binding->isDigits() && KeyCombo::matches(*combo, *binding));
}

bool KeyboardController::interruptSelectedSession(const QKeyEvent &)
{
    const auto interrupt = interruptFor(m_links, m_selection, m_presentation, m_runtime);
    if (!interrupt)
        return false;
    // Sent without waiting for an answer; a computer that is not connected gets nothing, and
    // the key is swallowed all the same.
    if (interrupt->link->isConnected())
        interrupt->link->pressKey(interrupt->sessionId, interrupt->key);
    return true;
}

} // namespace quorvel
