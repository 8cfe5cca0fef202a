/*
 * Fills one box of a group with new or reopened tabs through a menu. A click and a pending add
 * request both end in popUp(), which has makeMenu() build the entries from the context's present
 * state. A request is first matched against this button's group and box, then tried on a timer
 * until the button can be seen. Requests are looked for whenever the context changes and whenever
 * the button is shown.
 */
#include "Features/Toolbox/Views/AddToolMenu.h"

#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/PlainText.h"

#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QUuid>

namespace quorvel {

using namespace ui;

namespace {

// Last into the box as its front tab; nothing when the box is gone.
void addLast(ToolboxContext *context, const QString &group, const BoxRef &box, const ToolTab &tab)
{
    ToolboxStore *store = context->browsers();
    // Held in a local because the box pointer taken from it is still read below; state() returns a
    // temporary.
    const ToolboxLayout layout = store->state(group).layout();
    const ToolBox *b = layout.box(box);
    // Strip places count from 0, so the number of tabs is the place after the last: a box with
    // three tabs gives 3.
    store->drop(tab, ToolDropTarget::strip(box, b ? qsizetype(b->tabs.size()) : 0), group, newBoxId());
    context->setBrowserFocused(true);
}

} // namespace

AddToolMenu::AddToolMenu(ToolboxContext *context, QString group, BoxRef box, QWidget *parent)
    : QAbstractButton(parent), m_context(context), m_group(std::move(group)), m_box(std::move(box))
{
    setObjectName(QStringLiteral("AddToolMenu"));
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Add a tool"));
    ui::reportOffscreen(this, QAccessible::ButtonMenu);
    setToolTip(ui::plainTip(QStringLiteral("Add a tool") + m_context->menuHint(QStringLiteral("toolbox.add"))));
    connect(this, &QAbstractButton::clicked, this, &AddToolMenu::popUp);
    // The shortcut hint can change along with the context, so the tip is rebuilt each time. The
    // same signal is how a button already on screen learns of a new request.
    connect(m_context, &ToolboxContext::changed, this, [this] {
        setToolTip(ui::plainTip(QStringLiteral("Add a tool") + m_context->menuHint(QStringLiteral("toolbox.add"))));
        answerRequest();
    });
}

QMenu *AddToolMenu::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The entries capture these copies instead of the button, so the context has to outlive the
    // menu.
    ToolboxContext *context = m_context;
    const QString group = m_group;
    const BoxRef box = m_box;
    // Every kind the Add menu offers, in the order registered; the application's own kinds
    // keep their own ways of making a tab.
    for (const Tool tool : toolKinds::all()) {
        const ToolKind *kind = toolKinds::of(tool);
        if (!kind || !kind->inAddMenu)
            continue;
        // A kind whose icon name is not recognised gets the globe.
        const QIcon icon = icons::icon(icons::fromRawValue(kind->icon).value_or(Iconoir::globe), 16);
        const QString title = QStringLiteral("New ") + kind->title;
        switch (tool) {
        case Tool::browser:
            menu->addAction(icon, title, menu, [context, group, box] { context->newBrowser(group, box); });
            break;
        case Tool::canvas:
            menu->addAction(icon, title, menu, [context, group, box] {
                    context->addCanvas(group, box);
                    context->setBrowserFocused(true);
                })->setEnabled(context->showsThisComputer());
            // The entry is greyed out, not left out, when the context is not showing this
            // computer. The terminal entry below follows the same pattern with its own test.
            break;
        case Tool::terminal:
            menu->addAction(icon, title, menu, [context, group, box] { context->newTerminal(group, box); })
                ->setEnabled(context->canOpenTerminal(group));
            break;
        default:
            // The id is made when the entry is chosen, so each choice adds a separate tab.
            menu->addAction(icon, title, menu, [context, group, box, tool] {
                addLast(context, group, box, ToolTab {tool, QUuid::createUuid().toString(QUuid::WithoutBraces)});
            });
            break;
        }
    }
    // The tab is copied into each entry because the list of closed canvases is gone by the time
    // one is chosen.
    if (context->showsThisComputer()) {
        const std::vector<ToolboxContext::ClosedCanvas> closed = context->closedCanvases(group);
        if (!closed.empty()) {
            menu->addSeparator();
            menu->addSection(QStringLiteral("Closed Canvases"));
            for (const ToolboxContext::ClosedCanvas &c : closed)
                menu->addAction(c.name + QStringLiteral(" \u00B7 ") + toolboxRules::boardsText(c.boards), menu,
                                [context, group, box, tab = c.tab] { addLast(context, group, box, tab); });
        }
    }
    return menu;
}

void AddToolMenu::popUp()
{
    // The native handle is null until the window has been created, and the menu needs a real place
    // on screen.
    if (!window() || !window()->windowHandle())
        return;
    QMenu *menu = makeMenu(this);
    // The menu deletes itself on closing, which also turns the guarded pointer m_open back to
    // null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_open = menu;
    menu->popup(mapToGlobal(QPoint(0, height() + 6)));
}

bool AddToolMenu::isVisibleInWindow() const
{
    QWidget *w = window();
    if (!w || !w->isVisible() || !isVisible() || width() <= 0)
        return false;
    // isVisible() stays true for a button scrolled out of sight, so its rectangle is compared with
    // the window's. A part in view is enough: in a window 800 wide, a button at x 790 counts and
    // one at 800 does not.
    const QRect inWindow(mapTo(w, QPoint(0, 0)), size());
    return inWindow.intersects(w->rect());
}

void AddToolMenu::answerRequest()
{
    const std::optional<ToolboxAddRequest> request = m_context->toolboxAddRequest();
    // The request names the box by its id within the group's focused place.
    if (!request || request->group != m_group || request->box != m_box.box)
        return;
    tryAnswer(request->id, tries);
}

void AddToolMenu::tryAnswer(QUuid id, int left)
{
    // Read afresh on every try: once the request is cleared or replaced by one with another id,
    // this chain of tries ends.
    const std::optional<ToolboxAddRequest> request = m_context->toolboxAddRequest();
    // With 10 tries 50 ms apart, the last look at the button comes after about 450 ms; the call
    // with 0 left gives up and leaves the request pending.
    if (!request || request->id != id || left <= 0)
        return;
    if (isVisibleInWindow()) {
        // Cleared before the menu opens, because a change and a show can each start a chain for
        // the same id and the menu must open once.
        m_context->clearToolboxAddRequest();
        popUp();
        return;
    }
    QPointer<AddToolMenu> self(this);
    QTimer::singleShot(tryMs, this, [self, id, left] {
        if (self)
            self->tryAnswer(id, left - 1);
    });
}

void AddToolMenu::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // Picks up a request made before this button existed or while it was hidden.
    answerRequest();
}

void AddToolMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // About 17.3, which leaves some 5.3 on each side of a 28 wide button.
    const qreal s = 13 * 4.0 / 3.0;
    icons::paint(p, Iconoir::plus, QRectF((width() - s) / 2, (height() - s) / 2, s, s), Palette::inkSecondary.current(),
                 icons::strokeWidthForWeight(QFont::DemiBold));
}

} // namespace quorvel
