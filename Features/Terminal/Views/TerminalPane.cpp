/*
 * Builds a terminal tab: a title bar above a column holding one live terminal per session, or a
 * single message when nothing can stream. The host's change signal drives a refresh that rereads
 * the host and reconciles the column with the session ids it lists, keeping widgets that still
 * fit. Each live terminal hooks up command suggestions and registers its view once built, and
 * undoes both on teardown. The host's focus map, keyed by tab id, links the parts: a click writes
 * it, a newly built pane reads it to decide on taking the keyboard, and splitting reads it to
 * choose a neighbour.
 */
#include "Features/Terminal/Views/TerminalPane.h"

#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Terminal/Model/CommandSuggester.h"
#include "Features/Terminal/Views/TerminalHost.h"
#include "Features/Terminal/Views/TerminalSuggestions.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Features/Terminal/Views/ToolboxTerminalViews.h"
#include "Link/MacLink.h"
#include "Protocol/SessionTexts.h"
#include "UI/Captions.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

// Backs the check mark in makeMenu(), whose toggle writes the same setting.
bool suggestsCommands()
{
    return settings::terminalSuggestions.value();
}

} // namespace

// ---- a pane ------------------------------------------------------------------------------------

ToolboxLiveTerminal::ToolboxLiveTerminal(TerminalHost *host, MacLink *link, QString sessionId, QString group, ToolTab tab,
                                         bool isFirst, QWidget *parent)
    : LiveTerminalHost(link, std::move(sessionId), QMargins(16, 12, 4, 12), parent), m_host(host), m_group(std::move(group)),
      m_tab(std::move(tab)), m_isFirst(isFirst)
{
    setObjectName(QStringLiteral("ToolboxLiveTerminal"));
    ui::tagComponent(this, QStringLiteral("ToolboxLiveTerminal"));
}

ToolboxLiveTerminal::~ToolboxLiveTerminal()
{
    // The cleanup has to run here, while this class's members still exist; once a base destructor
    // runs, they are gone.
    tearingDown();
}

// Called by TerminalPane::refresh() on a pane it keeps, since the tab's id or the pane's position
// may have changed. The id matters because it keys the focus map.
void ToolboxLiveTerminal::setPlace(const ToolTab &tab, bool isFirst)
{
    m_tab = tab;
    m_isFirst = isFirst;
    refresh();
}

TerminalTheme ToolboxLiveTerminal::theme(bool light) const
{
    return TerminalTheme::forShell(light);
}

// A session marked gone reads as ended whatever the reason says. If the link or the session is no
// longer known, the reason alone decides.
QString ToolboxLiveTerminal::noticeText(const QString &reason) const
{
    bool gone = false;
    if (m_link)
        if (const auto s = m_link->session(m_sessionId))
            gone = s->status == SessionStatus::gone;
    return reason == QLatin1String("ended") || gone ? QStringLiteral("This terminal has ended.")
                                                    : QStringLiteral("Couldn't open the terminal.");
}

void ToolboxLiveTerminal::clicked()
{
    if (!m_host)
        return;
    m_host->setBrowserFocused(true);
    // Remembers this pane as the tab's last focused one, for shouldTakeFocus() and for "Split
    // Terminal". A tab without an id is filed under the empty string.
    m_host->terminalFocus()[m_tab.id.value_or(QString())] = m_sessionId;
}

bool ToolboxLiveTerminal::shouldTakeFocus() const
{
    if (!m_host)
        return false;
    const auto &focus = m_host->terminalFocus();
    const auto it = focus.find(m_tab.id.value_or(QString()));
    // Position counts only while the tab has no entry. Once one exists, just the pane with that
    // session id qualifies, so a rebuilt second pane can get the keyboard back ahead of the first.
    return it != focus.end() ? it->second == m_sessionId : m_isFirst;
}

void ToolboxLiveTerminal::built()
{
    // The folder the session had when the pane was set up.
    std::optional<QString> folder;
    if (m_link)
        if (const auto s = m_link->session(m_sessionId))
            folder = homeShortened(s->cwd);
    // The lambda holds a copy of the folder, so a later change of the session's directory does not
    // reach the suggestions. It stays empty if the link or session was unknown at this point.
    m_suggestions = new TerminalSuggestions(terminalView(), [folder] { return folder; }, &ClaudeSuggester::ask, currentTheme(), this);
    m_suggestions->start();
    if (m_host && m_host->registry())
        m_host->registry()->registerView(terminalView(), m_group, m_sessionId, m_suggestions);
    // Suggestions and registration are needed by every pane, so they come before this exit; only
    // the keyboard is reserved for one.
    if (!shouldTakeFocus())
        return;
    // The callbacks check this pointer rather than `this`, so a pane deleted in the meantime is
    // not touched.
    QPointer<ToolboxLiveTerminal> self(this);
    focusSoon(kFocusTries, false, [self] { return bool(self); }, [self] {
        // Having the keyboard, the toolbox has it.
        if (self && self->m_host)
            self->m_host->setBrowserFocused(true);
    });
}

// Undoes built(). The view leaves the registry first, because the registry was handed the
// suggestions object that is then stopped and deleted.
void ToolboxLiveTerminal::tearingDown()
{
    if (m_host && m_host->registry() && terminalView())
        m_host->registry()->unregisterView(terminalView());
    if (m_suggestions) {
        m_suggestions->stop();
        m_suggestions->deleteLater();
        // Clearing the pointer makes a repeated call skip this part, and themeChanged() too.
        m_suggestions = nullptr;
    }
}

void ToolboxLiveTerminal::themeChanged(const TerminalTheme &theme)
{
    if (m_suggestions) {
        // Suggestions got their theme when they were created in built(), so later changes have to
        // be passed on; before that there is nothing to update.
        m_suggestions->setTheme(theme);
        if (GhostText *ghost = m_suggestions->ghost())
            ghost->update();
    }
}

// ---- the message -------------------------------------------------------------------------------

TerminalUnavailable::TerminalUnavailable(bool isStarting, QWidget *parent) : QWidget(parent), m_starting(isStarting)
{
    setObjectName(QStringLiteral("TerminalUnavailable"));
    ui::tagComponent(this, QStringLiteral("TerminalUnavailable"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);
    // The kind is fixed at construction, so moving from one message to the other means replacing
    // the widget, as TerminalPane::refresh() does.
    if (isStarting) {
        auto *spinner = new QProgressBar(this);
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(120);
        spinner->setMaximumHeight(6);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    m_text = new QLabel(text(), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("unavailableText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(Typography::subheadline);
    ui::setThemedColor(m_text, QPalette::WindowText, Palette::inkMuted);
    column->addWidget(m_text);
    column->addStretch(1);
}

// The waiting text serves both a tab that has no session yet and a single pane whose session the
// link does not list yet. The other text is for a tab that has a session but no link streaming
// terminals.
QString TerminalUnavailable::text() const
{
    return m_starting ? QStringLiteral("Waiting for the terminal\u2026")
                      : QStringLiteral("This computer's Quorvel is too old for a terminal here. Update it to use one.");
}

// ---- the tab's view ------------------------------------------------------------------------------

TerminalPane::TerminalPane(TerminalHost *host, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_host(host), m_group(std::move(group)), m_tab(std::move(tab))
{
    setObjectName(QStringLiteral("TerminalPane"));
    ui::tagComponent(this, QStringLiteral("TerminalPane"));
    setAccessibleName(QStringLiteral("Terminal"));
    // Without this the themed window colour set next would not be painted for a child widget.
    setAutoFillBackground(true);
    ui::setThemedColor(this, QPalette::Window, Palette::background);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TerminalBar"));
    ui::tagComponent(bar, QStringLiteral("TerminalBar"));
    bar->setFixedHeight(44);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 0, 16, 0);
    line->setSpacing(8);
    auto *icon = new IconImage(Iconoir::terminal, 13, bar);
    icon->setColor(Palette::inkSecondary);
    line->addWidget(icon);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    m_title = new QLabel(bar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("terminalTitle"));
    m_title->setFont(Typography::bodyStrong);
    m_folder = new QLabel(bar);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setObjectName(QStringLiteral("terminalFolder"));
    m_folder->setFont(Typography::mono);
    ui::setThemedColor(m_folder, QPalette::WindowText, Palette::inkMuted);
    // Ignoring the label's width hint keeps a long path from forcing the pane wider.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    words->addWidget(m_title);
    words->addWidget(m_folder);
    line->addLayout(words, 1);
    line->addSpacing(8);
    m_more = new QToolButton(bar);
    m_more->setObjectName(QStringLiteral("terminalMore"));
    m_more->setIcon(icons::icon(Iconoir::moreHoriz, 13));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(28, 28);
    m_more->setToolTip(QStringLiteral("More"));
    m_more->setAccessibleName(QStringLiteral("More"));
    connect(m_more, &QToolButton::clicked, this, [this] {
        // The menu is built anew for each click, so its entries and check mark match the current
        // state, and it deletes itself on closing.
        QMenu *menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    line->addWidget(m_more);
    Hairline::overEdge(bar, Qt::BottomEdge);
    rows->addWidget(bar);

    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rows->addWidget(m_content, 1);

    if (m_host)
        connect(m_host, &TerminalHost::changed, this, &TerminalPane::refresh);
    // The first fill comes last because it needs the labels and the content column created above.
    refresh();
}

QString TerminalPane::title() const
{
    return m_host ? m_host->terminalTitle(m_tab) : QStringLiteral("Terminal");
}

// The short form for the bar, with the home folder abbreviated; folderTip() gives the full path
// for the tooltip, or nothing while the tab has no session.
QString TerminalPane::folder() const
{
    const auto session = m_host ? m_host->terminalSession(m_tab) : std::nullopt;
    return session ? homeShortened(session->cwd) : QStringLiteral("Waiting\u2026");
}

QString TerminalPane::folderTip() const
{
    const auto session = m_host ? m_host->terminalSession(m_tab) : std::nullopt;
    return session ? session->cwd : QString();
}

// Lists the widgets from top to bottom, including placeholders for sessions still awaited, and
// skips those already destroyed.
std::vector<QWidget *> TerminalPane::panes() const
{
    std::vector<QWidget *> out;
    for (const auto &[id, w] : m_panes)
        if (w)
            out.push_back(w);
    return out;
}

ToolboxLiveTerminal *TerminalPane::pane(const QString &sessionId) const
{
    // An id whose place is held by a waiting placeholder yields null, as the cast fails for that
    // type.
    for (const auto &[id, w] : m_panes)
        if (id == sessionId)
            return qobject_cast<ToolboxLiveTerminal *>(w.data());
    return nullptr;
}

QWidget *TerminalPane::unavailable() const
{
    // This is the message for the whole tab, null while panes are shown. Placeholders inside the
    // column do not count.
    return m_message;
}

QMenu *TerminalPane::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The menu's parent may be another widget, so the menu can outlive this pane; the actions
    // check `self` before using it.
    QPointer<TerminalPane> self(this);
    QAction *suggest = menu->addAction(QStringLiteral("Suggest Commands"));
    suggest->setCheckable(true);
    // Set before the signal is connected, so that opening the menu does not write the setting
    // back.
    suggest->setChecked(suggestsCommands());
    connect(suggest, &QAction::toggled, menu, [](bool on) { settings::terminalSuggestions.set(on); });
    menu->addAction(QStringLiteral("Split Terminal"), menu, [self] {
        if (!self || !self->m_host)
            return;
        // Stays empty when the tab is not a terminal, has no id or has no remembered focus; the
        // host then gets no neighbour to split beside.
        std::optional<QString> beside;
        if (self->m_tab.tool == Tool::terminal && self->m_tab.id) {
            const auto &focus = self->m_host->terminalFocus();
            if (const auto it = focus.find(*self->m_tab.id); it != focus.end())
                beside = it->second;
        }
        self->m_host->splitTerminal(self->m_tab, self->m_group, beside);
    });
    menu->addSeparator();
    if (m_host && m_host->isInToolWindow(m_tab, m_group))
        menu->addAction(QStringLiteral("Move to Main Window"), menu, [self] {
            if (self && self->m_host)
                self->m_host->moveToMainWindow(self->m_tab, self->m_group);
        });
    menu->addAction(QStringLiteral("Move to New Window"), menu, [self] {
        if (self && self->m_host)
            self->m_host->moveToNewWindow(self->m_tab, self->m_group);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Close Terminal"), menu, [self] {
        if (self && self->m_host)
            self->m_host->closeTab(self->m_tab, self->m_group);
    });
    return menu;
}

// Brings the bar and the column in line with the host. It may run at any change signal, so
// repeating it with nothing changed keeps the existing widgets.
void TerminalPane::refresh()
{
    if (!m_host)
        return;
    // The tab may have taken the id of its next pane.
    m_title->setText(title());
    m_folder->setText(folder());
    m_folder->setToolTip(ui::plainTip(folderTip()));

    const auto session = m_host->terminalSession(m_tab);
    MacLink *link = session ? m_host->linkForSession(session->id) : nullptr;
    // All three are required: a session, a link for it, and a link that streams terminals.
    // Otherwise every pane goes and one message takes the column.
    const bool live = session && link && link->streamsTerminal();
    if (!live) {
        for (auto &[id, w] : m_panes)
            if (w) {
                // Hiding takes the widget off the screen and out of the layout's space at once,
                // while the deletion waits for the event loop, so code still running in the widget
                // is not cut off.
                w->hide();
                w->deleteLater();
            }
        m_panes.clear();
        const bool starting = !session;
        // A message of the right kind stays, which keeps its spinner from restarting on each
        // refresh.
        if (!m_message || static_cast<TerminalUnavailable *>(m_message.data())->isStarting() != starting) {
            if (m_message) {
                m_message->hide();
                m_message->deleteLater();
            }
            m_message = new TerminalUnavailable(starting, m_content);
            m_column->addWidget(m_message);
        }
        return;
    }
    if (m_message) {
        m_message->hide();
        m_message->deleteLater();
        // The guarded pointer would clear itself only on the actual deletion. Until then another
        // refresh could take the dying message for a current one.
        m_message = nullptr;
    }

    const QStringList ids = m_host->terminalSessions(m_tab, m_group);
    std::vector<std::pair<QString, QPointer<QWidget>>> next;
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids.at(i);
        const bool listed = link->session(id).has_value();
        QPointer<QWidget> widget;
        // A widget is reused only if the id matches and its kind still fits. With sessions a, b
        // and c where b was unlisted, b's placeholder gives way to a live terminal once b is
        // listed, while a and c keep theirs.
        for (auto &[oldId, w] : m_panes)
            if (oldId == id && w && (qobject_cast<ToolboxLiveTerminal *>(w.data()) != nullptr) == listed) {
                widget = w;
                // Marks the old entry as claimed, so the removal loop below passes over it and a
                // repeated id cannot get the same widget twice.
                w = nullptr;
            }
        if (!widget) {
            if (listed)
                widget = new ToolboxLiveTerminal(m_host, link, id, m_group, m_tab, i == 0, m_content);
            else
                widget = new TerminalUnavailable(true, m_content);
        } else if (auto *pane = qobject_cast<ToolboxLiveTerminal *>(widget.data())) {
            pane->setPlace(m_tab, i == 0);
        }
        next.emplace_back(id, widget);
    }
    // Panes that left the tab go; their terminals stop as they are hidden.
    for (auto &[id, w] : m_panes)
        if (w) {
            w->hide();
            w->deleteLater();
        }
    // The old list must survive until here, because the loop above finds the leftover widgets in
    // it.
    m_panes = std::move(next);
    for (int i = 0; i < int(m_panes.size()); ++i) {
        QWidget *w = m_panes[i].second;
        // Taking each widget out and inserting it at its index makes the column follow the order
        // of `ids`. Widgets awaiting deletion are pushed behind, and the equal stretch shares out
        // the height.
        m_column->removeWidget(w);
        m_column->insertWidget(i, w, 1);
        // Only panes below the first get a dividing line, and the check stops repeated refreshes
        // from stacking several. Looking at direct children alone keeps a Hairline deeper inside
        // the pane from counting.
        if (i > 0 && !w->findChild<Hairline *>(QString(), Qt::FindDirectChildrenOnly))
            Hairline::overEdge(w, Qt::TopEdge);
        w->show();
    }
}

} // namespace quorvel
