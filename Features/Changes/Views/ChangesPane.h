#pragma once

// The content of a changes tab: the git work of one session, read-only. `ChangesPane` finds
// the session behind the tab; `ChangesTab` shows it (header, files and commits, the diff of the
// selected file, the service's refusal, the footer with the branch words, "Ask to Commit" and
// the push control). It asks the session's computer when it comes on screen, when the
// session's summary changes and on clicks; it never polls.

#include "Features/Changes/Model/MacChanges.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Link/MacLink.h"
#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {
class ChangesHost;
class PaneLabel;
class Watcher;
namespace ui {
class CapsuleButton;
class MiniSpinner;
}
} // namespace quorvel

namespace quorvel::views {

class DiffLinesView;
class ChangesSplit;

// A centred title and detail.
class ChangesNote : public QWidget {
public:
    ChangesNote(QWidget *parent = nullptr);
    void set(const QString &title, const QString &detail);
    QString title() const;
    QString detail() const;

private:
    QLabel *m_title;
    QLabel *m_detail;
};

class ChangesTab : public QWidget {
    Q_OBJECT
public:
    ChangesTab(MacLink *link, const QString &sessionId, ChangesHost *host, QWidget *parent = nullptr);

    MacLink *link() const { return m_link; }
    const QString &sessionId() const { return m_sessionId; }
    const std::optional<MacChanges::DiffKey> &selected() const { return m_selected; }
    const std::optional<QString> &openCommit() const { return m_openCommit; }

    void select(const MacChanges::DiffKey &key);
    void toggleCommit(const QString &hash);
    void askToCommit();
    void askAbout(const DiffLine &line);
    void copyPath();
    void push();

    // What shows in the main area: "note", "spinner" or "lists".
    QString mainState() const;
    ChangesNote *note() const { return m_note; }
    QWidget *fileList() const;
    DiffLinesView *diffView() const { return m_diff; }
    QWidget *diffArea() const;
    ui::CapsuleButton *askToCommitButton() const;
    ui::CapsuleButton *pushButton() const;
    QWidget *pushingMark() const;
    QString refusalText() const;
    QString branchWords() const;
    bool isStacked() const;

    // "Nothing changed"'s detail for a session's summary and folder.
    static QString sameAsLastCommit(const Session &session);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void selectFirstFile(const std::optional<ChangesList> &list);
    void askList();
    void askDiff(const MacChanges::DiffKey &key);
    void rebuildList(const ChangesList &list);
    void handDraft(const QString &text);
    MacChanges *client() const;

    QPointer<MacLink> m_link;
    QString m_sessionId;
    ChangesHost *m_host;
    Session m_session;
    std::optional<MacChanges::DiffKey> m_selected;
    std::optional<QString> m_openCommit;
    bool m_shown = false;
    std::optional<std::optional<SessionChanges>> m_lastSummary;
    std::optional<std::optional<ChangesList>> m_lastList;
    Watcher *m_watcher;
    // The rows' inputs last built, so an equal redraw keeps the rows (and their hover).
    struct RowsKey {
        std::optional<ChangesList> list;
        std::optional<std::vector<ChangedFile>> openFiles;
        std::optional<MacChanges::DiffKey> selected;
        std::optional<QString> openCommit;
        bool upstream = false;
        bool operator==(const RowsKey &) const = default;
    };
    std::optional<RowsKey> m_rowsKey;

    PaneLabel *m_branch;
    PaneLabel *m_title;
    QStackedWidget *m_main;
    ChangesNote *m_note;
    QWidget *m_spinnerPage;
    ChangesSplit *m_split;
    QScrollArea *m_listScroll;
    QWidget *m_listContent;
    QVBoxLayout *m_listRows;
    QWidget *m_diffArea;
    QWidget *m_diffHeader;
    PaneLabel *m_diffHash;
    PaneLabel *m_diffPath;
    DiffLinesView *m_diff;
    PaneLabel *m_refusal;
    PaneLabel *m_branchWords;
    ui::CapsuleButton *m_askToCommit;
    ui::CapsuleButton *m_push;
    QWidget *m_pushing;
};

class ChangesPane : public QWidget {
    Q_OBJECT
public:
    ChangesPane(const QString &group, const ToolTab &tab, ChangesHost *host, QWidget *parent = nullptr);
    ChangesTab *shownTab() const { return m_tab; }
    ChangesNote *shownNote() const;

private:
    void refresh();

    QString m_group;
    ToolTab m_tab_;
    ChangesHost *m_host;
    Watcher *m_watcher;
    ChangesNote *m_note;
    QPointer<ChangesTab> m_tab;
};

} // namespace quorvel::views
