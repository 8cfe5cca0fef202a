#pragma once

// The content of a plan tab: the plan bar over either the waiting message or the plan editor,
// with a refused save floating at the editor's bottom. It keeps no state of its own: every
// refresh derives what it shows from the host, the link that lists the session and that
// link's plan files client. While on screen it follows the session's plan on that client.

#include "Features/Plans/Views/PlanEditor.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Session.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class PlanHost;
class ToolComboButton;
class Watcher;

namespace ui {
class ElidedLabel;
class SegmentSwitch;
} // namespace ui

namespace views {

class PlanPublishButton;
class CommentsButton;
class CommentsColumnSlot;

// "Planning…" and the agent's line, "No plan yet.", or the update request.
class PlanWaiting : public QWidget {
    Q_OBJECT
public:
    explicit PlanWaiting(QWidget *parent = nullptr);
    void show(const std::optional<Session> &session, bool offered);
    QStringList lines() const;

private:
    QLabel *m_planning;
    QLabel *m_line;
};

class PlanBar : public QWidget {
    Q_OBJECT
public:
    PlanBar(PlanHost *host, QWidget *parent = nullptr);
    void show(const ToolTab &tab, const std::optional<PlanFile> &file, bool showsMarkdown);

    QString title() const;
    ui::ElidedLabel *fileLabel() const { return m_file; }
    ui::SegmentSwitch *viewSwitch() const { return m_switch; }
    ToolComboButton *buildButton() const { return m_build; }
    QToolButton *moreButton() const { return m_more; }
    ui::ElidedLabel *titleLabel() const { return m_title; }
    PlanPublishButton *publishButton() const { return m_publish; }
    CommentsButton *commentsButton() const { return m_comments; }
    // The More menu as it would open now.
    QMenu *moreMenu();

    void choose(bool markdown);
    void copyMarkdown();
    void showInFiles();
    void closePlan();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildBuildButton(bool hasPrompt, bool local, const QString &agent);

    PlanHost *m_host;
    ToolTab m_tab;
    std::optional<PlanFile> m_planFile;
    // The plan's full length when the one kept here is cut short: nothing is copied or built
    // from it then.
    std::optional<qint64> m_cutLength;
    QString m_sessionId;
    ui::ElidedLabel *m_title;
    ui::ElidedLabel *m_file;
    ui::SegmentSwitch *m_switch;
    PlanPublishButton *m_publish;
    CommentsButton *m_comments = nullptr;
    QWidget *m_buildSlot;
    ToolComboButton *m_build = nullptr;
    QString m_buildKey;
    QToolButton *m_more;
    QMenu *m_menu = nullptr;
};

class PlanPane : public QWidget {
    Q_OBJECT
public:
    PlanPane(QString group, ToolTab tab, PlanHost *host, QWidget *parent = nullptr);
    ~PlanPane() override;

    QString sessionId() const;
    PlanBar *bar() const { return m_bar; }
    CommentsColumnSlot *commentsSlot() const { return m_commentsSlot; }
    PlanWaiting *waiting() const { return m_waiting; }
    PlanTextEdit *editor() const { return m_editor; }
    PlanEditorCoordinator *coordinator() const { return m_coordinator; }
    bool showsEditor() const;
    // The refusal shown at the editor's bottom; empty when none.
    QString refusal() const;
    // Over the editor while the plan kept here is cut short, which is then read-only.
    QLabel *tooLongLine() const { return m_tooLong; }
    // What that line says of a plan of `length` characters.
    static QString tooLongWords(qint64 length);

    // Derives everything again; the watcher calls it once per event-loop turn after a change.
    void refresh();
    // A commented passage was clicked: while the plan is published (as of the last refresh) its
    // comments column opens at that thread, which is marked seen.
    void openComment(const QString &thread);
    // The passages the editor marks: the published plan's unresolved threads on passages.
    std::vector<PlanCommentPassage> commentPassages() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(MacLink *link);
    void unfollow();
    void watchLink(MacLink *link);
    void placeRefusal();

    QString m_group;
    ToolTab m_tab;
    PlanHost *m_host;
    QPointer<MacLink> m_link;
    QPointer<MacLink> m_followed;
    Watcher *m_watch;
    PlanBar *m_bar;
    QStackedWidget *m_body;
    PlanWaiting *m_waiting;
    QWidget *m_editorBox;
    PlanTextEdit *m_editor;
    PlanEditorCoordinator *m_coordinator;
    QLabel *m_refusal;
    QLabel *m_tooLong;
    CommentsColumnSlot *m_commentsSlot = nullptr;
    // The share link the plan was published to at the last refresh.
    std::optional<QString> m_publishedToken;
    QPointer<MacLink> m_publishedBy;
};

} // namespace views
} // namespace quorvel
