// What the link's own stores charge to its budget, how they give bytes back, and the prompts
// that wait for their session's listing.

#include "Link/MacLink.h"

#include "Connection/DaemonConnection.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace quorvel {

void MacLink::gaveBackScreen(const QString &sessionId)
{
    noteGivenBack(sessionId);
    emit screensChanged();
}

HeldStore<QString, Screen>::Rules MacLink::screenRules()
{
    return {
        .name = QStringLiteral("screens"),
        .cap = &MacLink::capScreen,
        .shows = [this](const QString &sessionId) { return showsSession(sessionId); },
        .gaveBack = [this](const QString &sessionId) { gaveBackScreen(sessionId); },
    };
}

// A shown terminal's older rows are all it can scroll back to: they show whole.
HeldStore<QString, Scrollback>::Rules MacLink::scrollbackRules()
{
    return {
        .name = QStringLiteral("scrollbacks"),
        .cap = &MacLink::capScrollback,
        .shows = [this](const QString &sessionId) { return showsSession(sessionId); },
        .gaveBack = [this](const QString &sessionId) { gaveBackScreen(sessionId); },
    };
}

// A session not shown keeps no feed: its pane asks for the recent entries when it opens. A
// shown one keeps its newest entries, at most kShownEntries, within its share; the newest always.
HeldStore<QString, ActivityLog>::Rules MacLink::activityRules()
{
    return {
        .name = QStringLiteral("activity"),
        .cap = &MacLink::capActivity,
        .shows = [this](const QString &sessionId) { return showsSession(sessionId); },
        .gaveBack =
            [this](const QString &sessionId) {
                noteGivenBack(sessionId);
                emit activityChanged();
            },
        .trim = [](ActivityLog &log, qint64 share) { return held::keepNewest(log.entries, share, 1, kShownEntries); },
    };
}

void MacLink::openAccounts()
{
    LinkBudget &budget = *m_budget;
    QPointer<MacLink> self(this);
    // What the socket holds for the peer to take (answers, pongs) counts with the stores.
    budget.countQueuedWrites([self]() -> qint64 { return self && self->m_connection ? self->m_connection->pendingWriteBytes() : 0; });
    // Output a shown terminal has not parsed yet: it reaches its screen, every byte, so it is
    // never dropped; the connection reads no further while it and the backlog are too much.
    m_held.terminals = budget.open({QStringLiteral("terminal output"), [](const QString &) { return false; }});
}

// The list the sidebar shows whole: never given back.
HeldList<Session>::Rules MacLink::sessionRules()
{
    return {
        .name = QStringLiteral("sessions"),
        .key = [](const Session &s) { return s.id; },
        .cap = &MacLink::capSession,
        .shows = [](const QString &) { return true; },
        .gaveBack = [this](const QString &) { emit sessionsChanged(); },
        .sameBytes = &MacLink::sameFootprint,
    };
}

// A session not shown keeps the prompt its card shows, its oldest; the others are the
// service's to send again on the next connection. A shown one keeps that one too, and its
// newest within its share: the prompts it drops are still open at the service, which sends
// them again, and the card counts the waiting ones from what is kept.
HeldList<Prompt, OpenPrompts>::Rules MacLink::promptRules()
{
    return {
        .name = QStringLiteral("prompts"),
        .key = [](const Prompt &p) { return p.sessionId; },
        .cap = &MacLink::capPrompt,
        .shows = [this](const QString &sessionId) { return showsSession(sessionId); },
        .gaveBack =
            [this](const QString &sessionId) {
                noteGivenBack(sessionId);
                emit promptsChanged();
            },
        .hiddenKeeps = 1,
        .trims = true,
    };
}

// Capped on their own (kMaxEarlyPrompts, kMaxEarlyPromptBytes): nothing shows them yet, and
// each is shown once its session is listed.
HeldList<Prompt>::Rules MacLink::earlyPromptRules()
{
    return {
        .name = QStringLiteral("early prompts"),
        .key = [](const Prompt &p) { return p.promptId; },
        .cap = &MacLink::capPrompt,
        .shows = [](const QString &) { return true; },
        .gaveBack = [this](const QString &) { emit promptsChanged(); },
    };
}

bool MacLink::showsSession(const QString &sessionId) const
{
    for (const auto &[place, ids] : m_shown)
        if (ids.count(sessionId))
            return true;
    return m_pendingScreens.contains(sessionId) || m_pendingWords.contains(sessionId);
}

void MacLink::setShown(ShownPlace place, std::set<QString> sessionIds)
{
    std::set<QString> &held = m_shown[place];
    if (held == sessionIds)
        return;
    held = std::move(sessionIds);
    // A subscription whose screen or feed was given back while it was off screen is asked for
    // again as it comes back: the service answers a subscribe with its screen and recent entries.
    for (auto it = m_givenBack.begin(); it != m_givenBack.end();) {
        if (!m_subscriptions.count(*it)) {
            it = m_givenBack.erase(it);
        } else if (showsSession(*it)) {
            send(ClientFrame::Subscribe {*it});
            it = m_givenBack.erase(it);
        } else {
            ++it;
        }
    }
    // While over the budget, what just left the screen goes first.
    m_budget->settle();
}

const std::set<QString> &MacLink::shownBy(ShownPlace place) const
{
    static const std::set<QString> none;
    const auto it = m_shown.find(place);
    return it == m_shown.end() ? none : it->second;
}

// Only what left with its session off screen: a shown feed trimmed to its share is not asked for
// again, or the service's answer would fill it past its share once more.
void MacLink::noteGivenBack(const QString &sessionId)
{
    if (m_subscriptions.count(sessionId) && !showsSession(sessionId))
        m_givenBack.insert(sessionId);
}

namespace {

// A date's encoded text has one length whenever it encodes at all.
bool sameDateShape(const QDateTime &a, const QDateTime &b)
{
    const auto shape = [](const QDateTime &d) {
        if (!d.isValid())
            return -1;
        const int year = d.toUTC().date().year();
        return year >= 0 && year <= 9999 ? 1 : 2;
    };
    return shape(a) == shape(b);
}

} // namespace

// Whether `now` costs what `was` cost: they differ at most in numbers and dates, whose
// estimate does not depend on their value. A re-listing that renumbers a group's order or
// moves a date then costs no encoding of each session again.
bool MacLink::sameFootprint(const Session &was, const Session &now)
{
    if (was.order.has_value() != now.order.has_value() || !sameDateShape(was.statusSince, now.statusSince)
        || !sameDateShape(was.createdAt, now.createdAt) || was.resumedAt.has_value() != now.resumedAt.has_value()
        || (was.resumedAt && !sameDateShape(*was.resumedAt, *now.resumedAt)))
        return false;
    Session moved = now;
    moved.order = was.order;
    moved.statusSince = was.statusSince;
    moved.createdAt = was.createdAt;
    moved.resumedAt = was.resumedAt;
    return moved == was;
}

void MacLink::capSession(Session &session)
{
    held::cap(session.name, LinkBudget::kMaxLineChars);
    held::cap(session.lastLine, LinkBudget::kMaxLineChars);
    held::cap(session.title, LinkBudget::kMaxLineChars);
    held::cap(session.summary, LinkBudget::kMaxLineChars);
    held::cap(session.groupName, LinkBudget::kMaxLineChars);
}

void MacLink::capPrompt(Prompt &prompt)
{
    held::cap(prompt.tool, LinkBudget::kMaxLineChars);
    held::cap(prompt.detail);
    held::cap(prompt.note);
    held::cap(prompt.plan);
    if (prompt.questions)
        for (Prompt::Question &q : *prompt.questions) {
            held::cap(q.question);
            held::cap(q.header, LinkBudget::kMaxLineChars);
            for (Prompt::Option &o : q.options) {
                held::cap(o.label, LinkBudget::kMaxLineChars);
                held::cap(o.description);
            }
        }
}

void MacLink::capActivity(ActivityLog &log)
{
    for (ActivityEntry &entry : log.entries) {
        held::cap(entry.text);
        held::cap(entry.failed);
        held::cap(entry.upstream, LinkBudget::kMaxLineChars);
    }
}

namespace {

void capRows(std::vector<QString> &rows, qsizetype max)
{
    for (QString &row : rows)
        held::cap(row, max);
}

} // namespace

void MacLink::capScreen(Screen &screen)
{
    capRows(screen.lines, kMaxRowChars);
    if (screen.styled)
        capRows(*screen.styled, kMaxStyledRowChars);
}

void MacLink::capScrollback(Scrollback &scrollback)
{
    capRows(scrollback.lines, kMaxRowChars);
    capRows(scrollback.styled, kMaxStyledRowChars);
    if (scrollback.live)
        capScreen(*scrollback.live);
}

void MacLink::holdEarlyPrompt(const Prompt &prompt)
{
    m_earlyPrompts.changeKey(prompt.promptId, [&](std::vector<Prompt> &held) {
        std::erase_if(held, [&](const Prompt &p) { return p.promptId == prompt.promptId; });
        held.push_back(prompt);
    });
    // The oldest go first; the newest always stays.
    while (m_earlyPrompts.size() > 1 && (m_earlyPrompts.size() > kMaxEarlyPrompts || m_earlyPrompts.heldBytes() > kMaxEarlyPromptBytes)) {
        bool first = true;
        m_earlyPrompts.eraseIf([&](const Prompt &) { return std::exchange(first, false); });
    }
}

void MacLink::adoptEarlyPrompts()
{
    if (m_earlyPrompts.empty())
        return;
    std::vector<Prompt> adopted;
    m_earlyPrompts.eraseIf([&](const Prompt &p) {
        if (!keepsFramesOf(p.sessionId))
            return false;
        adopted.push_back(p);
        return true;
    });
    if (adopted.empty())
        return;
    for (const Prompt &p : adopted)
        m_prompts.changeKey(p.sessionId, [&](OpenPrompts &open) { open.add(p); });
    emit promptsChanged();
}

} // namespace quorvel
