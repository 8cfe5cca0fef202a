#pragma once

// One comment of a share-link thread (avatar, name, owner badge, age, new dot, selectable
// text) and the line that stands in for a thread just dismissed, with "Undo".

#include "Features/Comments/Views/CommentTimes.h"
#include "Protocol/CommentRecords.h"

#include <QDateTime>
#include <QWidget>

#include <chrono>
#include <functional>

class QAbstractButton;
class QLabel;
class QTimer;

namespace quorvel::views {

class CommentMessage : public QWidget {
    Q_OBJECT
public:
    // `times`: the clock the age is read against and how often it is worked out again.
    CommentMessage(const ThreadComment &comment, bool isNew, CommentTimes times, QWidget *parent = nullptr);
    const ThreadComment &comment() const { return m_comment; }
    bool isNew() const { return m_new; }
    QString shownName() const;
    QString shownAge() const;
    QString shownInitials() const;
    bool showsOwnerBadge() const;
    QLabel *textLabel() const { return m_text; }

private:
    ThreadComment m_comment;
    CommentTimes m_times;
    bool m_new;
    QLabel *m_text = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_age = nullptr;
    QTimer *m_ageTick = nullptr;
    QWidget *m_badge = nullptr;
    QString m_initials;
};

class DismissedLine : public QWidget {
    Q_OBJECT
public:
    explicit DismissedLine(QWidget *parent = nullptr);
    // Presses "Undo" as the person would.
    void clickUndo();

signals:
    void undoAsked();

private:
    QAbstractButton *m_button = nullptr;
};

} // namespace quorvel::views
