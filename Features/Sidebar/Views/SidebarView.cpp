#include "Features/Sidebar/Views/SidebarView.h"

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/MenuCommand.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Link/MacLink.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FrameReporting.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace ui;

namespace {

constexpr qreal kFaded = 0.38;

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

// A group's stack: header, cards and placeholder, shaded while its group is selected. Its
// margins are the reach of that shade beyond the content (8 left and right, 6 above, 14
// below), so the content sits where the column's padding puts it.
class GroupStack : public QWidget {
public:
    explicit GroupStack(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarGroup"));
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 14);
        layout->setSpacing(6);
    }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }
    // A tool-tab drag hovers the block: whether it is refused here.
    void setToolOver(std::optional<bool> refused)
    {
        if (refused == m_toolOver)
            return;
        m_toolOver = refused;
        update();
    }
    std::optional<bool> toolOver() const { return m_toolOver; }
    QVBoxLayout *layout;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_selected)
            p.fillRect(rect(), Palette::line.opacity(0.55));
        if (m_toolOver) {
            p.setRenderHint(QPainter::Antialiasing);
            // The block's content, 4 points larger on every side.
            const QRectF area = QRectF(rect()).adjusted(4, 2, -4, -10);
            QPainterPath shape;
            shape.addRoundedRect(area, 10, 10);
            p.fillPath(shape, *m_toolOver ? Palette::sunken.current() : Palette::goldWash.current());
            p.setPen(QPen(*m_toolOver ? Palette::inkMuted.current() : Palette::gold.color(), 1.5));
            p.drawPath(shape);
        }
    }

private:
    bool m_selected = false;
    std::optional<bool> m_toolOver;
};

// The placeholder card: where the dragged session would land in another group.
class PlaceholderCard : public QWidget {
public:
    explicit PlaceholderCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarPlaceholderCard"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);
        p.fillPath(shape, Palette::gold.opacity(0.08));
        p.setPen(QPen(Palette::gold.opacity(0.45), 1.5));
        p.drawPath(shape);
    }
};

} // namespace

struct SidebarView::Block {
    QString id;
    QWidget *container = nullptr;
    GroupStack *stack = nullptr;
    SidebarGroupHeader *header = nullptr;
    Hairline *rule = nullptr;
    // What the stack shows, in order, to skip relaying when nothing moved.
    std::vector<QWidget *> shown;
    // The tool rows by tab, and the tabs as last listed.
    std::map<QString, SidebarToolRow *> tools;
    std::vector<ToolTab> tabs;
};

// The floating copy of a dragged card or group, and the badge above it. It takes no mouse
// events and is hidden from assistive technologies.
class SidebarView::Overlay : public QWidget {
public:
    explicit Overlay(SidebarView *view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("SidebarDragCopy"));
        setAccessibleName(QString());
        hide();
    }
    QPixmap picture;
    bool tilted = false;
    std::optional<QString> badge;

protected:
    void paintEvent(QPaintEvent *) override
    {
        SessionDragState *drag = m_view->drag();
        const auto screen = drag->frames.find(QStringLiteral("screen"));
        if (picture.isNull() || !drag->location() || !drag->grab() || screen == drag->frames.end())
            return;
        const QRectF s = screen->second;
        const auto &grab = *drag->grab();
        const QPointF loc = *drag->location();
        const QPointF center(loc.x() - grab.offset.width() + grab.size.width() / 2 - s.left(),
                             loc.y() - grab.offset.height() + grab.size.height() / 2 - s.top());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.save();
        p.translate(center);
        p.rotate(tilted ? -2 : 0);
        p.scale(1.03, 1.03);
        const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
        const QRectF target(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        // Shadow: black at 0.28, blurred by layering, 8 down.
        for (int i = 6; i >= 1; --i) {
            QPainterPath shade;
            const qreal grow = i * 3;
            shade.addRoundedRect(target.translated(0, 8).adjusted(-grow, -grow, grow, grow), 12 + grow, 12 + grow);
            p.fillPath(shade, QColor(0, 0, 0, int(255 * 0.28 / 8)));
        }
        p.drawPixmap(target, picture, QRectF(picture.rect()));
        p.restore();
        if (badge) {
            const QFont font = Typography::captionStrong.font();
            const QFontMetricsF fm(font);
            const qreal bw = fm.horizontalAdvance(*badge) + 2 * Badge::horizontalPadding;
            const qreal bh = fm.height() + 2 * Badge::verticalPadding;
            const qreal cardTop = loc.y() - grab.offset.height() - s.top();
            const QPointF c = dragBadgeCenter(bw, loc.x() - s.left(), cardTop, s.width());
            const QRectF box(c.x() - bw / 2, c.y() - bh / 2, bw, bh);
            QPainterPath path;
            path.addRoundedRect(box, bh / 2, bh / 2);
            p.fillPath(path, Palette::gold.color());
            p.setFont(font);
            p.setPen(Palette::nearBlack.color());
            p.drawText(box, Qt::AlignCenter, *badge);
        }
    }

private:
    SidebarView *m_view;
};

// ---- construction --------------------------------------------------------------------------------

void SidebarView::setFootTop(QWidget *view)
{
    view->setParent(m_foot);
    static_cast<QVBoxLayout *>(m_foot->layout())->insertWidget(0, view);
}

void SidebarView::setFootBar(QWidget *view)
{
    view->setParent(m_foot);
    auto *foot = static_cast<QVBoxLayout *>(m_foot->layout());
    foot->insertWidget(foot->indexOf(m_status), view);
}

SidebarView::SidebarView(SidebarContext *context, QWidget *parent)
    : QWidget(parent), m_context(context), m_drag(new SessionDragState(this))
{
    setObjectName(QStringLiteral("SidebarView"));
    setAutoFillBackground(false);
    m_rename = new GroupRenameAlert([this](const SessionGroup &group, const std::optional<QString> &name) {
        if (MacLink *link = m_context->shownLink())
            link->renameGroup(group.id, name);
    }, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SidebarList"));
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
    auto *emptyBox = new QWidget(m_content);
    emptyBox->setObjectName(QStringLiteral("SidebarEmptyBox"));
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    emptyLayout->setContentsMargins(8, 6, 8, 0);
    emptyLayout->addWidget(m_empty);
    m_column->addWidget(emptyBox);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::registerToolZones);
    outer->addWidget(m_scroll, 1);

    m_foot = new QWidget(this);
    m_foot->setObjectName(QStringLiteral("SidebarFoot"));
    auto *foot = new QVBoxLayout(m_foot);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    m_status = new LinkStatusBar(m_context, m_foot);
    foot->addWidget(m_status);
    outer->addWidget(m_foot);

    m_placeholder = new PlaceholderCard(m_content);
    auto *placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setContentsMargins(10, 8, 10, 8);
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
    for (auto signal : {&SessionDragState::draggingIdChanged, &SessionDragState::moveChanged,
                        &SessionDragState::draggingGroupIdChanged, &SessionDragState::groupSlotChanged})
        connect(m_drag, signal, this, &SidebarView::schedule);
    connect(m_drag, &SessionDragState::locationChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(m_rename, &GroupRenameAlert::groupChanged, this, &SidebarView::schedule);
    if (BrowserStore *store = m_context->browsers())
        connect(store, &BrowserStore::statesChanged, this, &SidebarView::schedule);
    connect(SettingsStore::standard(), &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == showsToolsKey)
            schedule();
    });
    m_renameDialog = new GroupRenameDialog(m_rename, this);
    if (KeymapSettings *keymap = m_context->keymap())
        m_empty->setKeyHint(keymap->menuHint(MenuCommand::groupNew));
    tagComponent(this, QStringLiteral("SidebarView"));
    refresh();
}

SidebarView::~SidebarView()
{
    if (m_press)
        qApp->removeEventFilter(this);
    for (const auto &c : m_linkConnections)
        disconnect(c);
}

void SidebarView::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_scheduled)
            refresh();
    }, Qt::QueuedConnection);
}

void SidebarView::watchLink(MacLink *link)
{
    if (link == m_link && (link || m_linkConnections.empty()))
        return;
    for (const auto &c : m_linkConnections)
        disconnect(c);
    m_linkConnections.clear();
    m_link = link;
    if (!link)
        return;
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::groupOrderChanged, &MacLink::promptsChanged,
                        &MacLink::namesGroupsChanged, &MacLink::isDemoChanged, &MacLink::commandCenterThreadChanged,
                        &MacLink::connectionStateChanged, &MacLink::activityChanged})
        m_linkConnections.push_back(connect(link, signal, this, &SidebarView::schedule));
}

// ---- derived lists -------------------------------------------------------------------------------

std::vector<SessionGroup> SidebarView::groups(MacLink *link) const
{
    if (!link)
        return {};
    const SessionDrop::Preview preview = SessionDrop::preview(m_drag->draggingId(), m_drag->move(), link->sessions());
    GroupOrderStore *orders = m_context->groupOrders();
    return sidebarGroups(m_context->withoutTerminalSessions(preview.sessions),
                         orders ? orders->order(link) : std::vector<QString> {});
}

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
    const qint64 at = std::clamp<qint64>(*slot, 0, qint64(groups.size()));
    groups.insert(groups.begin() + at, std::move(moving));
    return groups;
}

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
    return m_placeholder->isVisible() ? m_placeholder : nullptr;
}

int SidebarView::shownSeparatorCount() const
{
    int n = 0;
    for (Block *b : m_blockOrder)
        if (!b->rule->isHidden())
            ++n;
    return n;
}

// ---- building --------------------------------------------------------------------------------------

SidebarView::Block *SidebarView::blockFor(const SessionGroup &group)
{
    auto &slot = m_blocks[group.id];
    if (slot)
        return slot.get();
    slot = std::make_unique<Block>();
    Block *b = slot.get();
    b->id = group.id;
    b->container = new QWidget(m_content);
    b->container->setObjectName(QStringLiteral("SidebarGroupBlock"));
    auto *layout = new QVBoxLayout(b->container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    b->stack = new GroupStack(b->container);
    layout->addWidget(b->stack);
    b->rule = new Hairline(Qt::Horizontal, b->container);
    layout->addWidget(b->rule);
    b->header = new SidebarGroupHeader(group, b->stack);
    b->header->installEventFilter(this);
    const QString id = group.id;
    b->header->select = [this, id] {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return selectGroup(g);
    };
    if (m_context->hasView(SidebarContext::View::newSession))
        b->header->setAdd([this, id] {
            for (const SessionGroup &g : m_shown)
                if (g.id == id)
                    return newSession(g);
        });
    b->header->rename = [this, id] {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return beginRename(g);
    };
    b->header->drop = [this, id](const std::vector<SessionDragItem> &items) {
        for (const SessionGroup &g : m_shown)
            if (g.id == id)
                return dropOnHeader(items, g);
        return false;
    };
    return b;
}

SidebarRowButton *SidebarView::cardFor(const Session &session, MacLink *link)
{
    const std::optional<Prompt::Kind> asking = [&]() -> std::optional<Prompt::Kind> {
        if (const auto prompt = link->prompts().prompt(session.id))
            return prompt->kind;
        return std::nullopt;
    }();
    SidebarRowButton *&slot = m_cards[session.id];
    if (slot) {
        slot->set(session, asking);
        slot->row()->setDesignWord(m_context->designWord(session));
        return slot;
    }
    slot = new SidebarRowButton(session, asking, m_content);
    slot->installEventFilter(this);
    const QString id = session.id;
    slot->select = [this, id] { m_context->setSelection(id); };
    slot->drop = [this, id](const std::vector<SessionDragItem> &items) {
        if (SidebarRowButton *c = card(id))
            return dropOnCard(items, c->session());
        return false;
    };
    slot->menu = [this, id](QWidget *parent) -> QMenu * {
        MacLink *shown = m_context->shownLink();
        SidebarRowButton *c = card(id);
        if (!shown || !c)
            return nullptr;
        const Session s = c->session();
        return SidebarRowMenu::build(s, shown, m_context->localLink() == shown, [this, s] { endSession(s); }, parent);
    };
    slot->row()->setDesignWord(m_context->designWord(session));
    return slot;
}

SidebarToolRow *SidebarView::toolRowFor(Block &block, const ToolTab &tab)
{
    SidebarToolRow *&slot = block.tools[tab.text()];
    if (slot)
        return slot;
    slot = new SidebarToolRow(block.id, tab, block.stack);
    const QString group = block.id;
    slot->select = [this, group, tab] { selectTool(tab, group); };
    slot->menu = [this, group, tab](QWidget *parent) { return toolMenu(group, tab, parent); };
    slot->drop = [this, group, tab](const std::vector<SessionDragItem> &items, bool after) {
        return dropOnToolRow(items, after, group, tab);
    };
    return slot;
}

void SidebarView::layBlock(Block &block, const SessionGroup &group, const SessionDrop::Preview &preview, MacLink *link)
{
    block.header->setGroup(group);
    block.header->setPlaceholder(m_drag->draggingGroupId() == group.id);
    block.header->setCanRename(link->namesGroups() || link->isDemo());
    block.stack->setSelected(m_context->selectedGroup() == group.id);

    const bool groupDragged = m_drag->draggingGroupId() == group.id;
    const auto selection = m_context->selection();
    const bool previewing = m_context->previewing().has_value();
    const bool joiningHere = preview.joining && preview.joining->group == group.id && m_drag->draggingId()
        && link->session(*m_drag->draggingId());

    std::vector<QWidget *> want {block.header};
    for (size_t i = 0; i < group.members.size(); ++i) {
        const Session &member = group.members[i];
        if (joiningHere && preview.joining->index == qint64(i))
            want.push_back(m_placeholder);
        SidebarRowButton *c = cardFor(member, link);
        SidebarRowButton::Look look;
        look.isSelected = selection == member.id && !m_context->isToolFocused(groupKey(member)) && !previewing;
        look.isPlaceholder = preview.placeholder == member.id;
        look.isLeaving = preview.leaving;
        c->setLook(look);
        fade(c, groupDragged);
        // The dragged card collapses while its placeholder shows in another group.
        c->setVisible(!(look.isPlaceholder && preview.joining));
        want.push_back(c);
    }
    if (joiningHere && preview.joining->index >= qint64(group.members.size()))
        want.push_back(m_placeholder);

    // The group's tool tabs: the main window's first, then the tool windows'.
    std::vector<ToolTab> tabs;
    if (BrowserStore *store = m_context->browsers(); store && showsTools())
        tabs = store->state(group.id).layout().allTabs();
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
    if (const auto over = m_context->toolDragOver(group.id))
        block.stack->setToolOver(over->refused.has_value());
    else
        block.stack->setToolOver(std::nullopt);

    if (want != block.shown) {
        while (block.stack->layout->count() > 0)
            block.stack->layout->takeAt(0);
        for (QWidget *w : want) {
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

void SidebarView::refresh()
{
    m_scheduled = false;
    MacLink *link = m_context->shownLink();
    watchLink(link);
    m_scroll->setVisible(link != nullptr);
    m_foot->setVisible(link != nullptr);
    m_status->setLink(link);
    m_commandCenter->refresh();
    // Without the command center's page the row would open nothing.
    const bool commandCenter = m_context->hasView(SidebarContext::View::commandCenter);
    m_commandCenter->parentWidget()->setVisible(commandCenter);
    m_topRule->setVisible(commandCenter);
    m_empty->setEnabled(m_context->hasView(SidebarContext::View::newSession));
    if (KeymapSettings *keymap = m_context->keymap())
        m_empty->setKeyHint(keymap->menuHint(MenuCommand::groupNew));

    std::vector<SessionGroup> shown;
    SessionDrop::Preview preview;
    if (link) {
        preview = SessionDrop::preview(m_drag->draggingId(), m_drag->move(), link->sessions());
        shown = liveOrder(groups(link), m_drag->draggingGroupId(), m_drag->groupSlot());
    }
    m_empty->parentWidget()->setVisible(link && shown.empty());

    // The placeholder shows the dragged session.
    const bool placeholderWanted = link && m_drag->draggingId() && preview.joining && link->session(*m_drag->draggingId());
    if (placeholderWanted)
        m_placeholderRow->set(*link->session(*m_drag->draggingId()), std::nullopt);

    std::vector<Block *> order;
    std::set<QString> liveCards;
    for (const SessionGroup &group : shown) {
        Block *b = blockFor(group);
        layBlock(*b, group, preview, link);
        order.push_back(b);
        for (const Session &m : group.members)
            liveCards.insert(m.id);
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
        m_placeholder->show();
    }

    // Blocks and cards that left.
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (std::find(order.begin(), order.end(), it->second.get()) == order.end()) {
            Block *gone = it->second.get();
            for (QWidget *w : gone->shown)
                if (w != gone->header && !qobject_cast<SidebarToolRow *>(w))
                    w->setParent(m_content);
            if (m_placeholder->parentWidget() == gone->stack)
                m_placeholder->setParent(m_content);
            gone->container->deleteLater();
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!liveCards.count(it->first)) {
            it->second->hide();
            it->second->deleteLater();
            it = m_cards.erase(it);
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
        const int base = m_column->indexOf(m_empty->parentWidget()) + 1;
        for (size_t i = 0; i < order.size(); ++i) {
            m_column->insertWidget(base + int(i), order[i]->container);
            order[i]->container->show();
        }
        m_blockOrder = order;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->rule->setVisible(i + 1 < order.size());
        fade(order[i]->rule, false);
    }
    m_shown = std::move(shown);
    m_overlay->update();
    // Once the list has laid itself out, the blocks are where tool tabs join their groups.
    QMetaObject::invokeMethod(this, &SidebarView::registerToolZones, Qt::QueuedConnection);
}

// ---- callbacks ---------------------------------------------------------------------------------------

void SidebarView::selectGroup(const SessionGroup &group)
{
    if (group.members.empty())
        return m_context->setSelection(std::nullopt);
    m_context->setSelection(group.members.front().id);
}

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
    m_rename->begin(group);
}

bool SidebarView::dropOnHeader(const std::vector<SessionDragItem> &items, const SessionGroup &group)
{
    if (items.empty())
        return false;
    const SessionDragItem &item = items.front();
    MacLink *link = m_context->shownLink();
    if (const auto tool = draggedTool(item))
        return m_context->moveTool(tool->first, tool->second, group.id, dropModifiers() & Qt::AltModifier);
    if (item.tool && item.toolGroup)
        return false;
    if (item.sessionId && link) {
        if (const auto move = SessionDrop::moveIntoGroup(*item.sessionId, group.id, link->sessions()))
            return link->moveSession(move->sessionId, move->group, move->index);
    }
    return false;
}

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

std::optional<std::pair<ToolTab, QString>> SidebarView::draggedTool(const SessionDragItem &item)
{
    if (!item.tool || !item.toolGroup)
        return std::nullopt;
    const auto tab = ToolTab::fromText(*item.tool);
    if (!tab)
        return std::nullopt;
    return std::pair {*tab, *item.toolGroup};
}

bool SidebarView::dropOnToolRow(const std::vector<SessionDragItem> &items, bool after, const QString &groupId,
                                const ToolTab &tab)
{
    if (items.empty())
        return false;
    // Taken whatever it carries; a dragged session changes nothing here.
    const auto tool = draggedTool(items.front());
    if (!tool)
        return true;
    if (tool->second != groupId) {
        m_context->moveTool(tool->first, tool->second, groupId, dropModifiers() & Qt::AltModifier);
        return true;
    }
    if (BrowserStore *store = m_context->browsers())
        store->move(tool->first, tab, after, groupId);
    return true;
}

void SidebarView::selectTool(const ToolTab &tab, const QString &groupId)
{
    for (const SessionGroup &g : m_shown)
        if (g.id == groupId)
            return m_context->focusTool(tab, g);
}

void SidebarView::closeTool(const ToolTab &tab, const QString &groupId)
{
    m_context->closeTab(tab, groupId);
}

bool SidebarView::showsTools()
{
    return SettingsStore::standard()->boolValue(showsToolsKey, true);
}

QMenu *SidebarView::toolMenu(const QString &groupId, const ToolTab &tab, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("SidebarToolMenu"));
    menu->setToolTipsVisible(true);
    const ToolRowContent content = ToolRowContent::of(*m_context, groupId, tab);
    if (tab.tool == Tool::canvas && content.published) {
        const QUrl link = *content.published;
        connect(menu->addAction(QStringLiteral("Copy Published Link")), &QAction::triggered, menu, [link] {
            if (QClipboard *board = QGuiApplication::clipboard()) {
                board->clear();
                board->setText(link.toString(QUrl::FullyEncoded));
            }
        });
        menu->addSeparator();
    }
    // Where the tab lives.
    BrowserStore *store = m_context->browsers();
    const auto ref = store ? store->state(groupId).layout().ref(tab) : std::nullopt;
    if (ref && !ref->place.isMain())
        connect(menu->addAction(QStringLiteral("Move to Main Window")), &QAction::triggered, this,
                [this, tab, groupId] { m_context->moveToolToMainWindow(tab, groupId); });
    QAction *newWindow = menu->addAction(QStringLiteral("Move to New Window"));
    newWindow->setEnabled(m_context->canOpenToolWindows());
    connect(newWindow, &QAction::triggered, this, [this, tab, groupId] { m_context->moveToolToNewWindow(tab, groupId); });
    // The groups it may go to.
    if (tab.tool == Tool::browser || tab.tool == Tool::canvas) {
        std::vector<SessionGroup> others;
        for (const SessionGroup &g : m_shown)
            if (g.id != groupId)
                others.push_back(g);
        const auto refusal = m_context->moveRefusal(tab, groupId);
        auto groupsMenu = [&](const QString &title, bool copy, const std::optional<QString> &reason) {
            QMenu *sub = menu->addMenu(title);
            sub->setToolTipsVisible(true);
            for (const SessionGroup &g : others) {
                const QString target = g.id;
                connect(sub->addAction(g.name()), &QAction::triggered, this,
                        [this, tab, groupId, target, copy] { m_context->moveTool(tab, groupId, target, copy); });
            }
            sub->menuAction()->setEnabled(!others.empty() && !reason);
            if (reason)
                sub->menuAction()->setToolTip(*reason);
        };
        groupsMenu(QStringLiteral("Move to Group"), false, refusal);
        if (tab.tool == Tool::canvas && tab.id)
            groupsMenu(QStringLiteral("Copy to Group"), true, std::nullopt);
    }
    menu->addSeparator();
    connect(menu->addAction(content.closeTitle()), &QAction::triggered, this,
            [this, tab, groupId] { closeTool(tab, groupId); });
    return menu;
}

std::vector<SidebarToolRow *> SidebarView::toolRows(const QString &groupId) const
{
    std::vector<SidebarToolRow *> out;
    const auto it = m_blocks.find(groupId);
    if (it == m_blocks.end())
        return out;
    for (QWidget *w : it->second->shown)
        if (auto *row = qobject_cast<SidebarToolRow *>(w))
            out.push_back(row);
    return out;
}

SidebarToolRow *SidebarView::toolRow(const QString &groupId, const ToolTab &tab) const
{
    for (SidebarToolRow *row : toolRows(groupId))
        if (row->tab() == tab)
            return row;
    return nullptr;
}

std::optional<bool> SidebarView::toolDropHighlight(const QString &groupId) const
{
    const auto it = m_blocks.find(groupId);
    return it == m_blocks.end() ? std::nullopt : static_cast<GroupStack *>(it->second->stack)->toolOver();
}

void SidebarView::endSession(const Session &session)
{
    if (MacLink *link = m_context->shownLink())
        link->killSession(session.id);
}

// ---- frames and the drag -------------------------------------------------------------------------------

void SidebarView::updateFrames()
{
    auto &frames = m_drag->frames;
    frames[QStringLiteral("screen")] = FrameReporter::frameOf(m_scroll);
    for (const auto &[id, block] : m_blocks)
        if (block->header->isVisible())
            frames[QStringLiteral("h:") + id] = FrameReporter::frameOf(block->header);
    for (const auto &[id, c] : m_cards)
        if (c->isVisible())
            frames[QStringLiteral("m:") + id] = FrameReporter::frameOf(c);
    if (m_placeholder->isVisible() && m_drag->draggingId())
        frames[QStringLiteral("p:") + *m_drag->draggingId()] = FrameReporter::frameOf(m_placeholder);
    registerToolZones();
}

void SidebarView::registerToolZones()
{
    for (const auto &[id, block] : m_blocks)
        if (block->stack->isVisible())
            m_context->registerToolDropZone(id, block->stack);
}

std::optional<QRectF> SidebarView::groupFrame(const SessionGroup &group) const
{
    std::optional<QRectF> out;
    auto unite = [&](const QString &key) {
        const auto it = m_drag->frames.find(key);
        if (it == m_drag->frames.end())
            return;
        out = out ? out->united(it->second) : it->second;
    };
    unite(QStringLiteral("h:") + group.id);
    for (const Session &m : group.members)
        unite(QStringLiteral("m:") + m.id);
    return out;
}

SessionDrop::Layout SidebarView::dropLayout(MacLink *link) const
{
    SessionDrop::Layout layout;
    if (!link)
        return layout;
    const auto &frames = m_drag->frames;
    const std::optional<QString> &dragging = m_drag->draggingId();
    const SessionDrop::Preview preview = SessionDrop::preview(dragging, m_drag->move(), link->sessions());
    // The placeholder's row belongs to the layout: without it a pointer held over the
    // placeholder at a group's end falls outside that group, the move goes, the placeholder
    // with it, and the next pointer event brings both back.
    const auto placeholder = dragging ? frames.find(QStringLiteral("p:") + *dragging) : frames.end();
    for (const SessionGroup &g : groups(link)) {
        // A group without a reported header has no place in the list yet.
        const auto head = frames.find(QStringLiteral("h:") + g.id);
        if (head == frames.end())
            continue;
        SessionDrop::Layout::Group entry;
        entry.id = g.id;
        entry.top = head->second.top();
        for (const Session &m : g.members) {
            const auto f = frames.find(QStringLiteral("m:") + m.id);
            if (f != frames.end())
                entry.cards.push_back({m.id, f->second});
        }
        if (preview.joining && preview.joining->group == g.id && placeholder != frames.end()) {
            const auto at = std::min<qint64>(preview.joining->index, qint64(entry.cards.size()));
            entry.cards.insert(entry.cards.begin() + at, {*dragging, placeholder->second});
        }
        layout.groups.push_back(std::move(entry));
    }
    return layout;
}

std::optional<QString> SidebarView::badgeText(const std::optional<SessionDrop::Move> &move, const std::vector<Session> &sessions)
{
    if (!move)
        return std::nullopt;
    if (!move->group)
        return QStringLiteral("Own group");
    const auto dragged = std::find_if(sessions.begin(), sessions.end(), [&](const Session &s) { return s.id == move->sessionId; });
    if (dragged != sessions.end() && dragged->group == move->group)
        return std::nullopt;
    std::vector<Session> others;
    for (const Session &s : sessions)
        if (s.group == move->group && s.id != move->sessionId && s.status != SessionStatus::gone)
            others.push_back(s);
    if (others.size() == 1)
        return QStringLiteral("Group with ") + others.front().name;
    const auto grouped = SessionGroup::groups(others);
    if (grouped.empty())
        return QStringLiteral("Join group");
    return QStringLiteral("Join ") + grouped.front().name();
}

void SidebarView::sessionDragChanged(const Session &session, const QString &key, QPointF start, QPointF current, MacLink *link)
{
    if (!link)
        return;
    if (!m_drag->draggingId()) {
        if (m_drag->draggingGroupId())
            return;
        if (const auto known = link->session(session.id); known && known->status == SessionStatus::gone)
            return;
        updateFrames();
        const auto frame = m_drag->frames.find(key);
        if (frame == m_drag->frames.end())
            return;
        m_drag->setDraggingGroupId(std::nullopt);
        m_drag->setDraggingId(session.id);
        m_drag->begin(frame->second);
        m_drag->track(start);
        if (SidebarRowButton *c = card(session.id))
            m_overlay->picture = c->grab();
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    }
    if (m_drag->draggingId() != session.id)
        return;
    m_drag->track(current);
    if (!m_drag->start())
        return;
    updateFrames();
    const auto move = SessionDrop::move(session.id, dropLayout(link), m_drag->move(), link->sessions(), current,
                                        m_drag->start()->x());
    if (move != m_drag->move())
        m_drag->setMove(move);
    m_overlay->tilted = m_drag->move() && !m_drag->move()->group;
    m_overlay->badge = badgeText(m_drag->move(), link->sessions());
    m_overlay->update();
}

void SidebarView::sessionDragEnded(MacLink *link)
{
    const auto move = m_drag->move();
    if (move && link)
        link->moveSession(move->sessionId, move->group, move->index);
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

void SidebarView::groupDragChanged(const SessionGroup &group, QPointF start, QPointF current, MacLink *link)
{
    const std::vector<SessionGroup> listed = groups(link);
    if (!m_drag->draggingGroupId()) {
        if (m_drag->draggingId())
            return;
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const SessionGroup &g) { return g.id == group.id; });
        if (it == listed.end())
            return;
        updateFrames();
        const auto frame = groupFrame(*it);
        if (!frame)
            return;
        m_drag->setDraggingGroupId(group.id);
        m_drag->begin(*frame);
        m_drag->track(start);
        if (const auto b = m_blocks.find(group.id); b != m_blocks.end())
            m_overlay->picture = b->second->stack->grab();
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    }
    if (m_drag->draggingGroupId() != group.id)
        return;
    m_drag->track(current);
    // Frames as the groups were laid out before this drag moved any of them.
    std::optional<qint64> index;
    qint64 above = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].id == group.id) {
            index = qint64(i);
            continue;
        }
        const auto frame = groupFrame(listed[i]);
        if (frame && frame->center().y() < current.y())
            ++above;
    }
    const std::optional<qint64> slot = index && above == *index ? std::nullopt : std::optional<qint64>(above);
    if (slot != m_drag->groupSlot())
        m_drag->setGroupSlot(slot);
    m_overlay->tilted = false;
    m_overlay->badge.reset();
    m_overlay->update();
}

void SidebarView::groupDragEnded(MacLink *link)
{
    if (!m_drag->draggingGroupId())
        return;
    const QString g = *m_drag->draggingGroupId();
    const auto slot = m_drag->groupSlot();
    std::vector<QString> ids;
    for (const SessionGroup &group : groups(link))
        ids.push_back(group.id);
    if (slot && link) {
        if (!link->groupOrder()) {
            if (GroupOrderStore *orders = m_context->groupOrders()) {
                orders->setOrder(link->id(), GroupOrder {moved(g, *slot, ids)});
                orders->save();
            }
        } else {
            link->moveGroup(g, *slot, ids);
        }
    }
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

void SidebarView::cancelDrag()
{
    m_drag->end();
    m_overlay->hide();
    m_overlay->picture = {};
    refresh();
}

QPointF SidebarView::toWindow(QPointF global) const
{
    return window()->mapFromGlobal(global);
}

void SidebarView::startPress(QObject *target, QPointF windowPoint)
{
    if (m_press)
        return;
    for (const auto &[id, c] : m_cards) {
        if (c == target) {
            m_press = Press {Press::Kind::session, id, windowPoint};
            break;
        }
    }
    if (!m_press)
        for (const auto &[id, b] : m_blocks)
            if (b->header == target) {
                m_press = Press {Press::Kind::group, id, windowPoint};
                break;
            }
    if (m_press)
        qApp->installEventFilter(this);
}

void SidebarView::finishPress(bool commit)
{
    if (!m_press)
        return;
    const Press press = *m_press;
    m_press.reset();
    qApp->removeEventFilter(this);
    if (!press.dragging)
        return;
    MacLink *link = m_context->shownLink();
    if (!commit)
        return cancelDrag();
    if (press.kind == Press::Kind::session)
        sessionDragEnded(link);
    else
        groupDragEnded(link);
}

bool SidebarView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && watched != qApp && !m_press)
            startPress(watched, toWindow(e->globalPosition()));
        break;
    }
    case QEvent::MouseMove: {
        if (!m_press || watched == this)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPointF point = toWindow(e->globalPosition());
        if (!m_press->dragging) {
            const QPointF d = point - m_press->start;
            if (std::hypot(d.x(), d.y()) < kDragDistance)
                break;
            m_press->dragging = true;
        }
        MacLink *link = m_context->shownLink();
        if (m_press->kind == Press::Kind::session) {
            if (SidebarRowButton *c = card(m_press->id))
                sessionDragChanged(c->session(), QStringLiteral("m:") + m_press->id, m_press->start, point, link);
        } else {
            for (const SessionGroup &g : groups(link))
                if (g.id == m_press->id) {
                    groupDragChanged(g, m_press->start, point, link);
                    break;
                }
        }
        if (!m_drag->draggingId() && !m_drag->draggingGroupId())
            m_press->dragging = false;
        return m_press->dragging;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_press && e->button() == Qt::LeftButton) {
            const bool dragged = m_press->dragging;
            finishPress(true);
            return dragged;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        if (m_press && m_press->dragging && e->key() == Qt::Key_Escape) {
            finishPress(false);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        auto *e = static_cast<QKeyEvent *>(event);
        if (m_press && m_press->dragging && e->key() == Qt::Key_Escape) {
            e->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::surface.current());
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_height = height();
    m_overlay->setGeometry(rect());
    registerToolZones();
}

// ---- rename alert -------------------------------------------------------------------------------------

GroupRenameDialog::GroupRenameDialog(GroupRenameAlert *alert, QWidget *host) : QObject(host), m_alert(alert), m_host(host)
{
    connect(alert, &GroupRenameAlert::groupChanged, this, &GroupRenameDialog::sync);
}

QDialog *GroupRenameDialog::dialog() const
{
    return m_dialog;
}

QLineEdit *GroupRenameDialog::field() const
{
    return m_dialog ? m_field : nullptr;
}

void GroupRenameDialog::accept()
{
    if (m_field)
        m_alert->setName(m_field->text());
    m_alert->confirm();
}

void GroupRenameDialog::reject()
{
    m_alert->cancel();
}

void GroupRenameDialog::sync()
{
    if (!m_alert->isShown()) {
        if (m_dialog) {
            QDialog *d = m_dialog;
            m_dialog = nullptr;
            m_field = nullptr;
            d->hide();
            d->deleteLater();
        }
        return;
    }
    if (m_dialog)
        return;
    auto *d = new QDialog(m_host->window());
    d->setObjectName(QStringLiteral("GroupRenameAlert"));
    d->setWindowTitle(GroupRenameAlert::title());
    d->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(d);
    auto *title = new QLabel(GroupRenameAlert::title(), d);
    QFont strong = title->font();
    strong.setBold(true);
    title->setFont(strong);
    layout->addWidget(title);
    auto *message = new QLabel(m_alert->message(), d);
    message->setWordWrap(true);
    layout->addWidget(message);
    m_field = new QLineEdit(d);
    m_field->setPlaceholderText(GroupRenameAlert::fieldTitle());
    m_field->setText(m_alert->name());
    m_field->selectAll();
    connect(m_field, &QLineEdit::textChanged, m_alert, &GroupRenameAlert::setName);
    layout->addWidget(m_field);
    auto *buttons = new QDialogButtonBox(d);
    buttons->addButton(GroupRenameAlert::cancelTitle(), QDialogButtonBox::RejectRole);
    QPushButton *rename = buttons->addButton(GroupRenameAlert::renameTitle(), QDialogButtonBox::AcceptRole);
    rename->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GroupRenameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GroupRenameDialog::reject);
    // Closed any other way (the window's close button): dismissed.
    connect(d, &QDialog::finished, this, [this] {
        if (m_alert->isShown())
            m_alert->dismiss();
    });
    m_dialog = d;
    d->open();
}

} // namespace quorvel
