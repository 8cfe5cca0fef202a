/*
 * Shows a past conversation read-only, with buttons to resume it or move it to the Trash.
 * ConversationDetailArea finds the previewed conversation in the shown link's list and builds a
 * new ConversationDetail when the id changes. In the detail, load(), resume() and moveToTrash()
 * are coroutines that set members, call refresh(), wait for an answer, and touch the view again
 * only if it still exists. refresh() works out the caption, the buttons and the feed page afresh
 * from those members and the link, so it can run at any time once the constructor has made the
 * widgets.
 */
#include "Features/Conversations/Views/ConversationDetail.h"

#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Launcher/Views/ViewLooks.h"
#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// A capsule whose label is a mark and its text, 6 points apart: the icon, or a small spinner
// while the button's work runs.
class MarkedCapsule : public ui::CapsuleButton {
public:
    static constexpr int markSide = 12;
    static constexpr int gap = 6;

    MarkedCapsule(const QString &text, ui::Iconoir icon, ui::CapsuleButtonStyle::Kind kind, QWidget *parent)
        : ui::CapsuleButton(text, {kind, false}, parent), m_icon(icon)
    {
        m_spinner = new ui::MiniSpinner(markSide, 1.5, this);
        m_spinner->setObjectName(QStringLiteral("ConversationButtonSpinner"));
        // A busy button is disabled, so the spinner turns over the disabled fill.
        m_spinner->setBackdrop(ui::Palette::line);
        m_spinner->hide();
    }

    void setBusy(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        // The spinner takes exactly the place of the icon, which paintEvent leaves out while busy,
        // so the words do not shift when work starts or ends.
        m_spinner->setVisible(busy);
        placeSpinner();
        update();
    }
    bool isBusy() const { return m_busy; }
    ui::Iconoir markIcon() const { return m_icon; }
    // Short of room, the button gives up its words and keeps its mark; the words stay its name.
    void setCompacts(bool compacts)
    {
        // The full size and the words are saved before m_compacts is set, because sizeHint()
        // answers with m_full from then on. Call this while the button still has its whole text;
        // resizeEvent may empty it later.
        m_full = sizeHint();
        m_words = text();
        m_compacts = compacts;
        // Preferred lets a layout squeeze the button below its hint, down to minimumSizeHint();
        // Minimum would hold it at full width.
        setSizePolicy(compacts ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Fixed);
        updateGeometry();
    }
    // Compares with the saved full width, not with the current text, which may be empty. With a
    // full width of 130, the words show at 130 and are gone at 129.
    bool showsWords() const { return !m_compacts || width() >= m_full.width(); }
    // Where the mark is drawn, in the button's coordinates.
    QRectF markRect() const
    {
        // Mark, gap and words are centred as one block. In a button 100 wide with words of 42, the
        // block is 12 + 6 + 42 = 60 and the mark starts at 20. Without words the mark alone is
        // centred. Rounding keeps it on whole pixels.
        const qreal label = showsWords() ? markSide + gap + QFontMetricsF(ui::CapsuleButtonStyle::labelFont()).horizontalAdvance(text()) : markSide;
        return {std::round((width() - label) / 2), std::round((height() - markSide) / 2.0), qreal(markSide), qreal(markSide)};
    }

    QSize sizeHint() const override
    {
        // Keeps asking for the full width even when the words are gone. A hint taken from the
        // empty text would leave the button small after the pane grew wide again.
        if (m_compacts)
            return m_full;
        const QSize label = ui::CapsuleButton::sizeHint();
        return {label.width() + markSide + gap, label.height()};
    }
    // Squeezed fully, the button is the mark with 12 on each side, 36 pixels wide.
    QSize minimumSizeHint() const override { return m_compacts ? QSize(markSide + 2 * 12, sizeHint().height()) : sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ui::CapsuleButtonStyle style = buttonStyle();
        // The style gets an empty label and so paints the capsule without words; the mark and the
        // words are drawn by hand below, where their places are known.
        style.paint(p, QRectF(rect()), QString(), isDown(), isEnabled());
        const auto colors = style.colors(isEnabled());
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? ui::CapsuleButtonStyle::pressedOpacity : 1.0);
        const QRectF mark = markRect();
        if (!m_busy)
            ui::icons::paint(p, m_icon, mark, colors.text, ui::icons::strokeWidthForWeight(QFont::DemiBold));
        if (!showsWords())
            return;
        p.setPen(colors.text);
        p.setFont(ui::CapsuleButtonStyle::labelFont());
        p.drawText(QRectF(mark.right() + gap, 0, width() - mark.right() - gap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        ui::CapsuleButton::resizeEvent(event);
        // The words it draws are its text; its name keeps them.
        if (m_compacts && text() != (showsWords() ? m_words : QString()))
            setText(showsWords() ? m_words : QString());
        // After the text is settled, since markRect() measures text() to find the mark's place.
        placeSpinner();
    }

private:
    void placeSpinner() { m_spinner->setGeometry(markRect().toRect()); }

    ui::Iconoir m_icon;
    ui::MiniSpinner *m_spinner;
    bool m_busy = false;
    bool m_compacts = false;
    QSize m_full;
    QString m_words;
};

// The feed's scroller starts at its newest row and stays there while the rows settle their
// heights, until the person scrolls.
void startAtBottom(QScrollArea *scroll)
{
    auto *bar = scroll->verticalScrollBar();
    // Shared by both handlers and freed with the last of them, as the function returns long before
    // they run.
    auto pinned = std::make_shared<bool>(true);
    // Within 2 pixels of the end counts as the bottom: with a maximum of 1000, 998 is still pinned
    // and 997 is not. Scrolling back down pins it again.
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [bar, pinned](int v) { *pinned = v >= bar->maximum() - 2; });
    // When rows grow, the range changes while the value stays, so the flag still tells whether the
    // view was at the old bottom.
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, [bar, pinned](int, int max) {
        if (*pinned)
            bar->setValue(max);
    });
}

} // namespace

ConversationDetail::ConversationDetail(LauncherHost *host, MacLink *link, Conversation conversation, QWidget *parent)
    : QWidget(parent), m_host(host), m_link(link), m_conversation(std::move(conversation))
{
    setObjectName(QStringLiteral("ConversationDetail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(66);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(24, 0, 24, 0);
    h->setSpacing(12);
    // A conversation that names no agent is treated as Claude's, here as in the feed and in the
    // Trash question.
    h->addWidget(new ui::AgentGlyph(m_conversation.agent.value_or(AgentKind::claude()), 17, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ui::ElidedLabel(m_conversation.title, header);
    title->setObjectName(QStringLiteral("ConversationTitle"));
    title->setFont(ui::Typography::title);
    // A narrow pane ends the title in an ellipsis, never cuts the buttons beside it.
    title->setElideMode(Qt::ElideRight);
    // The colour follows the appearance, as the feed under it does.
    new PaneTone(title, ui::Palette::ink);
    texts->addWidget(title);
    // One line: its folder and time first, then what Resume does, which gives way at its end
    // in a narrow pane (never the folder at its head).
    m_caption = new ui::ElidedLabel(QString(), header);
    m_caption->setObjectName(QStringLiteral("ConversationCaption"));
    m_caption->setElideMode(Qt::ElideRight);
    texts->addWidget(m_caption);
    // The title keeps a few words: in a narrow pane Move to Trash gives up its words first.
    auto *textsBox = new QWidget(header);
    textsBox->setLayout(texts);
    // With an Ignored width the texts never ask for room by their length, so a long title cannot
    // squeeze the buttons. They take what is left over, but at least 96 pixels.
    textsBox->setMinimumWidth(96);
    textsBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(textsBox, 1);
    h->addSpacing(12);
    auto *trash = new MarkedCapsule(QStringLiteral("Move to Trash"), ui::Iconoir::trash, ui::CapsuleButtonStyle::Kind::secondary, header);
    trash->setCompacts(true);
    m_trash = trash;
    m_trash->setObjectName(QStringLiteral("ConversationTrash"));
    m_trash->setAutoDefault(false);
    // Set by hand while the text is whole: the button empties its text when it gets narrow, and a
    // screen reader would then have no name to read.
    m_trash->setAccessibleName(m_trash->text());
    h->addWidget(m_trash);
    m_resume = new MarkedCapsule(QStringLiteral("Resume"), ui::Iconoir::play, ui::CapsuleButtonStyle::Kind::primary, header);
    m_resume->setObjectName(QStringLiteral("ConversationResume"));
    m_resume->setDefault(true);
    m_resume->setToolTip(QStringLiteral("Open a copy of this conversation in Quorvel"));
    h->addWidget(m_resume);
    outer->addWidget(header);
    outer->addWidget(new ui::Hairline(Qt::Horizontal, this));

    auto *feed = new QWidget(this);
    // refresh() picks the page by number: 0 is the waiting page, 1 the feed. The two addWidget()
    // calls below must keep that order.
    m_feedArea = new QStackedLayout(feed);
    m_waiting = new QWidget(feed);
    auto *wait = new QVBoxLayout(m_waiting);
    wait->setSpacing(8);
    wait->addStretch(1);
    m_spinner = new ui::MiniSpinner(16, 2, m_waiting);
    wait->addWidget(m_spinner, 0, Qt::AlignHCenter);
    // Shares the waiting page with the spinner; refresh() shows one of the two, or neither once
    // there are entries.
    m_failedBox = new QWidget(m_waiting);
    auto *failed = new QVBoxLayout(m_failedBox);
    failed->setSpacing(8);
    auto *failedText = new QLabel(QStringLiteral("Could not read this conversation."), m_failedBox);
    failedText->setTextFormat(Qt::PlainText);
    failedText->setFont(ui::Typography::body);
    new PaneTone(failedText, ui::Palette::inkSecondary);
    failed->addWidget(failedText, 0, Qt::AlignHCenter);
    auto *again = new QPushButton(QStringLiteral("Try Again"), m_failedBox);
    again->setObjectName(QStringLiteral("ConversationTryAgain"));
    again->setAutoDefault(false);
    failed->addWidget(again, 0, Qt::AlignHCenter);
    wait->addWidget(m_failedBox);
    wait->addStretch(1);
    m_feedArea->addWidget(m_waiting);
    auto *scroll = new QScrollArea(feed);
    scroll->setObjectName(QStringLiteral("ConversationFeed"));
    scroll->setAccessibleName(QStringLiteral("Conversation"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    // The session pane's own feed, read-only: no host, so its text selects nothing else.
    m_feed = new PaneActivity(nullptr, page);
    m_feed->setObjectName(QStringLiteral("ConversationActivity"));
    m_feed->setMaximumWidth(760);
    m_feed->hide();
    // The feed has the only stretch factor and takes the width first, up to 760; the empty
    // stretches on both sides share the rest and centre it. On a page 1208 wide, 1160 lie inside
    // the margins, which leaves 200 on each side.
    centre->addStretch(0);
    centre->addWidget(m_feed, 1, Qt::AlignTop);
    centre->addStretch(0);
    scroll->setWidget(page);
    // Connected before load() runs, so the scroller already follows its end when the first rows
    // arrive.
    startAtBottom(scroll);
    m_feedArea->addWidget(scroll);
    outer->addWidget(feed, 1);

    connect(again, &QPushButton::clicked, this, &ConversationDetail::load);
    connect(m_resume, &QPushButton::clicked, this, &ConversationDetail::resume);
    connect(m_trash, &QPushButton::clicked, this, &ConversationDetail::confirmMoveToTrash);
    m_watcher = new Watcher([this] { refresh(); }, this);
    // The three signals stand for what refresh() reads from the link: its sessions, its connection
    // and whether it can delete conversations.
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::connectionStateChanged, &MacLink::deletesConversationsChanged})
        m_watcher->watch(link, signal);
    m_watcher->watch(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged);
    // Comes after the widgets are made, since refresh() uses them without testing for null. load()
    // refreshes once more as it starts.
    refresh();
    load();
}

void ConversationDetail::paintEvent(QPaintEvent *)
{
    // The feed's viewport and page do not fill their own background, so this colour shows through
    // behind the rows.
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

std::optional<QString> ConversationDetail::trashRefusal() const
{
    // No link gives no reason here; refresh() disables the button all the same, because it also
    // requires a connection.
    if (!m_link)
        return std::nullopt;
    // The first reason that holds is the one shown. A session live on this link is asked about
    // before a run in another terminal, so a conversation that is both gets the advice to end its
    // session.
    if (!m_link->deletesConversations())
        return QStringLiteral("Update the Quorvel CLI to move conversations to the Trash");
    if (m_conversation.liveSessionId(m_link->sessions()))
        return QStringLiteral("End its session first");
    if (m_conversation.isRunning())
        return QStringLiteral("Quit Claude Code in the other terminal first");
    return std::nullopt;
}

QString ConversationDetail::caption() const
{
    // An error takes the whole line. It stays until a later resume ends, which stores its own
    // result, or until another failed move replaces it.
    if (m_error)
        return *m_error;
    return shortPath(m_conversation.cwd) + QStringLiteral(" \u00b7 ") + ConversationList::ageText(m_conversation.updatedAt, QDateTime::currentDateTime())
           + (m_conversation.isRunning() ? QStringLiteral(" \u00b7 still open in another terminal; Resume opens a copy here.")
                                         : QStringLiteral(" \u00b7 Resume opens a copy; the original stays as it is in Claude."));
}

void ConversationDetail::refresh()
{
    m_caption->setText(caption());
    setTextLook(m_caption, ui::Typography::caption, m_error ? ui::ThemedColor(ui::Palette::gold) : ui::ThemedColor(ui::Palette::inkMuted));
    const bool connected = m_link && m_link->isConnected();
    const auto refusal = trashRefusal();
    // Either task running disables both buttons, so a conversation cannot be resumed while it is
    // being deleted, or the other way round.
    m_trash->setEnabled(!m_isDeleting && !m_isResuming && connected && !refusal);
    m_trash->setToolTip(ui::plainTip(refusal.value_or(QStringLiteral("Move this conversation to the Trash"))));
    m_resume->setEnabled(!m_isResuming && !m_isDeleting && connected);
    // The casts are unchecked and hold because the constructor makes both buttons as
    // MarkedCapsule. Another kind of button there would break them.
    static_cast<MarkedCapsule *>(m_trash)->setBusy(m_isDeleting);
    static_cast<MarkedCapsule *>(m_resume)->setBusy(m_isResuming);
    // Tests whether entries were read, not whether there are any: an empty conversation goes to
    // the feed page and does not keep the spinner turning.
    m_feedArea->setCurrentIndex(m_entries ? 1 : 0);
    m_spinner->setVisible(!m_entries && !m_failed);
    m_failedBox->setVisible(!m_entries && m_failed);
}

void ConversationDetail::showEntries()
{
    // An empty conversation shows an empty feed, not the live pane's placeholder card.
    m_feed->setVisible(m_entries && !m_entries->empty());
    if (!m_entries || m_entries->empty())
        return;
    // The rows of a session that is idle, waits for nothing and has no background work.
    Session idle;
    idle.id = m_conversation.id;
    idle.name = m_conversation.title;
    idle.cwd = m_conversation.cwd;
    idle.agent = m_conversation.agent.value_or(AgentKind::claude());
    idle.status = SessionStatus::idle;
    PaneActivity::Input input;
    // Copied and not moved, as refresh() still tests m_entries afterwards to choose the page.
    input.entries = *m_entries;
    input.session = std::move(idle);
    m_feed->setInput(std::move(input));
}

bool ConversationDetail::showsSpinner(QPushButton *button)
{
    // MarkedCapsule is private to this source, so callers pass a plain button and the cast finds
    // out. For null or another kind of button the answer is false.
    auto *marked = dynamic_cast<MarkedCapsule *>(button);
    return marked && marked->isBusy();
}

std::optional<ui::Iconoir> ConversationDetail::buttonIcon(QPushButton *button)
{
    auto *marked = dynamic_cast<MarkedCapsule *>(button);
    // While busy no icon is painted, so none is reported.
    if (!marked || marked->isBusy())
        return std::nullopt;
    return marked->markIcon();
}

QRect ConversationDetail::buttonMark(QPushButton *button)
{
    auto *marked = dynamic_cast<MarkedCapsule *>(button);
    return marked ? marked->markRect().toRect() : QRect();
}

void ConversationDetail::load()
{
    // The lambda captures nothing on purpose. It is destroyed when load() returns, while the
    // coroutine goes on, so captures would dangle after the first wait; parameters are copied into
    // the coroutine and last as long as it does. resume() and moveToTrash() follow the same
    // pattern.
    auto task = [](QPointer<ConversationDetail> self, QPointer<MacLink> link, QString id) -> QCoro::Task<> {
        // Clearing the failure brings the spinner back when Try Again is clicked. Nothing has been
        // awaited yet, so `self` is still valid here without a test.
        self->m_failed = false;
        self->refresh();
        if (!link)
            co_return;
        std::optional<std::vector<ActivityEntry>> entries = co_await link->preview(id);
        // The view may have been replaced by another conversation during the wait; the answer is
        // then dropped.
        if (!self)
            co_return;
        // Read before the entries are moved away on the next line. No entries at all means the
        // read failed; an empty list is a success.
        self->m_failed = !entries;
        self->m_entries = std::move(entries);
        self->showEntries();
        self->refresh();
    };
    task(QPointer<ConversationDetail>(this), m_link, m_conversation.id);
}

void ConversationDetail::resume()
{
    auto task = [](QPointer<ConversationDetail> self, LauncherHost *host, Conversation c) -> QCoro::Task<> {
        self->m_isResuming = true;
        self->refresh();
        // Works on the coroutine's own copy of the conversation, so the call does not depend on
        // this view staying alive.
        const std::optional<QString> failure = co_await host->resumeConversation(c);
        if (!self)
            co_return;
        // Stored whether or not it failed, so a success also clears an error left by an earlier
        // attempt.
        self->m_error = failure;
        self->m_isResuming = false;
        self->refresh();
    };
    task(QPointer<ConversationDetail>(this), m_host, m_conversation);
}

void ConversationDetail::confirmMoveToTrash()
{
    const QString agent = m_conversation.agent.value_or(AgentKind::claude()).displayName();
    auto *box = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"),
                                QStringLiteral("Move \u201c") + m_conversation.title + QStringLiteral("\u201d to the Trash?"), QMessageBox::NoButton, this);
    ui::setPlainInformativeText(box, "It goes from Quorvel and from "_L1 + agent + " too. You can put it back from the Trash in Files."_L1);
    box->setObjectName(QStringLiteral("ConversationTrashConfirm"));
    QPushButton *move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once answered; open() returns at once, so the answer comes through
    // the connection above and not as a return value.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Compares with the one button that confirms. Cancel, and Escape with it, lead nowhere.
    connect(box, &QMessageBox::buttonClicked, this, [this, move](QAbstractButton *b) {
        if (b == move)
            moveToTrash();
    });
    box->open();
}

void ConversationDetail::moveToTrash()
{
    auto task = [](QPointer<ConversationDetail> self, QPointer<MacLink> link, LauncherHost *host, QString id) -> QCoro::Task<> {
        self->m_isDeleting = true;
        self->refresh();
        // Taken before the wait, while the host is known to exist; the raw pointer is not used
        // after it.
        QPointer<LauncherHost> hostGuard(host);
        // No co_await inside a conditional expression: GCC 12 miscompiles it.
        std::optional<QString> failure = QStringLiteral("Not connected.");
        // Without a link the preset message stands as the failure. With one, the call's answer
        // replaces it, and no value means the conversation was deleted.
        if (link)
            failure = co_await link->deleteConversation(id);
        // No early return here, unlike in load() and resume(): even if this view is gone, the host
        // still has to stop previewing a conversation that was deleted.
        if (self) {
            self->m_isDeleting = false;
            // Stored only on failure, so a successful move does not touch the caption's error.
            if (failure)
                self->m_error = failure;
            self->refresh();
        }
        // Comes last because ConversationDetailArea deletes this view when it refreshes and finds
        // nothing previewed; nothing may use `self` after it.
        if (!failure && hostGuard)
            hostGuard->setPreviewing(std::nullopt);
    };
    task(QPointer<ConversationDetail>(this), m_link, m_host, m_conversation.id);
}

ConversationDetailArea::ConversationDetailArea(LauncherHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("ConversationDetailArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(host, &LauncherHost::changed, this, &ConversationDetailArea::refresh);
    refresh();
}

void ConversationDetailArea::refresh()
{
    MacLink *link = m_host->shownLink();
    // Moves the connection along when the host shows another link. The old one is cut first, so
    // lists changing on a link no longer shown do not cause a refresh, and an unchanged link is
    // not connected twice.
    if (link != m_watchedLink) {
        if (m_watchedLink)
            disconnect(m_watchedLink, nullptr, this, nullptr);
        m_watchedLink = link;
        if (link)
            connect(link, &MacLink::conversationsChanged, this, &ConversationDetailArea::refresh);
    }
    std::optional<Conversation> shown;
    const std::optional<QString> id = m_host->previewing();
    // Needs a link, a previewed id and a list that is there; if one is lacking, or the id is not
    // in the list, `shown` stays empty and the area is cleared.
    if (link && id && link->conversations())
        for (const Conversation &c : *link->conversations())
            if (c.id == *id)
                shown = c;
    // The list can change often while one conversation is open. Keeping the detail for the same id
    // keeps its scroll position and a running task, and avoids reading the feed again; it goes on
    // with the copy of the conversation it was made with.
    if (shown && m_detail && m_shownId == shown->id)
        return;
    // Deleted at once, which also takes it out of the layout, so two details never stand in the
    // area together. Its pending coroutines see their guarded pointer turn null.
    delete m_detail.data();
    m_shownId.reset();
    if (!shown)
        return;
    m_shownId = shown->id;
    m_detail = new ConversationDetail(m_host, link, *shown, this);
    layout()->addWidget(m_detail);
}

} // namespace quorvel
