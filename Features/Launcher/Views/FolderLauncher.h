#pragma once

// The folder launcher: one search field for a search word or a folder path, the folder rows
// in their sections, the agent picker with the set-up card of an agent that still needs
// installing or signing in, the problem line, and Cancel (with a cancel action) and Create.

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace quorvel {

namespace ui {
class LazyColumn;
}

class AgentSetupCard;
class FolderLauncherModel;
class LauncherHost;
class Watcher;
struct FolderChoice;

namespace ui {
class SegmentSwitch;
}

class FolderLauncher : public QWidget {
    Q_OBJECT

public:
    FolderLauncher(FolderLauncherModel *model, LauncherHost *host, bool cancellable, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_field; }
    QPushButton *createButton() const { return m_create; }
    // The agent picker; none until the link has said which agents it runs.
    ui::SegmentSwitch *agentSwitch() const { return m_agents; }
    // The rows shown, in order (tests and screenshots).
    QList<QWidget *> rows() const;

    // Create as Return and the Create button start it; the answer arrives later.
    void startCreate();
    // A row's context menu; none for a typed path.
    std::unique_ptr<QMenu> rowMenu(const FolderChoice &choice);

signals:
    void cancelled();
    void created(const QString &sessionId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void rebuildRows();
    // Scrolls the highlighted row into view when the highlight moved to it.
    void showHighlighted(const std::optional<QString> &key);
    void refreshAgents();
    void refreshSetup();
    bool browseHighlighted();
    void chooseFolder();
    void showMenu(const FolderChoice &choice, const QPoint &global);
    void pollSetup();

    FolderLauncherModel *m_model;
    LauncherHost *m_host;
    Watcher *m_watcher;
    QLineEdit *m_field;
    QScrollArea *m_scroll;
    QWidget *m_listContent;
    QVBoxLayout *m_list;
    // The rows, made only near where the list shows: a folder listed may hold thousands.
    ui::LazyColumn *m_rows;
    // Each block's folder id (none for a section's title), and the one highlighted.
    QStringList m_rowIds;
    std::optional<QString> m_highlightKey;
    QLabel *m_problem;
    AgentSetupCard *m_setupCard;
    QHBoxLayout *m_agentRow;
    ui::SegmentSwitch *m_agents = nullptr;
    QStringList m_agentOptions;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create;
    QTimer *m_poll;
    std::optional<QString> m_polledKind;
    bool m_polling = false;
    std::optional<QString> m_lastHighlight;
    QString m_rowsKey;
    // A change came while the launcher was hidden in a shown window.
    bool m_stale = false;
};

} // namespace quorvel
