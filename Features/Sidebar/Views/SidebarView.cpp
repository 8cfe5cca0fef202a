/*
 * Builds the list of session groups and keeps it matched to the context, the shown link and the
 * drag state. Change signals end in schedule(), which folds them into one refresh(). That pass
 * derives the groups with any drag already applied, lets blockFor() and layBlock() reuse or make
 * the widgets, then sweeps out what no group lists any more. Qt parents own the widgets while
 * m_blocks and m_cards find them by id, so a widget must leave its map when it is deleted. Actions
 * from rows and headers go to the context or the link, whose signals bring the result back through
 * the same pass.
 */
#include "Features/Sidebar/Views/SidebarView.h"

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/MenuCommand.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/Sidebar/Views/SidebarViewParts.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FrameReporting.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/OffscreenReport.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace ui;

namespace {

constexpr qreal kFaded = 0.38;

// Cheap to call on each pass: the effect is made once and left alone while the widget stays faded.
// Whatever effect the widget has is taken to be this one, so a widget with an effect of its own
// would not be faded here and would lose that effect on the next unfaded call.
// setGraphicsEffect(nullptr) also deletes the old effect.
void fade(QWidget *w, bool faded)
{
    if (!faded) {
        if (w->graphicsEffect())
            w->setGraphicsEffect(nullptr);
        return;
    }
    if (!w->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(kFaded);
        w->setGraphicsEffect(effect);
    }
}

// The placeholder card: where the dragged session would land in another group.
class PlaceholderCard : public QWidget {
public:
    explicit PlaceholderCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarPlaceholderCard"));
        // Mouse events go to what lies beneath, so the card does not get in the pointer's way when
        // it opens up under it during a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The 1.5 wide outline is centred on the path, so an inset of 0.75 keeps its outer half
        // inside the widget instead of being clipped. The radius shrinks by the same amount: 11.25
        // on the path gives 12 at the outline's outer edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
        p.fillPath(shape, Palette::gold.opacity(0.08));
        p.setPen(QPen(Palette::gold.opacity(0.45), 1.5));
        p.drawPath(shape);
    }
};

} // namespace

using sidebar_view::GroupStack;

// ---- construction --------------------------------------------------------------------------------

void SidebarView::setFootTop(QWidget *view)
{
    // The cast below relies on the constructor having given the foot a QVBoxLayout.
    view->setParent(m_foot);
    static_cast<QVBoxLayout *>(m_foot->layout())->insertWidget(0, view);
    keepStatusLast(view);
}

// Inserts at the status bar's present index, which pushes the status bar down by one. A second bar
// therefore lands between the first one and the status bar.
void SidebarView::setFootBar(QWidget *view)
{
    view->setParent(m_foot);
    auto *foot = static_cast<QVBoxLayout *>(m_foot->layout());
    foot->insertWidget(foot->indexOf(m_status), view);
    keepStatusLast(view);
}

void SidebarView::keepStatusLast(QWidget *view)
{
    // Qt put the view at the window's end of the Tab order; the status bar under it on screen
    // comes after it for Tab too.
    QWidget *last = view;
    // Finds the last widget of the view in the focus chain. The chain is a ring, so besides
    // stopping at the first widget outside the view the loop must stop on coming back to the view
    // itself.
    for (QWidget *w = view->nextInFocusChain(); w && w != view && view->isAncestorOf(w); w = w->nextInFocusChain())
        last = w;
    ui::followInFocusChain(last, m_status);
}

// The order of construction matters: the overlay is created after the list and the foot so that it
// stacks above them, and refresh() comes last because it touches nearly every widget made here.
SidebarView::SidebarView(SidebarContext *context, QWidget *parent)
    : QWidget(parent), m_context(context), m_drag(new SessionDragState(this))
{
    setObjectName(QStringLiteral("SidebarView"));
    setAutoFillBackground(false);
    // The link is looked up when the name is confirmed, not when the alert opens. With no computer
    // shown by then, the name goes nowhere.
    m_rename = new GroupRenameAlert([this](const SessionGroup &group, const std::optional<QString> &name) {
        if (MacLink *link = m_context->shownLink())
            link->renameGroup(group.id, name);
    }, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SidebarList"));
    m_scroll->setAccessibleName(QStringLiteral("Sessions"));
    ui::reportOffscreen(m_scroll, QAccessible::Pane);
    ui::keepFocusInSight(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("SidebarListContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(0);

    auto *top = new QWidget(m_content);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 0, 8, 0);
    topLayout->setSpacing(0);
    m_commandCenter = new SidebarCommandCenterRow(m_context, top);
    topLayout->addWidget(m_commandCenter);
    m_column->addWidget(top);
    m_column->addSpacing(2 + 4);
    m_topRule = new Hairline(Qt::Horizontal, m_content);
    m_column->addWidget(m_topRule);
    m_empty = new SidebarEmptyRow(m_content);
    connect(m_empty, &QAbstractButton::clicked, this, [this] { m_context->startNewGroup(); });
    // refresh() reaches this box as the parent of m_empty: it hides the box together with its
    // margins, and counts the places of the group blocks from the box's index.
    auto *emptyBox = new QWidget(m_content);
    emptyBox->setObjectName(QStringLiteral("SidebarEmptyBox"));
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(8, 6, 8, 0);
    emptyLayout->addWidget(m_empty);
    m_column->addWidget(emptyBox);
    // Must stay the last item: blocks are inserted before it, and it takes up the spare height so
    // that a short list keeps to the top.
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::registerToolZones);
    // Cards come as the list scrolls near them.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::schedule);
    outer->addWidget(m_scroll, 1);

    m_foot = new QWidget(this);
    m_foot->setObjectName(QStringLiteral("SidebarFoot"));
    auto *foot = new QVBoxLayout(m_foot);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    m_status = new LinkStatusBar(m_context, m_foot);
    foot->addWidget(m_status);
    outer->addWidget(m_foot);

    // One placeholder serves all the groups. It starts out in the content widget, and layBlock()
    // moves it into the stack of the group that a dragged session would join.
    m_placeholder = new PlaceholderCard(m_content);
    auto *placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setContentsMargins(10, 8, 10, 8);
    // Starts with an empty session; refresh() fills in the dragged one whenever the placeholder is
    // wanted.
    m_placeholderRow = new SidebarRow(Session {}, std::nullopt, m_placeholder);
    m_placeholderRow->setMinimumHeight(SidebarRow::cardContentHeight());
    placeholderLayout->addWidget(m_placeholderRow);
    fade(m_placeholderRow, true);
    m_placeholder->hide();

    m_overlay = new Overlay(this);

    // The sidebar paints its own surface; the list lets it show through.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    connect(m_context, &SidebarContext::changed, this, &SidebarView::schedule);
    if (GroupOrderStore *orders = m_context->groupOrders())
        connect(orders, &GroupOrderStore::byMacChanged, this, &SidebarView::schedule);
    // The signals can share one loop because a braced list needs a single element type. A signal
    // with other parameters needs its own connect.
    for (auto signal : {&SessionDragState::draggingIdChanged, &SessionDragState::moveChanged,
                        &SessionDragState::draggingGroupIdChanged, &SessionDragState::groupSlotChanged})
        connect(m_drag, signal, this, &SidebarView::schedule);
    // The pointer's location changes far more often than the outcome of the drop, so it only
    // repaints the overlay and leaves the list alone.
    connect(m_drag, &SessionDragState::locationChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(m_rename, &GroupRenameAlert::groupChanged, this, &SidebarView::schedule);
    if (ToolboxStore *store = m_context->browsers())
        connect(store, &ToolboxStore::statesChanged, this, &SidebarView::schedule);
    settings::sidebarShowsTools.watch(this, [this] { schedule(); });
    m_renameDialog = new GroupRenameDialog(m_rename, this);
    if (KeymapSettings *keymap = m_context->keymap())
        m_empty->setKeyHint(keymap->menuHint(MenuCommand::groupNew));
    tagComponent(this, QStringLiteral("SidebarView"));
    // Called directly, not scheduled, so the list is already filled when the constructor returns.
    // Only the tool zones and the Tab order wait for the event loop.
    refresh();
}

SidebarView::~SidebarView()
{
    if (m_press)
        qApp->removeEventFilter(this);
    // Cut here, while the members still exist. QObject's own destructor would cut these
    // connections only after the members are gone.
    for (const auto &c : m_linkConnections)
        disconnect(c);
}

// The flag is set by the first request and cleared by refresh(), so any number of signals in
// between cost one pass.
void SidebarView::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A session's last line may change many times a frame while it works: the rows show the
    // latest one, once a frame.
    if (!m_frame)
        m_frame = new FrameCoalescer([this] {
            // A direct refresh() may have run since the request and cleared the flag. The list is
            // then up to date and this frame has nothing to do.
            if (m_scheduled)
                refresh();
        }, this);
    m_frame->request();
}

void SidebarView::watchLink(MacLink *link)
{
    // m_link is a QPointer and turns null by itself when its link is destroyed. A null link then
    // equals m_link although old connections are still listed, so the early return also asks for
    // that list to be empty before it skips the clean-up.
    if (link == m_link && (link || m_linkConnections.empty()))
        return;
    for (const auto &c : m_linkConnections)
        disconnect(c);
    m_linkConnections.clear();
    m_link = link;
    if (!link)
        return;
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::groupOrderChanged, &MacLink::promptsChanged,
                        &MacLink::namesGroupsChanged, &MacLink::clientsChanged,
                        &MacLink::connectionStateChanged, &MacLink::activityChanged, &MacLink::endingChanged})
        m_linkConnections.push_back(connect(link, signal, this, &SidebarView::schedule));
}

// ---- derived lists -------------------------------------------------------------------------------

std::vector<SessionGroup> SidebarView::groups(MacLink *link) const
{
    if (!link)
        return {};
    // The groups are built from the sessions as the drop would leave them, so during a session
    // drag the membership seen here is already the outcome and not the link's own state.
    const SessionDrop::Preview preview = SessionDrop::preview(m_drag->draggingId(), m_drag->move(), link->sessions());
    GroupOrderStore *orders = m_context->groupOrders();
    return sidebarGroups(m_context->withoutTerminalSessions(preview.sessions),
                         orders ? orders->order(link) : std::vector<QString> {});
}

// Takes the list by value and returns it untouched when there is no drag, no slot or no group with
// that id. The slot counts places in the list without the moving group: with A, B, C, dragging A
// to slot 1 leaves B, C and then gives B, A, C.
std::vector<SessionGroup> SidebarView::liveOrder(std::vector<SessionGroup> groups, const std::optional<QString> &dragging,
                                                 const std::optional<qint64> &slot)
{
    if (!dragging || !slot || groups.empty())
        return groups;
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const SessionGroup &g) { return g.id == *dragging; });
    if (it == groups.end())
        return groups;
    SessionGroup moving = std::move(*it);
    groups.erase(it);
    // The size is read after the erase, so the upper bound means the end of the list. With two
    // groups left, slot 9 becomes 2 and slot -1 becomes 0.
    const qint64 at = std::clamp<qint64>(*slot, 0, qint64(groups.size()));
    groups.insert(groups.begin() + at, std::move(moving));
    return groups;
}

// Null does not mean that the session is unknown: a member far from the view has no card either,
// so callers must handle null for listed sessions too.
SidebarRowButton *SidebarView::card(const QString &sessionId) const
{
    const auto it = m_cards.find(sessionId);
    return it == m_cards.end() ? nullptr : it->second;
}

SidebarGroupHeader *SidebarView::header(const QString &groupId) const
{
    const auto it = m_blocks.find(groupId);
    return it == m_blocks.end() ? nullptr : it->second->header;
}

QWidget *SidebarView::placeholderCard() const
{
    // isVisible() also looks at the ancestors, so this is null while the window itself is not
    // shown.
    return m_placeholder->isVisible() ? m_placeholder : nullptr;
}

int SidebarView::shownSeparatorCount() const
{
    int n = 0;
    // isHidden() reads the rule's own state, so the count holds even before the window is shown,
    // when isVisible() would be false for each rule.
    for (Block *b : m_blockOrder)
        if (!b->rule->isHidden())
            ++n;
    return n;
}

// ---- building --------------------------------------------------------------------------------------

SidebarView::Block *SidebarView::blockFor(const SessionGroup &group)
{
    // The lookup adds an empty entry for a new id, which is filled in below. A known id returns
    // its existing block, and layBlock() brings its contents up to date.
    auto &slot = m_blocks[group.id];
    if (slot)
        return slot.get();
    slot = std::make_unique<Block>();
    Block *b = slot.get();
    b->id = group.id;
    b->container = new QWidget(m_content);
    b->container->setObjectName(QStringLiteral("SidebarGroupBlock"));
    // A group scrolled out of the list, or under Recent Conversations, is not on screen.
    ui::reportOffscreen(b->container);
    auto *layout = new QVBoxLayout(b->container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    b->stack = new GroupStack(b->container);
    layout->addWidget(b->stack);
    b->rule = new Hairline(Qt::Horizontal, b->container);
    layout->addWidget(b->rule);
    b->header = new SidebarGroupHeader(this, group, b->stack);
    b->header->installEventFilter(this);
    // The handlers keep only the id and look the group up in m_shown when they run. They thus act
    // on its present members, and do nothing once the group has left the list.
    const QString id = group.id;
    connect(b->header, &SidebarGroupHeader::selected, this, [this, id] {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return selectGroup(g);
    });
    b->header->setOffersAdd(true);
    connect(b->header, &SidebarGroupHeader::addAsked, this, [this, id] {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return newSession(g);
    });
    connect(b->header, &SidebarGroupHeader::renameAsked, this, [this, id] {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return beginRename(g);
    });
    return b;
}

bool SidebarView::takeGroupDrop(const SidebarGroupHeader *header, const std::vector<SessionDragItem> &items)
{
    // As with the header's signals, the group is found again by id. A drop on a group that is no
    // longer listed is refused.
    const QString id = header->group().id;
    for (const SessionGroup &g : m_shown)
        if (g.id == id)
            return dropOnHeader(items, g);
    return false;
}

bool SidebarView::takeSessionDrop(const SidebarRowButton *card, const std::vector<SessionDragItem> &items)
{
    return dropOnCard(items, card->session());
}

QMenu *SidebarView::sessionCardMenu(const SidebarRowButton *card, QWidget *parent)
{
    MacLink *shown = m_context->shownLink();
    if (!shown)
        return nullptr;
    // The menu's action works on its own copy, since a refresh may delete the card while the menu
    // is still open.
    const Session s = card->session();
    return SidebarRowMenu::build(s, shown, m_context->localLink() == shown, [this, s] { endSession(s); }, parent);
}

SidebarRowButton *SidebarView::cardFor(const Session &session, MacLink *link)
{
    const std::optional<Prompt::Kind> asking = [&]() -> std::optional<Prompt::Kind> {
        if (const auto prompt = link->prompts().prompt(session.id))
            return prompt->kind;
        return std::nullopt;
    }();
    // A reference to the map's entry, null for a new id. An existing card is updated in place,
    // which keeps its focus and its position; a new one is stored through the same reference.
    SidebarRowButton *&slot = m_cards[session.id];
    if (slot) {
        slot->set(session, asking);
        slot->row()->setDesignWord(m_context->designWord(session));
        slot->row()->setEnding(link->isEnding(session.id));
        return slot;
    }
    // Parented to the content widget for now; layBlock() moves it into its group's stack. The map
    // does not own the card, so refresh() has to delete it when it is dropped.
    slot = new SidebarRowButton(this, session, asking, m_content);
    slot->installEventFilter(this);
    const QString id = session.id;
    connect(slot, &SidebarRowButton::selected, this, [this, id] { m_context->setSelection(id); });
    slot->row()->setDesignWord(m_context->designWord(session));
    slot->row()->setEnding(link->isEnding(session.id));
    return slot;
}

// First collects in `want` the widgets the group should show, from top to bottom, and touches the
// layout only if that differs from the last pass. A block new to the column goes through here
// twice in one refresh(), so repeating the call must do no harm.
void SidebarView::layBlock(Block &block, const SessionGroup &group, const SessionDrop::Preview &preview, MacLink *link)
{
    block.header->setGroup(group);
    block.header->setPlaceholder(m_drag->draggingGroupId() == group.id);
    block.header->setCanRename(link->namesGroups());
    block.stack->setSelected(m_context->selectedGroup() == group.id);

    const bool groupDragged = m_drag->draggingGroupId() == group.id;
    const auto selection = m_context->selection();
    const bool previewing = m_context->previewing().has_value();
    // Asks for the same things as refresh() does before it shows the placeholder, plus that this
    // is the group joined. If the two came apart, a stack could hold a placeholder that stays
    // hidden.
    const bool joiningHere = preview.joining && preview.joining->group == group.id && m_drag->draggingId()
        && link->session(*m_drag->draggingId());

    const std::vector<bool> withCard = carded(block, group, preview);
    std::vector<QWidget *> want {block.header};
    size_t gaps = 0;
    // The filler run being extended, or null when the next member without a card must start a new
    // one. A card or the placeholder ends the run. It is set only after a push_back and dropped
    // before the next, as growing the list may move its elements.
    Block::Gap *open = nullptr;
    for (size_t i = 0; i < group.members.size(); ++i) {
        const Session &member = group.members[i];
        // The index names the member that the placeholder goes before: index 1 gives header,
        // member 0, placeholder, member 1. An index past the last member matches nothing here and
        // is handled after the loop.
        if (joiningHere && preview.joining->index == qint64(i)) {
            want.push_back(m_placeholder);
            open = nullptr;
        }
        // Neighbouring members without cards share one filler. With ten members of which only 4 to
        // 6 have cards, the stack holds the header, a filler for 0 to 3, three cards and a filler
        // for 7 to 9.
        if (!withCard[i]) {
            if (!open) {
                // Fillers from the last pass are reused in order, and a new one is made only when
                // they run out.
                if (gaps == block.gaps.size()) {
                    auto *filler = new QWidget(block.stack);
                    filler->setObjectName(QStringLiteral("SidebarCardsAway"));
                    filler->setAttribute(Qt::WA_TransparentForMouseEvents);
                    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                    block.gaps.push_back({filler, {}, {}});
                }
                open = &block.gaps[gaps++];
                open->ids.clear();
                open->heights.clear();
                want.push_back(open->filler);
            }
            // The two lists grow together, so an id and its height are found at the same index.
            open->ids.push_back(member.id);
            open->heights.push_back(cardHeight(member));
            continue;
        }
        open = nullptr;
        SidebarRowButton *c = cardFor(member, link);
        SidebarRowButton::Look look;
        // The command center page, when shown, is the one thing shown selected.
        look.isSelected = selection == member.id && !m_context->isToolFocused(groupKey(member)) && !previewing
            && !m_context->showsCommandCenter();
        look.isPlaceholder = preview.placeholder == member.id;
        look.isLeaving = preview.leaving;
        c->setLook(look);
        fade(c, groupDragged);
        // The dragged card collapses while its placeholder shows in another group.
        c->setVisible(!(look.isPlaceholder && preview.joining));
        // The dragged card is listed even while it is hidden. refresh() deletes cards that no
        // block lists, and this one must live through its drag.
        want.push_back(c);
    }
    // Each stand-in is as tall as its cards and the room between them.
    for (size_t g = 0; g < gaps; ++g) {
        const Block::Gap &gap = block.gaps[g];
        // Starting at -6 cancels the room after the last card. Three cards of 50 give -6 + 3 * 56
        // = 162, which is three heights and the two spaces between them.
        int h = -6;
        for (int one : gap.heights)
            h += one + 6;
        gap.filler->setFixedHeight(std::max(0, h));
    }
    // Deleting a filler also takes it out of the layout. block.shown may still hold its address
    // until it is replaced below, so up to there those pointers may be compared but not followed.
    while (block.gaps.size() > gaps) {
        delete block.gaps.back().filler;
        block.gaps.pop_back();
    }
    if (joiningHere && preview.joining->index >= qint64(group.members.size()))
        want.push_back(m_placeholder);

    // The group's tool tabs: the main window's first, then the tool windows'.
    std::vector<ToolTab> tabs;
    if (ToolboxStore *store = m_context->browsers(); store && showsTools())
        tabs = store->state(group.id).layout().allTabs();
    // Uses the same key as block.tools, the tab's text, so that rows whose tab is gone can be told
    // apart.
    std::set<QString> keep;
    for (const ToolTab &tab : tabs) {
        SidebarToolRow *row = toolRowFor(block, tab);
        row->setContent(ToolRowContent::of(*m_context, group.id, tab));
        row->setSelected(m_context->isToolRowSelected(group.id, tab));
        fade(row, groupDragged);
        keep.insert(tab.text());
        want.push_back(row);
    }
    for (auto it = block.tools.begin(); it != block.tools.end();) {
        if (!keep.count(it->first)) {
            // Hidden at once because deleteLater() waits for the event loop. The delay lets an
            // event handler of the row that is still running finish first.
            it->second->hide();
            it->second->deleteLater();
            it = block.tools.erase(it);
        } else {
            ++it;
        }
    }
    // A changed list of tabs clears the drop line of every row.
    if (tabs != block.tabs) {
        for (const auto &[key, row] : block.tools)
            row->clearDropSide();
        block.tabs = tabs;
    }
    // Three states reach the stack: no value when no tool hovers over the group, false when the
    // hovering one may be dropped, true when it is refused.
    if (const auto over = m_context->toolDragOver(group.id))
        block.stack->setToolOver(over->refused.has_value());
    else
        block.stack->setToolOver(std::nullopt);

    // Compares both the widgets and their order, so a change inside a card costs no new layout.
    if (want != block.shown) {
        while (block.stack->layout->count() > 0)
            block.stack->layout->takeAt(0);
        for (QWidget *w : want) {
            // Moving a widget here takes it out of its former group's stack. setParent() also
            // hides it, which is why show() follows, except for the placeholder, which refresh()
            // shows, and for the dragged card collapsed above.
            if (w->parentWidget() != block.stack)
                w->setParent(block.stack);
            block.stack->layout->addWidget(w);
            auto *card = qobject_cast<SidebarRowButton *>(w);
            if (w != m_placeholder && !(card && card->look().isPlaceholder && preview.joining))
                w->show();
        }
        block.shown = std::move(want);
    }
}

int SidebarView::cardHeight(const Session &session) const
{
    // Measured at most once between refreshes: refresh() clears the pair, so a change of font is
    // picked up by the next pass. Two heights are enough because only the presence of a summary
    // counts, not its length.
    if (!m_cardHeights) {
        Session plain;
        Session summed;
        summed.summary = QStringLiteral(" ");
        // The card's margins above and below its row.
        m_cardHeights = std::make_pair(SidebarRow::heightFor(plain) + 16, SidebarRow::heightFor(summed) + 16);
    }
    return session.summary ? m_cardHeights->second : m_cardHeights->first;
}

// Works from computed heights and not from real card frames, since most members may have no card
// to measure. Its sums must match the filler heights in layBlock(), or the list would shift as
// cards come and go.
std::vector<bool> SidebarView::carded(const Block &block, const SessionGroup &group, const SessionDrop::Preview &preview) const
{
    const size_t n = group.members.size();
    std::vector<bool> out(n, false);
    // A screen to spare above the view and below it.
    const int top = m_scroll->verticalScrollBar()->value();
    // At least 1, so that the band is not empty before the view has a size. With the list scrolled
    // to 1000 and a view 600 high, the band runs from 400 to 2200.
    const int room = std::max(m_scroll->viewport()->height(), 1);
    const int from = top - room;
    const int to = top + 2 * room;
    // The first card's top in the list: under the stack's shade margin, the header and the
    // room after it. A block not yet placed counts from the top until it is.
    int y = (block.placed ? block.container->y() : 0) + 6 + block.header->sizeHint().height() + 6;
    for (size_t i = 0; i < n; ++i) {
        const int h = cardHeight(group.members[i]);
        // An overlap is enough: with the band starting at 400, a card at 350 that is 60 high ends
        // at 410 and is made.
        if (y + h > from && y < to)
            out[i] = true;
        y += h + 6;
    }
    std::set<QString> kept;
    if (const auto selection = m_context->selection())
        kept.insert(*selection);
    if (m_drag->draggingId())
        kept.insert(*m_drag->draggingId());
    // A press has not become a drag yet, so the drag state does not name its session. The card
    // must still outlast any scrolling until the press ends.
    if (m_press && m_press->kind == Press::Kind::session)
        kept.insert(m_press->id);
    // The focus may sit on the card or on something inside it. Without this, scrolling away would
    // delete the focused widget and lose the keyboard's place.
    if (QWidget *focus = QApplication::focusWidget())
        for (const auto &[id, c] : m_cards)
            if (c == focus || c->isAncestorOf(focus))
                kept.insert(id);
    for (size_t i = 0; i < n; ++i)
        if (kept.count(group.members[i].id))
            out[i] = true;
    // Around the place a dragged card would land, so that the drop reads real frames.
    if (preview.joining && preview.joining->group == group.id) {
        const qint64 at = preview.joining->index;
        // Takes the neighbours on both sides of the landing place, within bounds: index 0 gives
        // only member 0, and an index equal to the member count gives only the last one.
        for (qint64 i = at - 1; i <= at; ++i)
            if (i >= 0 && i < qint64(n))
                out[size_t(i)] = true;
    }
    return out;
}

void SidebarView::refresh()
{
    // Cleared before any work, so that a change signalled during this pass asks for another one.
    m_scheduled = false;
    m_cardHeights.reset();
    MacLink *link = m_context->shownLink();
    watchLink(link);
    // Without a link the list and the foot are hidden, but the pass still runs on empty lists, so
    // the old computer's blocks and cards are let go.
    m_scroll->setVisible(link != nullptr);
    m_foot->setVisible(link != nullptr);
    m_status->setLink(link);
    m_commandCenter->refresh();
    if (KeymapSettings *keymap = m_context->keymap())
        m_empty->setKeyHint(keymap->menuHint(MenuCommand::groupNew));

    std::vector<SessionGroup> shown;
    SessionDrop::Preview preview;
    if (link) {
        // The two drags act at different levels: a session drag changes which members the groups
        // have, through groups(), and a group drag changes the sequence of the groups, through
        // liveOrder().
        preview = SessionDrop::preview(m_drag->draggingId(), m_drag->move(), link->sessions());
        shown = liveOrder(groups(link), m_drag->draggingGroupId(), m_drag->groupSlot());
    }
    m_empty->parentWidget()->setVisible(link && shown.empty());

    // The placeholder shows the dragged session.
    const bool placeholderWanted = link && m_drag->draggingId() && preview.joining && link->session(*m_drag->draggingId());
    if (placeholderWanted)
        m_placeholderRow->set(*link->session(*m_drag->draggingId()), std::nullopt);

    // Runs parallel to `shown`: the block at an index belongs to the group at the same index. The
    // second layout pass below depends on it.
    std::vector<Block *> order;
    for (const SessionGroup &group : shown) {
        Block *b = blockFor(group);
        layBlock(*b, group, preview, link);
        order.push_back(b);
    }
    if (!placeholderWanted) {
        m_placeholder->hide();
        for (Block *b : order) {
            auto it = std::find(b->shown.begin(), b->shown.end(), m_placeholder);
            if (it != b->shown.end()) {
                b->stack->layout->removeWidget(m_placeholder);
                b->shown.erase(it);
            }
        }
    } else {
        // Done after the blocks are laid, because moving the placeholder into a stack hides it.
        m_placeholder->show();
    }

    // Blocks and cards that left.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (std::find(order.begin(), order.end(), it->second.get()) == order.end()) {
            Block *gone = it->second.get();
            // Only what is still in it: a card placed in its new group above stays there.
            std::set<QWidget *> fillers;
            for (const Block::Gap &gap : gone->gaps)
                fillers.insert(gap.filler);
            // Tool rows, fillers and the header go with the container. Cards must not, since
            // m_cards still points to them: they move to the content widget, and the sweep below
            // decides which ones are deleted.
            for (QWidget *w : gone->shown)
                if (w != gone->header && !qobject_cast<SidebarToolRow *>(w) && !fillers.count(w) && w->parentWidget() == gone->stack)
                    w->setParent(m_content);
            // Checked on its own because the placeholder may already be off the block's list while
            // the stack is still its parent. Deleting it with the group would leave m_placeholder
            // dangling.
            if (m_placeholder->parentWidget() == gone->stack)
                m_placeholder->setParent(m_content);
            gone->container->deleteLater();
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
    // Column order: top row, rule, empty box, blocks, stretch.
    if (order != m_blockOrder) {
        for (Block *b : m_blockOrder)
            m_column->removeWidget(b->container);
        for (Block *b : order)
            m_column->removeWidget(b->container);
        // The top row, its spacing, the rule and the empty box are items 0 to 3, so the first
        // block goes to 4. Two blocks take 4 and 5, and the stretch ends up at 6.
        const int base = m_column->indexOf(m_empty->parentWidget()) + 1;
        for (size_t i = 0; i < order.size(); ++i) {
            m_column->insertWidget(base + int(i), order[i]->container);
            order[i]->container->show();
        }
        m_blockOrder = order;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // The rule separates a group from the next one, so the last block hides its own: three
        // groups show two rules.
        order[i]->rule->setVisible(i + 1 < order.size());
        fade(order[i]->rule, false);
    }
    // Blocks new to the column have their places now: their cards are the ones near the view.
    if (std::any_of(order.begin(), order.end(), [](const Block *b) { return !b->placed; })) {
        // Each block as tall as it asks, so that the column places them all where they go.
        m_content->resize(m_content->width(), std::max(m_content->height(), m_column->sizeHint().height()));
        // Runs the layout now instead of on a later event, because carded() is about to read the
        // real position of each container.
        m_column->activate();
        for (size_t i = 0; i < order.size(); ++i)
            if (!order[i]->placed) {
                // Set before the call, as carded() uses the container's position only for a placed
                // block. In the first pass these blocks were counted from the top, so the second
                // pass may choose quite different cards.
                order[i]->placed = true;
                layBlock(*order[i], shown[i], preview, link);
            }
    }
    // Cards that left, or went far from the view.
    std::set<QString> liveCards;
    // Collected only now, after both layout passes, so a card made on the first guess and not
    // wanted by the second is swept out as well.
    for (Block *b : order)
        for (QWidget *w : b->shown)
            if (auto *c = qobject_cast<SidebarRowButton *>(w))
                liveCards.insert(c->session().id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!liveCards.count(it->first)) {
            it->second->hide();
            it->second->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }

    // Replaced at the end of the pass; until then the handlers that look up a group by id still
    // find the former list.
    m_shown = std::move(shown);
    m_overlay->update();
    // Once the list has laid itself out, the blocks are where tool tabs join their groups.
    QMetaObject::invokeMethod(this, &SidebarView::registerToolZones, Qt::QueuedConnection);
    // Queued as well, since the Tab order is sorted by widget positions, which are settled only
    // after the layout has run.
    QMetaObject::invokeMethod(this, &SidebarView::threadTabOrder, Qt::QueuedConnection);
}

void SidebarView::threadTabOrder()
{
    // Groups and rows made later stand at the window's end of the Tab order; Tab goes down the
    // list as it shows, then on to the foot.
    QList<QWidget *> stops;
    // Widgets with a focus proxy are left out because they hand the focus on to another widget.
    // The command center row and its children are the fixed start of the chain, so they are not
    // sorted with the rest.
    for (QWidget *w : m_content->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w != m_commandCenter && !m_commandCenter->isAncestorOf(w))
            stops << w;
    // Sorts by rows from top to bottom, then from left to right. The stable sort keeps widgets at
    // the same point in the order in which they were found.
    std::stable_sort(stops.begin(), stops.end(), [this](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(m_content, QPoint(0, 0)), pb = b->mapTo(m_content, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    // The chain must go on from the last widget inside the command center row. Starting from the
    // row itself would put the list between the row and its own children.
    QWidget *previous = m_commandCenter;
    for (QWidget *w = m_commandCenter->nextInFocusChain(); w && m_commandCenter->isAncestorOf(w); w = w->nextInFocusChain())
        previous = w;
    for (QWidget *w : std::as_const(stops)) {
        // Each stop becomes the start of the next link: stops A, B, C are chained as previous to
        // A, A to B, B to C.
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    ui::followInFocusChain(previous, m_foot);
}

// ---- callbacks ---------------------------------------------------------------------------------------

void SidebarView::selectGroup(const SessionGroup &group)
{
    // A group without members has nothing to select, so choosing it clears the selection.
    if (group.members.empty())
        return m_context->setSelection(std::nullopt);
    m_context->setSelection(group.members.front().id);
}

// The group itself is not passed on: its first session that is not gone is selected, and only then
// is the creating state turned on. If all of its sessions are gone, nothing happens.
void SidebarView::newSession(const SessionGroup &group)
{
    for (const Session &s : group.members) {
        if (s.status != SessionStatus::gone) {
            m_context->setSelection(s.id);
            m_context->setCreatingSession(true);
            return;
        }
    }
}

void SidebarView::beginRename(const SessionGroup &group)
{
    // Only opens the rename. The confirmed name comes back through the callback given to the alert
    // in the constructor.
    m_rename->begin(group);
}

bool SidebarView::dropOnHeader(const std::vector<SessionDragItem> &items, const SessionGroup &group)
{
    if (items.empty())
        return false;
    // Only the first item of a drop is used; further ones are ignored.
    const SessionDragItem &item = items.front();
    MacLink *link = m_context->shownLink();
    if (const auto tool = draggedTool(item))
        return m_context->moveTool(tool->first, tool->second, group.id, dropModifiers() & Qt::AltModifier);
    // The item names a tool and its group, yet no tab could be read from it. It is refused here,
    // so that it is not taken for a session further down.
    if (item.tool && item.toolGroup)
        return false;
    if (item.sessionId && link) {
        // With no move to make, nothing is sent and the drop is reported as not taken.
        if (const auto move = SessionDrop::moveIntoGroup(*item.sessionId, group.id, link->sessions()))
            return link->moveSession(move->sessionId, move->group, move->index);
    }
    return false;
}

// Tries the same cases in the same order as dropOnHeader(). A tool goes to the group of the card's
// session, while a session is placed relative to that session and not just into its group.
bool SidebarView::dropOnCard(const std::vector<SessionDragItem> &items, const Session &session)
{
    if (items.empty())
        return false;
    const SessionDragItem &item = items.front();
    MacLink *link = m_context->shownLink();
    if (const auto tool = draggedTool(item))
        return m_context->moveTool(tool->first, tool->second, groupKey(session), dropModifiers() & Qt::AltModifier);
    if (item.tool && item.toolGroup)
        return false;
    if (item.sessionId && link) {
        if (const auto move = SessionDrop::moveOnto(*item.sessionId, session.id, link->sessions()))
            return link->moveSession(move->sessionId, move->group, move->index);
    }
    return false;
}

void SidebarView::endSession(const Session &session)
{
    if (MacLink *link = m_context->shownLink())
        link->killSession(session.id);
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is read at each paint, so a repaint is enough to pick up a changed palette.
    p.fillRect(rect(), Palette::surface.current());
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_height = height();
    // The overlay is in no layout, so it has to be fitted to the sidebar by hand on each resize.
    m_overlay->setGeometry(rect());
    registerToolZones();
    // A taller list shows more cards.
    schedule();
}
} // namespace quorvel
