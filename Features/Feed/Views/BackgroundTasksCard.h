#pragma once

// The card that stands in a feed in place of the live row while a session works on
// background tasks: each task with its kind, title or command and running time, and the
// note that the session finishes when they end. The agent's latest text may stand above it.

#include "Protocol/Session.h"
#include "UI/Controls/ElidedLabel.h"

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

namespace quorvel {

class ActivityText;
class FeedClock;

namespace ui {
class Overline;
}

class BackgroundTaskRow : public QWidget {
    Q_OBJECT
public:
    BackgroundTaskRow(BackgroundTask task, QDateTime now, bool isLast, QWidget *parent = nullptr);

    const BackgroundTask &task() const { return m_task; }
    bool isLast() const { return m_isLast; }
    void setNow(const QDateTime &now);

    // The symbol of the task's kind: "terminal", "person" or "gearshape".
    static QString symbolName(const QString &kind);
    QString title() const;
    // The command, else the kind's label when there is a title, else nothing.
    std::optional<QString> subtitle() const;
    QString runningTime() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Geometry {
        QRectF tile;
        QRectF title;
        QRectF subtitle;
        QRectF time;
        int titleLines = 1;
    };
    Geometry geometry(int width) const;
    int topPadding() const { return 12; }
    int bottomPadding() const { return m_isLast ? 0 : 12; }

    BackgroundTask m_task;
    QDateTime m_now;
    bool m_isLast;
    mutable ui::ElidedText m_subtitleElision;
};

class BackgroundTasksCard : public QWidget {
    Q_OBJECT
public:
    BackgroundTasksCard(std::optional<QString> text, std::vector<BackgroundTask> tasks,
                        QWidget *parent = nullptr);

    static QString sentence(size_t count);

    const std::vector<BackgroundTask> &tasks() const { return m_tasks; }
    QList<BackgroundTaskRow *> rows() const { return m_rows; }
    ActivityText *textView() const { return m_text; }
    QWidget *card() const { return m_card; }
    ui::Overline *overline() const { return m_overline; }
    // Whether the card waits for its rows' next running time (no feed clock fixes it, and it
    // is shown).
    bool isTicking() const;
    // The time the rows show.
    QDateTime now() const;

private:
    void refreshClock();

    std::vector<BackgroundTask> m_tasks;
    ActivityText *m_text = nullptr;
    QWidget *m_card = nullptr;
    ui::Overline *m_overline = nullptr;
    QList<BackgroundTaskRow *> m_rows;
    FeedClock *m_clock;
};

} // namespace quorvel
