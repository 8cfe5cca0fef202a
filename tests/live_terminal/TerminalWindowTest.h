#pragma once

// The assembled window of a live-terminal test: its rows and terminals as they show, a click
// at a point of a widget and a line typed at the window, wherever the keyboard's focus is.

#include "../shell/RunningApp.h"
#include "TerminalPicture.h"

#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QJsonArray>
#include <QPointer>

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvel::test {

class TerminalWindowTest : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }

    // What every test of a terminal window does first, before each function and after it.
    static void prepareApplication()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void freshFolder() { m_dir = std::make_unique<QTemporaryDir>(); }
    void closeWindow()
    {
        m_running.reset();
        m_dir.reset();
    }

    void click(QWidget *target, QPoint at)
    {
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, target->mapTo(window(), at));
    }

    // Typed at the window, as the keyboard does: the keys go wherever the focus is.
    void typeLine(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
    }

    SidebarRowButton *sidebarRow(const QString &id) const
    {
        for (SidebarRowButton *row : window()->findChildren<SidebarRowButton *>())
            if (row->session().id == id && row->isVisible())
                return row;
        return nullptr;
    }

    PaneLiveTerminal *terminalOf(const QString &id) const
    {
        for (PaneLiveTerminal *live : window()->findChildren<PaneLiveTerminal *>())
            if (live->session().id == id && live->isVisible() && live->terminalView())
                return live;
        return nullptr;
    }

    // The application on the stand-in with the shell session "logs" of group g and `others`,
    // in terminal view, "logs" chosen in the sidebar and clicked into once its prompt shows:
    // its terminal, holding the keyboard; null where any of that did not come.
    TerminalView *startInShellTerminal(const QJsonArray &others = {})
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QJsonObject logs = standinSession(QStringLiteral("logs"), QStringLiteral("idle"), QStringLiteral("g"));
        logs.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        QJsonArray sessions {logs};
        for (const QJsonValue &s : others)
            sessions.append(s);
        if (!m_running->start(sessions))
            return nullptr;
        sessionViewMode::write(SessionViewMode::terminal);
        window()->resize(1400, 800);
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()) || !QTest::qWaitFor([&] { return sidebarRow(QStringLiteral("logs")); }, 10000))
            return nullptr;
        click(sidebarRow(QStringLiteral("logs")), QPoint(30, 12));
        QPointer<TerminalView> view;
        const auto prompted = [&] {
            view = terminalOf(QStringLiteral("logs")) ? terminalOf(QStringLiteral("logs"))->terminalView() : nullptr;
            return view && screenText(view).contains(QLatin1Char('$'));
        };
        if (!QTest::qWaitFor(prompted, 15000))
            return nullptr;
        click(view, QPoint(40, 40));
        if (!QTest::qWaitFor([&] { return view && QApplication::focusWidget() == view; }, 5000))
            return nullptr;
        return view;
    }
};

} // namespace quorvel::test
