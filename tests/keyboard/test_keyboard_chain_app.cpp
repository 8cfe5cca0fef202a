// One Tab chain through the assembled application against the stand-in service, with real key
// events: from a composer, the top row, a sidebar row or the toolbox, Tab reaches the selected
// pane's question card and its composer, walk after walk while the service changes what it
// serves, and every stop is a named control a screen reader holds in its tree; so is every menu
// while it is open.

#include "TestApplication.h"
#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/WindowTopRow.h"

#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Views/ToolTabView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

enum class Start { composer, topRow, sidebarRow, toolbox };

QJsonObject askingSession()
{
    QJsonObject s = standinSession(u"s1"_s, u"waiting"_s, u"g"_s);
    s.insert(u"waitingFor"_s, u"answer"_s);
    const QJsonObject question {{u"promptId"_s, u"q1"_s}, {u"kind"_s, u"question"_s}, {u"since"_s, u"2026-01-01T10:00:00.000Z"_s},
                                {u"questions"_s, QJsonArray {QJsonObject {{u"question"_s, u"Which format?"_s}, {u"multiSelect"_s, false},
                                                                          {u"options"_s, QJsonArray {QJsonObject {{u"label"_s, u"Markdown"_s}},
                                                                                                     QJsonObject {{u"label"_s, u"HTML"_s}}}}}}}};
    return {{u"session"_s, s}, {u"prompts"_s, QJsonArray {question}}};
}

QString describe(const QWidget *w)
{
    if (!w)
        return u"(none)"_s;
    QString text = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text += u" \""_s + b->text() + u'"';
    return text;
}

// What is wrong with `w` as a Tab stop a screen reader follows, if anything: it has an object name,
// an interface with a name and a role, and each of its ancestors' interfaces holds it as a
// child up to its window's.
QString stopFault(QWidget *w)
{
    if (!w)
        return u"no stop"_s;
    if (w->objectName().isEmpty())
        return u"no object name"_s;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface || !iface->isValid())
        return u"no accessible object"_s;
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        return u"no accessible name"_s;
    if (iface->role() == QAccessible::NoRole || iface->role() == QAccessible::Client)
        return u"no role"_s;
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(w->window());
    QAccessibleInterface *child = iface;
    for (int depth = 0; depth < 200; ++depth) {
        if (child == window || child->object() == w->window())
            return {};
        QAccessibleInterface *parent = child->parent();
        if (!parent)
            return u"out of the tree under "_s + describe(qobject_cast<QWidget *>(child->object()));
        if (parent->indexOfChild(child) < 0)
            return u"not a child of "_s + describe(qobject_cast<QWidget *>(parent->object()));
        child = parent;
    }
    return u"no way up to the window"_s;
}

// Whether walking down from the application's root meets `wanted`.
bool treeHolds(QAccessibleInterface *face, QAccessibleInterface *wanted, int depth = 0)
{
    if (!face || depth > 64)
        return false;
    if (face == wanted || (face->object() && face->object() == wanted->object()))
        return true;
    for (int i = 0; i < face->childCount(); ++i)
        if (treeHolds(face->child(i), wanted, depth + 1))
            return true;
    return false;
}

enum class Menu { toolboxAdd, groupMore, sessionRow };

} // namespace

class TestKeyboardChainApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    int m_served = 0;

    MainWindow *window() const { return m_running->window(); }

    views::PanePromptCard *card() const
    {
        for (auto *c : window()->findChildren<views::PanePromptCard *>())
            if (c->isVisible())
                return c;
        return nullptr;
    }
    QWidget *composer() const { return window()->findChild<QWidget *>(u"composer-s1"_s); }

    // The first control of the top row Tab stops at.
    QWidget *topRowStop() const
    {
        auto *row = window()->findChild<SessionsTopRow *>();
        if (!row)
            return nullptr;
        for (QWidget *w = row->nextInFocusChain(); w && w != row; w = w->nextInFocusChain())
            if (row->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    }
    // The selected session's card in the sidebar.
    QWidget *sidebarStop() const
    {
        auto *sidebar = window()->findChild<SidebarView *>();
        if (!sidebar)
            return nullptr;
        for (auto *card : sidebar->findChildren<SidebarRowButton *>())
            if (card->isVisible() && card->session().id == u"s1"_s)
                return card;
        return nullptr;
    }
    QWidget *toolboxStop() const
    {
        for (ToolTabView *t : window()->findChildren<ToolTabView *>())
            if (t->isVisible() && (t->focusPolicy() & Qt::TabFocus))
                return t;
        return nullptr;
    }

    // The keyboard where the walk starts, as the person puts it there: a click in the composer,
    // Tab's own focus elsewhere.
    bool startAt(Start start)
    {
        if (start == Start::composer) {
            QWidget *edit = composer();
            if (!edit || !edit->isVisible())
                return false;
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, edit->height() / 2));
            return QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 5000);
        }
        QWidget *at = start == Start::topRow ? topRowStop() : start == Start::sidebarRow ? sidebarStop() : toolboxStop();
        if (!at)
            return false;
        at->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == at; }, 5000);
    }

    // Starts the window with the asking session selected and its card shown.
    bool startWindow()
    {
        QJsonArray conversations;
        for (int i = 0; i < 3; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s}, {u"cwd"_s, u"/home/ada/web-shop"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s}, {u"updatedAt"_s, u"now-5m"_s}});
        m_running = std::make_unique<RunningApp>(m_dir->path());
        if (!m_running->start({askingSession(), standinSession(u"s2"_s, u"idle"_s, u"g"_s), standinSession(u"s3"_s, u"idle"_s, u"h"_s)},
                              std::nullopt,
                              {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}},
                               {u"daemon"_s, QJsonObject {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"groupNames"_s, 1}}}}))
            return false;
        window()->resize(1400, 900);
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()))
            return false;
        m_running->state()->selection().setSelection(u"s1"_s);
        return QTest::qWaitFor([&] { return card() && composer() && composer()->isVisible(); }, 15000);
    }

    // The service tells of a change to other sessions than the selected one: a status and a last
    // line, as an agent at work sends them, or a session that comes and goes.
    void serveAChange()
    {
        ++m_served;
        // Every third change a session comes to the sidebar, and goes with the next.
        if (m_served % 3 == 0) {
            m_running->push({{u"type"_s, u"session.updated"_s},
                             {u"session"_s, standinSession(u"n%1"_s.arg(m_served), u"working"_s, u"h"_s)}});
            return;
        }
        if (m_served % 3 == 1 && m_served > 1) {
            m_running->push({{u"type"_s, u"session.removed"_s}, {u"sessionId"_s, u"n%1"_s.arg(m_served - 1)}});
            return;
        }
        const QString id = m_served % 2 ? u"s2"_s : u"s3"_s;
        QJsonObject s = standinSession(id, m_served % 3 ? u"working"_s : u"idle"_s, id == u"s2"_s ? u"g"_s : u"h"_s);
        s.insert(u"lastLine"_s, u"Step %1 of the refund work."_s.arg(m_served));
        m_running->push({{u"type"_s, u"session.updated"_s}, {u"session"_s, s}});
    }

    // Presses Tab where the keyboard is, as the keyboard would, and answers the new focus.
    static QWidget *tab()
    {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : QApplication::activeWindow(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        quorvel::test::forgetSettings();
    }
    void cleanup() { m_running.reset(); }

    void tabReachesTheCardAndComposer_data()
    {
        QTest::addColumn<int>("start");
        QTest::newRow("from the composer") << int(Start::composer);
        QTest::newRow("from the top row") << int(Start::topRow);
        QTest::newRow("from a sidebar row") << int(Start::sidebarRow);
        QTest::newRow("from the toolbox") << int(Start::toolbox);
    }
    void tabReachesTheCardAndComposer()
    {
        QFETCH(int, start);
        QVERIFY(startWindow());
        Application *state = m_running->state();
        if (Start(start) == Start::toolbox) {
            state->toolbox()->toggleToolbox();
            QTRY_VERIFY_WITH_TIMEOUT(toolboxStop(), 10000);
        }
        QTest::qWait(300);

        for (int run = 0; run < 20; ++run) {
            QVERIFY2(startAt(Start(start)), qPrintable(u"run %1: the walk's start is not there"_s.arg(run)));
            QStringList walk {describe(QApplication::focusWidget())};
            QStringList faults;
            bool cardMet = false;
            bool composerMet = Start(start) == Start::composer;
            for (int i = 0; i < 90 && !(cardMet && composerMet); ++i) {
                // The service changes what it serves at a different point of each walk.
                if (i == run % 8)
                    serveAChange();
                QWidget *w = tab();
                walk << describe(w);
                if (const QString fault = stopFault(w); !fault.isEmpty())
                    faults << walk.last() + u": "_s + fault;
                cardMet |= card() && w && card()->isAncestorOf(w);
                composerMet |= w && w == composer();
            }
            const QString told = u"run %1\nfaults:\n%2\nwalk:\n%3"_s.arg(run).arg(faults.join(u'\n'), walk.join(u'\n'));
            QVERIFY2(faults.isEmpty(), qPrintable(told));
            QVERIFY2(cardMet && composerMet, qPrintable(told));
        }
    }

    // Each menu a person opens is in the accessibility tree while it is open, under what opened
    // it: the toolbox's Add menu opened with Space, a group's "···" menu and a session row's menu
    // from the pointer.
    void openMenusAreInTheTree_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("the toolbox's Add menu") << int(Menu::toolboxAdd);
        QTest::newRow("a group's More menu") << int(Menu::groupMore);
        QTest::newRow("a session row's menu") << int(Menu::sessionRow);
    }
    void openMenusAreInTheTree()
    {
        QFETCH(int, which);
        QVERIFY(startWindow());
        QWidget *opener = nullptr;
        if (Menu(which) == Menu::toolboxAdd) {
            m_running->state()->toolbox()->toggleToolbox();
            QTRY_VERIFY_WITH_TIMEOUT(opener = [this]() -> QWidget * {
                for (QWidget *w : window()->findChildren<QWidget *>(u"AddToolMenu"_s))
                    if (w->isVisible())
                        return w;
                return nullptr;
            }(), 10000);
        } else if (Menu(which) == Menu::groupMore) {
            for (QWidget *w : window()->findChildren<QWidget *>(u"groupMore"_s))
                if (w->isVisible() && !opener)
                    opener = w;
        } else {
            opener = sidebarStop();
        }
        QVERIFY(opener);
        QTest::qWait(300);

        // Looked at while it is open (a menu may hold the event loop until it closes), then closed.
        QString found = u"no menu opened"_s;
        bool looked = false;
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || looked)
                return;
            looked = true;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(menu);
            if (!face)
                found = u"the open menu has no accessible object"_s;
            else if (!treeHolds(QAccessible::queryAccessibleInterface(qApp), face))
                found = u"the open menu is not in the tree"_s;
            else if (menu->actions().isEmpty())
                found = u"the open menu holds nothing"_s;
            else
                found.clear();
            menu->close();
        });
        poll->start(50);
        if (Menu(which) == Menu::toolboxAdd) {
            opener->setFocus(Qt::TabFocusReason);
            QTest::keyClick(opener, Qt::Key_Space);
        } else if (Menu(which) == Menu::groupMore) {
            QTest::mouseClick(opener, Qt::LeftButton);
        } else {
            const QPoint at(opener->width() / 2, opener->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, opener->mapToGlobal(at));
            QApplication::sendEvent(opener, &event);
        }
        QTRY_VERIFY_WITH_TIMEOUT(looked, 10000);
        delete poll;
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }
};

QTEST_MAIN(TestKeyboardChainApp)
#include "test_keyboard_chain_app.moc"
