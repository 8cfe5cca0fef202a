#pragma once

// The comments button of a published canvas or plan tab's bar: the open comments of the
// link, a badge of its unread ones, and a click that shows or hides the link's column. It
// is not there while the tab is unpublished or the link's computer offers no comments.

#include "Features/Comments/Views/CommentsContext.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace quorvel::ui {
class IconImage;
}

namespace quorvel {
class Watcher;
}

namespace quorvel::views {

namespace commentskit {
class ThemedLabel;
class IconButton;
}

// The round badge of a number of unread comments.
class CommentCount : public QWidget {
    Q_OBJECT
public:
    explicit CommentCount(qint64 count, QWidget *parent = nullptr);
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qint64 m_count;
};

class CommentsButton : public QAbstractButton {
    Q_OBJECT
public:
    CommentsButton(CommentsContext *context, QString group, ToolTab tab, QWidget *parent = nullptr);

    void setTab(const QString &group, const ToolTab &tab);
    // Works everything out again now rather than at the next turn of the event loop.
    void refresh();

    // What is drawn, for tests and screenshots.
    bool isPresent() const { return m_token.has_value(); }
    qint64 openCount() const { return m_open; }
    qint64 unreadCount() const { return m_unread; }
    bool isShown() const { return m_shown; }
    CommentCount *badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QPointer<CommentsContext> m_context;
    QString m_group;
    ToolTab m_tab;
    Watcher *m_watcher;
    QPointer<MacComments> m_watched;
    std::optional<QString> m_token;
    std::optional<QString> m_followed;
    qint64 m_open = 0;
    qint64 m_unread = 0;
    bool m_shown = false;
    bool m_watcherArmed = false;
    ui::IconImage *m_icon; // a mark of the button, not a control of its own
    commentskit::ThemedLabel *m_number;
    CommentCount *m_badge;
};

} // namespace quorvel::views
