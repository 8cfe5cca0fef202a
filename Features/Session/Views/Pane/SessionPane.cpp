/*
 * Builds a pane from header, body, changes line, composer slot and veil, and keeps them in step
 * with the session. Changes meet in update_: signals of the link, the host and the settings pass
 * through a FrameCoalescer, while setSession, refresh and showing the pane call it directly.
 * update_ takes the link's latest session, chooses feed or terminal through PaneBodyChoice and
 * moves the one foot column into the body that needs it. Showing and hiding the pane open and
 * close its subscription. An event filter on the application handles taps and leads Tab past
 * unselected panes.
 */
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Protocol/FrameCoalescer.h"

#include "Features/Changes/Model/ChangesWords.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/Changes/Views/ChangesLineButton.h"

#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Captions.h"
#include "UI/Controls/AnimationTick.h"
#include "UI/Controls/MouseDownTracker.h"
#include "UI/Palette.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

using namespace ui;

namespace {

// The activity mode alone is not enough: the session's agent must also report that it has a feed.
// An agent missing from the list, or one that leaves the field unset, counts as having none.
bool offersFeed(const AgentCapabilities &agents, const Session &session, SessionViewMode mode)
{
    if (mode != SessionViewMode::activity)
        return false;
    for (const AgentInfo &agent : agents.agents)
        if (agent.kind == session.agent)
            return agent.activity.value_or(false);
    return false;
}

} // namespace

bool PaneBodyChoice::agentCapability(const MacLink &link, const Session &session, SessionViewMode mode)
{
    return offersFeed(link.agents(), session, mode);
}

PaneBodyChoice PaneBodyChoice::of(const AgentCapabilities &agents, bool streamsTerminal, const Session &session,
                                  SessionViewMode mode)
{
    PaneBodyChoice c;
    c.showsActivity = offersFeed(agents, session, mode);
    // Both flags can be false, when there is neither a feed nor a streamed terminal. update_ then
    // still shows the terminal column, with the read-only screen in it, and keeps the composer
    // visible, since that is hidden only for showsTerminal.
    c.showsTerminal = !c.showsActivity && streamsTerminal;
    return c;
}

PaneBodyChoice PaneBodyChoice::of(const MacLink &link, const Session &session, SessionViewMode mode)
{
    return of(link.agents(), link.streamsTerminal(), session, mode);
}

namespace {

// The place of a view another part of the application supplies, named for it.
QWidget *slotWidget(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setAccessibleName(name);
    return w;
}

// An unselected pane is drawn at 90 % opacity over the group's background: the same as a
// veil of that background at 10 % over it, which keeps the pane's own widgets untouched.
class Veil : public QWidget {
public:
    explicit Veil(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PaneVeil"));
        // The veil covers the whole pane, so without this it would take the clicks meant for the
        // widgets below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // The moving marks under it paint the veil themselves, so their frames repaint them alone.
        Overlay::install(this, tint());
    }
    static ThemedColor tint() { return Palette::background.opacity(0.1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        fillOnThisThread(p, rect(), tint().current());
    }
};

// The feed's column: at most 760 wide, centred, padded 16.
class FeedColumn : public QWidget {
public:
    explicit FeedColumn(QWidget *parent) : QWidget(parent)
    {
        m_inner = new QWidget(this);
        m_layout = new QVBoxLayout(m_inner);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(16);
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(16, 16, 16, 16);
        // The stretches take only what the column cannot. In a width of 1000, the padding leaves
        // 968, the column stops at 760 and 104 remain on each side; in a narrow pane the column
        // gets all the room.
        outer->addStretch(0);
        outer->addWidget(m_inner, 1);
        outer->addStretch(0);
        m_inner->setMaximumWidth(760);
    }
    QVBoxLayout *rows() const { return m_layout; }

private:
    QWidget *m_inner;
    QVBoxLayout *m_layout;
};

// Keeps the newest row in view while the content grows, unless the person scrolled up.
void anchorBottom(QScrollArea *scroll)
{
    auto *bar = scroll->verticalScrollBar();
    // Shared by the two connections below and freed with them. It starts true, so a new feed opens
    // at its end.
    auto pinned = std::make_shared<bool>(true);
    // Growing content moves the maximum but not the value, so the flag still tells where the
    // person was before the growth. With a maximum of 500, a value of 498 counts as the end and
    // follows a growth to 600, while 400 stays at 400.
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [bar, pinned](int v) { *pinned = v >= bar->maximum() - 2; });
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, [bar, pinned](int, int max) {
        if (*pinned)
            bar->setValue(max);
    });
}

} // namespace

PaneView::PaneView(MacLink *link, Session session, PaneHost *host, QWidget *parent)
    : QWidget(parent), m_link(link), m_session(std::move(session)), m_host(host)
{
    setObjectName(QStringLiteral("PaneView"));
    setAccessibleName(PaneHeader::title(m_session));
    // Beside an open toolbox the row scrolls, and the panes it scrolls away are not on screen.
    ui::reportOffscreen(this, QAccessible::Pane);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_header = new PaneHeader(link, host, this);
    stack->addWidget(m_header);

    auto *bodies = new QWidget(this);
    m_bodies = new QStackedLayout(bodies);
    stack->addWidget(bodies, 1);

    // The feed column.
    m_feedScroll = new QScrollArea(bodies);
    m_feedScroll->setObjectName(QStringLiteral("PaneFeed"));
    m_feedScroll->setAccessibleName(QStringLiteral("Activity"));
    ui::reportOffscreen(m_feedScroll, QAccessible::Pane);
    m_feedScroll->setFrameShape(QFrame::NoFrame);
    m_feedScroll->setWidgetResizable(true);
    m_feedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_feedScroll->viewport()->setAutoFillBackground(false);
    auto *column = new FeedColumn(m_feedScroll);
    column->setAutoFillBackground(false);
    m_feedColumn = column;
    m_activity = new PaneActivity(host, column);
    connect(m_activity, &PaneActivity::sendRequested, this, &PaneView::send);
    connect(m_activity, &PaneActivity::keysChosen, this, &PaneView::press);
    column->rows()->addWidget(m_activity);
    // One foot column serves both bodies. update_ moves it between the feed and the terminal's
    // foot, so the prompt slot, the fallback card and the receipt exist once and keep their state
    // across a change of body.
    m_foot_column = new QWidget(column);
    m_foot_column->setObjectName(QStringLiteral("PaneFoot"));
    m_footRows = new QVBoxLayout(m_foot_column);
    m_footRows->setContentsMargins(0, 0, 0, 0);
    m_footRows->setSpacing(16);
    m_promptSlot = slotWidget(QStringLiteral("PanePromptCard"), m_foot_column);
    m_promptSlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_promptSlot->setLayout(new QVBoxLayout);
    m_promptSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_footRows->addWidget(m_promptSlot);
    // This makes it row 1, after the activity, and update_ puts it back at that same index when
    // the feed returns.
    column->rows()->addWidget(m_foot_column);
    column->rows()->addStretch(1);
    m_feedScroll->setWidget(column);
    // The pane's own colour shows through the scroller.
    column->setAutoFillBackground(false);
    anchorBottom(m_feedScroll);
    m_bodies->addWidget(m_feedScroll);

    // The terminal column.
    m_terminalColumn = new QWidget(bodies);
    auto *tcol = new QVBoxLayout(m_terminalColumn);
    tcol->setContentsMargins(0, 0, 0, 0);
    tcol->setSpacing(0);
    m_terminal = new QWidget(m_terminalColumn);
    m_terminal->setLayout(new QVBoxLayout);
    m_terminal->layout()->setContentsMargins(0, 0, 0, 0);
    tcol->addWidget(m_terminal, 1);
    m_terminalFoot = new QWidget(m_terminalColumn);
    m_terminalFootRows = new QVBoxLayout(m_terminalFoot);
    m_terminalFootRows->setContentsMargins(16, 16, 16, 16);
    Hairline::overEdge(m_terminalFoot, Qt::TopEdge);
    tcol->addWidget(m_terminalFoot);
    m_bodies->addWidget(m_terminalColumn);

    // The changes line between the body and the composer; the session's git words fill it.
    m_changesRow = new QWidget(this);
    m_changesRow->setObjectName(QStringLiteral("PaneChangesRow"));
    m_changesRow->setLayout(new QVBoxLayout);
    m_changesRow->layout()->setContentsMargins(16, 8, 16, 0);
    // Stays hidden until updateChangesLine has words to show.
    m_changesRow->hide();
    stack->addWidget(m_changesRow);

    m_composerSlot = slotWidget(QStringLiteral("PaneComposer"), this);
    m_composerSlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_composerSlot->setLayout(new QVBoxLayout);
    m_composerSlot->layout()->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_composerSlot);

    // Made after the other children so that it lies on top of them; it belongs to no layout, so
    // update_ and resizeEvent set its geometry and raise it.
    m_veil = new Veil(this);

    MouseDownTracker{[this] {
        if (m_host)
            m_host->focusPane(m_session.id);
    }}.install(this);
    // Installed on the application because the presses and focus changes of interest go to widgets
    // nested in the pane, not to the pane itself. The destructor takes it off again.
    qApp->installEventFilter(this);

    // Once a frame: a working session's screen, activity and last line may change many times in one.
    auto *frame = new FrameCoalescer([this] { update_(); }, this);
    m_watcher = new Watcher([frame] { frame->request(); }, this);
    if (m_link) {
        // Whatever update_ and its helpers read from the link needs its signal here; otherwise the
        // pane stays stale until one of the others fires.
        for (auto signal : {&MacLink::sessionsChanged, &MacLink::promptsChanged, &MacLink::activityChanged,
                            &MacLink::screensChanged, &MacLink::answeringChanged, &MacLink::receiptChanged,
                            &MacLink::outboxChanged, &MacLink::agentsChanged, &MacLink::streamsTerminalChanged,
                            &MacLink::connectionChanged})
            m_watcher->watch(m_link, signal);
        if (m_link->client<MacChanges>())
            m_watcher->watch(m_link->client<MacChanges>(), &MacChanges::isOfferedChanged);
    }
    if (m_host)
        m_watcher->watch(m_host, &PaneHost::changed);
    m_watcher->watch(SettingsStore::standard(), &SettingsStore::valueChanged);
    // Run directly, not through the coalescer, so header and body are filled when the constructor
    // returns.
    update_();
}

PaneView::~PaneView()
{
    qApp->removeEventFilter(this);
    // When QWidget's own destructor hides the widget, PaneView::hideEvent can no longer be
    // reached, so a subscription that is still open is closed here. m_subscribed keeps it from
    // being closed twice.
    if (m_subscribed && m_link)
        m_link->unsubscribe(m_session.id);
}

void PaneView::setSession(Session session)
{
    m_session = std::move(session);
    update_();
}

views::ChangesLineButton *PaneView::changesLine() const
{
    // The button is kept once made, so the visibility of its row decides whether there is a line
    // at present.
    return m_changesRow->isVisibleTo(this) ? m_changesLine : nullptr;
}

// Uses m_link unchecked: update_ returns early without a link and so never gets here.
void PaneView::updateChangesLine(bool showsTerminal)
{
    const std::optional<ChangesWords::Line> line =
        m_link->client<MacChanges>() && m_link->client<MacChanges>()->isOffered() ? ChangesWords::line(m_session.changes) : std::nullopt;
    if (!line) {
        m_changesRow->hide();
        return;
    }
    const bool open = m_host && m_host->showsChanges(m_session);
    if (!m_changesLine) {
        // The button is made when the first line appears and is updated in place from then on. Its
        // callback reads m_session at the time of the click, so it acts on the current session and
        // not on the one it was made with.
        QPointer<PaneView> self(this);
        m_changesLine = new views::ChangesLineButton(*line, open, [self] {
            if (self && self->m_host)
                self->m_host->toggleChanges(self->m_session);
        }, m_changesRow);
        m_changesRow->layout()->addWidget(m_changesLine);
    } else {
        m_changesLine->set(*line, open);
    }
    // In the terminal case the composer below is hidden, so the line needs its own 12 of room at
    // the bottom; otherwise it leaves none.
    m_changesRow->layout()->setContentsMargins(16, 8, 16, showsTerminal ? 12 : 0);
    // Over a terminal the line sits on the terminal's own background.
    m_changesRow->setAutoFillBackground(showsTerminal);
    if (showsTerminal) {
        // The mask keeps the lower 24 bits, the colour itself: 0xFF102030 becomes 0x102030.
        ui::setThemedColor(m_changesRow, QPalette::Window,
                           ui::AdaptiveColor {TerminalTheme::forAgent(true).backgroundHex & 0xFFFFFFu, TerminalTheme::forAgent(false).backgroundHex & 0xFFFFFFu});
    }
    m_changesRow->show();
}

void PaneView::refresh()
{
    update_();
}

bool PaneView::isSelected() const
{
    return m_host && m_host->selection() == m_session.id;
}

qreal PaneView::shownOpacity() const
{
    return m_veil->isVisibleTo(this) ? 0.9 : 1.0;
}

bool PaneView::isFocusable() const
{
    // isSelected is false without a host, so m_host can be used unchecked after it.
    return isSelected() && !(m_host->isBrowserFullScreen() && m_host->isToolboxShown());
}

// Other agents have no startup to wait for and are ready at once. For Claude, a session without a
// screen yet counts as starting; with one, the screen's lines decide.
ClaudeStartup PaneView::startup(const MacLink &link, const Session &session)
{
    if (session.agent != AgentKind::claude())
        return ClaudeStartup::ready();
    auto it = link.screens().find(session.id);
    if (it == link.screens().end())
        return ClaudeStartup::starting();
    QStringList lines;
    for (const QString &l : it->second.lines)
        lines << l;
    return ClaudeStartup::of(lines);
}

void PaneView::setPromptHistory(PromptHistory *history)
{
    m_history = history;
    update_();
}

// The order matters. The session is renewed first because title, foot, header and body all follow
// from it, and m_foot is set before refreshFoot and markSeen, which read it. Without a link
// nothing is touched.
void PaneView::update_()
{
    if (!m_link)
        return;
    // When the link does not have the session, the last known copy stays, so the pane keeps its
    // title and words.
    if (auto latest = m_link->session(m_session.id))
        m_session = *latest;
    setAccessibleName(PaneHeader::title(m_session));
    const std::optional<Prompt> prompt = m_link->prompts().prompt(m_session.id);
    m_foot = PaneState::foot(m_session, prompt);
    const bool selected = isSelected();
    m_header->setState(m_session, selected, prompt ? std::optional(prompt->kind) : std::nullopt);

    const PaneBodyChoice choice = PaneBodyChoice::of(*m_link, m_session, sessionViewMode::read());
    if (choice.showsActivity) {
        PaneActivity::Input input;
        if (auto it = m_link->activity().find(m_session.id); it != m_link->activity().end())
            input.entries = it->second.entries;
        input.session = m_session;
        input.hasPrompt = prompt.has_value();
        input.startup = startup(*m_link, m_session);
        input.isSending = m_link->outbox().hasPending(m_session.id);
        if (m_history)
            input.sent = m_history->sentForms();
        input.link = m_link;
        m_activity->setInput(std::move(input));
        // Inserting a widget into a layout also gives it a new parent, so the parent tells which
        // body holds the foot column now. It is moved only when that is the wrong one.
        if (m_foot_column->parentWidget() != m_feedColumn) {
            auto *rows = static_cast<FeedColumn *>(m_feedColumn)->rows();
            rows->insertWidget(1, m_foot_column);
        }
        m_bodies->setCurrentWidget(m_feedScroll);
        refreshFoot(m_footRows);
        m_foot_column->setVisible(true);
    } else {
        // The terminal body: the live terminal's place, or the latest screen read-only.
        if (m_link->streamsTerminal()) {
            // The live terminal and the read-only screen exclude each other. Each branch removes
            // the other's widget before building its own, and later passes only hand the existing
            // one the new session.
            if (m_screen) {
                delete m_screen;
                m_screen = nullptr;
            }
            if (!m_live) {
                // takeAt merely detaches the item, and deleting an item does not delete its
                // widget, so both are deleted here.
                while (QLayoutItem *item = m_terminal->layout()->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
                m_live = new PaneLiveTerminal(m_link, m_session, m_host, m_terminal);
                m_terminal->layout()->addWidget(m_live);
            } else {
                m_live->setSession(m_session);
            }
            // Beside a live terminal no foot is shown, and refreshFoot does not run in this
            // branch.
            m_terminalFoot->setVisible(false);
        } else {
            if (!m_screen) {
                while (QLayoutItem *item = m_terminal->layout()->takeAt(0)) {
                    delete item->widget();
                    delete item;
                }
                // The live terminal was among the widgets just deleted. With the pointer cleared,
                // a return to streaming builds a new one.
                m_live = nullptr;
                m_screen = new PaneTerminal(m_link, m_session, m_host, m_terminal);
                m_terminal->layout()->addWidget(m_screen);
            } else {
                m_screen->setSession(m_session);
            }
            // Adding the column to this layout takes it out of the feed's rows.
            if (m_foot_column->parentWidget() != m_terminalFoot)
                m_terminalFootRows->addWidget(m_foot_column);
            refreshFoot(m_terminalFootRows);
            // refreshFoot has just created or dropped the receipt, so this test must come after
            // it. A receipt alone is enough to show the foot, even with no prompt and no fallback
            // card.
            const bool hasFoot = m_foot.kind != PaneState::Foot::Kind::none || m_receipt;
            m_terminalFoot->setVisible(hasFoot);
        }
        m_bodies->setCurrentWidget(m_terminalColumn);
    }
    m_composerSlot->setVisible(!choice.showsTerminal);
    updateChangesLine(choice.showsTerminal);
    m_veil->setVisible(!selected);
    m_veil->setGeometry(rect());
    m_veil->raise();

    // Seen marking, on appearance and on every change of the key.
    if (isVisible())
        markSeen();
    // The background depends on the selection, which may have changed without any child widget
    // changing.
    QWidget::update();
}

// Works from m_foot and m_session as update_ has just set them, and expects a link.
void PaneView::refreshFoot(QVBoxLayout *)
{
    const std::optional<Prompt> prompt = m_foot.prompt;
    // The prompt card's slot: made anew for a new prompt.
    const std::optional<QString> promptId = prompt ? std::optional(prompt->promptId) : std::nullopt;
    const bool isSending = prompt && m_link->answering().count(prompt->promptId) > 0;
    // The prompts behind the one on show: three for this session give 2. The lower bound keeps a
    // count of 0 from becoming -1.
    const int waiting = prompt ? std::max(0, m_link->prompts().count(m_session.id) - 1) : 0;
    m_promptSlot->setVisible(prompt.has_value());
    m_promptSlot->setProperty("promptId", promptId ? QVariant(*promptId) : QVariant());
    m_promptSlot->setProperty("isSending", isSending);
    m_promptSlot->setProperty("waiting", waiting);
    // The signal goes out only when the prompt's id changes, which includes the change to none. If
    // merely isSending or the number waiting changes, only the slot's properties tell of it.
    if (promptId != m_promptId) {
        m_promptId = promptId;
        Q_EMIT promptCardChanged(prompt, isSending, waiting);
    }

    // The fallback card.
    if (m_foot.kind == PaneState::Foot::Kind::fallback) {
        // Made anew only when the line it shows changed.
        if (!m_fallback || m_fallback->property("lastLine").toString() != m_session.lastLine) {
            delete m_fallback;
            auto *fallback = new PaneFallbackCard(m_session, m_foot_column);
            connect(fallback, &PaneFallbackCard::keyChosen, this, &PaneView::pressKey);
            m_fallback = fallback;
            m_fallback->setProperty("lastLine", m_session.lastLine);
            // Index 1 keeps the card directly under the prompt slot and above a receipt, which is
            // appended at the end.
            m_footRows->insertWidget(1, m_fallback);
            m_fallback->show();
        }
    } else if (m_fallback) {
        delete m_fallback;
    }

    // The receipt of this session's last prompt.
    const auto &receipt = m_link->receipt();
    if (receipt && receipt->sessionId == m_session.id) {
        if (!m_receipt) {
            // The done action dismisses the receipt the view holds when it ends; the link
            // keeps a newer receipt.
            QPointer<MacLink> link(m_link);
            // The id sits in a shared holder because the connection below is made only once per
            // view. If the view was made for receipt A and was later given B, the holder has B's
            // id by the time it ends, and B is the one dismissed.
            m_receiptId = std::make_shared<QString>(receipt->id);
            auto current = m_receiptId;
            m_receipt = new PaneReceipt(*receipt, m_foot_column);
            connect(m_receipt, &PaneReceipt::ended, link, [link, current] {
                if (link)
                    link->dismissReceipt(*current);
            });
            m_footRows->addWidget(m_receipt, 0, Qt::AlignHCenter);
            m_receipt->show();
        } else if (!(m_receipt->receipt() == *receipt)) {
            m_receipt->setReceipt(*receipt);
            *m_receiptId = receipt->id;
        }
    } else if (m_receipt) {
        // Hidden at once, since the object itself lives on until the event loop deletes it.
        // Clearing the pointer lets the test below see that the receipt is gone.
        m_receipt->hide();
        m_receipt->deleteLater();
        m_receipt = nullptr;
    }
    const bool hasFoot = m_foot.kind != PaneState::Foot::Kind::none || m_receipt;
    m_foot_column->setVisible(hasFoot);
}

void PaneView::markSeen()
{
    // The key holds everything the decision depends on, so frequent updates with nothing new stop
    // at the comparison. It is stored before the checks, which means an unchanged key is judged
    // once; showEvent clears it.
    SeenKey key{m_session, m_foot.prompt.has_value(), m_host ? m_host->isActive() : true};
    if (m_seenKey == key)
        return;
    m_seenKey = key;
    if (!PaneState::shouldMarkSeen(key.session, key.hasPrompt, key.active))
        return;
    if (!m_link->connection())
        return;
    ++m_seenSent;
    m_link->markSeen(m_session.id);
}

void PaneView::answer(bool allow, std::optional<std::vector<std::vector<QString>>> answers, std::optional<QString> text)
{
    const auto prompt = m_foot.prompt;
    // The foot's prompt is the one answered; if it has gone meanwhile, the call does nothing.
    if (!prompt)
        return;
    // Only a plan that is allowed, while plans are offered, carries a build choice. A refused plan
    // or any other kind of prompt goes out without one.
    std::optional<PlanBuild> build;
    if (prompt->kind == Prompt::Kind::plan && allow && m_link->client<MacPlans>() && m_link->client<MacPlans>()->isOffered())
        build = PlanBuild::acceptEdits;
    m_link->answer(*prompt, allow, std::move(answers), std::move(text), build, std::nullopt);
}

void PaneView::send(const QString &text)
{
    m_link->enqueue(m_session.id, text);
}

void PaneView::pressKey(KeyName key)
{
    // Keys do not wait for a connection: without one the press is dropped, whereas send hands its
    // text to the link's queue.
    if (m_link && m_link->connection())
        m_link->pressKey(m_session.id, key);
}

void PaneView::press(const std::vector<KeyName> &keys)
{
    // A sequence runs to its end even when the pane goes meanwhile.
    QPointer<MacLink> link(m_link);
    const QString id = m_session.id;
    auto step = std::make_shared<std::function<void(size_t)>>();
    *step = [link, id, keys, step](size_t i) {
        if (i >= keys.size() || !link)
            return;
        // A key whose turn comes without a connection is skipped, and the sequence goes on with
        // the next one.
        if (link->connection())
            link->pressKey(id, keys[i]);
        // Three keys go out at about 0, 150 and 300 ms. The link is the timer's context, so a
        // pending step is dropped if the link is destroyed.
        if (i + 1 < keys.size())
            QTimer::singleShot(150, link, [step, i] { (*step)(i + 1); });
    };
    (*step)(0);
}

namespace {

// The nearest pane around the widget, which may be the widget itself, or null outside the panes.
PaneView *paneOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *pane = qobject_cast<PaneView *>(w))
            return pane;
    return nullptr;
}

// Tab passes over a pane that is not the selected one while another pane of its window is.
bool passedOver(const PaneView *pane)
{
    // With nothing selected no pane is passed over, so Tab can still enter any of them.
    if (!pane->host() || !pane->host()->selection() || pane->isSelected())
        return false;
    // The selected pane has to be visible in this same window. Otherwise a selection that is not
    // on screen here would bar the keyboard from every pane of the window.
    const auto panes = pane->window()->findChildren<PaneView *>();
    return std::any_of(panes.begin(), panes.end(), [](const PaneView *p) { return p->isVisible() && p->isSelected(); });
}

// The next stop of Tab (or Shift+Tab) after `from` in its window, passing over the controls of
// the panes that are not selected.
QWidget *nextTabStop(QWidget *from, bool next)
{
    QWidget *top = from->window();
    // The focus chain is a ring, so the walk ends at its starting point at the latest; null means
    // there is no other stop.
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // Focus given to a widget with a proxy would land on the proxy instead, so such a widget
        // is no stop of its own.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() || !w->isEnabled() || w->window() != top
            || !w->isVisibleTo(top))
            continue;
        if (const PaneView *pane = paneOf(w); pane && passedOver(pane))
            continue;
        return w;
    }
    return nullptr;
}

} // namespace

bool PaneView::focusNextPrevChild(bool next)
{
    QWidget *from = QApplication::focusWidget();
    // Focus outside this pane is left to Qt's usual handling.
    if (!from || !isAncestorOf(from))
        return QWidget::focusNextPrevChild(next);
    QWidget *to = nextTabStop(from, next);
    // Returning true without a move leaves the focus where it is. Falling back to the base class
    // could land it in a pane that should be passed over.
    if (!to)
        return true;
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Inside this pane's feed, the control comes into view; the panes themselves stay put.
    if (isAncestorOf(to))
        for (QWidget *up = to->parentWidget(); up && up != this; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(to);
    return true;
}

void PaneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window coming back from minimised or covered: the pane never
    // left it, so it stays subscribed and its session is not marked seen again.
    if (event->spontaneous())
        return;
    if (m_link) {
        // hideEvent and the destructor close this subscription again; m_subscribed is what pairs
        // them.
        m_link->subscribe(m_session.id);
        m_subscribed = true;
    }
    // Without the old key, this appearance counts as new, and update_ may mark the session seen
    // although nothing in it has changed.
    m_seenKey.reset();
    update_();
}

void PaneView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising or covering the window hides it spontaneously; only leaving the window
    // (another group selected, the pane closed) ends the subscription.
    if (event->spontaneous())
        return;
    // The flag also covers a pane that was never subscribed, so there is no unsubscribe without a
    // subscribe before it.
    if (m_link && m_subscribed) {
        m_link->unsubscribe(m_session.id);
        m_subscribed = false;
    }
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
    m_veil->raise();
}

void PaneView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A session dragged over the pane outranks the selection, so the wash shows on a selected pane
    // too.
    p.fillRect(rect(), m_sessionHovering ? Palette::goldWash.current()
                       : isSelected()    ? Palette::surface.current()
                                         : Palette::background.current());
}

void PaneView::setSessionHovering(bool hovering)
{
    if (m_sessionHovering == hovering)
        return;
    m_sessionHovering = hovering;
    update();
}

// Called for events all over the application, so each branch first checks that the widget belongs
// to this pane. It returns false throughout: events are observed and still reach the widget they
// were meant for.
bool PaneView::eventFilter(QObject *watched, QEvent *event)
{
    // Tab from outside the panes into one that is not selected goes on, past it.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The focus has already arrived when this runs, so it is moved on through the event queue,
        // once the current change is finished. The original reason is passed along, which keeps
        // the direction of Tab or Shift+Tab.
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && passedOver(this))
            if (QWidget *to = nextTabStop(static_cast<QWidget *>(watched), reason == Qt::TabFocusReason))
                QMetaObject::invokeMethod(to, [to = QPointer<QWidget>(to), reason] {
                    if (to)
                        to->setFocus(reason);
                }, Qt::QueuedConnection);
    }
    // A tap anywhere in the pane selects its session, alongside what the tapped view does, and
    // hands the keyboard to the composer. A drag or a double or triple click is no tap: what it
    // selected in the feed keeps the keyboard, so it can still be copied.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease)
        && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || !(w == this || isAncestorOf(w)))
            return false;
        const QPointF at = me->globalPosition();
        const QStyleHints *hints = QGuiApplication::styleHints();
        if (type == QEvent::MouseButtonPress) {
            // The press of a third click follows the last release closely, as a double click's does.
            const bool repeated = m_releasedWhen && me->timestamp() - *m_releasedWhen <= quint64(hints->mouseDoubleClickInterval())
                                  && QLineF(at, m_releasedAt).length() <= hints->mouseDoubleClickDistance();
            // An empty start point means the coming release is no tap. With an interval of 400 ms,
            // a press 250 ms after the last release and close to it is a repeat and clears the
            // point; one after 600 ms starts a new tap.
            m_tapFrom = repeated ? std::nullopt : std::optional<QPointF>(at);
        } else if (type == QEvent::MouseButtonDblClick) {
            m_tapFrom.reset();
        } else {
            // Recorded for every left release in the pane, tap or not, because the next press is
            // measured against it.
            m_releasedAt = at;
            m_releasedWhen = me->timestamp();
            // Seen once however far the release travels up to the pane.
            const bool tap = m_tapFrom && QLineF(at, *m_tapFrom).length() < ui::SelectionSurfaceView::dragThreshold;
            m_tapFrom.reset();
            if (tap && m_host) {
                // After the tapped view has had the release; the pane may be gone by then.
                QPointer<PaneHost> host(m_host);
                const QString id = m_session.id;
                QMetaObject::invokeMethod(host, [host, id] {
                    if (host)
                        host->select(id);
                }, Qt::QueuedConnection);
            }
        }
    }
    return false;
}

void PaneView::dismissReceipt(const QString &id)
{
    if (m_link)
        m_link->dismissReceipt(id);
}

} // namespace quorvel
