#pragma once

// Running one command of the assembled application and telling what it led to: a window or
// dialog with content, a change of the application's state or settings, a page opened through
// the desktop, the application asked to quit, the main window brought forward, or a frame that
// one of the stand-in services received. A command that shows an empty stand-in of a view that
// is not in the build leads nowhere, whatever else it does.

#include "../shell/RunningApp.h"

#include "App/LivePages.h"
#include "App/Placeholder.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

namespace quorvel::test {

// Notes the signals of the objects it watches (by class and signal name), the settings written,
// the pages opened through the desktop and the application's requests to quit (which it
// swallows). What it is told is noise is not noted.
class EffectWatch : public QObject {
    Q_OBJECT
public:
    QStringList seen;
    QSet<QString> noise;
    int pagesOpened = 0;
    int quitRequests = 0;

    void watchSignals(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        const QMetaMethod hit = staticMetaObject.method(staticMetaObject.indexOfSlot("hit()"));
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(object, meta->method(i), this, hit);
    }
    void watchSettings(SettingsStore *store)
    {
        connect(store, &SettingsStore::valueChanged, this, [this](const QString &key) { note(QStringLiteral("setting ") + key); });
    }
    void note(const QString &what)
    {
        if (!noise.contains(what))
            seen << what;
    }

public slots:
    void hit()
    {
        const QObject *from = sender();
        if (!from)
            return;
        note(QString::fromLatin1(from->metaObject()->className()) + QStringLiteral("::")
             + QString::fromLatin1(from->metaObject()->method(senderSignalIndex()).name()));
    }
    void openPage(const QUrl &) { ++pagesOpened; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Quit)
            return false;
        ++quitRequests;
        return true;
    }
};

inline bool isPlaceholder(const QWidget *w) { return qobject_cast<const Placeholder *>(w) != nullptr; }

// Whether any widget up to the window is a placeholder.
inline bool insidePlaceholder(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (isPlaceholder(w))
            return true;
    return false;
}

// A window has content when it holds a visible widget with nothing inside it (one that draws
// itself: a label, a field, a button) that is not a placeholder's.
inline bool hasContent(const QWidget *window)
{
    if (const auto *menu = qobject_cast<const QMenu *>(window)) {
        for (const QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                return true;
        return false;
    }
    // A window with no widget inside draws itself (the shelf's strip of counts).
    bool anyChild = false;
    for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        anyChild = anyChild || child->isVisible();
    if (!anyChild)
        return !isPlaceholder(window);
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || insidePlaceholder(w))
            continue;
        bool leaf = true;
        for (const QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                leaf = false;
        if (leaf)
            return true;
    }
    return false;
}

inline QList<QPointer<QWidget>> shownWidgets(const std::function<bool(const QWidget *)> &which)
{
    QList<QPointer<QWidget>> out;
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && which(w))
            out << w;
    return out;
}

// A service whose received frames count as effects: its name in the report, how to read and
// forget what it received.
struct WatchedService {
    QString name;
    std::function<QJsonArray()> received;
    std::function<void()> forget;
};

// What one command led to.
struct Effect {
    QStringList seen;          // signals, settings, windows, pages, quits, activation
    QStringList placeholders;  // empty stand-ins of views it showed
    std::map<QString, QStringList> frames; // by service: the types of the frames it received
    QList<QPointer<QMenu>> menus;           // menus it opened, put away, to be walked
    QList<QPointer<QMenu>> passing;         // those of them to delete once walked
    bool waitedForFrames = false;

    bool somewhere() const
    {
        if (!placeholders.isEmpty())
            return false;
        if (!seen.isEmpty())
            return true;
        for (const auto &[service, types] : frames)
            if (!types.isEmpty())
                return true;
        return false;
    }
    QString why() const
    {
        return placeholders.isEmpty() ? QStringLiteral("does nothing") : QStringLiteral("shows ") + placeholders.join(QStringLiteral(", "));
    }
    QString what() const
    {
        QStringList out = seen;
        for (const auto &[service, types] : frames)
            for (const QString &type : types)
                out << service + QStringLiteral(" received ") + type;
        return out.join(QStringLiteral(", "));
    }
};

class CommandWalk {
public:
    explicit CommandWalk(RunningApp *running) : m_running(running) {}
    ~CommandWalk() { stop(); }

    // Watches the state, the application object and the settings, the desktop's pages and the
    // application's quit requests, and the frames of this computer's service.
    void start()
    {
        m_watch = new EffectWatch;
        m_watch->watchSignals(m_running->state());
        m_watch->watchSignals(&m_running->state()->presentation());
        m_watch->watchSignals(&m_running->state()->selection());
        m_watch->watchSignals(&m_running->state()->runtime());
        m_watch->watchSignals(&m_running->state()->livePages());
        m_watch->watchSignals(m_running->app());
        m_watch->watchSettings(SettingsStore::standard());
        qApp->installEventFilter(m_watch);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), m_watch, "openPage");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), m_watch, "openPage");
        RunningApp *running = m_running;
        services.push_back({QStringLiteral("this computer"), [running] { return running->receivedFrames(); },
                            [running] { running->forgetFrames(); }});
    }
    void stop()
    {
        if (!m_watch)
            return;
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        qApp->removeEventFilter(m_watch);
        delete m_watch;
        m_watch = nullptr;
    }
    EffectWatch *watch() const { return m_watch; }

    // Learns what changes while nothing is done, for this long, and ignores it from then on:
    // clocks, reconciling timers and the like are no command's effect.
    void learnNoise(int ms)
    {
        for (WatchedService &s : services)
            s.forget();
        m_watch->seen.clear();
        QTest::qWait(ms);
        for (const QString &s : std::as_const(m_watch->seen))
            m_watch->noise.insert(s);
        m_watch->seen.clear();
        for (WatchedService &s : services)
            for (const QJsonValue &frame : s.received())
                ignoredFrames.insert(frame[QLatin1String("type")].toString());
    }

    // Runs one command and tells what it led to. A dialog or menu that runs its own loop is
    // looked at and closed from inside it; windows it opened are closed after; menus it opened
    // are put away, kept, for their items to be run one by one. `ignore` names signals that
    // are the means of the command rather than its effect (the palette closing as its row runs).
    Effect run(const std::function<void()> &act, const QSet<QString> &ignore = {}, bool waitForFrames = true)
    {
        for (WatchedService &s : services)
            s.forget();
        const auto windowsBefore = shownWidgets([](const QWidget *w) { return w->isWindow(); });
        const auto placeholdersBefore = shownWidgets(isPlaceholder);
        const QPointer<QWidget> activeBefore = QApplication::activeWindow();
        m_watch->seen.clear();
        const int pagesBefore = m_watch->pagesOpened;
        const int quitsBefore = m_watch->quitRequests;

        Effect effect;
        QList<QPointer<QWidget>> opened;
        bool windowWithContent = false;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
            for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activePopupWidget()}) {
                if (!w || windowsBefore.contains(w) || opened.contains(w))
                    continue;
                opened << w;
                if (hasContent(w))
                    windowWithContent = true;
                else
                    effect.placeholders << w->objectName() + QStringLiteral(" (empty)");
                w->close();
            }
        });
        closer.start();
        // Inside the application's own loop, where asking it to quit is heard.
        QTimer::singleShot(0, qApp, [&] {
            act();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        closer.stop();
        QStringList seen = m_watch->seen;
        QTest::qWait(50);

        const qsizetype closedInside = opened.size();
        for (const QPointer<QWidget> &w : shownWidgets([](const QWidget *w) { return w->isWindow(); }))
            if (!windowsBefore.contains(w) && !opened.contains(w))
                opened << w;
        for (const QPointer<QWidget> &w : shownWidgets(isPlaceholder))
            if (!placeholdersBefore.contains(w))
                effect.placeholders << w->objectName();
        for (qsizetype i = 0; i < opened.size(); ++i) {
            const QPointer<QWidget> &w = opened[i];
            if (!w)
                continue;
            if (auto *menu = qobject_cast<QMenu *>(w.data()))
                effect.menus << menu;
            if (i < closedInside)
                continue;
            if (hasContent(w))
                windowWithContent = true;
            else
                effect.placeholders << w->objectName() + QStringLiteral(" (empty)");
        }
        for (const QString &s : std::as_const(seen))
            if (!ignore.contains(s) && !effect.seen.contains(s))
                effect.seen << s;
        if (windowWithContent)
            effect.seen << QStringLiteral("a window with content");
        if (m_watch->pagesOpened != pagesBefore)
            effect.seen << QStringLiteral("a page opened");
        if (m_watch->quitRequests != quitsBefore)
            effect.seen << QStringLiteral("asked to quit");
        if (QApplication::activeWindow() == m_running->window() && activeBefore != m_running->window())
            effect.seen << QStringLiteral("the main window brought forward");

        // What travels to the services; waited for only when nothing else showed. Subscribing,
        // marking seen and a terminal's own traffic follow what is on screen, not a command.
        const auto collect = [&] {
            bool any = false;
            for (WatchedService &s : services) {
                QStringList types;
                for (const QJsonValue &frame : s.received()) {
                    const QString type = frame[QLatin1String("type")].toString();
                    if (!ignoredFrames.contains(type) && !type.startsWith(QLatin1String("term.")))
                        types << type;
                }
                any = any || !types.isEmpty();
                effect.frames[s.name] = types;
            }
            return any;
        };
        // A page's own work (a reload starting) tells late too.
        if (!collect() && waitForFrames && effect.placeholders.isEmpty() && effect.seen.isEmpty()) {
            effect.waitedForFrames = true;
            (void)QTest::qWaitFor([&] { return collect() || !m_watch->seen.isEmpty(); }, 2000);
            for (const QString &s : std::as_const(m_watch->seen))
                if (!ignore.contains(s) && !effect.seen.contains(s))
                    effect.seen << s;
        }

        for (const QPointer<QWidget> &w : opened)
            if (w && !qobject_cast<QMenu *>(w.data()) && w != m_running->window())
                w->close();
        // A menu is put away, kept, before its items are run one by one; one that was to go
        // when closed goes once they have run (the caller's part).
        for (const QPointer<QMenu> &menu : std::as_const(effect.menus)) {
            if (!menu)
                continue;
            if (menu->testAttribute(Qt::WA_DeleteOnClose))
                effect.passing << menu;
            menu->setAttribute(Qt::WA_DeleteOnClose, false);
            menu->hide();
        }
        QTest::qWait(20);
        return effect;
    }

    std::vector<WatchedService> services;
    QSet<QString> ignoredFrames {QStringLiteral("subscribe"), QStringLiteral("unsubscribe"), QStringLiteral("seen"), QStringLiteral("ping")};

private:
    RunningApp *m_running;
    EffectWatch *m_watch = nullptr;
};

// The chosen item of an exclusive group: choosing it again changes nothing by design.
inline bool isChosenItem(const QAction *a) { return a->isChecked() && a->actionGroup() && a->actionGroup()->isExclusive(); }

// A menu bar item found again by its titles. The bar's menus are built anew whenever what they
// show changes (focus settling on a selected session's composer, say), which can happen between
// choosing an item and running it; the new item is the same command.
inline QAction *barItem(QMenuBar *bar, const QStringList &titles)
{
    if (titles.isEmpty())
        return nullptr;
    QAction *found = nullptr;
    QList<QAction *> level = bar->actions();
    for (const QString &title : titles) {
        found = nullptr;
        for (QAction *a : level)
            if (a->menu() ? a->menu()->title() == title || a->text() == title : a->text() == title)
                found = a;
        if (!found)
            return nullptr;
        level = found->menu() ? found->menu()->actions() : QList<QAction *> {};
    }
    return found && !found->menu() && found->isEnabled() ? found : nullptr;
}

} // namespace quorvel::test
