/*
 * Builds a fixed-width panel whose body is either a sentence or a scrolling list of link rows, and
 * renews that body as a whole in refresh(). Changes to a link go to the publishing client through
 * run(), which marks the link's token as working until the answer comes. The answer's own list is
 * not read: new contents arrive through the client's change signals, which lead back to refresh().
 * Rows are made late from a snapshot of the list, and they read m_working and m_copied only while
 * being made.
 */
#include "Features/Publishing/Views/PublishedLinksSheet.h"

#include "Features/Launcher/Views/RevealInFiles.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Model/PublishWording.h"
#include "Features/Publishing/Views/PublishKit.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Protocol/Observation.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"
#include "UI/Controls/MenuButton.h"

#include <QActionGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace quorvel {

using namespace publishkit;
namespace W = PublishWording;
using ui::Iconoir;

namespace {

// The footer's resting text; a failure's sentence takes its place while m_problem is set.
const QString kFooter = QStringLiteral("Kept by Quorvel on this computer, so \u201Cquorvel publish\u201D in a terminal lists the same.");


} // namespace

// Builds the parts that last as long as the sheet; refresh() later changes only their text,
// colour, visibility and blocks. The context must not be null here, because it is used directly,
// while later methods go through m_context and cope with a context that has been destroyed.
PublishedLinksSheet::PublishedLinksSheet(PublishingContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("PublishedLinksSheet"));
    setFixedWidth(720);
    setAutoFillBackground(true);
    ui::setThemedColor(this, QPalette::Window, ui::Palette::raised);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 12);
    header->setSpacing(8);
    header->addWidget(icon(Iconoir::globe, 17, ui::Palette::inkSecondary, this));
    header->addWidget(label(QStringLiteral("Published Links"), ui::Typography::title, ui::Palette::ink, this));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(rule(this));

    // The message and the scroll area share one place in the column: refresh() shows the message
    // when it has text, and the scroll area when it has none.
    m_message = label({}, ui::Typography::body, ui::Palette::inkMuted, this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(160);
    m_message->setContentsMargins(20, 0, 20, 0);
    column->addWidget(m_message);
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Published Links"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(420);
    // A permanent bar keeps the rows' width the same when the list grows past the 420 maximum.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_rows = new QWidget(m_scroll);
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_list = new ui::LazyColumn(m_rows);
    m_list->setSpacing(0);
    m_rowsLayout->addWidget(m_list);
    // Takes up spare height, so a short list stays at the top of the scroll area.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(8);
    m_footer = label(kFooter, ui::Typography::caption, ui::Palette::inkFaint, this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setWordWrap(true);
    footer->addWidget(m_footer, 1);
    auto *doneButton = new ui::CapsuleButton(QStringLiteral("Done"), {.kind = ui::CapsuleButtonStyle::Kind::primary}, this);
    doneButton->setObjectName(QStringLiteral("done"));
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, &PublishedLinksSheet::done);
    footer->addWidget(doneButton);
    column->addLayout(footer);

    // Must exist before the first refresh(), which adds the client's signals to it. The context's
    // own signal covers a client that appears or changes later.
    m_watch = new Watcher([this] { refresh(); }, this);
    m_watch->watch(context, &PublishingContext::changed);
    if (MacPublishing *p = context->publishing())
        p->refresh();
    refresh();
}

// Tests the most basic lack first: no client or no support, then no list yet, then a list without
// entries. An empty return tells refresh() that the client exists and its list holds at least one
// link, which is why refresh() then dereferences both without another check.
QString PublishedLinksSheet::message() const
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    if (!p || !p->isOffered())
        return QStringLiteral("Update Quorvel on this computer to publish a canvas: run quorvel update.");
    if (!p->links())
        return QStringLiteral("Asking this computer\u2026");
    if (p->links()->empty())
        return QStringLiteral("Nothing is published. Open a group's canvas and click Publish in its bar.");
    return {};
}

// Redraws from the client and the sheet's own state. A change to m_working, m_copied or m_problem
// has to be followed by a call to this, or the screen keeps the old state.
void PublishedLinksSheet::refresh()
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    if (p) {
        // Repeated on each refresh because the context may by now return a different client from
        // the one watched before.
        m_watch->watch(p, &MacPublishing::linksChanged);
        m_watch->watch(p, &MacPublishing::isOfferedChanged);
    }
    const QString text = message();
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    m_scroll->setVisible(text.isEmpty());
    QList<ui::LazyBlock> blocks;
    if (text.isEmpty()) {
        // A block's make can run after refresh() has returned, when the client may have replaced
        // its list. The blocks therefore share one immutable copy, which lives as long as the last
        // block holding it, so the captured index stays valid.
        const auto links = std::make_shared<const std::vector<PublishedLink>>(*p->links());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A row is its 28-point tile and two lines of text, with margins; guessed until made.
        const int estimate = 20 + std::max(28, QFontMetrics(ui::Typography::bodyStrong.font()).height()
                                                   + QFontMetrics(ui::Typography::mono.font()).height() + 2) + 1;
        for (size_t i = 0; i < links->size(); ++i) {
            ui::LazyBlock b;
            // The link comes from the snapshot, but shownTitle() looks at the client's list as it
            // is when the row is made.
            b.make = [this, links, i, now](QWidget *parent) -> QWidget * {
                auto *block = new QWidget(parent);
                auto *stack = new QVBoxLayout(block);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->setSpacing(0);
                const PublishedLink &l = (*links)[i];
                stack->addWidget(row(l, shownTitle(l), now));
                stack->addWidget(rule(block));
                return block;
            };
            // With line heights of 17 and 15 the estimate is 20 + max(28, 17 + 15 + 2) + 1 = 55;
            // with 12 and 10 the tile decides and it is 49. The width is ignored because title and
            // address are elided, not wrapped.
            b.estimateHeight = [estimate](int) { return estimate; };
            b.estimateWidth = [] { return 300; };
            b.fillsWidth = true;
            blocks << b;
        }
    }
    // While a message shows, blocks is empty, so this clears the rows of an earlier list.
    m_list->setBlocks(std::move(blocks));
    m_list->relayout();
    m_footer->setText(ui::displayCut(m_problem.value_or(kFooter), Qt::ElideRight, ui::wrappedDisplayLimit));
    // One label serves both the note and the failure, so the colour is set each time; otherwise
    // the note would stay red after the problem clears.
    setColor(m_footer, m_problem ? ui::ThemedColor(ui::Palette::red) : ui::ThemedColor(ui::Palette::inkFaint));
}

// Falls back in three steps: the context's name for the canvas, then a title worked out from the
// link and the whole list, then the bare title when there is no client or list. Rows and the
// unpublish question both use it, so they name a link alike.
QString PublishedLinksSheet::shownTitle(const PublishedLink &link) const
{
    // A canvas goes by one name: the one its tab shows.
    if (m_context)
        if (const auto name = m_context->canvasName(link))
            return *name;
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    return p && p->links() ? W::shownTitle(link, *p->links()) : link.title;
}

QWidget *PublishedLinksSheet::row(const PublishedLink &link, const QString &shownTitle, const QDateTime &now)
{
    // m_rows is only a passing parent: adding the row to the block's layout in refresh() moves it
    // under the block, which then owns it.
    auto *r = new QWidget(m_rows);
    r->setObjectName(QStringLiteral("row-") + link.token);
    // Disabling the row disables its Copy and More buttons too, so it cannot start a second
    // request for this token while one is under way.
    r->setEnabled(!m_working.contains(link.token));
    auto *layout = new QHBoxLayout(r);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(12);

    auto *tile = new QFrame(r);
    tile->setObjectName(QStringLiteral("tile"));
    tile->setFixedSize(28, 28);
    ui::setThemedStyleSheet(tile, QStringLiteral("#tile { background: %1; border: 1px solid %2; border-radius: 8px; }"),
                            {ui::Palette::sunken, ui::Palette::lineStrong});
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(icon(Iconoir::viewGrid, 13, ui::Palette::inkSecondary, tile), 0, Qt::AlignCenter);
    layout->addWidget(tile);

    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *title = new ui::ElidedLabel(shownTitle, r);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui::Typography::bodyStrong.font());
    title->setElideMode(Qt::ElideRight);
    setColor(title, ui::Palette::ink);
    names->addWidget(title);
    auto *address = new ui::ElidedLabel(W::shownAddress(link.url), r);
    address->setObjectName(QStringLiteral("address"));
    address->setFont(ui::Typography::mono.font());
    address->setElideMode(Qt::ElideMiddle);
    address->setToolTip(ui::plainTip(ui::displayCut(link.folder, Qt::ElideRight, ui::singleLineDisplayLimit)));
    setColor(address, ui::Palette::inkFaint);
    names->addWidget(address);
    layout->addLayout(names, 1);

    auto *status = new QWidget(r);
    status->setObjectName(QStringLiteral("status"));
    status->setFixedWidth(190);
    auto *statusLayout = new QVBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(4);
    // The spinner takes the dot's place, while the word beside it still gives the state last
    // reported by the client.
    if (m_working.contains(link.token)) {
        stateRow->addWidget(new ui::MiniSpinner(12, 1.5, status));
    } else {
        auto *dot = new StateDot(status);
        dot->setColor(stateColor(link.state));
        stateRow->addWidget(dot);
    }
    QLabel *word = label(W::stateWord(link.state), ui::Typography::captionStrong, stateColor(link.state), status);
    word->setObjectName(QStringLiteral("state"));
    stateRow->addWidget(word);
    stateRow->addStretch(1);
    statusLayout->addLayout(stateRow);
    auto *scope = new ui::ElidedLabel(W::scopeLine(link, now), status);
    scope->setObjectName(QStringLiteral("scopeLine"));
    scope->setFont(ui::Typography::caption.font());
    scope->setElideMode(Qt::ElideRight);
    setColor(scope, ui::Palette::inkFaint);
    statusLayout->addWidget(scope);
    // A failed link's tip gives its error, or nothing if none was recorded; other states give the
    // status wording.
    status->setToolTip(ui::plainTip(ui::displayCut(link.state == PublishState::failed ? link.error.value_or(QString()) : W::status(link, now), Qt::ElideRight, ui::wrappedDisplayLimit)));
    layout->addWidget(status);

    // m_copied holds a single token, so copying a second link turns the first one's button back to
    // "Copy".
    auto *copyButton = new ui::CapsuleButton(m_copied == link.token ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                             {.kind = ui::CapsuleButtonStyle::Kind::secondary}, r);
    copyButton->setObjectName(QStringLiteral("copy"));
    // Captures a copy of the link, since the reference leads into a snapshot that a later refresh
    // may free.
    connect(copyButton, &QPushButton::clicked, this, [this, link] { copyLink(link); });
    layout->addWidget(copyButton);

    auto *more = new ui::MenuButton(r);
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("More"));
    more->setAutoRaise(true);
    more->setFixedSize(28, 28);
    more->setIcon(ui::icons::icon(Iconoir::moreHoriz, 13));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // Parented to the button, so the menu goes when the row does.
    more->setMenu(moreMenu(link, more));
    layout->addWidget(more);
    return r;
}

// Each action holds its own copy of the link and so acts on it as it was when the menu was built,
// even if the list has changed since.
QMenu *PublishedLinksSheet::moreMenu(const PublishedLink &link, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *openAction = menu->addAction(QStringLiteral("Open"), this, [this, link] { openLink(link); });
    openAction->setEnabled(W::opens(link));
    menu->addAction(QStringLiteral("Copy Link"), this, [this, link] { copyLink(link); });
    menu->addSeparator();
    const bool plan = isPlanLink(link);
    // shows() sends a canvas request, so a plan must not be offered this submenu.
    if (!plan) {
        QMenu *shows = menu->addMenu(QStringLiteral("Shows"));
        auto *group = new QActionGroup(shows);
        for (auto [scope, title] : {std::pair {PublishScope::newest, "Newest revision"}, std::pair {PublishScope::all, "All revisions"}}) {
            // The this-> is needed because the local menu named shows hides the method.
            QAction *a = shows->addAction(QString::fromLatin1(title), this, [this, link, s = scope] { this->shows(link, s); });
            a->setCheckable(true);
            // Marks the current choice without sending a request: setChecked() emits toggled,
            // while the handler is connected to triggered.
            a->setChecked(link.scope == scope);
            group->addAction(a);
        }
    }
    QMenu *expiry = menu->addMenu(QStringLiteral("Expires"));
    for (auto [e, title] : {std::pair {PublishExpiry::never, "Never"}, std::pair {PublishExpiry::sevenDays, "In 7 days"},
                            std::pair {PublishExpiry::thirtyDays, "In 30 days"}})
        expiry->addAction(QString::fromLatin1(title), this, [this, link, e = e] { expires(link, e); });
    QAction *fresh = menu->addAction(QStringLiteral("New Link"), this, [this, link] { newLink(link); });
    fresh->setToolTip(QStringLiteral("A new address; the old one stops working"));
    // QMenu does not show its actions' tips by default, so the New Link explanation depends on
    // this.
    menu->setToolTipsVisible(true);
    menu->addAction(QStringLiteral("Show in Files"), this, [this, link] { showInFiles(link); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Unpublish\u2026"), this, [this, link] { askToUnpublish(link); });
    return menu;
}

// The common path of requests that change a link. Working marks are kept per token, so several
// links can be under way at once, but there is one m_problem: starting any request clears the last
// failure, and the latest failure replaces an earlier one.
void PublishedLinksSheet::run(const QString &token, QFuture<FeatureResult<std::vector<PublishedLink>>> request)
{
    m_working.insert(token);
    m_problem.reset();
    refresh();
    const QPointer<PublishedLinksSheet> self(this);
    // Serves both paths below. It removes the token inserted above, so the mark comes off even if
    // the link has left the list meanwhile. The guarded pointer covers a sheet destroyed before
    // the answer.
    auto settle = [self, token](const FeatureResult<std::vector<PublishedLink>> &result) {
        if (!self)
            return;
        if (!result.ok())
            self->m_problem = result.sentence();
        self->m_working.remove(token);
        self->refresh();
    };
    // An answer that is already there is settled within this call, without waiting for the event
    // loop.
    if (request.isFinished())
        return settle(request.result());
    // Passing this as context runs settle in the sheet's thread, which it needs because it touches
    // widgets.
    request.then(this, settle);
}

void PublishedLinksSheet::copyLink(const PublishedLink &link)
{
    copy(link.url);
    m_copied = link.token;
    // Ties each timer to its own click. Copy the same link at 0 and 1000 ms: the timer at 1500
    // holds generation 1, finds 2 and does nothing, and the one at 2500 clears the mark. The token
    // alone could not tell the two clicks apart.
    const quint64 generation = ++m_copyGeneration;
    refresh();
    QTimer::singleShot(1500, this, [this, generation, token = link.token] {
        if (generation == m_copyGeneration && m_copied == token) {
            m_copied.reset();
            refresh();
        }
    });
}

void PublishedLinksSheet::openLink(const PublishedLink &link)
{
    // The menu disables Open by the same test; it is repeated for callers that do not come through
    // the menu.
    if (!W::opens(link))
        return;
    m_problem.reset();
    refresh();
    open(link.url, this, [this](bool opened) {
        if (opened)
            return;
        m_problem = notOpened;
        refresh();
    });
}

// Only for canvas links, since it does not look for a plan. It passes no expiry and does not ask
// for a new address.
void PublishedLinksSheet::shows(const PublishedLink &link, PublishScope scope)
{
    if (MacPublishing *p = m_context ? m_context->publishing() : nullptr)
        run(link.token, p->publishCanvas(link.cwd, link.group, link.canvas, scope, std::nullopt, false));
}

void PublishedLinksSheet::expires(const PublishedLink &link, PublishExpiry expiry)
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    if (!p)
        return;
    // isPlanLink() is true only when sessionId is set, so it may be dereferenced. The canvas
    // request repeats the link's present scope, so that only the expiry is asked to change.
    if (isPlanLink(link))
        run(link.token, p->publishPlan(*link.sessionId, expiry, false));
    else
        run(link.token, p->publishCanvas(link.cwd, link.group, link.canvas, link.scope, expiry, false));
}

// Differs from the other requests in its last argument, true, which asks for a new address; no
// expiry is passed.
void PublishedLinksSheet::newLink(const PublishedLink &link)
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    if (!p)
        return;
    if (isPlanLink(link))
        run(link.token, p->publishPlan(*link.sessionId, std::nullopt, true));
    else
        run(link.token, p->publishCanvas(link.cwd, link.group, link.canvas, link.scope, std::nullopt, true));
}

QString PublishedLinksSheet::revealedPath(const PublishedLink &link)
{
    QString folder = link.folder;
    // Expands only the user's own home: "~" becomes the home path and "~/work" becomes home plus
    // "/work", while "~other" is left as it is.
    if (folder == QLatin1StringView("~") || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    if (!isPlanLink(link))
        return folder;
    // A plan points at its file: folder "/home/me/work" with file "plan.md" gives
    // "/home/me/work/plan.md".
    return QDir(folder).filePath(link.file.value_or(QString()));
}

void PublishedLinksSheet::showInFiles(const PublishedLink &link)
{
    revealInFiles(revealedPath(link));
}

// Returns while the question is still open, since open() does not block. The box deletes itself on
// closing, so the returned pointer must not be used after that.
QMessageBox *PublishedLinksSheet::askToUnpublish(const PublishedLink &link)
{
    auto *alert = ui::plainMessageBox(QMessageBox::Warning, QStringLiteral("Unpublish ") + shownTitle(link) + QLatin1Char('?'),
                                  QStringLiteral("The link stops working for everyone who has it."), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("unpublishAlert"));
    alert->addButton(QMessageBox::Cancel);
    QPushButton *go = alert->addButton(QStringLiteral("Unpublish"), QMessageBox::DestructiveRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps only the token and asks for the client again at the click, because the client may have
    // changed while the question stood open.
    connect(go, &QPushButton::clicked, this, [this, token = link.token] {
        if (MacPublishing *p = m_context ? m_context->publishing() : nullptr)
            run(token, p->unpublish(token));
    });
    alert->open();
    return alert;
}

} // namespace quorvel
