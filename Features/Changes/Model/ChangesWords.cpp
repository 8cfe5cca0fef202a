/*
 * Turns a session's git state into short display texts. Each function reads the optional
 * SessionChanges afresh and keeps no state; nullopt means there is nothing to show. The upstream,
 * the remote and the branch may each be absent, and the functions fall back from one to the next
 * in that order of usefulness.
 */
#include "Features/Changes/Model/ChangesWords.h"

#include "Features/Models/Model/LocaleDates.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QLocale>

#include <cmath>
#include <memory>

namespace quorvel::ChangesWords {

QString counted(qint64 n, const QString &noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

// The first case that fits wins: a running push, then changed files, then commits without an
// upstream, then commits ahead of the upstream. A clean session that is only behind, say ahead 0
// and behind 4, gets no line.
std::optional<Line> line(const std::optional<SessionChanges> &c)
{
    if (!c)
        return std::nullopt;
    // Without an upstream there is nothing to be ahead of, so the session's commits count as
    // unpushed.
    const qint64 unpushed = c->upstream ? c->ahead : c->commits;
    // An unknown push state counts as not pushing.
    if (c->pushing.value_or(false)) {
        Line l {.glyph = Glyph::pushing, .lead = QStringLiteral("Pushing\u2026")};
        if (c->upstream)
            l.rest = QStringLiteral("to ") + *c->upstream;
        else if (c->remote)
            l.rest = QStringLiteral("to ") + *c->remote + (c->branch ? QStringLiteral("/") + *c->branch : QString());
        return l;
    }
    if (c->files >= 1) {
        // With files 2 and ahead 1 the lead is "2 files changed" and the rest "· ↑1 not pushed".
        // The added and removed counts travel as numbers, so that the view can colour them.
        Line l {.glyph = Glyph::changed, .lead = counted(c->files, QStringLiteral("file")) + QStringLiteral(" changed"),
                .added = c->added, .removed = c->removed};
        if (unpushed >= 1)
            l.rest = QStringLiteral("\u00B7 \u2191") + QString::number(unpushed) + QStringLiteral(" not pushed");
        return l;
    }
    if (!c->upstream) {
        if (c->commits < 1)
            return std::nullopt;
        Line l {.glyph = Glyph::committed, .lead = counted(c->commits, QStringLiteral("commit"))};
        QStringList rest;
        if (c->branch)
            rest << QStringLiteral("on ") + *c->branch;
        if (!c->remote)
            rest << QStringLiteral("\u00B7 no remote");
        // The rest stays unset, not empty, when a remote exists but no branch is known. With 3
        // commits on main and no remote it reads "on main · no remote".
        if (!rest.isEmpty())
            l.rest = rest.join(QLatin1Char(' '));
        return l;
    }
    if (c->ahead < 1)
        return std::nullopt;
    Line l {.glyph = Glyph::unpushed, .lead = counted(c->ahead, QStringLiteral("commit")) + QStringLiteral(" not pushed")};
    QString rest = QStringLiteral("to ") + *c->upstream;
    if (c->behind >= 1)
        rest += QStringLiteral(" \u00B7 \u2193") + QString::number(c->behind) + QStringLiteral(" to pull");
    l.rest = rest;
    return l;
}

// With branch main this gives "main → origin/main" when the upstream is origin/main, "main · not
// on origin yet" when only the remote is known, and "main · no remote" otherwise.
std::optional<QString> branch(const std::optional<SessionChanges> &c)
{
    if (!c)
        return std::nullopt;
    const QString name = c->branch.value_or(QStringLiteral("detached HEAD"));
    if (c->upstream)
        return name + QStringLiteral(" \u2192 ") + *c->upstream;
    if (c->remote)
        return name + QStringLiteral(" \u00B7 not on ") + *c->remote + QStringLiteral(" yet");
    return name + QStringLiteral(" \u00B7 no remote");
}

std::optional<QString> pushTarget(const std::optional<SessionChanges> &c)
{
    if (!c)
        return std::nullopt;
    if (c->upstream)
        return c->upstream;
    // A push without an upstream needs both names; a detached HEAD therefore has no target here.
    if (c->branch && c->remote)
        return *c->remote + QLatin1Char('/') + *c->branch;
    return std::nullopt;
}

QString quote(const QString &path, const DiffLine &l)
{
    QString place = path;
    if (const std::optional<qint64> n = l.newLine ? l.newLine : l.old)
        place += QStringLiteral(", line ") + QString::number(*n);
    QString sign = QStringLiteral(" ");
    if (l.kind == DiffLine::Kind::added)
        sign = QStringLiteral("+");
    else if (l.kind == DiffLine::Kind::removed)
        sign = QStringLiteral("-");
    return QStringLiteral("In ") + place + QStringLiteral(":\n```\n") + sign + l.text + QStringLiteral("\n```\n");
}

QString age(const QDateTime &at, const QDateTime &now)
{
    return relativeTime(at, now, RelativeStyle::shortNumeric);
}

} // namespace quorvel::ChangesWords
