/*
 * Draws a foldable list of resumable conversations grouped by folder, and lets a row be opened,
 * resumed or moved to the Trash. Signals from the host, the link and the settings store, and
 * resizes of the measured widget, end in rebuild(), which first builds a textual shape of what the
 * list would show. An unchanged shape only moves the selection among rows that exist; a changed
 * one replaces the blocks, which the lazy column makes when they are needed. Clicks and keys do
 * not alter rows directly: they go to the host or the store, whose signals bring the change back.
 * Resuming and trashing run as coroutines that can outlast the widget, so they hold it through
 * guarded pointers.
 */
#include "Features/Conversations/Views/RecentConversations.h"

#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/ViewLooks.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QLocale>
#include <QTimeZone>
#include <QKeyEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The order of the tests is the precedence. A pending prompt wins before the session is even
// looked up, so a working session with a prompt is gold, not blue. An id with no session, or a
// status not named here, falls through to the muted ink.
ui::ThemedColor statusColor(const MacLink &link, const QString &sessionId)
{
    if (link.prompts().prompt(sessionId))
        return ui::Palette::gold;
    const std::optional<Session> s = link.session(sessionId);
    if (s && s->needsYou())
        return ui::Palette::gold;
    if (s && s->status == SessionStatus::waiting)
        return ui::Palette::green;
    if (s && s->status == SessionStatus::working)
        return ui::Palette::blue;
    return ui::Palette::inkMuted;
}

// A conversation's row: marker, agent mark, title and age; a click opens it, and so do Return
// and Space once Tab has reached it.
class ConversationRow : public QWidget {
public:
    // Title, age, marker and agent mark are fixed here for the row's life; only the selection can
    // change later, through setSelected(). Whatever else this constructor draws from the data must
    // also go into shape(), or a change in it would leave an old row standing.
    ConversationRow(const Conversation &c, const MacLink &link, bool selected, QWidget *parent) : QWidget(parent), m_selected(selected)
    {
        // A function-local static, so the factory is installed once, with the first row, before an
        // accessibility client can ask about any row.
        static const bool installed = (QAccessible::installFactory(&rowAccessible), true);
        (void)installed;
        // rowAccessible() recognises rows by this object name, so the two strings must stay the
        // same.
        setObjectName(QStringLiteral("RecentConversationRow"));
        // rebuild() reads this back to match a kept row with its conversation.
        setProperty("conversationId", c.id);
        // A Tab stop, as the folder headers over it are; a click leaves the keyboard where it was.
        setFocusPolicy(Qt::TabFocus);
        const QString ageText = ConversationList::ageText(c.updatedAt, QDateTime::currentDateTime());
        // One element for a screen reader: what it is, its title, its age and where it runs.
        QString name = QStringLiteral("Conversation ") + c.title + QStringLiteral(", ") + ageText;
        if (c.liveSessionId(link.sessions()))
            name += QStringLiteral(", in Quorvel");
        else if (c.isRunning())
            name += QStringLiteral(", open in another terminal");
        setAccessibleName(name);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(10, 4, 10, 4);
        h->setSpacing(6);
        // The marker takes its 13 pixels even when it holds neither dot nor ring, so titles line
        // up from row to row.
        auto *marker = new QWidget(this);
        marker->setFixedSize(13, 6);
        auto *m = new QHBoxLayout(marker);
        m->setContentsMargins(0, 0, 0, 0);
        // A session here takes precedence over isRunning(), so a conversation for which both hold
        // gets the dot and not the ring, in line with the accessible name above.
        if (const auto live = c.liveSessionId(link.sessions())) {
            auto *dot = new ui::Dot(statusColor(link, *live), 6, false, marker);
            dot->setObjectName(QStringLiteral("RecentConversationDot"));
            dot->setToolTip(QStringLiteral("In Quorvel"));
            m->addWidget(dot, 0, Qt::AlignCenter);
        } else if (c.isRunning()) {
            auto *ring = new ui::Dot(ui::Palette::inkMuted, 6, true, marker);
            ring->setObjectName(QStringLiteral("RecentConversationRing"));
            ring->setToolTip(QStringLiteral("Open in another terminal"));
            m->addWidget(ring, 0, Qt::AlignCenter);
        }
        h->addWidget(marker);
        // shape() uses the same fallback for a conversation without an agent; the two have to
        // agree.
        auto *glyph = new ui::AgentGlyph(c.agent.value_or(AgentKind::claude()), 13, this);
        glyph->setFixedWidth(13);
        h->addWidget(glyph);
        auto *title = new ui::ElidedLabel(c.title, this);
        // A narrow sidebar ends the title in an ellipsis and keeps its age.
        title->setElideMode(Qt::ElideRight);
        setTextLook(title, ui::Typography::subheadline, ui::Palette::ink);
        h->addWidget(title, 1);
        h->addSpacing(4);
        m_age = new QLabel(this);
        m_age->setTextFormat(Qt::PlainText);
        m_age->setText(ageText);
        // On the selected row's fill the faint ink would read under 4.5:1; the muted one does not.
        setTextLook(m_age, ui::Typography::caption, m_selected ? ui::Palette::inkMuted : ui::Palette::inkFaint);
        h->addWidget(m_age);
    }
    // What the row shows, but for whether it is selected: a row whose shape is the same is kept.
    static QString shape(const Conversation &c, const MacLink &link, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
    {
        // The status enters as the name of its colour, not as the status itself. Going from
        // working to waiting turns blue to green and so changes the shape, while a prompt arriving
        // for a session that is gold already changes nothing and keeps the row.
        const auto live = c.liveSessionId(link.sessions());
        return "row:"_L1 + c.id + u'|' + c.title + u'|' + ConversationList::ageText(c.updatedAt, now, zone, locale) + u'|'
            + c.agent.value_or(AgentKind::claude()).rawValue + u'|' + (live ? statusColor(link, *live).current().name() : QString())
            + u'|' + (c.isRunning() ? u'r' : u'-');
    }
    void setSelected(bool selected)
    {
        // Called for every made row on each unchanged rebuild, so without this return a screen
        // reader would be sent a state change for rows that did not change.
        if (selected == m_selected)
            return;
        m_selected = selected;
        setTextLook(m_age, ui::Typography::caption, m_selected ? ui::Palette::inkMuted : ui::Palette::inkFaint);
        update();
        QAccessible::State changed;
        // The flag says which state changed, not its new value, so it is true on deselecting too;
        // the new value is read through ConversationRowAccessible::state(). m_selected must
        // therefore be set before the event is sent.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // The callbacks are set by whoever makes the row, after construction. Each is tested before
    // use, so a row without them ignores clicks and passes the keys on to QWidget.
    std::function<void()> open;
    std::function<void(const QPoint &)> menu;
    // Up and Down: to the row or folder above or below.
    std::function<void(int)> step;
    bool isSelected() const { return m_selected; }

    static QAccessibleInterface *rowAccessible(const QString &className, QObject *object);

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad's Enter arrives with KeypadModifier, hence the second test. The comparison is
        // exact: Ctrl+Down or Shift+Return is not plain and goes to the base class.
        const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
        if (plain && open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            event->accept();
            open();
            return;
        }
        if (plain && step && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            event->accept();
            step(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        fillRounded(this, ui::Palette::line.current(), 8);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Opens on the press, not the release. The base handler, which would ignore the event, is
        // not called, so a press of another button ends here as well instead of going on to the
        // parent widgets.
        if (event->button() == Qt::LeftButton && open)
            open();
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (menu)
            menu(event->globalPos());
    }

private:
    bool m_selected;
    QLabel *m_age = nullptr;
};

// The row to accessibility: a button, selected while it is, whose press opens the conversation.
class ConversationRowAccessible : public QAccessibleWidget {
public:
    explicit ConversationRowAccessible(ConversationRow *row) : QAccessibleWidget(row, QAccessible::PushButton) {}

    // Read from the row at each call, so there is no second copy of the selection to keep in step
    // with setSelected().
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        return s;
    }
    // Press is the one action offered, and doAction() runs it through the same callback as a click
    // or Return. Other names are ignored.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && row()->open)
            row()->open();
    }

private:
    // The cast holds because the constructor accepts nothing but a ConversationRow, and widget()
    // gives that object back.
    ConversationRow *row() const { return static_cast<ConversationRow *>(widget()); }
};

// ConversationRow has no Q_OBJECT, so Qt's meta-object knows it as a plain QWidget and the factory
// is asked under that name. The object name narrows it down and the dynamic_cast settles it;
// nullptr leaves other widgets to Qt's remaining factories.
QAccessibleInterface *ConversationRow::rowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object && object->objectName() == QLatin1String("RecentConversationRow"))
        if (auto *row = dynamic_cast<ConversationRow *>(object))
            return new ConversationRowAccessible(row);
    return nullptr;
}

} // namespace

// The order matters: relink() comes last because it runs rebuild(), which uses the header, the
// scroll area, the column, the timer and the watcher at once.
RecentConversations::RecentConversations(LauncherHost *host, QWidget *measured, QWidget *parent)
    : QWidget(parent), m_host(host), m_measured(measured)
{
    setObjectName(QStringLiteral("RecentConversations"));
    ui::tagComponent(this, QStringLiteral("RecentConversations"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(2);
    column->addWidget(new ui::Hairline(Qt::Horizontal, this));
    column->addSpacing(4);
    m_header = new QPushButton(this);
    m_header->setObjectName(QStringLiteral("RecentConversationsHeader"));
    m_header->setFlat(true);
    auto *hl = new QHBoxLayout(m_header);
    hl->setContentsMargins(10, 6, 10, 6);
    auto *overline = new QLabel(QStringLiteral("RECENT CONVERSATIONS"), m_header);
    overline->setTextFormat(Qt::PlainText);
    QFont f = ui::Typography::overline;
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    setTextLook(overline, f, ui::Palette::inkMuted);
    hl->addWidget(overline);
    hl->addStretch(1);
    m_header->setMinimumHeight(26);
    connect(m_header, &QPushButton::clicked, this, &RecentConversations::toggleOpen);
    column->addWidget(m_header);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("RecentConversationsList"));
    // Tab stops on its rows and buttons, never on the list itself (an empty list has no height).
    m_scroll->setFocusPolicy(Qt::NoFocus);
    ui::keepFocusInSight(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new ui::LazyColumn(m_scroll);
    m_content->setSpacing(2);
    m_scroll->setWidget(m_content);
    // Connected before the first rebuild, so that the blocks of the first fill get their place in
    // the Tab order too.
    connect(m_content, &ui::LazyColumn::blockMade, this, &RecentConversations::placeInFocusChain);
    column->addWidget(m_scroll);
    column->addStretch(1);

    m_reload = new QTimer(this);
    connect(m_reload, &QTimer::timeout, this, &RecentConversations::reload);
    m_watcher = new Watcher([this] { rebuild(); }, this);
    m_watcher->watch(host, &LauncherHost::changed);
    // The header and the folders only write settings; this connection is what redraws the list
    // after them. A host without a store is allowed: the list then uses the default for being
    // open, has no folded folders, and the toggles do nothing.
    if (SettingsStore *store = host->settings())
        connect(store, &SettingsStore::valueChanged, this, [this](const QString &key) {
            if (settings::recentConversationsOpen.is(key) || settings::recentConversationsFolded.is(key))
                rebuild();
        });
    // The list's greatest height is a share of this widget's height, so its resizes must reach
    // measure().
    if (measured)
        measured->installEventFilter(this);
    connect(host, &LauncherHost::changed, this, &RecentConversations::relink);
    relink();
}

QWidget *RecentConversations::list() const { return m_scroll; }

bool RecentConversations::eventFilter(QObject *watched, QEvent *event)
{
    // Only listens: the resize is never swallowed and still reaches the measured widget.
    if (watched == m_measured && event->type() == QEvent::Resize)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

// Runs on every change of the host, so it returns early while the shown link is the same. On a new
// link it moves the connections over and forgets what was known of the old one.
void RecentConversations::relink()
{
    MacLink *link = m_host->shownLink();
    if (link == m_link)
        return;
    // The old link can live on after the host shows another; left connected, its signals would go
    // on rebuilding this list.
    for (const auto &c : m_linkConnections)
        disconnect(c);
    m_linkConnections.clear();
    m_link = link;
    // An empty value differs from both true and false, so the rebuild() below takes the connection
    // as flipped and loads the new link's conversations without waiting for the timer.
    m_connected.reset();
    m_liveIds.clear();
    if (link) {
        // The loop can list these signals together because they share one signature. They flush
        // the watcher before rebuilding, while connectionStateChanged goes straight to rebuild().
        for (auto signal : {&MacLink::conversationsChanged, &MacLink::sessionsChanged, &MacLink::promptsChanged,
                            &MacLink::hasConversationsChanged, &MacLink::deletesConversationsChanged, &MacLink::agentsChanged})
            m_linkConnections << connect(link, signal, m_watcher, [this] { m_watcher->flush(); rebuild(); });
        m_linkConnections << connect(link, &MacLink::connectionStateChanged, this, &RecentConversations::rebuild);
    }
    rebuild();
}

void RecentConversations::reload()
{
    if (m_link)
        m_link->loadConversations();
}

std::vector<Conversation> RecentConversations::visible() const { return newestResumable(m_link); }

bool RecentConversations::isOpen() const
{
    SettingsStore *s = m_host->settings();
    return s ? settings::recentConversationsOpen.value(s) : settings::recentConversationsOpen.fallback();
}

// Does not rebuild by itself: the store's valueChanged does. Without a store nothing is written
// and the list stays as it is.
void RecentConversations::toggleOpen()
{
    if (SettingsStore *s = m_host->settings())
        settings::recentConversationsOpen.set(!isOpen(), s);
}

QStringList RecentConversations::foldedFolders() const
{
    SettingsStore *s = m_host->settings();
    // The folders are kept as one string with a line break between them: "/a\n/b" gives two
    // entries. Skipping empty parts makes a setting with nothing in it an empty list rather than a
    // list of one empty folder.
    return (s ? settings::recentConversationsFolded.value(s) : QString()).split(u'\n', Qt::SkipEmptyParts);
}

bool RecentConversations::isFolded(const QString &folder) const { return foldedFolders().contains(folder); }

void RecentConversations::toggleFold(const QString &folder)
{
    // Works on the whole stored list, not on the folders in view, so a folder that has no row at
    // the moment keeps its fold. With "/a" and "/b" stored, toggling "/a" writes "/b", and
    // toggling it again writes "/b" and then "/a".
    QStringList pieces = foldedFolders();
    if (pieces.contains(folder))
        pieces.removeAt(pieces.indexOf(folder));
    else
        pieces.append(folder);
    if (SettingsStore *s = m_host->settings())
        settings::recentConversationsFolded.set(pieces.join(u'\n'), s);
}

void RecentConversations::setShowsAll(bool all)
{
    if (all == m_showsAll)
        return;
    // Held in this widget only, not in the settings, so no store signal follows and the rebuild is
    // called here.
    m_showsAll = all;
    rebuild();
}

void RecentConversations::open(const Conversation &conversation)
{
    if (!m_link)
        return;
    // A conversation with a session here goes to that session, and any other is previewed.
    // isSelected() follows the same split, so the row just opened is the one marked.
    if (const auto live = conversation.liveSessionId(m_link->sessions()))
        m_host->select(*live);
    else
        m_host->setPreviewing(conversation.id);
}

void RecentConversations::rebuild()
{
    MacLink *link = m_link;
    // No link, or a link that does not offer conversations, hides the whole section.
    const bool offered = link && link->hasConversations();
    setVisible(offered);
    if (!offered) {
        // Forgetting the connection state along with stopping the timer makes the next time the
        // section is offered count as a fresh appearance, which loads at once and starts the timer
        // again.
        m_reload->stop();
        m_connected.reset();
        return;
    }
    // Loading: at once on appearing and when the connection flips, then every interval.
    const bool connected = link->isConnected();
    // m_connected is optional. After a reset the first pass always enters; then a flip from false
    // to true enters again, and further rebuilds in the same state do not, so frequent rebuilds
    // neither reload nor push the timer back.
    if (m_connected != connected) {
        m_connected = connected;
        reload();
        m_reload->start(m_host->conversationsReloadInterval);
    }
    QStringList live;
    for (const Session &s : link->sessions())
        if (s.status != SessionStatus::gone)
            live << s.id;
    // Sorted so that only membership counts: sessions listed as b, a and later as a, b are the
    // same set and cause no reload.
    live.sort();
    if (live != m_liveIds) {
        // The first set of sessions to appear does not reload, as the connection test above has
        // already asked. The property is needed besides the empty list: when the last session ends
        // and another starts, m_liveIds is empty again, yet that start must reload.
        const bool first = m_liveIds.isEmpty() && !property("seenSessions").toBool();
        setProperty("seenSessions", true);
        m_liveIds = live;
        if (!first)
            reload();
    }

    m_header->setAccessibleName(isOpen() ? QStringLiteral("Hide recent conversations") : QStringLiteral("Show recent conversations"));
    m_scroll->setVisible(isOpen());
    // The full list stays beside the shortened one because its size decides whether the button for
    // the rest appears and what number it carries.
    const std::vector<Conversation> all = visible();
    std::vector<Conversation> shown = all;
    if (!m_showsAll && shown.size() > kNewest)
        shown.resize(kNewest);
    // What the rows would show, but for which is selected. When that is as before, the rows
    // stay and only the selection moves: a row that has the keyboard is never made afresh
    // under it (it would leave a screen reader's tree and its place in the Tab chain).
    QStringList shape;
    // The local time once: asked for each of thousands of rows, it is most of the cost.
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QLocale locale;
    // No list yet and an empty list are different states: the first shows a spinner, the second
    // says there are none. The same two tests choose the blocks further down and must match these.
    if (!link->conversations())
        shape << QStringLiteral("spinner");
    else if (all.empty())
        shape << QStringLiteral("empty");
    for (const ConversationList::Section &section : ConversationList::sections(shown, QString())) {
        const bool folded = isFolded(section.cwd);
        // A folded folder adds only its count. "/src" folded with 3 conversations gives
        // "folder:/src|f|3" and nothing more, so a new title or age inside it leaves the list
        // alone; open, it gives "folder:/src|o|3" and three row entries.
        shape << "folder:"_L1 + section.cwd + u'|' + (folded ? u'f' : u'o') + u'|' + QString::number(section.conversations.size());
        if (!folded)
            for (const Conversation &c : section.conversations)
                shape << ConversationRow::shape(c, *link, now, zone, locale);
    }
    // The total is part of the shape because the button shows it. With 40 conversations cut short
    // the entry is "more:n40"; an older one added beyond the cut makes it "more:n41", though no
    // row differs.
    if (all.size() > kNewest)
        shape << "more:"_L1 + (m_showsAll ? u'a' : u'n') + QString::number(all.size());
    if (!m_shape.isEmpty() && shape == m_shape) {
        // Only blocks that exist need the new selection; the others read it when they are made.
        for (int index : m_content->madeBlocks())
            if (auto *row = dynamic_cast<ConversationRow *>(m_content->view(index))) {
                const QString id = row->property("conversationId").toString();
                // Matched by id, since a block's index counts the folder headers too and is no
                // position in shown.
                const auto it = std::find_if(shown.begin(), shown.end(), [&](const Conversation &c) { return c.id == id; });
                if (it != shown.end())
                    row->setSelected(isSelected(*it));
            }
        // Needed even with the same shape: a resize of the measured widget arrives here through
        // eventFilter() and changes only the height.
        measure();
        return;
    }
    m_shape = shape;
    // The rows are made afresh; the keyboard stays on the row (or folder) it was on, and so
    // does its ring.
    QWidget *focused = QApplication::focusWidget();
    // The keyboard is put back only if it was inside the list; otherwise a rebuild would steal it
    // from elsewhere in the window.
    const bool held = focused && m_content->isAncestorOf(focused);
    int heldIndex = -1;
    for (int index : m_content->madeBlocks())
        if (QWidget *v = m_content->view(index); held && (v == focused || v->isAncestorOf(focused)))
            heldIndex = index;
    // The block is remembered by key because indexes shift: one new conversation above moves row 3
    // to 4. It has to be read before m_keys is replaced.
    const QString heldKey = m_keys.value(heldIndex);
    const bool ringed = held && ui::KeyboardFocusRing::instance() && ui::KeyboardFocusRing::instance()->target() == focused;
    // The header outlives the rebuild, so the focus waits there while the old blocks go. It stays
    // there when the remembered block is no longer in the list. The ring is looked up before this
    // line because the focus moves here.
    if (held)
        m_header->setFocus(Qt::OtherFocusReason);

    // Every block is guessed at from its fonts until made; a guess off by a little only moves
    // the scroll bar's end.
    const int rowHeight = std::max(13, QFontMetrics(ui::Typography::subheadline).height()) + 8;
    // Follows the header made below: margins of 6 and 2 round the text, and a minimum of 24. A
    // font 15 high gives 23 and so 24; one 18 high gives 26.
    const int folderHeight = std::max(24, QFontMetrics(ui::Typography::mono).height() + 8);
    const auto fixed = [](int height) { return [height](int) { return height; }; };
    QList<ui::LazyBlock> blocks;
    QStringList keys;
    // Adds to both lists in one step, which keeps m_keys[i] the key of block i. stepFocus() and
    // the return of the keyboard depend on that.
    const auto add = [&](const QString &key, std::function<QWidget *(QWidget *)> make, int height, std::function<int()> width,
                         bool fills) {
        ui::LazyBlock b;
        b.make = std::move(make);
        b.estimateHeight = fixed(height);
        b.estimateWidth = std::move(width);
        b.fillsWidth = fills;
        blocks << b;
        keys << key;
    };
    const auto wide = [] { return 200; };
    if (!link->conversations()) {
        // The estimate of 32 is the spinner's 12 with margins of 10 above and below.
        add(QStringLiteral("RecentConversationsSpinner"), [](QWidget *parent) -> QWidget * {
            auto *wrap = new QWidget(parent);
            auto *spinner = new ui::MiniSpinner(12, 1.5, wrap);
            spinner->setObjectName(QStringLiteral("RecentConversationsSpinner"));
            auto *w = new QHBoxLayout(wrap);
            w->setContentsMargins(10, 10, 10, 10);
            w->addWidget(spinner);
            w->addStretch(1);
            return wrap;
        }, 32, wide, true);
    } else if (all.empty()) {
        add(QStringLiteral("RecentConversationsEmpty"), [](QWidget *parent) -> QWidget * {
            auto *none = new QLabel(QStringLiteral("No conversations yet."), parent);
            none->setTextFormat(Qt::PlainText);
            none->setObjectName(QStringLiteral("RecentConversationsEmpty"));
            none->setContentsMargins(10, 0, 10, 0);
            setTextLook(none, ui::Typography::caption, ui::Palette::inkFaint);
            return none;
        }, QFontMetrics(ui::Typography::caption).height(), wide, true);
    }
    for (const ConversationList::Section &section : ConversationList::sections(shown, QString())) {
        const bool folded = isFolded(section.cwd);
        const QString cwd = section.cwd;
        const qsizetype count = qsizetype(section.conversations.size());
        // The function may run long after rebuild() has returned, when the block scrolls into
        // sight, so it takes copies of the folder, count and fold state and no reference to the
        // section.
        add("folder:"_L1 + cwd, [this, cwd, count, folded](QWidget *parent) -> QWidget * {
            auto *header = new QPushButton(parent);
            header->setObjectName(QStringLiteral("RecentConversationsFolder"));
            header->setProperty("folder", cwd);
            header->setFlat(true);
            header->setToolTip(ui::plainTip(cwd));
            header->setAccessibleName(shortPath(cwd) + ", "_L1 + QString::number(count) + " conversations"_L1);
            // The arrow is only a picture, so the fold state is given to a screen reader in words.
            header->setAccessibleDescription(folded ? QStringLiteral("folded") : QStringLiteral("open"));
            auto *h = new QHBoxLayout(header);
            h->setContentsMargins(10, 6, 10, 2);
            h->setSpacing(6);
            auto *arrow = new ui::IconImage(folded ? ui::Iconoir::navArrowRight : ui::Iconoir::navArrowDown, header);
            arrow->setSize(10);
            arrow->setColor(ui::Palette::inkFaint);
            h->addWidget(arrow);
            auto *path = new ui::ElidedLabel(shortPath(cwd), header);
            // Cut on the left, so a narrow sidebar keeps the end of the path, which tells folders
            // apart best.
            path->setElideMode(Qt::ElideLeft);
            setTextLook(path, ui::Typography::mono, ui::Palette::inkFaint);
            h->addWidget(path, 1);
            // Open, the rows speak for themselves; folded, the number is the only sign of how many
            // are hidden.
            if (folded) {
                auto *number = new QLabel(QString::number(count), header);
                number->setTextFormat(Qt::PlainText);
                setTextLook(number, ui::Typography::caption, ui::Palette::inkFaint);
                h->addWidget(number);
            }
            header->setMinimumHeight(24);
            connect(header, &QPushButton::clicked, this, [this, cwd] { toggleFold(cwd); });
            return header;
        }, folderHeight, wide, true);
        if (folded)
            continue;
        for (const Conversation &c : section.conversations) {
            // Taken before add(), so it is the index this row is about to get: with a folder at 0,
            // its first row is 1. It stays right for the row's life because any change in the
            // order of blocks makes all rows afresh.
            const int index = int(blocks.size());
            add("row:"_L1 + c.id, [this, c, index](QWidget *parent) -> QWidget * {
                // The link may have gone between the rebuild and the making of this block; the
                // column still needs a widget, so it gets an empty one.
                if (!m_link)
                    return new QWidget(parent);
                // Made as the host stands now: a row made later shows the selection of then.
                auto *row = new ConversationRow(c, *m_link, isSelected(c), parent);
                row->open = [this, c] { open(c); };
                row->menu = [this, c](const QPoint &global) { showMenu(c, global); };
                row->step = [this, index](int step) { stepFocus(index, step); };
                return row;
            }, rowHeight, wide, true);
        }
    }
    if (all.size() > kNewest) {
        const QString text = m_showsAll ? QStringLiteral("Show fewer") : "Show all "_L1 + QString::number(all.size());
        add(QStringLiteral("RecentConversationsShowAll"), [this, text](QWidget *parent) -> QWidget * {
            auto *more = new QPushButton(text, parent);
            more->setObjectName(QStringLiteral("RecentConversationsShowAll"));
            more->setFlat(true);
            setTextLook(more, ui::Typography::caption, ui::Palette::inkMuted);
            connect(more, &QPushButton::clicked, this, [this] { setShowsAll(!m_showsAll); });
            return more;
        }, QFontMetrics(ui::Typography::caption).height() + 12,
            [text] { return QFontMetrics(ui::Typography::caption).horizontalAdvance(text) + 24; }, false);
    }
    m_keys = keys;
    m_content->setBlocks(std::move(blocks));
    // Made now rather than a turn later, so that the list is measured (and the keyboard put back)
    // at once.
    m_content->relayout();
    // madeBlock() scrolls to the block if it is out of sight. A block that takes no Tab focus,
    // such as the label for an empty list, leaves the keyboard on the header. The focus reason
    // carries over whether the ring was showing.
    if (held)
        if (const int index = int(keys.indexOf(heldKey)); index >= 0)
            if (QWidget *w = madeBlock(index); w && (w->focusPolicy() & Qt::TabFocus))
                w->setFocus(ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
    measure();
}

bool RecentConversations::isSelected(const Conversation &c) const
{
    if (!m_link)
        return false;
    const std::optional<QString> previewing = m_host->previewing();
    const auto live = c.liveSessionId(m_link->sessions());
    // A preview outranks the selection: with B previewed while A's session is selected, only B is
    // marked. The test of live matters too, since without it a row with no session could match a
    // host with nothing selected.
    return previewing ? *previewing == c.id : (live && m_host->selection() == live);
}

// Gives the block's widget, scrolling the list when it has not been made yet. The result can be
// null, for an index out of range or a block that still was not made, so callers test it.
QWidget *RecentConversations::madeBlock(int index)
{
    if (index < 0 || index >= m_content->count())
        return nullptr;
    if (QWidget *w = m_content->view(index))
        return w;
    const QRect frame = m_content->frame(index);
    // The margin is half the height and one more, so the whole block comes into view. A frame from
    // 100 to 123 has its centre at 111 and a margin of 13, which asks for 98 to 124.
    m_scroll->ensureVisible(0, frame.center().y(), 0, frame.height() / 2 + 1);
    m_content->relayout();
    return m_content->view(index);
}

void RecentConversations::stepFocus(int from, int step)
{
    // Passes over blocks that are neither rows nor folders and stops at the ends without wrapping:
    // Down from the last row meets only the button for the rest, so the keyboard stays put. The
    // step must be 1 or -1; with 0 the loop would not advance.
    for (int i = from + step; i >= 0 && i < m_content->count(); i += step) {
        const QString key = m_keys.value(i);
        if (!key.startsWith("row:"_L1) && !key.startsWith("folder:"_L1))
            continue;
        if (QWidget *w = madeBlock(i)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void RecentConversations::placeInFocusChain(int index, QWidget *view)
{
    // Qt puts a widget made now at the window's end of the Tab order, after the status bar
    // under the list: it goes after the nearest made block above it, or the header.
    QWidget *anchor = m_header;
    // Blocks are made in scrolling order, not list order. With 0 and 4 made, a new 5 goes after 4,
    // and a 2 made later goes after 0. A made block that yields no widget for the chain is passed
    // over for the next one above.
    for (int i = index - 1; i >= 0; --i)
        if (QWidget *above = m_content->view(i)) {
            if (QWidget *last = ui::lastInFocusChain(above)) {
                anchor = last;
                break;
            }
        }
    ui::followInFocusChain(anchor, view);
}

void RecentConversations::measure()
{
    // The viewport can have no width before the first layout, so at least 1 is asked for.
    const int listHeight = m_content->heightForWidth(std::max(m_scroll->viewport()->width(), 1));
    // With a measured height of 800 the limit is 360: content of 120 gets 120, and content of 500
    // gets 360 and scrolls. Without a measured widget the limit is 270.
    const int maxHeight = m_measured ? int(0.45 * m_measured->height()) : 270;
    m_scroll->setFixedHeight(std::min(maxHeight, listHeight));
}

void RecentConversations::showMenu(const Conversation &conversation, const QPoint &global)
{
    if (!m_link)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("RecentConversationMenu"));
    const auto live = conversation.liveSessionId(m_link->sessions());
    if (live) {
        // The actions hold copies of the id or the conversation. exec() below runs its own event
        // loop, in which the list may be rebuilt and the row that passed the conversation in may
        // go.
        menu.addAction(QStringLiteral("Show Session"), this, [this, id = *live] { m_host->select(id); });
    } else {
        menu.addAction(QStringLiteral("Resume"), this, [this, conversation] { resume(conversation); });
    }
    if (m_link->deletesConversations()) {
        menu.addSeparator();
        // The title gives the reason when the action is disabled. A session here is named first,
        // since ending it is something that can be done from this window.
        const QString title = live ? QStringLiteral("Move to Trash (End Its Session First)")
                              : conversation.isRunning() ? QStringLiteral("Move to Trash (Open in Another Terminal)")
                                                         : QStringLiteral("Move to Trash\u2026");
        QAction *trash = menu.addAction(title, this, [this, conversation] { confirmDelete(conversation); });
        trash->setEnabled(!live && !conversation.isRunning());
    }
    menu.exec(global);
}

void RecentConversations::resume(const Conversation &conversation)
{
    // A resume that fails says so here, as a failed move to the Trash does.
    auto task = [](QPointer<RecentConversations> self, LauncherHost *host, Conversation c) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> resuming = host->resumeConversation(std::move(c));
        const std::optional<QString> failure = co_await std::move(resuming);
        // No value means success, which needs no message. The widget may have gone during the
        // wait, and then there is no parent for an alert.
        if (!failure || !self)
            co_return;
        auto *alert = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"), QStringLiteral("Couldn\u2019t resume the conversation"),
                                      QMessageBox::NoButton, self);
        ui::setPlainInformativeText(alert, *failure);
        alert->setObjectName(QStringLiteral("RecentConversationResumeFailed"));
        alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        // open() returns at once, so the coroutine ends while the alert is still up; closing the
        // alert deletes it.
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    // The lambda captures nothing and is given what it needs as arguments, because arguments are
    // kept in the coroutine's frame. Captures would go with the lambda when this method returns,
    // while the coroutine may still be waiting. The task runs on although its result is dropped.
    task(QPointer<RecentConversations>(this), m_host, conversation);
}

void RecentConversations::confirmDelete(const Conversation &conversation)
{
    auto *box = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"),
                                QStringLiteral("Move \u201c") + conversation.title + QStringLiteral("\u201d to the Trash?"), QMessageBox::NoButton, this);
    ui::setPlainInformativeText(box, QStringLiteral("It goes from Quorvel, Claude Code and the Claude app. You can put it back from the Trash in Files."));
    box->setObjectName(QStringLiteral("RecentConversationTrashConfirm"));
    QPushButton *move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the destructive button moves anything; any other answer just closes the box. The
    // conversation is copied because the answer comes after this method has returned, and having
    // this as context drops the answer if the widget has gone.
    connect(box, &QMessageBox::buttonClicked, this, [this, move, conversation](QAbstractButton *b) {
        if (b == move)
            moveToTrash(conversation);
    });
    box->open();
}

void RecentConversations::moveToTrash(const Conversation &conversation)
{
    auto task = [](QPointer<RecentConversations> self, QPointer<MacLink> link, LauncherHost *host, QString id) -> QCoro::Task<> {
        if (!link)
            co_return;
        // The host comes in as a plain pointer, so it is guarded before the wait and tested after
        // it.
        QPointer<LauncherHost> guard(host);
        const std::optional<QString> failure = co_await link->deleteConversation(id);
        if (!failure) {
            // The preview is cleared only if it still shows the trashed conversation; another one
            // may have been opened during the wait. This comes before the test of self, so it
            // happens even if the list has gone, while the failure alert needs the list as its
            // parent.
            if (guard && guard->previewing() == id)
                guard->setPreviewing(std::nullopt);
            co_return;
        }
        if (!self)
            co_return;
        auto *alert = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"), QStringLiteral("Couldn\u2019t move it to the Trash"),
                                      QMessageBox::NoButton, self);
        ui::setPlainInformativeText(alert, *failure);
        alert->setObjectName(QStringLiteral("RecentConversationTrashFailed"));
        alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    task(QPointer<RecentConversations>(this), m_link, m_host, conversation.id);
}

} // namespace quorvel
