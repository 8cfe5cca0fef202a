/*
 * Shows the parts that report a session's file changes, from the one-line summary to the rows of
 * the Changes tab and the push cards. The summary states are kept in one fixed list that the
 * section walks through, and its first state is used again for the lit line. Widgets are set to a
 * fixed width inside a holder that fills the cell, and the holder is what a sample gets back. The
 * click handlers passed in do nothing.
 */
#include "Features/Gallery/Views/GalleryChanges.h"

#include "Features/Changes/Model/ChangesWords.h"
#include "Features/Changes/Views/ChangesLineButton.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Changes/Views/PushCard.h"
#include "Features/Gallery/Views/ComponentSamples.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "UI/Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Six plain numbers follow one another, so the order is easy to get wrong: ahead, behind, commits,
// files, added lines, removed lines. For example 2, 1, 2, 0, 0, 0 is a branch two ahead and one
// behind, with two commits and no changed files.
SessionChanges changes(const QString &branch, const std::optional<QString> &upstream, const std::optional<QString> &remote, qint64 ahead,
                       qint64 behind, qint64 commits, qint64 files, qint64 added, qint64 removed, std::optional<bool> pushing = std::nullopt)
{
    SessionChanges c;
    c.branch = branch;
    c.upstream = upstream;
    c.remote = remote;
    c.ahead = ahead;
    c.behind = behind;
    c.commits = commits;
    c.files = files;
    c.added = added;
    c.removed = removed;
    c.pushing = pushing;
    return c;
}

// A view at a fixed width at the left of its cell.
QWidget *atWidth(QWidget *view, int width, QWidget *holder)
{
    // Installs a layout on the holder, so the holder must not have one yet. The stretch after the
    // view takes up the remaining width; without it the fixed-width view would not be held at the
    // left.
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    view->setFixedWidth(width);
    line->addWidget(view);
    line->addStretch(1);
    return holder;
}

// The summary line of the changes, or an empty body when they give none.
QWidget *lineSample(const SessionChanges &c, bool open, QWidget *into)
{
    auto *holder = new QWidget(into);
    const auto line = ChangesWords::line(c);
    // The holder is returned even without a line, so the caller always gets a widget to put in the
    // card.
    if (!line)
        return holder;
    return atWidth(new views::ChangesLineButton(*line, open, [] {}, holder), 420, holder);
}

ChangedFile file(const QString &path, ChangeStatus status, std::optional<qint64> added, std::optional<qint64> removed)
{
    // The line counts may be empty, which is not the same as 0: the picture in the tab rows has no
    // counts, while the new script has 21 added and 0 removed.
    ChangedFile f;
    f.path = path;
    f.status = status;
    f.added = added;
    f.removed = removed;
    return f;
}

ChangeCommit commit(const QString &hash, const QString &subject, const QDateTime &at, qint64 added, qint64 removed, bool pushed)
{
    // The callers pass eight characters, and five repeats make 40, the length of a full Git SHA-1
    // hash.
    return ChangeCommit {hash.repeated(5), subject, at, added, removed, pushed};
}

QWidget *tabRows(const QDateTime &now, QWidget *into)
{
    auto *holder = new QWidget(into);
    // The rows are children of this coloured area and not of the holder, so the colour lies behind
    // them and they share its fixed width of 420.
    auto *column = new PaletteFill(ui::Palette::raised, holder);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto none = [] {};
    // The counts in the headers are plain text and are not taken from the rows, so adding or
    // removing a row means changing its header too.
    rows->addWidget(new views::ChangesSectionHeader(u"Not committed"_s, ui::Palette::gold, u"3 files"_s, column));
    rows->addWidget(new views::ChangedFileRow(file(u"src/brand/held.ts"_s, ChangeStatus::modified, 18, 6), true, false, none, column));
    rows->addWidget(new views::ChangedFileRow(file(u"scripts/logos.mjs"_s, ChangeStatus::untracked, 21, 0), false, false, none, column));
    rows->addWidget(
        new views::ChangedFileRow(file(u"public/brand/mark.png"_s, ChangeStatus::added, std::nullopt, std::nullopt), false, false, none, column));
    rows->addWidget(new views::ChangesSectionHeader(u"Not pushed"_s, ui::Palette::blue, u"1 commit"_s, column));
    rows->addWidget(new views::ChangeCommitRow(
        commit(u"a1f3c9e0"_s, u"Logos: trace the poster drawing again"_s, now.addSecs(-240), 230, 12, false), false, none, column));
    rows->addWidget(new views::ChangesSectionHeader(u"Pushed this session"_s, ui::Palette::green, u"1 commit"_s, column));
    rows->addWidget(
        new views::ChangeCommitRow(commit(u"3c81e02a"_s, u"Header: option A"_s, now.addSecs(-3000), 54, 0, true), false, none, column));
    return atWidth(column, 420, holder);
}

} // namespace

const std::vector<std::pair<QString, SessionChanges>> &galleryChangesStates()
{
    const QString main = u"main"_s, feature = u"feature/changes"_s, upstream = u"origin/main"_s, origin = u"origin"_s;
    // Filled on the first call only, so the returned reference stays valid until the program ends.
    static const std::vector<std::pair<QString, SessionChanges>> states {
        {u"With changes"_s, changes(main, upstream, origin, 0, 0, 0, 3, 42, 7)},
        {u"Changes and commits waiting"_s, changes(main, upstream, origin, 2, 0, 2, 3, 42, 7)},
        {u"Committed, no remote"_s, changes(feature, std::nullopt, std::nullopt, 0, 0, 2, 0, 0, 0)},
        {u"Committed on a new branch"_s, changes(feature, std::nullopt, origin, 0, 0, 2, 0, 0, 0)},
        {u"Unpushed"_s, changes(main, upstream, origin, 2, 0, 2, 0, 0, 0)},
        {u"Unpushed and behind"_s, changes(main, upstream, origin, 2, 1, 2, 0, 0, 0)},
        {u"Pushing"_s, changes(main, upstream, origin, 2, 0, 2, 0, 0, 0, true)},
    };
    return states;
}

ComponentSection *makeGalleryChanges(const QDateTime &now, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Changes"_s,
        u"ChangesLineButton in every state, and lit while its tab is in front; ChangesSectionHeader, ChangedFileRow, ChangeCommitRow; "
        u"SidebarChangesRow; PushCard pushed and failed. No line at all when nothing changed."_s,
        parent);
    section->setObjectName(u"changes"_s);
    for (const auto &[title, c] : galleryChangesStates())
        section->addSample(title, std::nullopt, [c](QWidget *into) { return lineSample(c, false, into); });
    // front() needs a list that is not empty, which the fixed list above ensures. The state is
    // copied because the function that uses it runs later.
    const SessionChanges first = galleryChangesStates().front().second;
    section->addSample(u"Line, its tab in front"_s, std::nullopt, [first](QWidget *into) { return lineSample(first, true, into); });
    section->addSample(u"Changes tab, sidebar row"_s, std::nullopt, [](QWidget *into) -> QWidget * {
        auto *holder = new QWidget(into);
        // The gallery's sessions are not the application's: the row names no session.
        auto *row = new SidebarToolRow(nullptr, u"gallery"_s, ToolTab {Tool::changes, u"qv-site"_s}, holder);
        row->setContent(ToolRowContent::changes(std::nullopt));
        row->setSelected(true);
        // Mouse events go past the row to what lies beneath it, so it keeps its selected look and
        // cannot be clicked, which matters as it is built with a null first argument.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        return atWidth(row, 260, holder);
    });
    section->addSample(u"Tab rows"_s, std::nullopt, [now](QWidget *into) { return tabRows(now, into); });
    section->addSample(u"Push card: pushed"_s, std::nullopt, [now](QWidget *into) -> QWidget * {
        auto *holder = new QWidget(into);
        // Dated at the moment itself, with no offset, unlike the same entry in the sample
        // conversations, which lies 60 seconds back.
        return atWidth(new views::PushCard(ComponentSamples::pushedEntry(now), holder), 420, holder);
    });
    section->addSample(u"Push card: rejected"_s, std::nullopt, [now](QWidget *into) -> QWidget * {
        auto *holder = new QWidget(into);
        return atWidth(new views::PushCard(ComponentSamples::rejectedEntry(now), holder), 420, holder);
    });
    return section;
}

} // namespace quorvel
