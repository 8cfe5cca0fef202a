// The revision menu of a canvas and what its items do: move or copy a revision to a new or
// another canvas, show its boards in Files, delete it and close the gap.

#include "App/CanvasController.h"

#include "App/ToolboxController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Features/Launcher/Views/RevealInFiles.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/PlainText.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

// Tooltip for the menu items that take boards out of the source canvas. revisionMenu sets it on
// those it disables while a session is designing there; the two copying and showing items leave
// the boards in place and stay enabled.
const QString kDesigning = QStringLiteral("A session is designing on this canvas");

// Only exactly one takes the singular, so zero reads "0 boards". The menu header and the delete
// question both use it.
QString boardsCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 board") : QString::number(n) + QStringLiteral(" boards");
}

// The shared canvas is named by Canvas::sharedId in a list of ids but by a missing id in a
// ToolTab. Turning one into the other lets canvasDestinations recognise it as the group's own tab
// and not list it twice.
ToolTab tabOfCanvasId(const QString &id)
{
    return id == Canvas::sharedId ? ToolTab {Tool::canvas, std::nullopt} : ToolTab {Tool::canvas, id};
}

} // namespace

// Collects the canvases a revision of this group could go to: the group's own canvas first, where
// it counts as present, then the used ones by number. Each title is made from the boards now in
// the folder, so the list is built afresh for every menu.
std::vector<CanvasController::DestinationEntry> CanvasController::canvasDestinations(const QString &group)
{
    QStringList ids = usedCanvasIds(group);
    // Comparing numbers puts 2 before 10. An id without a number counts as 0, and ids that tie
    // keep the order usedCanvasIds gave them.
    std::stable_sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
        return Canvas::number(a).value_or(0) < Canvas::number(b).value_or(0);
    });
    std::vector<ToolTab> tabs;
    const ToolTab own {Tool::canvas, std::nullopt};
    const auto all = m_toolboxStore.state(group).layout().allTabs();
    // Every folder lookup in this file follows a canvasRoot call for the same group; keep that
    // order when adding one.
    canvasRoot(group);
    const auto ownFolder = canvasFolder(own, group);
    // An open tab is enough to offer the own canvas, even with no boards yet. Without a tab it
    // must hold at least one board, and a missing folder is tested before it is read.
    if (std::find(all.begin(), all.end(), own) != all.end() || (ownFolder && !Canvas::boards(*ownFolder).empty()))
        tabs.push_back(own);
    for (const QString &id : ids) {
        const ToolTab t = tabOfCanvasId(id);
        if (std::find(tabs.begin(), tabs.end(), t) == tabs.end())
            tabs.push_back(t);
    }
    std::vector<DestinationEntry> out;
    for (const ToolTab &t : tabs) {
        // A canvas whose folder cannot be resolved is left out, since moveRevision could do
        // nothing with it.
        const auto folder = canvasFolder(t, group);
        if (!folder)
            continue;
        const auto boards = Canvas::boards(*folder);
        QString title = Canvas::displayName(*t.canvasId(), *folder, boards);
        if (boards.empty())
            title += QStringLiteral(" (empty)");
        out.push_back({RevisionDestination {group, t}, title});
    }
    return out;
}

// Groups the choices for the submenu, leaving out the source canvas itself. A group with nothing
// to offer gets no section, so no heading stands above an empty list.
std::vector<CanvasController::DestinationSection> CanvasController::revisionDestinations(const RevisionDestination &from)
{
    std::vector<DestinationSection> out;
    std::vector<DestinationEntry> here;
    for (const DestinationEntry &e : canvasDestinations(from.group))
        if (!(e.destination == from))
            here.push_back(e);
    if (!here.empty())
        out.push_back({QStringLiteral("In this group"), here});
    for (const SessionGroup &g : m_toolbox.toolMoveGroups(from.group)) {
        auto entries = canvasDestinations(g.id);
        if (!entries.empty())
            out.push_back({g.name(), std::move(entries)});
    }
    return out;
}

// Moves by copying first and removing afterwards, so the source keeps its boards until their
// copies exist. Without `to` the revision goes to a canvas made for it. A condition that no longer
// holds ends the call quietly, as the menu may have been open for a while.
void CanvasController::moveRevision(int n, const QString &group, const ToolTab &tab, const std::optional<RevisionDestination> &to, bool copy)
{
    // Asked again here because a session may have started designing after the menu was built. A
    // copy leaves the source alone and is let through.
    if (!copy && isCanvasDesignedOn(group, tab))
        return;
    canvasRoot(group);
    const auto source = canvasFolder(tab, group);
    if (!source)
        return;
    const QStringList boards = revisionBoards(n, boardNames(*source));
    if (boards.isEmpty())
        return;
    RevisionDestination destination;
    if (to) {
        destination = *to;
    } else {
        // Made only once the revision is known to have boards; otherwise a revision that is gone
        // would leave an empty canvas behind.
        const auto made = addCanvas(group);
        if (!made)
            return;
        destination = {group, *made};
    }
    canvasRoot(destination.group);
    const auto target = canvasFolder(destination.tab, destination.group);
    // With one folder as both ends, a move would go on to remove the very boards it was meant to
    // keep.
    if (!target || *target == *source)
        return;
    ensureCanvasFolder(*target, destination.group);
    const QStringList copied = carryRevision(boards, *source, *target);
    // A board whose copy failed stays in the source rather than going to the Trash.
    if (!copy)
        removeRevision(n, copied, *source);
    // Only a canvas chosen from the list is brought to the front here; the branch that made a new
    // one skips this.
    if (to) {
        m_toolboxStore.show(destination.tab, destination.group);
        m_toolbox.reveal(destination.tab, destination.group);
    }
}

// Returns null when the folder or the revision's boards are missing, so callers must check. What
// is enabled, listed and counted is settled now and does not follow later changes, which is why
// the actions look things up again when chosen.
QMenu *CanvasController::revisionMenu(int n, const QString &group, const ToolTab &tab, QWidget *parent)
{
    canvasRoot(group);
    const auto folder = canvasFolder(tab, group);
    if (!folder)
        return nullptr;
    const QStringList boards = revisionBoards(n, boardNames(*folder));
    if (boards.isEmpty())
        return nullptr;
    const bool designing = isCanvasDesignedOn(group, tab);
    // The actions are tied to the menu, not to the controller, so the menu may outlive it. The
    // pointer then turns null and a click does nothing.
    QPointer<CanvasController> self(this);
    auto *menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    QAction *header = menu->addAction(QStringLiteral("R") + QString::number(n) + QString::fromUtf8(" \u00B7 ") + boardsCount(boards.size()));
    header->setEnabled(false);
    // Captures by reference, which holds because it is called only while this method runs. The
    // action handlers run later and copy what they need.
    const auto guarded = [&](QAction *a) {
        a->setEnabled(!designing);
        if (designing)
            a->setToolTip(ui::plainTip(kDesigning));
    };
    guarded(menu->addAction(QStringLiteral("Move to New Canvas"), menu, [self, n, group, tab] {
        if (self)
            self->moveRevision(n, group, tab, std::nullopt, false);
    }));
    menu->addAction(QStringLiteral("Copy to New Canvas"), menu, [self, n, group, tab] {
        if (self)
            self->moveRevision(n, group, tab, std::nullopt, true);
    });
    QMenu *sub = menu->addMenu(QStringLiteral("Move to Canvas"));
    sub->setToolTipsVisible(true);
    int destinations = 0;
    for (const DestinationSection &section : revisionDestinations({group, tab})) {
        if (section.title)
            sub->addSection(*section.title);
        for (const DestinationEntry &entry : section.entries) {
            ++destinations;
            // The sections last only as long as the loop, so the handler keeps its own copy of the
            // destination.
            const RevisionDestination d = entry.destination;
            sub->addAction(entry.title, sub, [self, n, group, tab, d] {
                if (self)
                    self->moveRevision(n, group, tab, d, false);
            });
        }
    }
    QAction *moveTo = sub->menuAction();
    // The submenu is also disabled when there is nowhere to go, but only designing gets an
    // explanatory tip.
    moveTo->setEnabled(!designing && destinations > 0);
    if (designing)
        moveTo->setToolTip(ui::plainTip(kDesigning));
    menu->addSeparator();
    const QString path = *folder;
    // Needs no controller: it works from the board names and folder copied when the menu was
    // built.
    menu->addAction(QStringLiteral("Show in Files"), menu, [boards, path] {
        for (const QString &b : boards)
            revealInFiles(path + QLatin1Char('/') + b);
    });
    menu->addSeparator();
    guarded(menu->addAction(QStringLiteral("Delete Revision\u2026"), menu, [self, n, group, tab] {
        if (self)
            self->confirmDeleteRevision(n, group, tab);
    }));
    return menu;
}

void CanvasController::showRevisionMenu(int n, const QString &group, const ToolTab &tab)
{
    QMenu *menu = revisionMenu(n, group, tab);
    if (!menu)
        return;
    // popup returns at once, so nothing here can delete the menu afterwards; it frees itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

// Asks before deleting, and checks first that there is something to delete and that no session is
// designing on the canvas. The list read before the question is the one removed, so its count
// matches what the user agreed to.
void CanvasController::confirmDeleteRevision(int n, const QString &group, const ToolTab &tab)
{
    canvasRoot(group);
    const auto folder = canvasFolder(tab, group);
    if (!folder)
        return;
    const QStringList boards = revisionBoards(n, boardNames(*folder));
    if (boards.isEmpty() || isCanvasDesignedOn(group, tab))
        return;
    const std::unique_ptr<QMessageBox> box(ui::plainMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Delete R") + QString::number(n) + QLatin1Char('?')));
    box->setObjectName(QStringLiteral("deleteRevision"));
    ui::setPlainInformativeText(box.get(), QStringLiteral("Its ") + boardsCount(boards.size())
                                               + QStringLiteral(" go to the Trash, and the revisions after it move down one."));
    QPushButton *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    // Cancelling or dismissing the box leaves another button as the clicked one, and nothing is
    // removed.
    if (box->clickedButton() == remove)
        removeRevision(n, boards, *folder);
}

} // namespace quorvel
