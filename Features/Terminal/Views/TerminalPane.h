#pragma once

// The view of a toolbox terminal tab: a bar (icon, title, folder and the "More" menu) over
// the tab's panes stacked top to bottom, one live terminal per pane session, or a message
// while the terminal is waited for or the computer cannot give one. Panes keep their views
// while their session ids stay in the tab, wherever they move.

#include "Features/Terminal/Views/LiveTerminalHost.h"
#include "Features/Terminal/Views/TerminalSuggestions.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class TerminalHost;

// A pane's live terminal: the shell theme, the keyboard when it is the tab's recorded pane
// (or the first without a record), and the registry entry while it is on screen.
class ToolboxLiveTerminal : public LiveTerminalHost {
    Q_OBJECT
public:
    ToolboxLiveTerminal(TerminalHost *host, MacLink *link, QString sessionId, QString group, ToolTab tab, bool isFirst,
                        QWidget *parent = nullptr);
    ~ToolboxLiveTerminal() override;
    void setPlace(const ToolTab &tab, bool isFirst);
    const QString &sessionId() const { return m_sessionId; }
    TerminalSuggestions *suggestions() const { return m_suggestions; }

    static constexpr int kFocusTries = 20;

protected:
    TerminalTheme theme(bool light) const override;
    QString noticeText(const QString &reason) const override;
    void clicked() override;
    void built() override;
    void tearingDown() override;
    void themeChanged(const TerminalTheme &theme) override;

private:
    bool shouldTakeFocus() const;

    QPointer<TerminalSuggestions> m_suggestions;
    QPointer<TerminalHost> m_host;
    QString m_group;
    ToolTab m_tab;
    bool m_isFirst = false;
};

// "Waiting for the terminal…" with a spinner, or the fixed text of a computer too old.
class TerminalUnavailable : public QWidget {
    Q_OBJECT
public:
    explicit TerminalUnavailable(bool isStarting, QWidget *parent = nullptr);
    bool isStarting() const { return m_starting; }
    QString text() const;

private:
    bool m_starting;
    QLabel *m_text = nullptr;
};

class TerminalPane : public QWidget {
    Q_OBJECT
public:
    TerminalPane(TerminalHost *host, QString group, ToolTab tab, QWidget *parent = nullptr);

    const ToolTab &tab() const { return m_tab; }
    QString title() const;
    QString folder() const;
    QString folderTip() const;
    // The shown panes by session id: a live terminal, or a waiting message.
    std::vector<QWidget *> panes() const;
    ToolboxLiveTerminal *pane(const QString &sessionId) const;
    QWidget *unavailable() const;
    // The bar's menu as it is built when it opens.
    QMenu *makeMenu(QWidget *parent);
    void refresh();

private:
    QPointer<TerminalHost> m_host;
    QString m_group;
    ToolTab m_tab;
    QLabel *m_title = nullptr;
    QLabel *m_folder = nullptr;
    QToolButton *m_more = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_message;
    std::vector<std::pair<QString, QPointer<QWidget>>> m_panes;
};

} // namespace quorvel
