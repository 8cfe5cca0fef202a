// What the link's own stores charge to its budget, how they give bytes back, and the prompts
// that wait for their session's listing.

#include "Link/MacLink.h"

#include "Connection/DaemonConnection.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace quorvel {

namespace {

// What a prompt takes, as the prompt store and the early prompts charge it.
qint64 footprintOf(const Prompt &prompt)
{
    return heldBytes(prompt);
}

} // namespace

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
    const auto kept = [](const QString &) { return false; };
    // The list the sidebar shows whole.
    m_held.sessions = budget.open({QStringLiteral("sessions"), kept});
    // Capped on their own (kMaxEarlyPrompts, kMaxEarlyPromptBytes): nothing shows them yet, and
    // each is shown once its session is listed.
    m_held.earlyPrompts = budget.open({QStringLiteral("early prompts"), kept});
    // Output a shown terminal has not parsed yet: it reaches its screen, every byte, so it is
    // never dropped; the connection reads no further while it and the backlog are too much.
    m_held.terminals = budget.open({QStringLiteral("terminal output"), kept});

    // A session not shown keeps the prompt its card shows, its oldest; the others are the
    // service's to send again on the next connection. A shown one keeps that one too, and its
    // newest within its share: the prompts it drops are still open at the service, which sends
    // them again, and the card counts the waiting ones from what is kept.
    m_held.prompts = budget.open({QStringLiteral("prompts"),
        [self](const QString &sessionId) {
            if (!self || self->showsSession(sessionId))
                return false;
            auto &all = self->m_prompts.all;
            bool first = true;
            const auto dropped = std::erase_if(all, [&](const Prompt &p) {
                if (p.sessionId != sessionId)
                    return false;
                return !std::exchange(first, false);
            });
            if (dropped == 0)
                return false;
            self->noteGivenBack(sessionId);
            self->chargePrompts(sessionId);
            emit self->promptsChanged();
            return true;
        },
        [self](const QString &sessionId, qint64 share) {
            if (!self)
                return false;
            auto &all = self->m_prompts.all;
            const auto oldest = std::find_if(all.begin(), all.end(), [&](const Prompt &p) { return p.sessionId == sessionId; });
            if (oldest == all.end())
                return false;
            // From the newest back, while they fit; the oldest stays whatever it costs.
            std::set<QString> kept {oldest->promptId};
            qint64 bytes = footprintOf(*oldest);
            for (auto p = all.rbegin(); p != all.rend(); ++p) {
                if (p->sessionId != sessionId || kept.count(p->promptId))
                    continue;
                bytes += footprintOf(*p);
                if (kept.size() > 1 && bytes > share)
                    break;
                kept.insert(p->promptId);
            }
            const auto dropped = std::erase_if(all, [&](const Prompt &p) { return p.sessionId == sessionId && !kept.count(p.promptId); });
            if (dropped == 0)
                return false;
            self->chargePrompts(sessionId);
            emit self->promptsChanged();
            return true;
        }});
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

// Whether `now` costs what `was` cost: they differ at most in numbers and dates, whose
// estimate does not depend on their value. A re-listing that renumbers a group's order or
// moves a date then costs no encoding of each session again.
bool sameFootprint(const Session &was, const Session &now)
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

} // namespace

void MacLink::chargeSessions(const std::vector<Session> &before)
{
    QHash<QString, const Session *> was;
    was.reserve(qsizetype(before.size()));
    for (const Session &s : before)
        was.insert(s.id, &s);
    std::set<QString> listed;
    for (const Session &s : m_sessions) {
        listed.insert(s.id);
        const auto it = was.constFind(s.id);
        const qint64 held = m_budget->charged(m_held.sessions, s.id);
        if (it != was.constEnd() && held != 0 && **it == s)
            continue;
        // A changed session is charged again, as the most recent, whatever it costs.
        m_budget->charge(m_held.sessions, s.id, it != was.constEnd() && held != 0 && sameFootprint(**it, s) ? held : heldBytes(s));
    }
    std::vector<QString> gone;
    for (const QString &key : m_chargedSessions)
        if (!listed.count(key))
            gone.push_back(key);
    for (const QString &key : gone)
        m_budget->release(m_held.sessions, key);
    m_chargedSessions = std::move(listed);
}

void MacLink::chargePrompts(const QString &sessionId)
{
    qint64 bytes = 0;
    for (const Prompt &p : m_prompts.all)
        if (p.sessionId == sessionId)
            bytes += footprintOf(p);
    m_budget->charge(m_held.prompts, sessionId, bytes);
}

void MacLink::chargeEarlyPrompts()
{
    qint64 bytes = 0;
    for (const Prompt &p : m_earlyPrompts)
        bytes += footprintOf(p);
    m_budget->charge(m_held.earlyPrompts, QString(), bytes);
}

void MacLink::capSession(Session &session)
{
    LinkBudget::capText(session.name, LinkBudget::kMaxLineChars);
    LinkBudget::capText(session.lastLine, LinkBudget::kMaxLineChars);
    LinkBudget::capText(session.title, LinkBudget::kMaxLineChars);
    LinkBudget::capText(session.summary, LinkBudget::kMaxLineChars);
    LinkBudget::capText(session.groupName, LinkBudget::kMaxLineChars);
}

void MacLink::capPrompt(Prompt &prompt)
{
    LinkBudget::capText(prompt.tool, LinkBudget::kMaxLineChars);
    LinkBudget::capText(prompt.detail);
    LinkBudget::capText(prompt.note);
    LinkBudget::capText(prompt.plan);
    if (prompt.questions)
        for (Prompt::Question &q : *prompt.questions) {
            LinkBudget::capText(q.question);
            LinkBudget::capText(q.header, LinkBudget::kMaxLineChars);
            for (Prompt::Option &o : q.options) {
                LinkBudget::capText(o.label, LinkBudget::kMaxLineChars);
                LinkBudget::capText(o.description);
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
    // What the held prompts are charged is their running total.
    qint64 bytes = m_budget->charged(m_held.earlyPrompts, QString());
    std::erase_if(m_earlyPrompts, [&](const Prompt &p) {
        if (p.promptId != prompt.promptId)
            return false;
        bytes -= footprintOf(p);
        return true;
    });
    m_earlyPrompts.push_back(prompt);
    bytes += footprintOf(prompt);
    // The oldest go first; the newest always stays.
    while (m_earlyPrompts.size() > 1 && (m_earlyPrompts.size() > kMaxEarlyPrompts || bytes > kMaxEarlyPromptBytes)) {
        bytes -= footprintOf(m_earlyPrompts.front());
        m_earlyPrompts.erase(m_earlyPrompts.begin());
    }
    m_budget->charge(m_held.earlyPrompts, QString(), bytes);
}

void MacLink::adoptEarlyPrompts()
{
    if (m_earlyPrompts.empty())
        return;
    std::set<QString> touched;
    const auto adopted = std::erase_if(m_earlyPrompts, [&](const Prompt &p) {
        if (!keepsFramesOf(p.sessionId))
            return false;
        m_prompts.add(p);
        touched.insert(p.sessionId);
        return true;
    });
    if (adopted == 0)
        return;
    chargeEarlyPrompts();
    for (const QString &sessionId : touched)
        chargePrompts(sessionId);
    emit promptsChanged();
}

} // namespace quorvel
