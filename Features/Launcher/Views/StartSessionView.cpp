/*
 * Builds the page for starting a session: a folder launcher in a card, with up to three recent
 * conversations to resume below it. StartSessionArea keeps one StartSessionView for the host's
 * shown link and replaces it when that link changes. In the view, refreshRecents() rebuilds the
 * rows from the link's data and from m_resuming and m_failure, so code that changes either of
 * these must call it afterwards. Creating, resuming and previewing all go out through the launcher
 * or the LauncherHost.
 */
#include "Features/Launcher/Views/StartSessionView.h"

#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/ViewLooks.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// A card: surface fill, radius 12, a one-point border in the well colour.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 12, ui::Palette::surface.current(), ui::Palette::well.current()); }
};

} // namespace

StartSessionView::StartSessionView(LauncherHost *host, MacLink *link, QWidget *parent) : QWidget(parent), m_host(host), m_link(link)
{
    setObjectName(QStringLiteral("StartSessionView"));
    ui::tagComponent(this, QStringLiteral("StartSessionView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Start a session"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the viewport's width, which the stretches below need for centring: in
    // a viewport 1000 wide, the 600 wide content gets 200 on each side.
    scroll->setWidgetResizable(true);
    // The viewport and the page paint no background, so the fill from paintEvent() shows through.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 48, 0, 48);
    auto *content = new QWidget(page);
    content->setFixedWidth(600);
    centre->addStretch(1);
    centre->addWidget(content, 0, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(page);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("New Session"), content);
    title->setTextFormat(Qt::PlainText);
    setTextLook(title, ui::Typography::display, ui::Palette::ink);
    header->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Run an agent in a folder on this computer. Follow it here, or from your phone."), content);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    setTextLook(subtitle, ui::Typography::body, ui::Palette::inkSecondary);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto *card = new Card(content);
    auto *cardLayout = new QVBoxLayout(card);
    // One point on each side keeps the launcher from covering the card's border.
    cardLayout->setContentsMargins(1, 1, 1, 1);
    // No session is joined from this page, so the new one is created without naming a group.
    m_model = new FolderLauncherModel(link, host->folders(), std::nullopt, host->daemonFor(link), this);
    m_launcher = new FolderLauncher(m_model, host, false, card);
    cardLayout->addWidget(m_launcher);
    column->addWidget(card);
    // The page stays in place after a create; the host only gets the new session's id to select.
    connect(m_launcher, &FolderLauncher::created, host, &LauncherHost::select);

    // Shows failures of resuming only; the launcher's own failures are kept in its model.
    m_failureLine = new QLabel(content);
    m_failureLine->setTextFormat(Qt::PlainText);
    m_failureLine->setObjectName(QStringLiteral("StartFailure"));
    m_failureLine->setWordWrap(true);
    setTextLook(m_failureLine, ui::Typography::caption, ui::Palette::red.color());
    m_failureLine->hide();
    column->addWidget(m_failureLine);

    m_recentsBlock = new QWidget(content);
    m_recentsBlock->setObjectName(QStringLiteral("StartRecentConversations"));
    auto *recents = new QVBoxLayout(m_recentsBlock);
    recents->setContentsMargins(0, 12, 0, 0);
    recents->setSpacing(8);
    auto *recentsTitle = new QLabel(QStringLiteral("Or pick up a recent conversation").toUpper(), m_recentsBlock);
    recentsTitle->setTextFormat(Qt::PlainText);
    QFont f = ui::Typography::captionStrong;
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    setTextLook(recentsTitle, f, ui::Palette::inkMuted);
    recents->addWidget(recentsTitle);
    auto *recentsCard = new Card(m_recentsBlock);
    m_recentRows = new QVBoxLayout(recentsCard);
    m_recentRows->setContentsMargins(1, 1, 1, 1);
    m_recentRows->setSpacing(0);
    recents->addWidget(recentsCard);
    column->addWidget(m_recentsBlock);
    column->addStretch(1);

    // The rows depend on the link's conversations and agents, so these signals lead to a rebuild.
    // The row layout, the block and the failure line must exist by now, as refreshRecents() uses
    // all three.
    m_watcher = new Watcher([this] { refreshRecents(); }, this);
    for (auto signal : {&MacLink::conversationsChanged, &MacLink::agentsChanged, &MacLink::hasConversationsChanged})
        m_watcher->watch(link, signal);
    // The first fill, since the signals above tell only of later changes.
    refreshRecents();
}

void StartSessionView::paintEvent(QPaintEvent *)
{
    // The colour is read at each paint, so a repaint after a theme change picks up the new one.
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

// Cut after sorting, so these are the three newest that are not archived; a shorter list is
// returned whole.
std::vector<Conversation> StartSessionView::recents() const
{
    std::vector<Conversation> out = newestResumable(m_link);
    if (out.size() > 3)
        out.resize(3);
    return out;
}

// Starts from an empty layout each time instead of updating rows. Nothing may be kept in a row
// widget, because it is replaced at the next refresh; lasting state belongs in the view's members.
void StartSessionView::refreshRecents()
{
    clearLayout(m_recentRows);
    const std::vector<Conversation> list = recents();
    // Hides the heading and the card together when there is nothing to resume.
    m_recentsBlock->setVisible(!list.empty());
    for (size_t i = 0; i < list.size(); ++i) {
        const Conversation &c = list[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("RecentConversationRow"));
        row->setProperty("conversationId", c.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        // A conversation that names no agent gets the default kind's glyph.
        auto *glyph = new ui::AgentGlyph(c.agent.value_or(AgentKind::claude()), 13, row);
        glyph->setFixedWidth(13);
        h->addWidget(glyph);
        auto *show = new QPushButton(row);
        show->setObjectName(QStringLiteral("RecentConversationShow"));
        show->setFlat(true);
        show->setAutoDefault(false);
        auto *labels = new QVBoxLayout(show);
        labels->setContentsMargins(0, 0, 0, 0);
        labels->setSpacing(2);
        auto *title = new ui::ElidedLabel(c.title, show);
        setTextLook(title, ui::Typography::body, ui::Palette::ink);
        // Both labels lie on top of the button and would take its clicks, so they let the mouse
        // through.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels->addWidget(title);
        auto *meta = new ui::ElidedLabel(shortPath(c.cwd) + QStringLiteral(" \u00b7 ") + ConversationList::ageText(c.updatedAt, QDateTime::currentDateTime()), show);
        // A long folder path loses its beginning, which keeps the last folder and the age
        // readable.
        meta->setElideMode(Qt::ElideLeft);
        setTextLook(meta, ui::Typography::caption, ui::Palette::inkMuted);
        meta->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels->addWidget(meta);
        // A push button takes its size from its own text and icon, not from a layout placed inside
        // it, so the two lines of labels need an explicit height.
        show->setMinimumHeight(34);
        h->addWidget(show, 1);
        // Only the row being resumed shows this state, matched by id because the widgets are new
        // at each refresh.
        const bool resuming = m_resuming == c.id;
        auto *resume = new QPushButton(resuming ? QStringLiteral("Resuming\u2026") : QStringLiteral("Resume"), row);
        resume->setObjectName(QStringLiteral("RecentConversationResume"));
        resume->setAutoDefault(false);
        // A conversation that is running or already tied to a session cannot be resumed from here,
        // and the tooltip gives the reason.
        const bool elsewhere = c.isRunning() || c.sessionId.has_value();
        resume->setEnabled(!resuming && !elsewhere);
        resume->setToolTip(elsewhere ? QStringLiteral("Open in another terminal") : QStringLiteral("Resume a copy of it in a new session"));
        h->addWidget(resume);
        // The conversation is captured by value, since the list it comes from ends with this
        // function.
        connect(show, &QPushButton::clicked, this, [this, c] { showConversation(c); });
        connect(resume, &QPushButton::clicked, this, [this, c] { this->resume(c); });
        m_recentRows->addWidget(row);
        // Lines go between rows only, so three rows get two lines and a single row gets none.
        if (i + 1 < list.size()) {
            m_recentRows->addWidget(new ui::Hairline(Qt::Horizontal));
        }
    }
    m_failureLine->setVisible(m_failure.has_value());
    m_failureLine->setText(m_failure.value_or(QString()));
}

// Marks the row, waits for the host and then shows the outcome. The conversation is passed to the
// coroutine by value, because the first refresh replaces the row whose click handler holds the
// original.
void StartSessionView::resume(const Conversation &conversation)
{
    auto task = [](QPointer<StartSessionView> self, LauncherHost *host, Conversation c) -> QCoro::Task<> {
        self->m_resuming = c.id;
        self->refreshRecents();
        QPointer<LauncherHost> guard(host);
        const std::optional<QString> failure = co_await host->resumeConversation(c);
        // The view may be deleted during the wait, for instance when the shown link changes, and
        // then nothing is left to update.
        if (!self)
            co_return;
        // Assigned on success too, which removes the message of an earlier failure. Both members
        // are set before the refresh, which reads them to draw the buttons and the failure line.
        self->m_failure = failure;
        self->m_resuming.reset();
        self->refreshRecents();
    };
    task(QPointer<StartSessionView>(this), m_host, conversation);
}

void StartSessionView::showConversation(const Conversation &conversation) { m_host->setPreviewing(conversation.id); }

StartSessionArea::StartSessionArea(LauncherHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("StartSessionArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(host, &LauncherHost::changed, this, &StartSessionArea::refresh);
    refresh();
}

void StartSessionArea::refresh()
{
    MacLink *link = m_host->shownLink();
    // The host's signal also covers the selection and the preview. Keeping the view for the same
    // link saves the typed query and any running request from being lost.
    if (m_view && m_view->link() == link)
        return;
    // The old view goes at once, before a new one is added, so the layout does not hold two.
    // Without a shown link the area stays empty.
    delete m_view.data();
    if (!link)
        return;
    m_view = new StartSessionView(m_host, link, this);
    layout()->addWidget(m_view);
}

} // namespace quorvel
