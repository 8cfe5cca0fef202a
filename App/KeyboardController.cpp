// The interrupt key.

#include "App/KeyboardController.h"

#include "App/Application.h"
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
std::optional<Interrupt> interruptFor(const Application &app)
{
    if (!app.runtime().phase().isReady() || app.presentation().isSearching() || app.presentation().showsCommandCenter() || app.selection().previewing())
        return std::nullopt;
    if (keysBelongElsewhere())
        return std::nullopt;
    MacLink *link = app.links().shownLink();
    const std::optional<Session> session = link ? app.selection().selectedSession() : std::nullopt;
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
    InterruptMonitor(KeyboardController *keyboard, Application *app) : QObject(keyboard), m_keyboard(keyboard), m_app(app)
    {
        setObjectName(QLatin1String(name));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        Q_ASSERT(QThread::currentThread() == thread());
        if (!m_keyboard || !m_app)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_keyboard->matchesInterruptKey(*key))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // A menu item on the same key would fire before the press arrives: claim the press
            // when it will interrupt, and act on the press itself.
            if (!interruptFor(*m_app))
                return false;
            event->accept();
            return true;
        }
        return m_keyboard->interruptSelectedSession(*key);
    }

private:
    QPointer<KeyboardController> m_keyboard;
    QPointer<Application> m_app;
};

} // namespace

KeyboardController::KeyboardController(Application &app) : QObject(&app), m_app(app) {}

void KeyboardController::installInterruptMonitor()
{
    // Found by name: the monitor has no meta-object of its own for findChild to tell it by.
    if (findChild<QObject *>(QLatin1String(InterruptMonitor::name), Qt::FindDirectChildrenOnly) || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new InterruptMonitor(this, &m_app));
}

bool KeyboardController::matchesInterruptKey(const QKeyEvent &event) const
{
    const auto binding = m_app.keymap() ? m_app.keymap()->combo(QStringLiteral("session.interrupt")) : std::nullopt;
    if (!binding)
        return false;
    const auto combo = KeyCombo::fromKeyEvent(event);
    if (!combo)
        return false;
    return *combo == *binding || (binding->isDigits() && KeyCombo::matches(*combo, *binding));
}

bool KeyboardController::interruptSelectedSession(const QKeyEvent &)
{
    const auto interrupt = interruptFor(m_app);
    if (!interrupt)
        return false;
    // Sent without waiting for an answer; a computer that is not connected gets nothing, and
    // the key is swallowed all the same.
    if (interrupt->link->isConnected())
        interrupt->link->pressKey(interrupt->sessionId, interrupt->key);
    return true;
}

} // namespace quorvel
