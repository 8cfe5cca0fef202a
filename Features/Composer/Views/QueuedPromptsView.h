#pragma once

// A session's prompts that wait in its computer's outbox, are being sent or failed, listed
// above its composer, with delete, send-again and swipe to delete.

#include "Features/Composer/Views/ComposerKit.h"
#include "Link/Outbox.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;

namespace quorvel {
}

namespace quorvel::views {

class PaneQueuedPromptRow : public RoundedFrame {
    Q_OBJECT
public:
    PaneQueuedPromptRow(OutgoingPrompt prompt, QString caption, QWidget *parent = nullptr);
    void set(const OutgoingPrompt &prompt, const QString &caption);
    const OutgoingPrompt &prompt() const { return m_prompt; }
    qreal offset() const { return m_offset; }
    QAbstractButton *retryButton() const { return m_retry; }
    QAbstractButton *deleteButton() const { return m_delete; }
    ToneLabel *captionLabel() const { return m_caption; }
    // The "Delete" action: does nothing while the prompt is sending.
    void deleteAction();

Q_SIGNALS:
    // The person deleted the queued prompt (button, swipe or menu).
    void deleteRequested();
    void retryRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void refresh();
    void setOffset(qreal offset);
    OutgoingPrompt m_prompt;
    QWidget *m_mark;
    ToneLabel *m_text;
    ToneLabel *m_caption;
    QAbstractButton *m_retry;
    IconButton *m_delete;
    qreal m_offset = 0;
    std::optional<QPointF> m_pressAt;
    // Recent pointer positions (ms, x), for the speed a fling ends with.
    std::vector<std::pair<qint64, qreal>> m_samples;
};

class PaneQueuedPrompts : public QWidget {
    Q_OBJECT
public:
    PaneQueuedPrompts(MacLink *link, QString sessionId, QWidget *parent = nullptr);
    std::vector<PaneQueuedPromptRow *> rows() const;

private:
    void sync();
    QPointer<MacLink> m_link;
    QString m_sessionId;
    QVBoxLayout *m_layout;
    std::map<QString, PaneQueuedPromptRow *> m_rows;
    std::vector<QString> m_order;
};

} // namespace quorvel::views
