#include "Features/Conversations/Views/ConversationDetail.h"

#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/ViewLooks.h"
#include "Features/Session/Model/ActivityTimeline.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// A read-only row of the feed: who spoke and what, cut to the display limit.
QWidget *feedRow(const ActivityTimeline::Item &item, QWidget *parent)
{
    using Case = ActivityTimeline::Item::Case;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ConversationFeedRow"));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    QString who;
    QString text = item.entry ? item.entry->text : item.text.value_or(QString());
    switch (item.kind) {
    case Case::asked:
        who = QStringLiteral("You");
        break;
    case Case::past:
    case Case::now:
        who = QString();
        break;
    case Case::stopped:
        who = QStringLiteral("Stopped");
        break;
    case Case::resumed:
        who = QStringLiteral("Resumed");
        text = QLocale().toString(item.since.toLocalTime(), QLocale::ShortFormat);
        break;
    case Case::pushed:
        who = QStringLiteral("Pushed");
        break;
    }
    if (!who.isEmpty()) {
        auto *label = new QLabel(who.toUpper(), row);
        QFont f = ui::Typography::overline;
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        setTextLook(label, f, ui::Palette::inkMuted.current());
        v->addWidget(label);
    }
    auto *body = new QLabel(text.left(20000), row);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextLook(body, item.kind == Case::asked ? ui::Typography::bodyStrong : ui::Typography::body, ui::Palette::ink.current());
    v->addWidget(body);
    return row;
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
    h->addWidget(new ui::AgentGlyph(m_conversation.agent.value_or(AgentKind::claude()), 17, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ui::ElidedLabel(m_conversation.title, header);
    title->setObjectName(QStringLiteral("ConversationTitle"));
    setTextLook(title, ui::Typography::title, ui::Palette::ink.current());
    texts->addWidget(title);
    m_caption = new QLabel(header);
    m_caption->setObjectName(QStringLiteral("ConversationCaption"));
    m_caption->setWordWrap(true);
    m_caption->setMaximumHeight(32);
    texts->addWidget(m_caption);
    h->addLayout(texts, 1);
    h->addSpacing(12);
    m_trash = new ui::CapsuleButton(QStringLiteral("Move to Trash"), {ui::CapsuleButtonStyle::Kind::secondary, false}, header);
    m_trash->setObjectName(QStringLiteral("ConversationTrash"));
    m_trash->setAutoDefault(false);
    h->addWidget(m_trash);
    m_resume = new ui::CapsuleButton(QStringLiteral("Resume"), {ui::CapsuleButtonStyle::Kind::primary, false}, header);
    m_resume->setObjectName(QStringLiteral("ConversationResume"));
    m_resume->setDefault(true);
    m_resume->setToolTip(QStringLiteral("Open a copy of this conversation in Quorvel"));
    h->addWidget(m_resume);
    outer->addWidget(header);
    outer->addWidget(new ui::Hairline(Qt::Horizontal, this));

    auto *feed = new QWidget(this);
    m_feedArea = new QStackedLayout(feed);
    m_waiting = new QWidget(feed);
    auto *wait = new QVBoxLayout(m_waiting);
    wait->setSpacing(8);
    wait->addStretch(1);
    m_spinner = new ui::MiniSpinner(16, 2, m_waiting);
    wait->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_failedBox = new QWidget(m_waiting);
    auto *failed = new QVBoxLayout(m_failedBox);
    failed->setSpacing(8);
    auto *failedText = new QLabel(QStringLiteral("Could not read this conversation."), m_failedBox);
    setTextLook(failedText, ui::Typography::body, ui::Palette::inkSecondary.current());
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
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(760);
    m_rows = new QVBoxLayout(column);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(16);
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(page);
    m_feedArea->addWidget(scroll);
    outer->addWidget(feed, 1);

    connect(again, &QPushButton::clicked, this, &ConversationDetail::load);
    connect(m_resume, &QPushButton::clicked, this, &ConversationDetail::resume);
    connect(m_trash, &QPushButton::clicked, this, &ConversationDetail::confirmMoveToTrash);
    m_watcher = new Watcher([this] { refresh(); }, this);
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::connectionStateChanged, &MacLink::deletesConversationsChanged})
        m_watcher->watch(link, signal);
    refresh();
    load();
}

void ConversationDetail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

std::optional<QString> ConversationDetail::trashRefusal() const
{
    if (!m_link)
        return std::nullopt;
    if (!m_link->deletesConversations() && !m_link->isDemo())
        return QStringLiteral("Update the Quorvel CLI to move conversations to the Trash");
    if (m_conversation.liveSessionId(m_link->sessions()))
        return QStringLiteral("End its session first");
    if (m_conversation.isRunning())
        return QStringLiteral("Quit Claude Code in the other terminal first");
    return std::nullopt;
}

QString ConversationDetail::caption() const
{
    if (m_error)
        return *m_error;
    return shortPath(m_conversation.cwd) + QStringLiteral(" \u00b7 ") + ConversationList::ageText(m_conversation.updatedAt, QDateTime::currentDateTime())
           + (m_conversation.isRunning() ? QStringLiteral(" \u00b7 still open in another terminal; Resume opens a copy here.")
                                         : QStringLiteral(" \u00b7 Resume opens a copy; the original stays as it is in Claude."));
}

void ConversationDetail::refresh()
{
    m_caption->setText(caption());
    setTextLook(m_caption, ui::Typography::caption, m_error ? ui::Palette::gold.color() : ui::Palette::inkMuted.current());
    const bool connected = m_link && m_link->isConnected();
    const auto refusal = trashRefusal();
    m_trash->setEnabled(!m_isDeleting && !m_isResuming && (connected || (m_link && m_link->isDemo())) && !refusal);
    m_trash->setToolTip(refusal.value_or(QStringLiteral("Move this conversation to the Trash")));
    m_resume->setEnabled(!m_isResuming && !m_isDeleting && (connected || (m_link && m_link->isDemo())));
    m_feedArea->setCurrentIndex(m_entries ? 1 : 0);
    m_spinner->setVisible(!m_entries && !m_failed);
    m_failedBox->setVisible(!m_entries && m_failed);
}

void ConversationDetail::showEntries()
{
    clearLayout(m_rows);
    if (!m_entries)
        return;
    for (const ActivityTimeline::Item &item : ActivityTimeline::items(*m_entries, SessionStatus::idle, std::nullopt, false))
        m_rows->addWidget(feedRow(item, m_rows->parentWidget()));
    m_rows->addStretch(1);
    // It starts scrolled to the newest entry.
    QTimer::singleShot(0, this, [this] {
        if (auto *scroll = qobject_cast<QScrollArea *>(m_feedArea->widget(1)))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

void ConversationDetail::load()
{
    auto task = [](QPointer<ConversationDetail> self, QPointer<MacLink> link, QString id) -> QCoro::Task<> {
        self->m_failed = false;
        self->refresh();
        if (!link)
            co_return;
        std::optional<std::vector<ActivityEntry>> entries = co_await link->preview(id);
        if (!self)
            co_return;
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
        const std::optional<QString> failure = co_await host->resumeConversation(c);
        if (!self)
            co_return;
        self->m_error = failure;
        self->m_isResuming = false;
        self->refresh();
    };
    task(QPointer<ConversationDetail>(this), m_host, m_conversation);
}

void ConversationDetail::confirmMoveToTrash()
{
    const QString agent = m_conversation.agent.value_or(AgentKind::claude()).displayName();
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"),
                                QStringLiteral("Move \u201c") + m_conversation.title + QStringLiteral("\u201d to the Trash?"), QMessageBox::NoButton, this);
    box->setInformativeText("It goes from Quorvel and from "_L1 + agent + " too. You can put it back from the Trash in Files."_L1);
    box->setObjectName(QStringLiteral("ConversationTrashConfirm"));
    QPushButton *move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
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
        QPointer<LauncherHost> hostGuard(host);
        // No co_await inside a conditional expression: GCC 12 miscompiles it.
        std::optional<QString> failure = QStringLiteral("Not connected.");
        if (link)
            failure = co_await link->deleteConversation(id);
        if (self) {
            self->m_isDeleting = false;
            if (failure)
                self->m_error = failure;
            self->refresh();
        }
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
    if (link != m_watchedLink) {
        if (m_watchedLink)
            disconnect(m_watchedLink, nullptr, this, nullptr);
        m_watchedLink = link;
        if (link)
            connect(link, &MacLink::conversationsChanged, this, &ConversationDetailArea::refresh);
    }
    std::optional<Conversation> shown;
    const std::optional<QString> id = m_host->previewing();
    if (link && id && link->conversations())
        for (const Conversation &c : *link->conversations())
            if (c.id == *id)
                shown = c;
    if (shown && m_detail && m_shownId == shown->id)
        return;
    delete m_detail.data();
    m_shownId.reset();
    if (!shown)
        return;
    m_shownId = shown->id;
    m_detail = new ConversationDetail(m_host, link, *shown, this);
    layout()->addWidget(m_detail);
}

} // namespace quorvel
