// Of the application it uses: `browsers()`, `drafts()`, `presentation()`, `promptHistory()`,
// `selection()`, `toolbox()`.

#include "App/BrowserChat.h"

#include "Features/Composer/Views/ComposerHost.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/StatusPillView.h"
#include "Features/Composer/Model/ComposerModel.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Model/TurnKind.h"
#include "Features/Feed/Views/BackgroundTasksCard.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/LinkClock.h"
#include "Link/LinkRecords.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Controls/ComponentTag.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The alpha is 0.28 of 255, cut from 71.4 to 71. A widget holds one graphics effect and owns it,
// so a second call on the same widget replaces the first shadow.
void castShadow(QWidget *widget)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setColor(QColor(0, 0, 0, int(0.28 * 255)));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    widget->setGraphicsEffect(shadow);
}

// Gives back a copy, so a caller may keep it while the link's activity changes. No link and a
// session without activity both give an empty list.
std::vector<ActivityEntry> entriesOf(const MacLink *link, const QString &id)
{
    if (!link)
        return {};
    const auto it = link->activity().find(id);
    return it == link->activity().end() ? std::vector<ActivityEntry> {} : it->second.entries;
}

// Room the drop shadow needs around a shadowed group; it takes clicks there too.
constexpr int shadowRoom = 16;

} // namespace

// The application's toolbox is dereferenced here, so it has to be made before this widget. The
// link may be null: the session then reads as absent. A clock that is passed in drives the tuck,
// wake and rest delays in place of the system's.
BrowserChat::BrowserChat(Application *app, views::ComposerHost *composer, MacLink *link, const QString &sessionId, QWidget *parent,
                         LinkClock *clock)
    : QWidget(parent), m_app(app), m_presentation(app->presentation()), m_toolbox(*app->toolbox()), m_link(link), m_sessionId(sessionId), m_clock(clock ? clock : LinkClock::system())
{
    setObjectName(QStringLiteral("BrowserChat"));
    ui::tagComponent(this, QStringLiteral("BrowserChat"));

    // The catcher lies behind the panel and is shown while the status card is open, so a press
    // beside the card closes it.
    m_catcher = new QWidget(this);
    m_catcher->setObjectName(QStringLiteral("BrowserChatCatcher"));
    m_catcher->installEventFilter(this);
    m_catcher->hide();

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("BrowserChatField"));
    m_panel->installEventFilter(this);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topSlot = new QWidget(m_panel);
    auto *top = new QVBoxLayout(m_topSlot);
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(0);
    castShadow(m_topSlot);
    const statusPill::Status now = status();
    m_statusLine = new StatusPill(now, planning(), QStringLiteral("Show the status"), [this] { openStatus(); }, m_topSlot);
    top->addWidget(m_statusLine, 0, Qt::AlignLeft);
    column->addWidget(m_topSlot);

    m_composer = new views::PaneComposer(link, sessionId, app->promptHistory(), composer, m_panel);
    m_composer->setSelected(true);
    m_composer->setTakesAttachments(true);
    castShadow(m_composer);
    column->addWidget(m_composer);
    // The text field normally has the keyboard, so Escape has to be caught there to close the
    // card.
    m_composer->textField()->installEventFilter(this);
    // Typing matters to the rest wait just when the field turns from empty to holding a draft or
    // back: a second letter after the first restarts nothing.
    auto draft = [this] {
        const bool holds = m_composer->model()->holdsDraft();
        if (holds != m_holdsDraft) {
            m_holdsDraft = holds;
            restartRestTask();
        }
    };
    connect(m_composer->model(), &ComposerModel::textChanged, this, draft);
    connect(m_composer->model(), &ComposerModel::stateChanged, this, draft);
    connect(m_composer->attachments(), &ComposerAttachments::attachmentsChanged, this, draft);
    connect(m_composer->attachments(), &ComposerAttachments::elementsChanged, this, draft);
    connect(&app->drafts(), &Drafts::attachmentInboxRevisionChanged, m_composer, &views::PaneComposer::takeInbox);
    // After the session panes' composers, which sit hidden under the full-screen toolbox: the
    // strip's composer is the one in sight.
    connect(&m_presentation, &Presentation::composerFocusRequestChanged, this, [this] {
        // The wait of one turn lets the other composers answer the request first. A hidden panel
        // cannot take the focus, so the request is kept in m_focusPending until wake() has brought
        // the field back.
        QTimer::singleShot(0, m_composer, [this] {
            if (m_panel->isVisibleTo(this))
                m_composer->focusRequested();
            else
                m_focusPending = true;
        });
    });

    m_restPill = new StatusPill(now, planning(), QStringLiteral("Show the field"), [this] { wake(true); }, this);
    m_restPill->setObjectName(QStringLiteral("RestPill"));
    castShadow(m_restPill);
    m_restPill->hide();

    m_watcher = new Watcher([this] { refresh(); }, this);
    if (link) {
        for (auto signal : {&MacLink::sessionsChanged, &MacLink::activityChanged, &MacLink::agentsChanged, &MacLink::promptsChanged,
                            &MacLink::outboxChanged, &MacLink::daemonChanged})
            m_watcher->watch(link, signal);
    }
    if (app->browsers())
        m_watcher->watch(app->browsers(), &ToolboxStore::statesChanged);
    m_watcher->watch(&app->selection(), &Selection::selectionChanged);
    // Comes last because it touches the status line, the rest pill, the catcher and the panel,
    // which all have to exist by now.
    refresh();
}

MacLink *BrowserChat::link() const
{
    return m_link;
}

// Gathers what the pill's rules need from the link's separate records. Without a link or a session
// it gives the default status.
statusPill::Status BrowserChat::status() const
{
    const std::optional<Session> session = m_link ? m_link->session(m_sessionId) : std::nullopt;
    if (!session)
        return {};
    statusPill::Input in;
    in.session = *session;
    in.hasOpenPrompt = m_link->prompts().prompt(m_sessionId).has_value();
    in.entries = entriesOf(m_link, m_sessionId);
    // The first agent of the session's kind decides. An agent that doesn't say whether it reports
    // activity counts as one that does not.
    for (const AgentInfo &agent : m_link->agents().agents)
        if (agent.kind == session->agent) {
            in.agentReportsActivity = agent.activity.value_or(false);
            break;
        }
    // The design word is chosen from the turn, so the turn has to be worked out first.
    in.turn = turnKind::of(in.entries, session->plan && session->plan->planning, false);
    in.designWord = turnKind::designWord(*session, in.turn);
    in.isMac = isMacOs(m_link->daemon());
    return statusPill::status(in);
}

bool BrowserChat::planning() const
{
    const std::optional<Session> session = m_link ? m_link->session(m_sessionId) : std::nullopt;
    return session && statusPill::planningFlag(*session);
}

int BrowserChat::bottomInset() const
{
    return m_app && m_toolbox.frontTool() == Tool::canvas ? canvasInset : 0;
}

// The state the rest task runs on: whether the status lets the field rest, whether the person is
// busy with it, and the number of wakes. The count makes a wake a change by itself: going from 2
// to 3 starts the wait again though the rest is the same.
BrowserChat::Rest BrowserChat::rest() const
{
    return Rest {statusPill::rests(status()), m_holdsDraft || m_isHovering || m_isOpen, m_wakes};
}

// An open card counts as busy, so the refresh also stops a running wait from tucking the field
// away.
void BrowserChat::openStatus()
{
    if (m_isOpen)
        return;
    m_isOpen = true;
    refresh();
}

void BrowserChat::closeStatus()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    refresh();
}

void BrowserChat::setHovering(bool hovering)
{
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    restartRestTask();
}

// Brings the field back if it is tucked and starts the rest wait again in either case. While the
// rest pill is shown this takes wakeDuration, with m_waking keeping a second call from starting
// another return.
void BrowserChat::wake(bool focus)
{
    if (m_isTucked && !m_waking) {
        if (m_showsRestPill) {
            // The rest pill leaves first; the field returns once it has gone.
            m_waking = true;
            m_showsRestPill = false;
            m_restPill->hide();
            m_clock->singleShot(wakeDuration, this, [this] {
                m_waking = false;
                m_isTucked = false;
                layoutChildren();
                // Takes up a focus request that came while the panel was still hidden, including
                // the one made at the end of this method.
                if (m_focusPending) {
                    m_focusPending = false;
                    m_composer->focusRequested();
                }
                // The five seconds start again with the field back in place.
                m_rest.reset();
                restartRestTask();
            });
        } else {
            // Still tucking: the field comes straight back.
            m_isTucked = false;
            layoutChildren();
        }
    }
    ++m_wakes;
    restartRestTask();
    if (focus && m_app)
        m_presentation.bumpComposerFocusRequest();
}

// Does nothing while the state is the same, so the many refreshes from the link don't keep putting
// off the tuck. An empty m_rest equals no state, so the first call and the one after a reset go
// through.
void BrowserChat::restartRestTask()
{
    const Rest now = rest();
    if (m_rest == now)
        return;
    m_rest = now;
    // A new generation makes earlier waits void. If a wait began as 4 and the pointer then enters
    // the field, the generation is 5, and the wait does nothing when it fires.
    runRestTask(++m_restGeneration);
}

// Needs m_rest to be set, as restartRestTask does just before. At rest and not busy, it waits and
// then tucks; otherwise it wakes a tucked field, for instance when the session starts work again.
void BrowserChat::runRestTask(quint64 generation)
{
    const Rest &r = *m_rest;
    if (r.rests && !r.busy) {
        if (m_isTucked)
            return;
        m_clock->singleShot(restWait, this, [this, generation] {
            if (generation == m_restGeneration)
                tuck();
        });
        return;
    }
    // A wake under way restarts this task itself; waking it again would never end.
    if (m_isTucked && !m_waking)
        wake(false);
}

// Tucks in two steps: the field goes at once and the rest pill appears after tuckDuration. A wake
// in between clears m_isTucked, and the delayed step then leaves the pill hidden.
void BrowserChat::tuck()
{
    m_isTucked = true;
    layoutChildren();
    m_clock->singleShot(tuckDuration, this, [this] {
        if (!m_isTucked)
            return;
        m_showsRestPill = true;
        layoutChildren();
    });
}

// The order counts: the card is settled before the layout measures the panel's height, and the
// rest state is compared last, against the new status.
void BrowserChat::refresh()
{
    const statusPill::Status now = status();
    const bool plans = planning();
    m_statusLine->setStatus(now, plans);
    m_restPill->setStatus(now, plans);
    rebuildCard();
    layoutChildren();
    restartRestTask();
}

void BrowserChat::rebuildCard()
{
    auto *top = static_cast<QVBoxLayout *>(m_topSlot->layout());
    const std::optional<Session> session = m_link ? m_link->session(m_sessionId) : std::nullopt;
    // A session that goes missing takes the card away but leaves m_isOpen set, so the card is
    // built again if the session returns. The key is cleared along with the card.
    if (!m_isOpen || !session) {
        delete m_card.data();
        m_cardKey.clear();
        m_statusLine->show();
        return;
    }
    const statusPill::Status now = status();
    const std::vector<ActivityEntry> entries = entriesOf(m_link, m_sessionId);
    const TurnKind turn = turnKind::of(entries, session->plan && session->plan->planning, false);
    const bool sending = m_link->outbox().hasPending(m_sessionId);
    const bool isMac = isMacOs(m_link->daemon());
    // Built again only when what it shows changes: the person may be pressing its buttons.
    const QString key = QString::number(int(now.kind)) + u'/' + QString::number(int(now.now)) + u'/'
        + QString::number(int(session->status)) + u'/' + QString::number(int(session->waitingFor.value_or(WaitingFor::done)))
        + u'/' + QString::number(sending) + u'/' + QString::number(entries.size()) + u'/' + QString::number(int(turn))
        + u'/' + session->statusSince.toString(Qt::ISODateWithMs) + u'/'
        + QString::number(session->backgroundTasks().size()) + u'/' + now.since.toString(Qt::ISODateWithMs)
        + u'/' + now.text.value_or(QString()) + u'/' + (session->step ? session->step->text : QString());
    // Lists go into the key by their length: with 12 entries the card stays, and a thirteenth
    // builds it anew.
    if (m_card && key == m_cardKey)
        return;
    delete m_card.data();
    m_cardKey = key;
    // The card's actions hold a guarded link and their own copy of the id, so a press after the
    // link has gone sends nothing.
    QPointer<MacLink> link = m_link;
    const QString id = m_sessionId;
    auto send = [link, id](const QString &text) {
        if (link)
            link->enqueue(id, text);
    };
    using Now = ActivityTimeline::Now;
    QWidget *card = nullptr;
    if (now.kind == statusPill::Status::Case::now && now.now == Now::stopped) {
        auto *stopped = new StoppedTurnCard(
            std::nullopt,
            ActivityTimeline::stoppedTurn(entries, session->stoppedBecause, session->statusSince, session->agent,
                                          m_app && m_app->promptHistory() ? m_app->promptHistory()->sentForms() : QStringList(), isMac),
            session->agent, sending, m_topSlot);
        // Continuing sends the plain word "continue", while resending passes on the text the
        // card's signal carries. Both connections end with the card.
        connect(stopped, &StoppedTurnCard::continueClicked, stopped, [send] { send(QStringLiteral("continue")); });
        connect(stopped, &StoppedTurnCard::resendClicked, stopped, send);
        card = stopped;
    } else if (now.kind == statusPill::Status::Case::now && now.now == Now::background) {
        card = new BackgroundTasksCard(std::nullopt, session->backgroundTasks(), m_topSlot);
    } else if (now.kind == statusPill::Status::Case::now) {
        card = new NowCard(now.text, now.since, now.now, turn, session->step, m_topSlot);
    } else {
        card = new PaneStatusCard(*session, turn, m_topSlot);
    }
    card->setObjectName(QStringLiteral("BrowserChatCard"));
    m_card = card;
    // The card takes the status line's place in the same column; closing it shows the line again.
    m_statusLine->hide();
    top->addWidget(card);
}

// Places the children by hand, since the strip itself has no layout. Whatever changes the tucked,
// open or pill state has to lead here, or the visible parts and the mask fall out of step.
void BrowserChat::layoutChildren()
{
    const int W = width();
    const int H = height();
    const int inset = bottomInset();

    m_catcher->setVisible(m_isOpen);
    m_catcher->setGeometry(0, 0, W, std::max(0, H - inset));

    m_panel->setVisible(!m_isTucked);
    const int pw = std::min(maxPanelWidth, W);
    QLayout *column = m_panel->layout();
    // The panel stands on the bottom inset and grows upwards, never taller than the room above it.
    // In a strip 600 high with an inset of 40, a column of 120 starts at 440; a column of 700 is
    // held to 560 and starts at 0.
    const int ph = std::min(column->hasHeightForWidth() ? column->totalHeightForWidth(pw) : column->sizeHint().height(), H - inset);
    m_panel->setGeometry((W - pw) / 2, H - inset - ph, pw, std::max(ph, 0));
    m_panel->raise();

    m_restPill->setVisible(m_showsRestPill);
    const QSize rp = m_restPill->sizeHint();
    m_restPill->setGeometry((W - rp.width()) / 2, H - restPillLift - StatusPill::height, rp.width(), rp.height());
    m_restPill->raise();

    // Only the field, the rest pill and the open card's catcher take the pointer: the page
    // under the rest of the strip stays in reach.
    QRegion reach;
    if (m_isOpen)
        reach += m_catcher->geometry();
    if (!m_isTucked)
        reach += m_panel->geometry().adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom);
    if (m_showsRestPill)
        reach += m_restPill->geometry().adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom);
    // An empty region would remove the mask and let the whole strip take the pointer, so one pixel
    // stands in when nothing is shown, as between the field's leaving and the pill's coming.
    setMask(reach.isEmpty() ? QRegion(0, 0, 1, 1) : reach);
}

bool BrowserChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_catcher && event->type() == QEvent::MouseButtonPress) {
        closeStatus();
        return true;
    }
    if (watched == m_panel) {
        // Hiding the panel counts as the pointer leaving, so a hover can't stay set and hold off
        // the rest. A change in the panel's contents is laid out a turn later, outside the event
        // being handled.
        if (event->type() == QEvent::Enter)
            setHovering(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            setHovering(false);
        else if (event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { layoutChildren(); });
    }
    // Escape is taken just while the card is open; otherwise it goes on to the watched widget.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_isOpen) {
        closeStatus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserChat::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

} // namespace quorvel
