#pragma once

// The readable history of one session inside its pane: the prompts sent, the agent's
// finished replies with how long each took, stops, resumes and pushes, and at the end one
// live card. Rows keep their identity across updates, so the live card stays while its
// content changes; the text of every row is one selection.

#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Protocol/Activity.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quorvel {

class FeedColumnLayout;
class MacLink;
using RowKey = std::pair<int, qint64>;
class PaneHost;
namespace ui {
class TextSelectionGroup;
class SelectionSurfaceView;
}

class PaneActivity : public QWidget {
    Q_OBJECT
public:
    struct Input {
        std::vector<ActivityEntry> entries;
        Session session;
        bool hasPrompt = false;
        ClaudeStartup startup = ClaudeStartup::ready();
        bool isSending = false;
        // The prompts this application sent, whole (the prompt history).
        QStringList sent;
        // The link that lists the session, which the cards features bring may read; none for a
        // past conversation.
        MacLink *link = nullptr;
    };

    explicit PaneActivity(PaneHost *host, QWidget *parent = nullptr);
    void setInput(Input input);

    // The timeline with the resume divider in place.
    static std::vector<ActivityTimeline::Item> rows(const std::vector<ActivityEntry> &entries, const Session &session,
                                                    bool hasPrompt);
    // The time of day of a row, in the person's locale, without the date.
    static QString timeText(const QDateTime &at);
    // The feed's own view of a row above the live card (asked, past, stopped, resumed, pushed);
    // null for the live card, which needs the feed's input. A card a feature registered for the
    // row's kind (`FeedCardMakers`, read through the host) comes first.
    static QWidget *rowView(const ActivityTimeline::Item &item, bool isLast, QWidget *parent);

    QStringList rowIds() const;
    QWidget *row(const QString &id) const;
    // The placeholder or trust card when there are no rows.
    QWidget *placeholderCard() const { return m_placeholder; }
    ui::TextSelectionGroup *selectionGroup() const { return m_group; }
    ui::SelectionSurfaceView *surface() const { return m_surface; }
    void refreshSurface();

Q_SIGNALS:
    // A card asked to send this text to the session (continue a stopped turn, resend).
    void sendRequested(const QString &text);
    // A card answered the agent's screen with these keys (the trust question).
    void keysChosen(const std::vector<KeyName> &keys);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeRow(const ActivityTimeline::Item &item, bool isLast);
    void clearRows();

    PaneHost *m_host;
    Input m_input;
    FeedColumnLayout *m_column;
    ui::TextSelectionGroup *m_group;
    ui::SelectionSurfaceView *m_surface = nullptr;
    QWidget *m_placeholder = nullptr;
    struct Row {
        RowKey key;
        ActivityTimeline::Item item;
        bool isLast = false;
        QPointer<QWidget> view;
    };
    std::vector<Row> m_rows;
};

} // namespace quorvel
