/*
 * Turns the state of the computers into a flat list of menu entries. The items overload for many
 * computers calls the one for a single computer, which makes a row for each session that is not
 * gone and groups the rows by kind. The groups then go through section, or are folded into one
 * entry when nothing needs an answer or is done.
 */
#include "Features/System/Model/DockMenuModel.h"

#include "Features/System/Model/SystemReport.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quorvel::DockMenuModel {

Row row(const Session &session, std::optional<DockCounts::Kind> kind, const std::optional<QString> &group)
{
    // The last line stands in only when no summary is set; a summary that is set but blank leaves
    // the status empty, and the detail is then the group alone or nothing.
    QString status;
    if (kind == DockCounts::Kind::background)
        status = u"In the background"_s;
    else if (session.status == SessionStatus::waiting && session.waitingFor == WaitingFor::stopped)
        status = u"Stopped partway"_s;
    else
        status = session.summary.value_or(session.lastLine).trimmed();
    QStringList parts;
    if (group)
        parts << *group;
    if (!status.isEmpty())
        parts << status;
    QString detail = parts.join(u" \u00b7 "_s);
    // Comparing the text with its cut form tells whether it is too long. Trimming before the
    // ellipsis keeps a blank from standing in front of it.
    if (SystemReport::cut(detail, 45) != detail) // more than 44 characters
        detail = SystemReport::cut(detail, 43).trimmed() + u'\u2026';
    return Row {session.id, session.title.value_or(session.name), kind, detail};
}

std::vector<Entry> section(const QString &title, const std::vector<Row> &rows, const QString &more)
{
    if (rows.empty())
        return {};
    std::vector<Entry> out {Entry {Entry::Kind::heading, title, {}, {}}};
    for (size_t i = 0; i < rows.size() && i < 5; ++i)
        out.push_back(Entry {Entry::Kind::session, {}, rows[i], {}});
    // Seven rows with "more done" give the heading, five sessions and an entry "2 more done" that
    // holds the last two. The size test also keeps the unsigned subtraction and begin() + 5 within
    // range.
    if (rows.size() >= 6)
        out.push_back(Entry {Entry::Kind::more, QString::number(rows.size() - 5) + u' ' + more, {},
                             std::vector<Row>(rows.begin() + 5, rows.end())});
    return out;
}

QString summary(int working, int idle)
{
    QStringList parts;
    if (working >= 1)
        parts << QString::number(working) + u" working"_s;
    if (idle >= 1)
        parts << QString::number(idle) + u" idle"_s;
    return parts.join(u" \u00b7 "_s);
}

std::vector<Entry> items(const DockComputer &computer)
{
    if (!computer.isConnected)
        return {Entry {Entry::Kind::note, u"Can\u2019t be reached"_s, {}, {}}};
    std::vector<Row> needing, done, working, background, idle;
    for (const Session &session : computer.sessions) {
        if (session.status == SessionStatus::gone)
            continue;
        const auto kind = computer.kind(session);
        const Row r = row(session, kind, computer.groupName(session));
        if (!kind)
            idle.push_back(r);
        else if (*kind == DockCounts::Kind::needsYou)
            needing.push_back(r);
        else if (*kind == DockCounts::Kind::finished)
            done.push_back(r);
        else if (*kind == DockCounts::Kind::working)
            working.push_back(r);
        else
            background.push_back(r);
    }
    // Background rows follow the working ones and from here on count as working in headings and
    // totals, though each row keeps its own kind.
    working.insert(working.end(), background.begin(), background.end());
    if (needing.empty() && done.empty() && working.empty() && idle.empty())
        return {};
    // Without anything to answer or look at, the computer becomes a single folded entry: two
    // working, one background and four idle sessions give "3 working" and "4 idle" in its title.
    if (needing.empty() && done.empty()) {
        std::vector<Row> all = working;
        all.insert(all.end(), idle.begin(), idle.end());
        return {Entry {Entry::Kind::more, summary(int(working.size()), int(idle.size())), {}, all}};
    }
    std::vector<Entry> out;
    for (auto &&part : {section(u"Needs an answer"_s, needing, u"more need an answer"_s), section(u"Done"_s, done, u"more done"_s),
                        section(u"Working"_s, working, u"more working"_s)})
        out.insert(out.end(), part.begin(), part.end());
    if (!idle.empty())
        out.push_back(Entry {Entry::Kind::more, QString::number(idle.size()) + u" idle"_s, {}, idle});
    return out;
}

std::vector<Entry> items(const std::vector<DockComputer> &computers)
{
    std::vector<Entry> out;
    bool anyLive = false;
    for (const DockComputer &computer : computers) {
        if (computers.size() >= 2)
            out.push_back(Entry {Entry::Kind::computer, computer.name, {}, {}});
        const auto own = items(computer);
        out.insert(out.end(), own.begin(), own.end());
        for (const Session &session : computer.sessions)
            anyLive = anyLive || session.status != SessionStatus::gone;
    }
    // A computer that cannot be reached has already left a note, and the list then does not claim
    // that no sessions are running. With no computers at all, that claim is the only entry.
    const bool hasNote = std::any_of(out.begin(), out.end(), [](const Entry &e) { return e.kind == Entry::Kind::note; });
    if (!anyLive && !hasNote)
        out.push_back(Entry {Entry::Kind::note, u"No sessions running"_s, {}, {}});
    return out;
}

} // namespace quorvel::DockMenuModel
