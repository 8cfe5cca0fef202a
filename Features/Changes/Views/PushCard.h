#pragma once

// One push of a session's branch in its feed: a green check or a red exclamation mark, the
// sentence, the time and one row per pushed commit. A commit with an https page opens it; a
// click elsewhere opens the first commit's page that exists, unless the push failed.

#include "Protocol/Activity.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel::views {

class PushCard : public QWidget {
    Q_OBJECT
public:
    explicit PushCard(const ActivityEntry &entry, QWidget *parent = nullptr);

    const ActivityEntry &entry() const { return m_entry; }
    bool failed() const { return m_entry.failed.has_value(); }
    // The card's own link: none when failed, else the first commit's that has one.
    static std::optional<QUrl> link(const ActivityEntry &entry);
    std::optional<QUrl> link() const { return link(m_entry); }
    // The rows of the commit list; a row that is a button has a link.
    QList<QWidget *> commitRows() const;
    void clickCard();

    // Hands the page to the desktop.
    static void open(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    ActivityEntry m_entry;
    QList<QWidget *> m_rows;
};

} // namespace quorvel::views
