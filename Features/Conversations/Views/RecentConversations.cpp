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
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QAccessibleWidget>
#include <QEvent>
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
    ConversationRow(const Conversation &c, const MacLink &link, bool selected, QWidget *parent) : QWidget(parent), m_selected(selected)
    {
        static const bool installed = (QAccessible::installFactory(&rowAccessible), true);
        (void)installed;
        setObjectName(QStringLiteral("RecentConversationRow"));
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
        auto *marker = new QWidget(this);
        marker->setFixedSize(13, 6);
        auto *m = new QHBoxLayout(marker);
        m->setContentsMargins(0, 0, 0, 0);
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
    static QString shape(const Conversation &c, const MacLink &link)
    {
        const auto live = c.liveSessionId(link.sessions());
        return "row:"_L1 + c.id + u'|' + c.title + u'|' + ConversationList::ageText(c.updatedAt, QDateTime::currentDateTime()) + u'|'
            + c.agent.value_or(AgentKind::claude()).rawValue + u'|' + (live ? statusColor(link, *live).current().name() : QString())
            + u'|' + (c.isRunning() ? u'r' : u'-');
    }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        setTextLook(m_age, ui::Typography::caption, m_selected ? ui::Palette::inkMuted : ui::Palette::inkFaint);
        update();
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    std::function<void()> open;
    std::function<void(const QPoint &)> menu;
    bool isSelected() const { return m_selected; }

    static QAccessibleInterface *rowAccessible(const QString &className, QObject *object);

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
        if (plain && open && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            event->accept();
            open();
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

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && row()->open)
            row()->open();
    }

private:
    ConversationRow *row() const { return static_cast<ConversationRow *>(widget()); }
};

QAccessibleInterface *ConversationRow::rowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object && object->objectName() == QLatin1String("RecentConversationRow"))
        if (auto *row = dynamic_cast<ConversationRow *>(object))
            return new ConversationRowAccessible(row);
    return nullptr;
}

} // namespace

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
    m_content = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll);
    column->addStretch(1);

    m_reload = new QTimer(this);
    connect(m_reload, &QTimer::timeout, this, &RecentConversations::reload);
    m_watcher = new Watcher([this] { rebuild(); }, this);
    m_watcher->watch(host, &LauncherHost::changed);
    if (SettingsStore *store = host->settings())
        connect(store, &SettingsStore::valueChanged, this, [this](const QString &key) {
            if (settings::recentConversationsOpen.is(key) || settings::recentConversationsFolded.is(key))
                rebuild();
        });
    if (measured)
        measured->installEventFilter(this);
    connect(host, &LauncherHost::changed, this, &RecentConversations::relink);
    relink();
}

QWidget *RecentConversations::list() const { return m_scroll; }

bool RecentConversations::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_measured && event->type() == QEvent::Resize)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void RecentConversations::relink()
{
    MacLink *link = m_host->shownLink();
    if (link == m_link)
        return;
    for (const auto &c : m_linkConnections)
        disconnect(c);
    m_linkConnections.clear();
    m_link = link;
    m_connected.reset();
    m_liveIds.clear();
    if (link) {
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

void RecentConversations::toggleOpen()
{
    if (SettingsStore *s = m_host->settings())
        settings::recentConversationsOpen.set(!isOpen(), s);
}

QStringList RecentConversations::foldedFolders() const
{
    SettingsStore *s = m_host->settings();
    return (s ? settings::recentConversationsFolded.value(s) : QString()).split(u'\n', Qt::SkipEmptyParts);
}

bool RecentConversations::isFolded(const QString &folder) const { return foldedFolders().contains(folder); }

void RecentConversations::toggleFold(const QString &folder)
{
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
    m_showsAll = all;
    rebuild();
}

void RecentConversations::open(const Conversation &conversation)
{
    if (!m_link)
        return;
    if (const auto live = conversation.liveSessionId(m_link->sessions()))
        m_host->select(*live);
    else
        m_host->setPreviewing(conversation.id);
}

void RecentConversations::rebuild()
{
    MacLink *link = m_link;
    const bool offered = link && link->hasConversations();
    setVisible(offered);
    if (!offered) {
        m_reload->stop();
        m_connected.reset();
        return;
    }
    // Loading: at once on appearing and when the connection flips, then every interval.
    const bool connected = link->isConnected();
    if (m_connected != connected) {
        m_connected = connected;
        reload();
        m_reload->start(m_host->conversationsReloadInterval);
    }
    QStringList live;
    for (const Session &s : link->sessions())
        if (s.status != SessionStatus::gone)
            live << s.id;
    live.sort();
    if (live != m_liveIds) {
        const bool first = m_liveIds.isEmpty() && !property("seenSessions").toBool();
        setProperty("seenSessions", true);
        m_liveIds = live;
        if (!first)
            reload();
    }

    m_header->setAccessibleName(isOpen() ? QStringLiteral("Hide recent conversations") : QStringLiteral("Show recent conversations"));
    m_scroll->setVisible(isOpen());
    const std::vector<Conversation> all = visible();
    std::vector<Conversation> shown = all;
    if (!m_showsAll && shown.size() > kNewest)
        shown.resize(kNewest);
    const std::optional<QString> previewing = m_host->previewing();
    const std::optional<QString> selection = m_host->selection();
    const auto isSelected = [&](const Conversation &c) {
        const auto live = c.liveSessionId(link->sessions());
        return previewing ? *previewing == c.id : (live && selection == live);
    };
    // What the rows would show, but for which is selected. When that is as before, the rows
    // stay and only the selection moves: a row that has the keyboard is never made afresh
    // under it (it would leave a screen reader's tree and its place in the Tab chain).
    QStringList shape;
    if (!link->conversations())
        shape << QStringLiteral("spinner");
    else if (all.empty())
        shape << QStringLiteral("empty");
    for (const ConversationList::Section &section : ConversationList::sections(shown, QString())) {
        const bool folded = isFolded(section.cwd);
        shape << "folder:"_L1 + section.cwd + u'|' + (folded ? u'f' : u'o') + u'|' + QString::number(section.conversations.size());
        if (!folded)
            for (const Conversation &c : section.conversations)
                shape << ConversationRow::shape(c, *link);
    }
    if (all.size() > kNewest)
        shape << "more:"_L1 + (m_showsAll ? u'a' : u'n') + QString::number(all.size());
    if (!m_shape.isEmpty() && shape == m_shape) {
        for (QWidget *w : m_content->findChildren<QWidget *>(QStringLiteral("RecentConversationRow"), Qt::FindDirectChildrenOnly)) {
            const QString id = w->property("conversationId").toString();
            const auto it = std::find_if(shown.begin(), shown.end(), [&](const Conversation &c) { return c.id == id; });
            if (it != shown.end())
                static_cast<ConversationRow *>(w)->setSelected(isSelected(*it));
        }
        measure();
        return;
    }
    m_shape = shape;
    // The rows are made afresh; the keyboard stays on the row (or folder) it was on, and so
    // does its ring.
    QWidget *focused = QApplication::focusWidget();
    const bool held = focused && m_content->isAncestorOf(focused);
    const QString heldKey = !held ? QString()
        : focused->objectName() == QLatin1String("RecentConversationRow") ? "row:"_L1 + focused->property("conversationId").toString()
        : focused->objectName() == QLatin1String("RecentConversationsFolder") ? "folder:"_L1 + focused->property("folder").toString()
                                                                                : focused->objectName();
    const bool ringed = held && ui::KeyboardFocusRing::instance() && ui::KeyboardFocusRing::instance()->target() == focused;
    if (held)
        m_header->setFocus(Qt::OtherFocusReason);
    clearLayout(m_rows);
    if (!link->conversations()) {
        auto *spinner = new ui::MiniSpinner(12, 1.5, m_content);
        spinner->setObjectName(QStringLiteral("RecentConversationsSpinner"));
        auto *wrap = new QWidget(m_content);
        auto *w = new QHBoxLayout(wrap);
        w->setContentsMargins(10, 10, 10, 10);
        w->addWidget(spinner);
        w->addStretch(1);
        m_rows->addWidget(wrap);
    } else if (all.empty()) {
        auto *none = new QLabel(QStringLiteral("No conversations yet."), m_content);
        none->setTextFormat(Qt::PlainText);
        none->setObjectName(QStringLiteral("RecentConversationsEmpty"));
        none->setContentsMargins(10, 0, 10, 0);
        setTextLook(none, ui::Typography::caption, ui::Palette::inkFaint);
        m_rows->addWidget(none);
    }
    for (const ConversationList::Section &section : ConversationList::sections(shown, QString())) {
        const bool folded = isFolded(section.cwd);
        auto *header = new QPushButton(m_content);
        header->setObjectName(QStringLiteral("RecentConversationsFolder"));
        header->setProperty("folder", section.cwd);
        header->setFlat(true);
        header->setToolTip(ui::plainTip(section.cwd));
        header->setAccessibleName(shortPath(section.cwd) + ", "_L1 + QString::number(section.conversations.size()) + " conversations"_L1);
        header->setAccessibleDescription(folded ? QStringLiteral("folded") : QStringLiteral("open"));
        auto *h = new QHBoxLayout(header);
        h->setContentsMargins(10, 6, 10, 2);
        h->setSpacing(6);
        auto *arrow = new ui::IconImage(folded ? ui::Iconoir::navArrowRight : ui::Iconoir::navArrowDown, header);
        arrow->setSize(10);
        arrow->setColor(ui::Palette::inkFaint);
        h->addWidget(arrow);
        auto *path = new ui::ElidedLabel(shortPath(section.cwd), header);
        path->setElideMode(Qt::ElideLeft);
        setTextLook(path, ui::Typography::mono, ui::Palette::inkFaint);
        h->addWidget(path, 1);
        if (folded) {
            auto *count = new QLabel(QString::number(section.conversations.size()), header);
            count->setTextFormat(Qt::PlainText);
            setTextLook(count, ui::Typography::caption, ui::Palette::inkFaint);
            h->addWidget(count);
        }
        header->setMinimumHeight(24);
        connect(header, &QPushButton::clicked, this, [this, cwd = section.cwd] { toggleFold(cwd); });
        m_rows->addWidget(header);
        if (folded)
            continue;
        for (const Conversation &c : section.conversations) {
            auto *row = new ConversationRow(c, *link, isSelected(c), m_content);
            row->open = [this, c] { open(c); };
            row->menu = [this, c](const QPoint &global) { showMenu(c, global); };
            m_rows->addWidget(row);
        }
    }
    if (all.size() > kNewest) {
        auto *more = new QPushButton(m_showsAll ? QStringLiteral("Show fewer") : "Show all "_L1 + QString::number(all.size()), m_content);
        more->setObjectName(QStringLiteral("RecentConversationsShowAll"));
        more->setFlat(true);
        setTextLook(more, ui::Typography::caption, ui::Palette::inkMuted);
        connect(more, &QPushButton::clicked, this, [this] { setShowsAll(!m_showsAll); });
        m_rows->addWidget(more, 0, Qt::AlignLeft);
    }
    // Rows added to a list on screen would show only a turn later, and a hidden row counts for
    // nothing in its height: shown now, they are measured.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *w = m_rows->itemAt(i)->widget())
            w->show();
    // Rows made now stand at the window's end of the Tab order, after the status bar under the
    // list: Tab goes from the header down the rows as they show.
    ui::followInFocusChain(m_header, m_content);
    // Only the rows laid out now: the old ones go at the next turn.
    for (int i = 0; held && i < m_rows->count(); ++i)
        if (QWidget *w = m_rows->itemAt(i)->widget()) {
            const QString key = w->objectName() == QLatin1String("RecentConversationRow") ? "row:"_L1 + w->property("conversationId").toString()
                : w->objectName() == QLatin1String("RecentConversationsFolder")             ? "folder:"_L1 + w->property("folder").toString()
                                                                                          : w->objectName();
            if (key == heldKey && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
                break;
            }
        }
    measure();
}

void RecentConversations::measure()
{
    m_content->adjustSize();
    const int listHeight = m_content->sizeHint().height();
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
        menu.addAction(QStringLiteral("Show Session"), this, [this, id = *live] { m_host->select(id); });
    } else {
        menu.addAction(QStringLiteral("Resume"), this, [this, conversation] { resume(conversation); });
    }
    if (m_link->deletesConversations()) {
        menu.addSeparator();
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
        if (!failure || !self)
            co_return;
        auto *alert = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"), QStringLiteral("Couldn\u2019t resume the conversation"),
                                      QMessageBox::NoButton, self);
        ui::setPlainInformativeText(alert, *failure);
        alert->setObjectName(QStringLiteral("RecentConversationResumeFailed"));
        alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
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
        QPointer<LauncherHost> guard(host);
        const std::optional<QString> failure = co_await link->deleteConversation(id);
        if (!failure) {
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
