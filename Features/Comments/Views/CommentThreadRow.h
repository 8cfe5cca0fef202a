#pragma once

// One thread of the comments column: closed, its place or passage, its first comment and
// the reply count; open, every comment, the reply field and the thread's actions. The row
// keeps the typed reply, whether it is being sent and the last failure across closing and
// opening; the column gives it everything else and keeps it by thread id.

#include "Features/Comments/Views/CommentsContext.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace quorvel::ui {
class ElidedLabel;
}

namespace quorvel::views {

class CommentMessage;

struct ThreadRowInputs {
    CommentThread thread;
    std::optional<QString> place;
    bool isOutdated = false;
    bool isOpen = false;
    QString token;
    QPointer<MacLink> link;
    QPointer<MacComments> comments;
    QString group;
    ToolTab tab;
    // "Send to Chat"'s target as named in its help; none when no session can take it.
    std::optional<QString> chatTarget;

    bool operator==(const ThreadRowInputs &) const = default;
};

class CommentThreadRow : public QWidget {
    Q_OBJECT
public:
    explicit CommentThreadRow(CommentsContext *context, QWidget *parent = nullptr);

    // Builds the row's parts again only when something it shows changed; true when it did.
    bool setInputs(const ThreadRowInputs &inputs);
    const ThreadRowInputs &inputs() const { return m_in; }
    // How many times the row's parts were built (once per change of its inputs).
    int builds() const { return m_builds; }

    // What the person sees, for tests and screenshots.
    std::vector<CommentMessage *> messages() const;
    QString replyCountText() const;
    QString placeText() const;
    bool showsOutdated() const;
    QPlainTextEdit *replyField() const { return m_reply; }
    bool showsReplyField() const;
    QAbstractButton *sendButton() const;
    QAbstractButton *sendToChatButton() const { return m_sendToChat; }
    QAbstractButton *dismissButton() const { return m_dismiss; }
    QAbstractButton *reopenButton() const { return m_reopen; }
    QString resolvedByText() const;
    std::optional<QString> problem() const { return m_problem; }
    bool isSending() const { return m_sending; }

    // Clicking the row's free area, as the person would.
    void click();
    void send();

signals:
    // Dismiss: told before the thread's resolve is asked for, whatever its outcome.
    void dismissed(const QString &threadId);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    // A click on a comment's selectable words opens the row as a click anywhere else does;
    // a drag over them selects.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refreshReply();
    void finishSend(std::optional<QString> problem);
    QWidget *makeHeader();
    QWidget *makeMessages();
    QWidget *makeActions();
    void replace(QWidget *&slot, QWidget *made, int index);

    QPointer<CommentsContext> m_context;
    QPoint m_wordsPressedAt;
    ThreadRowInputs m_in;
    bool m_built = false;
    int m_builds = 0;

    QWidget *m_header = nullptr;
    QWidget *m_messages = nullptr;
    QWidget *m_replyBox = nullptr;
    QPlainTextEdit *m_reply = nullptr;
    class SendCircle *m_send = nullptr;
    QLabel *m_problemLabel = nullptr;
    QWidget *m_actions = nullptr;
    QLabel *m_count = nullptr;
    QAbstractButton *m_sendToChat = nullptr;
    QAbstractButton *m_dismiss = nullptr;
    QAbstractButton *m_reopen = nullptr;
    QLabel *m_resolvedBy = nullptr;
    ui::ElidedLabel *m_placeLabel = nullptr;
    QLabel *m_outdated = nullptr;

    bool m_sending = false;
    std::optional<QString> m_problem;
};

} // namespace quorvel::views
