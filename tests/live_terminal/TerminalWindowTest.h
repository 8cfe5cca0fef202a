#pragma once

// The assembled window of a live-terminal test: its rows and terminals as they show, a click
// at a point of a widget and a line typed at the window, wherever the keyboard's focus is.

#include "../shell/RunningApp.h"

#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"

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
};

} // namespace quorvel::test
