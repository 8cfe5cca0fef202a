#pragma once

// A frame shown in the feed, as a feature brings one, whole: the feature's client on the link
// (`MacPlanTitles`, which keeps the title of each session's plan from the plan frames), the card
// that reads it for each push of the session (`PushedPlanCard`: what was pushed, and the plan it
// carries out), and the two lines that put them in: `attachPlanTitles` where the link's clients
// are attached, `addPushedPlanCard` where the application fills its feed cards. The protocol
// reads the plan frame already, so it needs nothing; a feature with a frame of its own adds its
// record and its line of the decoder's table there first.

#include "Features/Feed/Views/FeedCardMakers.h"
#include "Link/LinkClient.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonFrame.h"

#include <QLabel>
#include <QPointer>

#include <map>

namespace quorvel::test {

// The feature's client: each session's plan title, the plan's first line without its heading
// marks. What it keeps is in a HeldStore: cut to a line on the way in, charged to the link's
// budget, and given back for a session no pane shows.
class MacPlanTitles : public LinkClient {
    Q_OBJECT

public:
    // It asks the service nothing, so nothing waits for an answer.
    explicit MacPlanTitles(QObject *parent = nullptr) : LinkClient(QStringLiteral("title_"), std::chrono::milliseconds::zero(), parent)
    {
        keepsIn(m_titles);
    }

    std::optional<QString> title(const QString &sessionId) const
    {
        const QString *kept = m_titles.find(sessionId);
        return kept ? std::optional(*kept) : std::nullopt;
    }

    bool receive(const DaemonFrame &frame) override
    {
        const auto *plan = frame.as<DaemonFrame::Plan>();
        if (!plan)
            return false;
        QString first = plan->plan.text.section(QLatin1Char('\n'), 0, 0).trimmed();
        while (first.startsWith(QLatin1Char('#')))
            first = first.mid(1).trimmed();
        m_titles.put(plan->plan.sessionId, first);
        Q_EMIT titlesChanged();
        return true;
    }
    void offered(const DaemonInfo &info) override { writeOffered(DaemonInfo::offers(info.plans)); }
    // It sends no request, so no refusal is its own.
    bool refused(const std::optional<QString> &, const std::optional<QString> &, const QString &) override { return false; }
    void sessionGone(const QString &sessionId) override
    {
        if (m_titles.erase(sessionId))
            Q_EMIT titlesChanged();
    }

Q_SIGNALS:
    void titlesChanged();

protected:
    // The titles stay true across a reconnection: the service sends each plan again anyway.
    void dropConnectionState() override {}

private:
    HeldStore<QString, QString> m_titles {sharedBudget(),
        {
            .name = QStringLiteral("plan titles"),
            .cap = [](QString &title) { held::cap(title, LinkBudget::kMaxLineChars); },
            // A session no pane shows has no push card on screen; its title comes again with
            // the session's next plan.
            .shows = [this](const QString &sessionId) { return showsSession(sessionId); },
            .gaveBack = [this](const QString &) { Q_EMIT titlesChanged(); },
        }};
};

// The feature's card for a push row: the commits pushed and, once the service sent the
// session's plan, the plan they carry out. It follows the client and the link's clients.
class PushedPlanCard : public QLabel {
public:
    PushedPlanCard(const FeedCardMakers::Card &card, QWidget *parent)
        : QLabel(parent), m_entry(*card.item.entry), m_sessionId(card.sessionId), m_link(card.link)
    {
        setObjectName(QStringLiteral("PushedPlanCard"));
        // The service's words, never read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setMinimumHeight(40);
        if (m_link)
            connect(m_link, &MacLink::clientsChanged, this, &PushedPlanCard::follow);
        follow();
    }

private:
    void follow()
    {
        MacPlanTitles *titles = m_link ? m_link->client<MacPlanTitles>() : nullptr;
        if (titles != m_titles) {
            if (m_titles)
                disconnect(m_titles, nullptr, this, nullptr);
            m_titles = titles;
            if (m_titles)
                connect(m_titles, &MacPlanTitles::titlesChanged, this, &PushedPlanCard::writeText);
        }
        writeText();
    }
    void writeText()
    {
        QStringList subjects;
        for (const ActivityEntry::PushedCommit &c : m_entry.commits.value_or(std::vector<ActivityEntry::PushedCommit> {}))
            subjects << c.subject;
        QString text = QStringLiteral("Pushed to ") + m_entry.upstream.value_or(QStringLiteral("?")) + QStringLiteral(": ")
            + subjects.join(QStringLiteral(", "));
        if (const std::optional<QString> plan = m_titles ? m_titles->title(m_sessionId) : std::nullopt)
            text += QStringLiteral("\nFor the plan: ") + *plan;
        setText(text);
    }

    const ActivityEntry m_entry;
    const QString m_sessionId;
    QPointer<MacLink> m_link;
    QPointer<MacPlanTitles> m_titles;
};

// The line where the link's clients are attached (`attachFeatureClients`).
inline void attachPlanTitles(MacLink &link)
{
    link.attach(new MacPlanTitles(&link));
}

// The line where the application fills its feed cards (`addFeedCards`).
inline void addPushedPlanCard(FeedCardMakers &cards)
{
    cards.add(FeedCardMakers::Kind::pushed,
              [](const FeedCardMakers::Card &card, QWidget *parent) -> QWidget * { return new PushedPlanCard(card, parent); });
}

} // namespace quorvel::test
