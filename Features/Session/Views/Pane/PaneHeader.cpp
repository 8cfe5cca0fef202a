/*
 * Draws the strip at the top of a pane from its own copy of the session, the selection and the
 * pending prompt's kind, which setState replaces together. Labels, glyph, chips and the accessible
 * description follow from that copy, and signals of the link run setState or updateChips on it
 * again. The menu is built afresh before it opens, and its actions keep the session as it was
 * then. Press, move and release share m_pressAt to tell a drag from a click, while a double click
 * toggles the expanded pane through the host.
 */
#include "Features/Session/Views/Pane/PaneHeader.h"

#include "UI/Controls/OffscreenReport.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/Models/Views/ModelViews.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "Link/MacLink.h"
#include "Protocol/SessionTexts.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/DragPicture.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/Controls/MenuButton.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;
using pane::StatusGlyph;

namespace {

} // namespace

PaneHeader::PaneHeader(MacLink *link, PaneHost *host, QWidget *parent) : QWidget(parent), m_link(link), m_host(host)
{
    if (m_link)
        connect(m_link, &MacLink::endingChanged, this, [this] {
            // An empty id means setState has not yet been given a session, so there is nothing to
            // redraw. Otherwise the stored values are fed back in, which turns the "Ending…" word
            // on or off without new session data.
            if (!m_session.id.isEmpty())
                setState(m_session, m_selected, m_asking);
        });
    tagComponent(this, QStringLiteral("PaneHeader"));
    setObjectName(QStringLiteral("PaneHeader"));
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(8);

    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addStretch(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_agent = new AgentGlyph(AgentKind::claude(), 11, this);
    m_agent->setFixedWidth(13);
    m_title = new PaneLabel({}, Typography::bodyStrong, Palette::ink, this);
    // Ignored lets the label become narrower than its text, so a long title is elided instead of
    // widening the header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setElideMode(Qt::ElideRight);
    top->addWidget(m_agent);
    top->addWidget(m_title, 1);
    left->addLayout(top);
    m_folder = new PaneLabel({}, Typography::caption, Palette::inkMuted, this);
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // 21 lines the folder up with the title above it: 13 for the glyph's fixed width and 8 for the
    // row's spacing.
    m_folder->setContentsMargins(21, 0, 0, 0);
    // Elided at its start, so the innermost folders of the path stay readable.
    m_folder->setElideMode(Qt::ElideLeft);
    left->addWidget(m_folder);
    left->addStretch(1);
    row->addLayout(left, 1);
    row->addSpacing(8);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addStretch(1);
    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(8);
    statusLine->addStretch(1);
    m_word = new Overline({}, Palette::inkMuted, this);
    m_glyph = new StatusGlyph(SessionStatus::idle, 13, std::nullopt, false, this);
    statusLine->addWidget(m_word);
    statusLine->addWidget(m_glyph);
    right->addLayout(statusLine);
    // The context chip and a dot, then the model chip, under the status; without a model
    // picker the model (or the agent) is named in plain text instead.
    m_chips = new QWidget(this);
    // At the end of a header the pane row cuts, the chips say when they are out of sight.
    ui::reportOffscreen(m_chips, QAccessible::Grouping);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(2);
    m_context = new ContextButton(link, Session {}, m_chips);
    m_dot = new PaneLabel(QStringLiteral("\u00b7"), Typography::captionStrong, Palette::inkFaint, m_chips);
    m_dot->setObjectName(QStringLiteral("ChipsDot"));
    m_dot->setAccessibleName(QString());
    m_modelChip = new ModelButton(link, Session {}, false, m_chips);
    m_modelText = new PaneLabel({}, Typography::caption, Palette::inkMuted, m_chips);
    m_modelText->setObjectName(QStringLiteral("ModelText"));
    chips->addWidget(m_context);
    chips->addWidget(m_dot);
    chips->addWidget(m_modelChip);
    chips->addWidget(m_modelText);
    // All four start hidden; updateChips, reached through setState, decides which of them show.
    m_context->hide();
    m_dot->hide();
    m_modelChip->hide();
    m_modelText->hide();
    right->addWidget(m_chips, 0, Qt::AlignRight);
    // The agents decide whether a model picker can be made, so the choice between chip and plain
    // text is taken again when they change.
    if (link)
        connect(link, &MacLink::agentsChanged, this, &PaneHeader::updateChips);
    right->addStretch(1);
    row->addLayout(right, 0);

    m_more = new ui::MenuButton(this);
    m_more->setObjectName(QStringLiteral("More"));
    m_more->setAccessibleName(QStringLiteral("More"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(32, 32);
    m_more->setIcon(icons::icon(Iconoir::moreHoriz, 16));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:8px;} QToolButton::menu-indicator{image:none;}"));
    m_menu = new QMenu(m_more);
    m_more->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &PaneHeader::rebuildMenu);
    row->addWidget(m_more);
}

ContextButton *PaneHeader::contextChip() const
{
    // Asks whether the chip would show if the header did, so the answer also holds while the pane
    // or its window is hidden, where isVisible would be false.
    return m_context->isVisibleTo(const_cast<PaneHeader *>(this)) ? m_context : nullptr;
}

ModelButton *PaneHeader::modelChip() const
{
    return m_modelChip->isVisibleTo(const_cast<PaneHeader *>(this)) ? m_modelChip : nullptr;
}

// Reads m_session and m_selected, so both must be stored before the call. The model chip and the
// model text exclude each other: exactly one is shown. The dot separates the context chip from
// what follows and therefore comes and goes with it.
void PaneHeader::updateChips()
{
    const bool hasContext = m_session.context.has_value();
    const bool hasPicker = m_link && ModelPicker::make(m_session, m_link->agents()).has_value();
    m_context->setSession(m_session);
    m_modelChip->setSession(m_session, m_selected);
    // A chip that goes away takes its open popover with it.
    if (!hasContext)
        m_context->close();
    if (!hasPicker)
        m_modelChip->close();
    m_context->setVisible(hasContext);
    m_dot->setVisible(hasContext);
    m_modelChip->setVisible(hasPicker);
    m_modelText->setText(modelText(m_session));
    m_modelText->setVisible(!hasPicker);
}

QString PaneHeader::modelText(const Session &session)
{
    return session.model.value_or(session.agent.displayName());
}

PaneLabel *PaneHeader::modelLabel() const
{
    return m_modelText->isVisibleTo(const_cast<PaneHeader *>(this)) ? m_modelText : nullptr;
}

// A pending prompt outranks the session's own state: its kind gives the word, the colour is gold
// and the glyph waits for an answer. A session still marked working that asks for a permission
// thus reads "Permission" in gold.
PaneHeader::Status PaneHeader::status(const Session &s, std::optional<Prompt::Kind> asking, std::optional<QString> designWord)
{
    Status out;
    if (asking) {
        switch (*asking) {
        case Prompt::Kind::permission: out.word = QStringLiteral("Permission"); break;
        case Prompt::Kind::question: out.word = QStringLiteral("Question"); break;
        case Prompt::Kind::plan: out.word = QStringLiteral("Plan"); break;
        }
        out.color = Palette::gold;
        out.glyphStatus = SessionStatus::waiting;
        out.glyphWaitingFor = WaitingFor::answer;
        return out;
    }
    // The host's word replaces only the text; colour and glyph still follow from the session.
    out.word = designWord ? designWord : s.statusWord();
    out.glyphStatus = s.status;
    out.glyphWaitingFor = s.waitingFor;
    out.glyphInBackground = s.hasBackgroundWork();
    // Planning is gold only while the session itself works. With work in the background this test
    // fails and the next ones decide: a planning session with background work that does not need
    // the person comes out blue.
    if (s.status == SessionStatus::working && !s.hasBackgroundWork() && s.plan && s.plan->planning)
        out.color = Palette::gold;
    else if (s.needsYou())
        out.color = Palette::gold;
    else {
        switch (s.status) {
        case SessionStatus::waiting: out.color = Palette::green; break;
        case SessionStatus::working: out.color = Palette::blue; break;
        case SessionStatus::idle: out.color = Palette::inkMuted; break;
        case SessionStatus::gone: out.color = Palette::inkFaint; break;
        }
    }
    return out;
}

void PaneHeader::setState(const Session &session, bool isSelected, std::optional<Prompt::Kind> asking)
{
    // Stored before anything else, because elideFolder and updateChips below, and the menu, drag
    // and paint code later, read the members and not the arguments.
    m_session = session;
    m_selected = isSelected;
    m_asking = asking;
    m_agent->setAgent(session.agent);
    m_title->setText(title(session));
    m_folder->setToolTip(ui::plainTip(session.cwd));
    elideFolder();
    Status st = status(session, asking, m_host ? m_host->designWord(session) : std::nullopt);
    // While its end waits the session says so, as its sidebar row does.
    if (m_link && m_link->isEnding(session.id)) {
        // Only word and colour are overridden; the glyph keeps what status() gave it.
        st.word = QStringLiteral("Ending\u2026");
        st.color = Palette::inkMuted;
    }
    m_word->setVisible(st.word.has_value());
    m_word->setText(st.word.value_or(QString()));
    m_word->setColor(st.color);
    m_glyph->setState(st.glyphStatus, st.glyphWaitingFor, st.glyphInBackground);
    // The header's own fill is under the glyph (see paintEvent).
    m_glyph->setBackdrop(isSelected ? ThemedColor(Palette::surface) : ThemedColor(Palette::background));
    updateChips();
    // Names what toggleExpanded would do next, so both must test the expanded pane in the same
    // way.
    setAccessibleDescription(m_host && m_host->expandedPane() == session.id ? QStringLiteral("Default Width") : QStringLiteral("Expand"));
    update();
}

void PaneHeader::elideFolder()
{
    // The label elides the path to the room after its margin.
    m_folder->setText(shortPath(m_session.cwd));
}

void PaneHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideFolder();
}

void PaneHeader::rebuildMenu()
{
    // Clearing deletes the old actions and their connections with them, so repeated rebuilding
    // does not pile up handlers.
    m_menu->clear();
    // A copy, so that the actions work on the session the menu was opened for, even if setState
    // replaces m_session while it is open.
    const Session s = m_session;
    if (m_link && m_link->client<MacChanges>() && m_link->client<MacChanges>()->isOffered()) {
        const bool shown = m_host && m_host->showsChanges(s);
        QAction *changes = m_menu->addAction(shown ? QStringLiteral("Hide Changes") : QStringLiteral("Show Changes"));
        // Without changes the item stays in the menu but cannot be chosen.
        changes->setEnabled(s.changes.has_value());
        QPointer<PaneHost> host(m_host);
        connect(changes, &QAction::triggered, this, [host, s] {
            if (host)
                host->toggleChanges(s);
        });
        m_menu->addSeparator();
    }
    // Handing a session to the Claude desktop application does not exist on this platform,
    // so its item is left out.
    QAction *end = m_menu->addAction(s.status == SessionStatus::gone ? QStringLiteral("Remove Session") : QStringLiteral("End Session"));
    QPointer<PaneHost> host(m_host);
    const QString id = s.id;
    // Both texts lead to the same call. The link is asked of the host when the item is chosen, not
    // when the menu is built, and without a shown link nothing happens.
    connect(end, &QAction::triggered, this, [host, id] {
        if (!host)
            return;
        if (MacLink *shown = host->shownLink())
            shown->killSession(id);
    });
}

QStringList PaneHeader::menuItems() const
{
    // The menu may never have been opened, so it is built first. A disabled item comes back as
    // "Show Changes (disabled)".
    const_cast<PaneHeader *>(this)->rebuildMenu();
    QStringList out;
    for (QAction *a : m_menu->actions())
        out << (a->isSeparator() ? QString() : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
    return out;
}

void PaneHeader::toggleExpanded()
{
    if (!m_host)
        return;
    if (m_host->expandedPane() == m_session.id) {
        m_host->clearExpandedPane();
        return;
    }
    // Selected before it is expanded, so that the pane filling the group is also the selected one.
    m_host->setSelection(m_session.id);
    m_host->setExpandedPane(m_session.id);
}

void PaneHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Two quick clicks on the "More" button must not expand the pane.
    if (event->button() == Qt::LeftButton && !m_more->geometry().contains(event->position().toPoint()))
        toggleExpanded();
    QWidget::mouseDoubleClickEvent(event);
}

// ---- dragging the session ----------------------------------------------------------------------

QMimeData *PaneHeader::dragData(const QString &sessionId)
{
    // The caller owns the result; in mouseMoveEvent it passes to the QDrag.
    auto *mime = new QMimeData;
    mime->setData(SessionDragItem::mimeType, SessionDragItem {sessionId, std::nullopt, std::nullopt}.toJson());
    return mime;
}

QPixmap PaneHeader::dragPicture() const
{
    return DragPicture {title(m_session), Palette::raised.current(), Palette::lineBold.current(), std::nullopt}.render(devicePixelRatioF());
}

void PaneHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    // Left unaccepted, so that the press still selects the pane.
    QWidget::mousePressEvent(event);
}

void PaneHeader::mouseMoveEvent(QMouseEvent *event)
{
    // A drag needs a press recorded by this header, the left button still down and a session id to
    // carry.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton) || m_session.id.isEmpty())
        return QWidget::mouseMoveEvent(event);
    // The distance is the sum of both axes. If the platform asks for 10, a move of 4 across and 5
    // down makes 9 and is not a drag yet; m_pressAt stays, so later moves are still measured from
    // the press.
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which returns only when the drag is over: the release may not reach
    // this widget, and a later move must not start a second drag from the old point.
    m_pressAt.reset();
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData(m_session.id));
    const QPixmap picture = dragPicture();
    drag->setPixmap(picture);
    // The picture is rendered for the screen's pixel ratio, so its height is taken in
    // device-independent units: 64 pixels at a ratio of 2 count as 32 and put the hot spot at 16.
    drag->setHotSpot(QPoint(12, int(picture.deviceIndependentSize().height() / 2)));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void PaneHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    QWidget::mouseReleaseEvent(event);
}

void PaneHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_selected ? Palette::surface.current() : Palette::background.current());
    // The dividing line takes the last of the fixed 54 rows, the one at 53.
    p.fillRect(QRect(0, height - 1, width(), 1), Palette::line.current());
}

} // namespace quorvel
