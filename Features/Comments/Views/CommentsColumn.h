#pragma once

// The comments column beside a published canvas or plan tab: its header (counts, the
// open/resolved switch, hide), the link's threads of the chosen kind, the service's error
// for the link, and at the bottom the dismissed line or "Send All … to Chat". Rows are kept
// by thread id, so a new list rebuilds only the rows whose threads changed.

#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsContext.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <map>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace quorvel {
class Watcher;
}

namespace quorvel::views {

class DismissedLine;

class CommentsHeader : public QWidget {
    Q_OBJECT
public:
    CommentsHeader(CommentsContext *context, QWidget *parent = nullptr);
    void set(const QString &token, qint64 open, qint64 resolved, bool showsResolved);
    QAbstractButton *openSegment() const;
    QAbstractButton *resolvedSegment() const;
    QAbstractButton *hideButton() const { return m_hide; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<CommentsContext> m_context;
    QString m_token;
    class HeaderSegment *m_open = nullptr;
    class HeaderSegment *m_resolved = nullptr;
    QAbstractButton *m_hide = nullptr;
    QWidget *m_switch = nullptr;
};

class CommentsColumn : public QWidget {
    Q_OBJECT
public:
    CommentsColumn(CommentsContext *context, QString group, ToolTab tab, std::optional<QString> planText = {},
                   QWidget *parent = nullptr);
    ~CommentsColumn() override;

    void setPlanText(std::optional<QString> text);
    // Draws again now rather than at the next turn of the event loop.
    void refresh();

    // What the person sees, for tests and screenshots.
    bool hasLink() const { return m_token.has_value(); }
    CommentsHeader *header() const { return m_header; }
    std::vector<CommentThreadRow *> rows() const;
    CommentThreadRow *row(const QString &threadId) const;
    bool showsSpinner() const;
    QString emptyText() const;
    std::optional<QString> errorText() const;
    // The sentence of the last comment action that failed, shown under the list.
    std::optional<QString> problemText() const;
    DismissedLine *dismissedLine() const { return m_dismissedLine; }
    std::optional<QString> dismissed() const { return m_dismissed; }
    QAbstractButton *sendAllButton() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Where the last scroll to an opened thread was headed.
    std::optional<int> scrollTarget() const { return m_scrollTarget; }
    void dismiss(const QString &threadId);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void undo();
    void scrollTo(const QString &threadId);
    void placeBottom(bool showSendAll, qint64 shownCount, bool canChat);

    QPointer<CommentsContext> m_context;
    QString m_group;
    ToolTab m_tab;
    std::optional<QString> m_planText;
    Watcher *m_watcher = nullptr;
    QPointer<MacComments> m_watched;
    std::optional<QString> m_token;
    std::optional<QString> m_followed;
    std::optional<CommentsLink> m_link;
    std::vector<CommentThread> m_ordered;

    CommentsHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_problem = nullptr;
    QWidget *m_sendAllBox = nullptr;
    QAbstractButton *m_sendAll = nullptr;
    DismissedLine *m_dismissedLine = nullptr;
    std::map<QString, QPointer<CommentThreadRow>> m_rows;
    std::vector<QString> m_order;

    std::optional<QString> m_dismissed;
    QTimer m_dismissTimer;
    bool m_seenActive = false;
    std::optional<QString> m_active;
    std::optional<int> m_scrollTarget;
    QPointer<QVariantAnimation> m_scrollAnimation;
};

} // namespace quorvel::views
