/*
 * Stacks a transcript, a prompt card, an attachments strip, spoken controls and a typed composer
 * in one page, and keeps them in step with a controller and the link shown at the moment. Signals
 * from both end in refresh(), which reads the state afresh and hands the link and its typed thread
 * to one function per block, then sizes the prompt block from what the others take. Rows, card and
 * composer are kept between passes and made again only when what they stand for changes. The typed
 * draft is held by the page, so it outlasts the composer.
 */
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "UI/Controls/FocusChain.h"

#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterAttachViews.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterEmptyThread.h"
#include "Features/CommandCenter/Views/CommandCenterMenu.h"
#include "Features/CommandCenter/Views/CommandCenterMuteButton.h"
#include "Features/CommandCenter/Views/CommandCenterRows.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

constexpr int kColumn = 760;

// The page's blocks share one reading column, centred.
QWidget *inColumn(QWidget *content, int inset, QWidget *parent)
{
    // Stretch 100 against 1 on each side gives the content nearly the whole width until it meets
    // its maximum; beyond that the two side stretches share the rest. An inset of 24 caps it at
    // 808, which leaves 760 inside margins of 24. The content is now a child of the returned host,
    // so a caller that wants the whole column gone hides content->parentWidget().
    auto *host = new QWidget(parent);
    auto *l = new QHBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    content->setParent(host);
    content->setMaximumWidth(kColumn + 2 * inset);
    l->addWidget(content, 100);
    l->addStretch(1);
    return host;
}

// Rows fade out over the top 40 points: the background drawn over them from opaque to clear.
class TopFade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        QColor c = ui::ThemedColor(P::background).current();
        g.setColorAt(0, c);
        c.setAlpha(0);
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    }
};

class PageBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ui::ThemedColor(P::background).current()); }
};

// The prompt card's block: as tall as the card at its width, up to the room the page gives
// it; a taller card (a long plan) scrolls within it, so it is read whole and the transcript and
// the controls keep their place.
class PromptBlock : public QScrollArea {
public:
    explicit PromptBlock(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // With a fixed vertical policy the layout takes the height from sizeHint() as it is, so
        // the block changes height only through a new hint and an updateGeometry().
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setContent(QWidget *content)
    {
        setWidget(content);
        // This has to follow setWidget(), which turns the widget's background fill on.
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
    }
    void setRoom(int room)
    {
        // The page calls this on each refresh and resize; an unchanged room must not start another
        // layout pass.
        if (room == m_room)
            return;
        m_room = room;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        // The page's width, less the scroll bar while it shows: the block spans the page, and a
        // block not yet laid out has no width of its own to go by.
        int width = parentWidget() ? parentWidget()->contentsRect().width() : viewport()->width();
        if (verticalScrollBar()->isVisible())
            width -= verticalScrollBar()->width();
        // The height is the card's own, held between 0 and the room: a card of 900 in a room of
        // 480 gives 480 and scrolls, one of 200 gives 200. The floor of 0 covers a negative answer
        // from heightForWidth().
        const int tall = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return {content->sizeHint().width(), std::min(std::max(tall, 0), m_room)};
    }
    // The minimum height equals the hint, so a short page cannot squeeze the block below it; the
    // minimum width of 0 lets the page become as narrow as it likes.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The card grew or shrank (a note opened, a new prompt): the block follows.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        // The base class must still see the event: QScrollArea watches its widget through this
        // same filter to keep the scroll range right.
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // Its height follows its width.
        updateGeometry();
    }

private:
    // In effect no limit, until fitPromptBlock() first sets one.
    int m_room = QWIDGETSIZE_MAX;
};

// Of the page's height, what the transcript keeps while a tall card takes the rest.
constexpr int kLeastTranscript = 120;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

// The order of the blocks here is their order on screen. buildAttaching() has to run before the
// controls are made, because their row takes m_attach in, and everything a refresh touches must
// exist before the first refresh() at the end.
CommandCenterPage::CommandCenterPage(CommandCenterPageContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("talk-page"));
    ui::tagComponent(this, QStringLiteral("CommandCenterPage"));
    setAccessibleName(QStringLiteral("CommandCenterPage"));
    auto *background = new PageBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto *stack = new QVBoxLayout(background);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Block 1: the transcript, anchored at the bottom.
    m_scroll = new QScrollArea(background);
    m_scroll->setObjectName(QStringLiteral("talk-transcript"));
    m_scroll->setAccessibleName(QStringLiteral("Transcript"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->addStretch(1);
    m_rowsHost = new QWidget(content);
    m_rowsHost->setMaximumWidth(kColumn);
    contentRow->addWidget(m_rowsHost, 100);
    contentRow->addStretch(1);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(24, 40, 24, 12);
    m_rows->setSpacing(16);
    // This stretch pushes a short transcript to the bottom. It stays at index 0 for good:
    // refreshRows() clears the layout from index 1 on and counts on it.
    m_rows->addStretch(1);
    m_scroll->setWidget(content);
    // The scroll area fills its widget; the page's own background shows through instead.
    content->setAutoFillBackground(false);
    // The transcript can change size while the page does not, as when the prompt card grows, so
    // the page's own resizeEvent() is not enough to keep the fade and the empty text in place.
    m_scroll->installEventFilter(this);
    // The newest row stays in view as rows come and grow.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) { m_scroll->verticalScrollBar()->setValue(max); });
    stack->addWidget(m_scroll, 1);
    // A child of the scroll area and not of its content, so it stays at the top edge while the
    // rows move beneath it. It is in no layout; placeFade() gives it its geometry.
    m_fade = new TopFade(m_scroll);
    // Without this the strip would swallow clicks meant for the rows under it.
    m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Block 2: the prompt card.
    auto *promptBlock = new PromptBlock(background);
    m_promptBlock = promptBlock;
    m_promptBlock->setObjectName(QStringLiteral("talk-prompt"));
    m_promptBlock->setAccessibleName(QStringLiteral("Open prompt"));
    m_promptHost = new QWidget;
    auto *promptLayout = new QVBoxLayout(m_promptHost);
    promptLayout->setContentsMargins(24, 8, 24, 0);
    promptLayout->setSpacing(8);
    // The column starts without a parent; setContent() hands it to the scroll area, which then
    // owns it.
    promptBlock->setContent(inColumn(m_promptHost, 24, nullptr));
    stack->addWidget(m_promptBlock);
    m_promptBlock->hide();

    // Block 3: the attachments strip; the attach button and the drop zone come with it.
    buildAttaching(background);

    // Block 4: the talk controls.
    m_controls = new QWidget(background);
    m_controls->setObjectName(QStringLiteral("talk-controls"));
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 8, 0, 16);
    controls->setSpacing(6);
    m_circle = new CommandCenterButton(m_context.controller, m_context.openSettings, 152, m_controls);
    {
        // The attach button's place is kept while it is hidden, so the circle never moves.
        auto *row = new QHBoxLayout;
        row->setSpacing(24);
        row->addStretch(1);
        m_attach->setParent(m_controls);
        row->addWidget(m_attach, 0, Qt::AlignVCenter);
        row->addWidget(m_circle);
        m_mute = new CommandCenterMuteButton(m_context.controller, 44, true, m_controls);
        // The mute button is shown only while the phase is live. Keeping its size when hidden
        // stops the circle from jumping sideways when a conversation starts or ends.
        QSizePolicy keep = m_mute->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_mute->setSizePolicy(keep);
        row->addWidget(m_mute, 0, Qt::AlignVCenter);
        row->addStretch(1);
        controls->addLayout(row);
    }
    m_word = new QLabel(m_controls);
    m_word->setTextFormat(Qt::PlainText);
    m_word->setObjectName(QStringLiteral("talk-word"));
    ui::setThemedColor(m_word, QPalette::WindowText, P::ink);
    m_word->setAlignment(Qt::AlignHCenter);
    controls->addWidget(m_word);
    m_line = new ToneText(QString(), P::inkMuted, T::caption.font(), m_controls);
    m_line->setObjectName(QStringLiteral("talk-line"));
    m_line->setAlignment(Qt::AlignHCenter);
    m_line->setWordWrap(true);
    controls->addWidget(m_line);
    stack->addWidget(m_controls);

    // Block 5: the typed composer, while there is a typed thread.
    m_composerHost = new QWidget(background);
    auto *composerLayout = new QVBoxLayout(m_composerHost);
    composerLayout->setContentsMargins(24, 0, 24, 16);
    stack->addWidget(inColumn(m_composerHost, 0, background));
    m_composerHost->parentWidget()->hide();

    CommandCenterMenu::Actions menuActions {m_context.showsCommandCenter, m_context.setShowsCommandCenter, m_context.openSettings,
                                            m_context.now};
    m_menu = new CommandCenterMenu(m_context.controller, std::move(menuActions), background);

    // There are two watchers because their subjects live differently: the controller is watched
    // for as long as the page exists, while rewatchLink() stops and refills the second one
    // whenever the link or its thread changes.
    m_watcher = new Watcher([this] { refresh(); }, this);
    m_linkWatcher = new Watcher([this] { refresh(); }, this);
    if (CommandCenterController *c = m_context.controller) {
        for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::transcriptChanged,
                            &CommandCenterController::conversationDollarsChanged, &CommandCenterController::speakingChanged,
                            &CommandCenterController::hasKeyChanged, &CommandCenterController::pauseNoteChanged,
                            &CommandCenterController::mutedChanged, &CommandCenterController::attachmentsChanged,
                            &CommandCenterController::isUploadingAttachmentsChanged})
            m_watcher->watch(c, signal);
    }
    if (m_context.settings)
        settings::talkOutLoud.watch(this, [this] { scheduleRefresh(); }, m_context.settings);
    // This comes last because the pass can go through refreshEmpty() into placeFade(), which uses
    // m_fade and m_menu.
    refresh();
}

CommandCenterPage::~CommandCenterPage() = default;

void CommandCenterPage::scheduleRefresh()
{
    // Queued, so the refresh runs from the event loop and not inside the caller's own call. With
    // the page as context object, a call still pending when the page is destroyed is dropped.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void CommandCenterPage::openSpokenSession(const std::optional<QString> &macId, const std::optional<QString> &sessionId)
{
    // A spoken entry may lack either id; with only one of them there is nothing to open and the
    // call does nothing.
    if (macId && sessionId)
        m_context.openSession(*macId, *sessionId);
}

void CommandCenterPage::openTypedSession(const SessionRoute &route)
{
    m_context.openSession(route.macId, route.sessionId);
}

// Null covers three cases: no link is shown, the link has no such client, or the thread is not
// offered. The refresh functions take a null thread to mean that only the spoken side is there.
MacCommandCenterThread *CommandCenterPage::typedThread() const
{
    MacLink *link = m_context.shownLink();
    MacCommandCenterThread *thread = link ? link->client<MacCommandCenterThread>() : nullptr;
    return thread && thread->isOffered() ? thread : nullptr;
}

void CommandCenterPage::rewatchLink()
{
    // Looks at the thread itself and not at typedThread(), so one that is not offered yet is
    // watched too. Its isOfferedChanged then brings the refresh in which typedThread() starts to
    // return it. A thread that turns up later is noticed through clientsChanged: the pair compared
    // below differs, and the signals are connected anew.
    MacLink *link = m_context.shownLink();
    MacCommandCenterThread *thread = link ? link->client<MacCommandCenterThread>() : nullptr;
    if (link == m_watchedLink && thread == m_watchedThread)
        return;
    // Stopped before the null check, so that a link no longer shown cannot keep refreshing the
    // page even when none replaces it.
    m_linkWatcher->stop();
    m_watchedLink = link;
    m_watchedThread = thread;
    if (!link)
        return;
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::promptsChanged, &MacLink::answeringChanged,
                        &MacLink::clientsChanged, &MacLink::connectionStateChanged})
        m_linkWatcher->watch(link, signal);
    if (MacCommandCenterThread *thread = link->client<MacCommandCenterThread>()) {
        m_linkWatcher->watch(thread, &MacCommandCenterThread::isOfferedChanged);
        for (auto signal : {&MacCommandCenterThread::isBusyChanged, &MacCommandCenterThread::entriesChanged,
                            &MacCommandCenterThread::saysChanged})
            m_linkWatcher->watch(thread, signal);
    }
}

// The order matters. The watchers are moved first; refreshPrompt() runs before refreshControls(),
// which picks its font by whether a card is up; and fitPromptBlock() comes last, since it measures
// the blocks the others have just shown, hidden or resized.
void CommandCenterPage::refresh()
{
    rewatchLink();
    MacLink *link = m_context.shownLink();
    MacCommandCenterThread *thread = typedThread();
    refreshPrompt(link);
    refreshRows(link, thread);
    refreshControls(thread);
    refreshComposer(link, thread);
    fitPromptBlock();
}

void CommandCenterPage::fitPromptBlock()
{
    // The room of the prompt's block: what the other blocks leave, less the transcript's least;
    // never below a third of the page, so a long plan always has lines to read.
    int others = 0;
    if (QLayout *stack = m_promptBlock->parentWidget()->layout()) {
        for (int i = 0; i < stack->count(); ++i) {
            // The item's widget is null for anything but a widget, and hidden blocks take no room.
            // isHidden() is asked and not isVisible(), so the blocks also count while the page
            // itself is not on screen yet.
            QWidget *w = stack->itemAt(i)->widget();
            if (!w || w == m_scroll || w == m_promptBlock || w->isHidden())
                continue;
            others += w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        }
    }
    // With a page of 900 and 220 for the other blocks the room is 900 - 220 - 120 = 560, above the
    // third of 300. With a page of 480 and 330 for the others only 30 would be left, so the third,
    // 160, is used.
    static_cast<PromptBlock *>(m_promptBlock)->setRoom(std::max(height() / 3, height() - others - kLeastTranscript));
    // A card just made or changed is given its height in the page's next layout: its column is
    // laid out now, so that the block's height is read from the card as it is.
    m_promptHost->layout()->activate();
    if (QWidget *column = m_promptBlock->widget(); column && column->layout())
        column->layout()->activate();
    m_promptBlock->updateGeometry();
}

void CommandCenterPage::setDraft(const QString &draft)
{
    // Kept even when there is no composer: refreshComposer() puts it into the next one it makes.
    m_draft = draft;
    if (m_composer)
        m_composer->setText(draft);
}

void CommandCenterPage::useSuggestion(const CommandCenterTypedWords::Suggestion &suggestion)
{
    // A suggestion that does not send goes into the composer to be finished by hand; the others
    // are said at once, just like a choice picked in a row.
    if (!suggestion.sends) {
        setDraft(suggestion.text);
        return;
    }
    choose(suggestion.text);
}

void CommandCenterPage::choose(const QString &text)
{
    // Without an offered thread this does nothing. Each call makes a new id, so picking the same
    // text twice gives two messages with different ids.
    if (MacCommandCenterThread *thread = typedThread())
        thread->say(text, newId(), QDateTime::currentDateTimeUtc());
}

// foldEvents() asks this for typed lines. Only the shown link's sessions are searched, by session
// id; a line without a route, a missing link or a session no longer listed all count as not
// waiting.
bool CommandCenterPage::stillWaiting(const CommandCenterLine &line) const
{
    const auto route = line.route();
    MacLink *link = m_context.shownLink();
    if (!route || !link)
        return false;
    for (const Session &s : link->sessions())
        if (s.id == route->sessionId)
            return s.needsAnswer();
    return false;
}

std::optional<Session> CommandCenterPage::spokenSession(const VoiceEntry &entry) const
{
    MacLink *link = m_context.shownLink();
    // Only the shown link is considered, so an entry about another computer finds no session here,
    // unlike typedSession(), which goes through all links.
    if (!entry.macId || !entry.sessionId || !link || link->id() != *entry.macId)
        return std::nullopt;
    for (const Session &s : link->sessions())
        if (s.id == *entry.sessionId)
            return s;
    return std::nullopt;
}

std::optional<Session> CommandCenterPage::typedSession(const SessionRoute &route) const
{
    // The first link with the right id settles the answer, even if it does not know the session.
    // Null links in the list are passed over.
    for (MacLink *link : m_context.allLinks())
        if (link && link->id() == route.macId)
            return link->session(route.sessionId);
    return std::nullopt;
}

QWidget *CommandCenterPage::rowWidget(const QString &rowId) const
{
    const auto it = m_built.find(rowId);
    return it == m_built.end() ? nullptr : it->second.view;
}

void CommandCenterPage::refreshRows(MacLink *link, MacCommandCenterThread *thread)
{
    // Reuses views by row id. A row whose content and signature are unchanged moves from m_built
    // to kept; a changed one gets a new view, put in the old one's place in the layout. With A and
    // B built and now A, a changed B and a new C, A is kept, B is swapped where it stands, and C
    // alters the order, which leads to the full relayout further down.
    CommandCenterController *controller = m_context.controller;
    std::vector<CommandCenterLine> typed;
    if (thread)
        typed = CommandCenterLines::foldEvents(thread->lines(), [this](const CommandCenterLine &l) { return stillWaiting(l); });
    const std::vector<VoiceEntry> spoken = controller ? controller->transcript().allEntries() : std::vector<VoiceEntry> {};
    const auto rows = VoiceTranscriptRows::rows(spoken, typed, m_context.now());

    std::map<QString, BuiltRow> kept;
    std::vector<QString> order;
    order.reserve(rows.size());
    for (const VoiceTranscriptRows::Row &row : rows) {
        const QString id = row.rowId();
        CommandCenterRowInputs inputs;
        inputs.host = this;
        QString signature;
        if (const VoiceEntry *e = row.entry()) {
            inputs.said = thread != nullptr;
            // The share is what was heard, with 1 where nothing is recorded; the entry being
            // spoken right now takes the controller's running value instead.
            inputs.share = e->heard.value_or(1);
            if (controller && controller->speaking() && controller->speaking()->item == e->id)
                inputs.share = controller->speaking()->share;
            inputs.session = spokenSession(*e);
            // The signature holds what the view shows but the row does not contain. Anything new
            // that goes into the inputs and can change by itself belongs in it, or the row would
            // keep showing the old value. As the share is part of it, the entry being spoken is
            // made again as its share moves on.
            signature = QString::number(inputs.said) + QString::number(inputs.share)
                + (inputs.session ? CommandCenterSessionStatus::word(*inputs.session) : QString());
        } else if (const CommandCenterLine *l = row.typed()) {
            signature += QString::number(this->link(l->macId) != nullptr) + u'\x1f';
            if (const auto route = l->route())
                if (const auto s = typedSession(*route))
                    signature = CommandCenterSessionStatus::word(*s);
            // A choice shows its session's dot and folder as the computer reports them now.
            for (const CommandCenterChoice &choice : l->choices)
                if (const auto s = typedSession(SessionRoute {l->macId, choice.session}))
                    signature += u'\x1f' + CommandCenterSessionStatus::word(*s) + QString::number(s->hasBackgroundWork()) + s->cwd;
        }
        auto it = m_built.find(id);
        if (it != m_built.end() && it->second.row == row && it->second.inputs == signature) {
            kept.emplace(id, std::move(it->second));
            m_built.erase(it);
        } else {
            QWidget *view = makeCommandCenterRow(row, inputs, m_rowsHost);
            ++m_rowsBuilt;
            // A row made again takes its old view's place, since the order may not change.
            if (it != m_built.end() && it->second.view)
                delete m_rows->replaceWidget(it->second.view, view);
            kept.emplace(id, BuiltRow {row, signature, view});
        }
        order.push_back(id);
    }
    // What is left in m_built has either lost its row or been made again above. replaceWidget()
    // gave back only the layout item, so the old view itself is deleted here, which must happen
    // before the map is overwritten.
    for (auto &[id, built] : m_built)
        delete built.view;
    m_built = std::move(kept);

    // Lay out in order only when the order or the members changed.
    if (order != m_order) {
        // takeAt() releases the views from the layout without deleting them, so they can be added
        // again in the new order. Index 0, the stretch, is left alone.
        while (m_rows->count() > 1)
            m_rows->takeAt(1);
        for (const QString &id : order)
            m_rows->addWidget(m_built[id].view);
        m_order = std::move(order);
    }
    const bool busy = thread && thread->isBusy();
    if (busy && !m_thinking)
        m_thinking = makeCommandCenterThinkingRow(m_rowsHost);
    if (m_thinking) {
        // Taken out and added again on each pass, so that it stays below rows that have just been
        // appended.
        m_rows->removeWidget(m_thinking);
        if (busy) {
            m_rows->addWidget(m_thinking);
        } else {
            delete m_thinking;
            m_thinking = nullptr;
        }
    }
    refreshEmpty(link, thread, !rows.empty());
}

void CommandCenterPage::refreshEmpty(MacLink *link, MacCommandCenterThread *thread, bool hasRows)
{
    // The empty text needs both no rows and no busy thread, since the thinking row already fills
    // the transcript then.
    const bool shows = !hasRows && !(thread && thread->isBusy());
    QString key;
    std::optional<QString> project;
    if (shows) {
        project = thread ? m_context.projectWord(link) : std::nullopt;
        // The key names what is on show: empty for nothing, "spoken", or "thread:" with the
        // project's word, as in "thread:site". While it stays the same the widget is kept; a new
        // project word brings new suggestions and so a new widget.
        key = thread ? QStringLiteral("thread:") + project.value_or(QString()) : QStringLiteral("spoken");
    }
    if (key == m_emptyKey)
        return;
    m_emptyKey = key;
    delete m_empty;
    m_empty = nullptr;
    if (!shows)
        return;
    if (thread) {
        m_empty = makeCommandCenterEmptyThread(CommandCenterTypedWords::suggestions(project),
                                               [this](const CommandCenterTypedWords::Suggestion &s) { useSuggestion(s); }, m_scroll);
    } else {
        auto *text = new ToneText(QStringLiteral("Ask what your sessions are doing, or tell one what to do."), P::inkMuted, T::body.font(), m_scroll);
        text->setObjectName(QStringLiteral("talk-empty-text"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setContentsMargins(24, 24, 24, 24);
        m_empty = text;
    }
    // It belongs to no layout and may be made while the page is already visible, so it has to be
    // shown and placed by hand.
    m_empty->show();
    placeFade();
}

void CommandCenterPage::refreshPrompt(MacLink *link)
{
    std::optional<Prompt> prompt;
    // Only the front prompt of the link gets a card; the next one takes its place once this one is
    // gone from the list.
    if (link && !link->prompts().all.empty())
        prompt = link->prompts().all.front();
    QWidget *block = m_promptBlock;
    // The card stays as long as both the prompt id and the link are the same. The link is compared
    // as well, because the card's answers go to the link it was made with.
    if (m_promptCard && (!prompt || m_promptCard->prompt().promptId != prompt->promptId || m_promptCard->property("link").value<QObject *>() != link)) {
        // A new prompt always starts with a fresh draft.
        while (QLayoutItem *item = m_promptHost->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The loop has just deleted the card along with its header; a null pointer sends the code
        // below on to build a new one.
        m_promptCard = nullptr;
    }
    block->setVisible(prompt.has_value());
    // The circle gives up room to the card; refreshControls() makes the word under it smaller on
    // the same condition.
    m_circle->setDiameter(prompt ? 88 : 152);
    if (!prompt)
        return;
    const bool sending = link->answering().count(prompt->promptId) > 0;
    // The session's prompts without the one on show: a count of 3 gives 2, and a count of 0 still
    // gives 0.
    const int waiting = qMax(0, link->prompts().count(prompt->sessionId) - 1);
    // The header follows the link's sessions: one listed later gets its name then.
    QString name = QStringLiteral("A session");
    if (const auto s = link->session(prompt->sessionId))
        name = s->title.value_or(s->name);
    if (m_promptCard) {
        // The same prompt as before: only what can change around it is updated, so whatever has
        // been entered in the card stays.
        m_promptCard->setSending(sending);
        m_promptCard->setWaiting(waiting);
        PanePromptSlot::showLinkState(m_promptCard, link);
        if (m_promptWho)
            m_promptWho->setText(name + QStringLiteral(" needs you"));
        return;
    }
    auto *header = new QWidget(m_promptHost);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new ui::Dot(P::gold, 8, false, header));
    auto *who = new ToneText(name + QStringLiteral(" needs you"), P::inkSecondary, T::caption.font(), header);
    m_promptWho = who;
    who->setObjectName(QStringLiteral("talk-prompt-header"));
    h->addWidget(who, 1);
    m_promptHost->layout()->addWidget(header);
    // The link may be destroyed while the card is still up, so the answer goes through a guarded
    // pointer. The prompt is copied, so the answer belongs to the one this card shows and not to
    // whichever is at the front by then.
    QPointer<MacLink> guarded(link);
    const Prompt asked = *prompt;
    m_promptCard = new PanePromptCard(asked, sending, waiting, false, m_promptHost);
    connect(m_promptCard, &PanePromptCard::answered, m_promptCard,
            [guarded, asked](bool allow, std::optional<std::vector<QStringList>> answers, std::optional<QString> note) {
                if (!guarded)
                    return;
                // Passed on as given, no build choice; the card's note travels as the answer's
                // feedback, as from the pane and the shelf (the plan-only note is not it).
                guarded->answer(asked, allow, PanePromptSlot::answerLists(answers), std::move(note), std::nullopt, std::nullopt);
            });
    // Read back at the top of this function on the next pass, to tell whether the card still
    // belongs to the shown link.
    m_promptCard->setProperty("link", QVariant::fromValue<QObject *>(link));
    PanePromptSlot::showLinkState(m_promptCard, link);
    m_promptHost->layout()->addWidget(m_promptCard);
    // Shown now rather than in the next pass, so that the block takes the card's height at once.
    header->show();
    m_promptCard->show();
    ui::followInFocusChain(m_promptHost, m_promptCard);
}

QString CommandCenterPage::statusLine() const
{
    CommandCenterController *c = m_context.controller;
    if (!c)
        return {};
    return CommandCenterPageWords::statusLine(c->phase(), c->hasKey(), c->pauseNote(), c->conversationDollars());
}

void CommandCenterPage::refreshControls(MacCommandCenterThread *thread)
{
    CommandCenterController *c = m_context.controller;
    const bool live = c && c->phase().isLive();
    const std::optional<bool> outLoud = m_context.settings ? CommandCenterPageWords::outLoudSetting(*m_context.settings) : std::nullopt;
    const auto shows = CommandCenterPageWords::showsSpokenControls(thread != nullptr, c && c->anyVoiceKey(), outLoud);
    // Without a controller the controls and the attaching stay hidden, whatever the settings say;
    // both follow the same condition and must be changed together.
    m_controls->setVisible(c && CommandCenterPageWords::spokenControlsShown(shows, live));
    refreshAttaching(c && CommandCenterPageWords::spokenControlsShown(shows, live));
    m_mute->setVisible(live);
    // The smaller bottom margin applies when the composer follows underneath; the larger one when
    // the controls are the last block.
    m_controls->layout()->setContentsMargins(0, 8, 0, thread ? 8 : 16);
    if (!c)
        return;
    m_circle->setEnabled(CommandCenterButton::acts(c, bool(m_context.openSettings)));
    m_word->setText(CommandCenterTypedWords::status(c->phase(), c->isMuted()));
    const bool small = m_promptCard != nullptr;
    m_word->setFont(small ? T::bodyStrong.font() : T::title.font());
    m_line->setText(statusLine());
}

void CommandCenterPage::refreshComposer(MacLink *link, MacCommandCenterThread *thread)
{
    QWidget *block = m_composerHost->parentWidget();
    if (!thread) {
        if (m_composer) {
            // The text survives in m_draft and comes back when a thread is offered again.
            delete m_composer;
            m_composer = nullptr;
        }
        block->hide();
        return;
    }
    if (!m_composer) {
        m_composer = new CommandCenterTypedComposer(thread, m_context.dictation, bool(m_context.openSettings), m_composerHost);
        connect(m_composer, &CommandCenterTypedComposer::settingsRequested, this, [this] {
            if (m_context.openSettings)
                m_context.openSettings();
        });
        // Set before textChanged is connected, so that filling the composer is not reported back
        // as typing.
        m_composer->setText(m_draft);
        connect(m_composer, &CommandCenterTypedComposer::textChanged, this, [this](const QString &text) { m_draft = text; });
        m_composerHost->layout()->addWidget(m_composer);
    }
    // When another link's thread comes up the existing composer is pointed at it, so the text
    // typed so far carries over.
    m_composer->setThread(thread);
    CommandCenterController *c = m_context.controller;
    m_composer->setKeyHint(CommandCenterPageWords::keyHint(c && c->anyVoiceKey(), m_context.computerWord(link)));
    block->show();
}

bool CommandCenterPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        placeFade();
    // The event is only observed; passing it on lets the scroll area handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void CommandCenterPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFade();
    fitPromptBlock();
}

void CommandCenterPage::placeFade()
{
    // Places everything that floats over the layout: the fade, the menu and the empty text. The
    // menu is moved before the empty text is placed, because the text has to avoid it.
    const QRect area = m_scroll->rect();
    // The scroll bar's width is left out while it shows, so the fade does not cover it.
    m_fade->setGeometry(0, 0, area.width() - (m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0), 40);
    m_fade->raise();
    m_menu->move(width() - m_menu->width() - 12, 12);
    if (m_empty) {
        // A widget without a height for its width answers with a negative number; its size hint is
        // used then.
        const auto heightAt = [this](int w) { return m_empty->heightForWidth(w) > 0 ? m_empty->heightForWidth(w) : m_empty->sizeHint().height(); };
        int w = qMin(area.width(), kColumn);
        const int x = (area.width() - w) / 2;
        int h = heightAt(w);
        int y = (area.height() - h) / 2;
        // The words give way to the menu in the page's corner: below it where the page is tall
        // enough, else beside it, never under it.
        const QRect menu = QRect(m_scroll->mapFromGlobal(m_menu->mapToGlobal(QPoint(0, 0))), m_menu->size()).adjusted(-8, -8, 8, 8);
        // The menu has another parent, so its rectangle was carried over to the scroll area's
        // coordinates through the screen, with 8 to spare on each side.
        if (!m_menu->isHidden() && QRect(x, y, w, h).intersects(menu)) {
            // QRect::bottom() is the last row inside the rectangle, so one more is the first free
            // one.
            if (menu.bottom() + 1 + h <= area.height()) {
                y = menu.bottom() + 1;
            } else {
                // The text keeps its left edge and ends where the menu begins: with x at 120 and
                // the menu's left at 860 it is 740 wide. Narrower words may wrap onto more lines,
                // so the height is measured again before centring. The width stops at 0 if the
                // menu starts left of the text.
                w = std::max(0, menu.left() - x);
                h = heightAt(w);
                y = std::max(0, (area.height() - h) / 2);
            }
        }
        m_empty->setGeometry(x, y, w, h);
    }
    // Raised last, so that it stays clickable above both the fade and the empty text.
    m_menu->raise();
}

} // namespace quorvel
