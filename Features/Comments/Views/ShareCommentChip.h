#pragma once

// The capsule that stands for share-link comments: in a composer, one queued thread (its
// reviewers, place and first words; a click shows the whole thread, the x takes it out of
// the message); on a sent prompt, the reviewers and how many threads went with it.

#include "Features/Comments/Model/QueuedShareComment.h"
#include "UI/Controls/HeaderChip.h"

#include <optional>

class QAbstractButton;
class QLabel;

namespace quorvel::views {

class CommentMessage;

// The whole of a queued thread, shown in the chip's popover.
class ShareCommentDetails : public QWidget {
    Q_OBJECT
public:
    ShareCommentDetails(QueuedShareComment item, bool removable, QWidget *parent = nullptr);
    static QString title(const QueuedShareComment &item);
    static QString countText(std::size_t comments);
    QString shownTitle() const;
    QString shownCount() const;
    std::vector<CommentMessage *> messages() const;
    QAbstractButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeClicked();

private:
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QAbstractButton *m_remove = nullptr;
};

class ShareCommentChip : public HeaderChip {
    Q_OBJECT
public:
    ShareCommentChip(std::optional<QueuedShareComment> item, bool removable, QString names = {},
                     qint64 count = 1, QWidget *parent = nullptr);

    QString titleText() const;
    QString quoteText() const;
    QString initialsText() const;
    QAbstractButton *removeButton() const { return m_removeButton; }
    ShareCommentDetails *details() const;
    bool showsThread() const { return isOpen(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The x on the chip or the popover's "Remove from Message".
    void removeClicked();

protected:
    QWidget *makePopover() override;
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QueuedShareComment> m_item;
    bool m_removable;
    QString m_names;
    qint64 m_count;
    QLabel *m_title = nullptr;
    QLabel *m_quote = nullptr;
    QString m_initials;
    QAbstractButton *m_removeButton = nullptr;
};

} // namespace quorvel::views
