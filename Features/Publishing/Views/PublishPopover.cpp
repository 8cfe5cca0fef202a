/*
 * Shows and changes the published link of one canvas or plan, and draws the button that opens the
 * canvas popover. The popover keeps no copy of the link: link() asks MacPublishing each time, and
 * refresh() derives the rows from that answer and a few flags for work, copying and problems.
 * Publishing and changes of scope or expiry go through run(), which holds the busy state until the
 * answer, or the awaited link, arrives. The button keeps its open state as a group in
 * PublishingContext: a click changes the group, and refresh() opens or closes the popover to
 * match.
 */
#include "Features/Publishing/Views/PublishPopover.h"

#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Model/PublishWording.h"
#include "Features/Publishing/Views/PublishKit.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Protocol/Observation.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

using namespace publishkit;
namespace W = PublishWording;
using ui::Iconoir;

namespace {

// The popover at the whole height of what it shows: adjustSize would stop a window at two thirds
// of a short screen's height and cut its last rows.
void fitWhole(QWidget *w)
{
    // A fixed width is kept as it is; otherwise the hint decides. The height is then asked for
    // that very width, because wrapped labels need more lines the narrower they are.
    const int width = w->width() > 0 && w->minimumWidth() == w->maximumWidth() ? w->width() : w->sizeHint().width();
    w->resize(width, w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height());
}

const QString kUnpublished = QStringLiteral(
    "Gets a secret link anyone can open, no sign-in. It stays up to date by itself as boards are saved. Unpublish any time and the link stops working.");
const QString kPublished = QStringLiteral(
    "Anyone with the link can view it, no sign-in. It isn't listed or searchable, and it follows the canvas: a board saved here shows there within seconds. Notes and comments never go with it.");
const QString kPlanUnpublished = QStringLiteral(
    "Gets a secret link anyone can open, no sign-in, always showing the plan's newest version. Unpublish any time and the link stops working.");
const QString kPlanPublished = QStringLiteral(
    "Anyone with the link can read the plan. Only its text goes, never the conversation or your code.");


} // namespace

// m_plan stays empty here, and that is how link(), refresh() and publishRequest() tell a canvas
// from a plan.
PublishPopover::PublishPopover(MacPublishing *publishing, QString group, std::optional<QString> canvas, QString folder, QWidget *parent)
    : QFrame(parent), m_publishing(publishing), m_group(std::move(group)), m_canvas(std::move(canvas)), m_folder(std::move(folder))
{
    build();
}

// Group, canvas and folder stay unset: a plan is found by its session id alone.
PublishPopover::PublishPopover(MacPublishing *publishing, PlanTarget plan, QWidget *parent)
    : QFrame(parent), m_publishing(publishing), m_plan(std::move(plan))
{
    build();
}

// Creates every row once, for canvas and plan, published or not. Later changes only fill, show,
// hide or enable them, so refresh() can use the widgets without null checks, provided they all
// exist before its first call at the end.
void PublishPopover::build()
{
    ui::tagComponent(this, isPlan() ? QStringLiteral("PlanPublishPopover") : QStringLiteral("PublishPopover"));
    // With margins of 16 on both sides, 328 remain for the rows, and that is the width at which
    // the explanation and the problem wrap. fitWhole() recognises the fixed width by its equal
    // minimum and maximum.
    setFixedWidth(360);
    setAutoFillBackground(true);
    ui::setThemedColor(this, QPalette::Window, ui::Palette::raised);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(icon(Iconoir::globe, 13, ui::Palette::inkSecondary, this));
    header->addWidget(label(isPlan() ? QStringLiteral("Publish Plan") : QStringLiteral("Publish Canvas"), ui::Typography::bodyStrong, ui::Palette::ink, this));
    header->addStretch(1);
    m_spinner = new ui::MiniSpinner(14, 1.5, this);
    header->addWidget(m_spinner);
    m_stateMark = new QWidget(this);
    auto *mark = new QHBoxLayout(m_stateMark);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(4);
    m_stateDot = new StateDot(m_stateMark);
    m_stateWord = label({}, ui::Typography::captionStrong, ui::Palette::green, m_stateMark);
    m_stateWord->setObjectName(QStringLiteral("stateWord"));
    mark->addWidget(m_stateDot);
    mark->addWidget(m_stateWord);
    header->addWidget(m_stateMark);
    column->addLayout(header);

    m_linkRow = new QFrame(this);
    m_linkRow->setObjectName(QStringLiteral("linkRow"));
    m_linkRow->setFixedHeight(34);
    // The selector names this one frame; a bare rule would also give the address and the button
    // inside it the border and background. It must match the object name set above.
    ui::setThemedStyleSheet(m_linkRow, QStringLiteral("#linkRow { background: %1; border: 1px solid %2; border-radius: 8px; }"),
                            {ui::Palette::sunken, ui::Palette::lineStrong});
    auto *linkLayout = new QHBoxLayout(m_linkRow);
    linkLayout->setContentsMargins(10, 0, 4, 0);
    linkLayout->setSpacing(8);
    m_address = new ui::ElidedLabel({}, m_linkRow);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setFont(ui::Typography::mono.font());
    // The cut is for show only: copyLink() takes the address from the link, not from this label.
    m_address->setElideMode(Qt::ElideRight);
    setColor(m_address, ui::Palette::inkSecondary);
    linkLayout->addWidget(m_address, 1);
    m_copy = new QPushButton(m_linkRow);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setToolTip(QStringLiteral("Copy the link"));
    m_copy->setFixedHeight(26);
    m_copy->setFont(ui::Typography::captionStrong.font());
    m_copy->setCursor(Qt::PointingHandCursor);
    ui::setThemedStyleSheet(m_copy, QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 0 10px; }"),
                            {ui::Palette::background, ui::Palette::ink});
    connect(m_copy, &QPushButton::clicked, this, &PublishPopover::copyLink);
    linkLayout->addWidget(m_copy);
    column->addWidget(m_linkRow);

    auto *shows = new QVBoxLayout;
    shows->setSpacing(6);
    QLabel *caption = label(QStringLiteral("WHAT IT SHOWS"), ui::Typography::overline, ui::Palette::inkMuted, this);
    QFont capFont = caption->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(capFont);
    shows->addWidget(caption);
    // Each segment carries its scope as an int, which comes back through chosen and is also what
    // refresh() selects by.
    m_picker = new ui::SegmentSwitch(QStringLiteral("What it shows"),
                                     {ui::SegmentOption::of(int(PublishScope::newest), QStringLiteral("Newest revision")),
                                      ui::SegmentOption::of(int(PublishScope::all), QStringLiteral("All revisions"))},
                                     this);
    m_picker->setObjectName(QStringLiteral("scope"));
    connect(m_picker, &ui::SegmentSwitch::chosen, this, [this](const QVariant &v) { chooseScope(PublishScope(v.toInt())); });
    shows->addWidget(m_picker);
    auto *showsBox = new QWidget(this);
    showsBox->setLayout(shows);
    shows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(showsBox);
    // Hidden for a plan rather than left out, since refresh() sets the picker's selection and
    // enabled state for plans too.
    showsBox->setVisible(!isPlan());
    // A plan always shows its newest version.
    m_planShows = new QWidget(this);
    auto *planShows = new QHBoxLayout(m_planShows);
    planShows->setContentsMargins(0, 0, 0, 0);
    planShows->addWidget(label(QStringLiteral("Shows"), ui::Typography::caption, ui::Palette::inkSecondary, m_planShows));
    planShows->addStretch(1);
    planShows->addWidget(label(QStringLiteral("The newest version, always"), ui::Typography::caption, ui::Palette::inkMuted, m_planShows));
    column->addWidget(m_planShows);

    m_expiryRow = new QWidget(this);
    auto *expiryLayout = new QHBoxLayout(m_expiryRow);
    expiryLayout->setContentsMargins(0, 0, 0, 0);
    expiryLayout->setSpacing(8);
    expiryLayout->addWidget(icon(Iconoir::clock, 10, ui::Palette::inkSecondary, m_expiryRow));
    expiryLayout->addWidget(label(QStringLiteral("Link expires"), ui::Typography::caption, ui::Palette::inkSecondary, m_expiryRow));
    m_expiry = new QToolButton(m_expiryRow);
    m_expiry->setObjectName(QStringLiteral("expiry"));
    m_expiry->setAutoRaise(true);
    m_expiry->setPopupMode(QToolButton::InstantPopup);
    m_expiry->setFont(ui::Typography::caption.font());
    setColor(m_expiry, ui::Palette::inkMuted);
    auto *menu = new QMenu(m_expiry);
    // An entry only sends a request. The button's own text comes from the link's expiry in
    // refresh(), so it changes when the link does, not when the entry is picked.
    for (auto [expiry, title] : {std::pair {PublishExpiry::never, "Never"}, std::pair {PublishExpiry::sevenDays, "In 7 days"},
                                 std::pair {PublishExpiry::thirtyDays, "In 30 days"}})
        menu->addAction(QString::fromLatin1(title), this, [this, e = expiry] { chooseExpiry(e); });
    m_expiry->setMenu(menu);
    expiryLayout->addWidget(m_expiry);
    expiryLayout->addStretch(1);
    column->addWidget(m_expiryRow);

    m_explanation = label({}, ui::Typography::caption, ui::Palette::inkFaint, this);
    // Wrapping makes the popover's height depend on its width, which is why its size is worked out
    // in fitWhole() and not taken from the size hint alone.
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);
    m_problemLine = label({}, ui::Typography::caption, ui::Palette::red, this);
    m_problemLine->setObjectName(QStringLiteral("problem"));
    m_problemLine->setWordWrap(true);
    column->addWidget(m_problemLine);
    column->addWidget(rule(this));

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_summary = label({}, ui::Typography::caption, ui::Palette::inkMuted, this);
    m_summary->setObjectName(QStringLiteral("summary"));
    actions->addWidget(m_summary);
    actions->addStretch(1);
    m_unpublish = new QPushButton(QStringLiteral("Unpublish"), this);
    m_unpublish->setFlat(true);
    m_unpublish->setFont(ui::Typography::captionStrong.font());
    // The sheet names no colour, because one given there would win over the palette colours set
    // next.
    m_unpublish->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    ui::setThemedColor(m_unpublish, QPalette::ButtonText, ui::Palette::red);
    ui::setThemedColor(m_unpublish, QPalette::Disabled, QPalette::ButtonText, ui::Palette::inkDisabled);
    connect(m_unpublish, &QPushButton::clicked, this, &PublishPopover::askToUnpublish);
    actions->addWidget(m_unpublish);
    m_open = new ui::CapsuleButton(QStringLiteral("Open"), {.kind = ui::CapsuleButtonStyle::Kind::secondary}, this);
    m_open->setIcon(ui::icons::icon(Iconoir::openNewWindow, 10));
    connect(m_open, &QPushButton::clicked, this, &PublishPopover::openLink);
    actions->addWidget(m_open);
    m_publish = new ui::CapsuleButton(QStringLiteral("Publish"), {.kind = ui::CapsuleButtonStyle::Kind::primary}, this);
    m_publish->setDefault(true);
    connect(m_publish, &QPushButton::clicked, this, &PublishPopover::publish);
    actions->addWidget(m_publish);
    column->addLayout(actions);

    // The watcher must exist before the signals are added. With no MacPublishing nothing is
    // watched, and the popover stays in its unpublished form.
    m_watch = new Watcher([this] { refresh(); }, this);
    if (m_publishing) {
        m_watch->watch(m_publishing.get(), &MacPublishing::linksChanged);
        m_watch->watch(m_publishing.get(), &MacPublishing::isOfferedChanged);
    }
    refresh();
}

// Looked up afresh at each call, so callers take one result and use it throughout. A plan is found
// by session id, a canvas by folder; with MacPublishing gone the answer is none, the same as
// unpublished.
std::optional<PublishedLink> PublishPopover::link() const
{
    if (!m_publishing)
        return std::nullopt;
    return m_plan ? m_publishing->linkForPlanSession(m_plan->sessionId) : m_publishing->link(m_folder);
}

// Brings every row in line with the link and the flags. It sends nothing, so it may be called
// after any change, and each method that alters a flag must call it for the change to be seen.
void PublishPopover::refresh()
{
    const auto l = link();
    // run() leaves the popover busy when a successful answer came without the link. The list that
    // finally holds it ends the wait here, before the visibility of the spinner is decided below;
    // the timer set in run() then finds nothing to do.
    if (m_awaitsLink && l) {
        m_awaitsLink = false;
        m_working = false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool published = l.has_value();
    m_spinner->setVisible(m_working);
    // The spinner and the state mark take turns in the header: while work is under way the state
    // is hidden, even for a published link.
    m_stateMark->setVisible(!m_working && published);
    if (published) {
        m_stateDot->setColor(stateColor(l->state));
        m_stateWord->setText(W::stateWord(l->state));
        setColor(m_stateWord, stateColor(l->state));
        m_address->setText(W::shownAddress(l->url));
        m_expiry->setText(l->expires ? upperFirst(W::expiry(*l->expires, now)) : QStringLiteral("Never"));
        m_summary->setText(W::status(*l, now));
        const bool opens = W::opens(*l);
        m_open->setEnabled(opens);
        m_open->setToolTip(opens ? QStringLiteral("Open the page in your browser") : QStringLiteral("The page opens once its boards are uploaded"));
    } else {
        // Before publishing, the summary tells which boards would go. The folder is read again at
        // each refresh, so the words follow what is on disk.
        m_summary->setText(m_plan ? QString() : W::boards(boardFiles(m_folder), m_scope));
    }
    m_planShows->setVisible(m_plan && published);
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setIcon(ui::icons::icon(m_copied ? Iconoir::check : Iconoir::copy, 10));
    m_linkRow->setVisible(published);
    m_expiryRow->setVisible(published);
    // Once published, the link's scope is shown, not the last choice. If the link says newest and
    // the person picks all, the picker goes back to newest until the link itself says all, so a
    // request that failed leaves no false selection.
    m_picker->setSelection(int(published ? l->scope : m_scope));
    m_picker->setEnabled(!m_working);
    m_expiry->setEnabled(!m_working);
    if (m_plan)
        m_explanation->setText(published ? kPlanPublished : kPlanUnpublished);
    else
        m_explanation->setText(published ? kPublished : kUnpublished);
    // A problem from the person's own last action comes first; the link's stored error is shown
    // only when there is none and the state is failed.
    QString problemText = m_problem.value_or(QString());
    if (!m_problem && published && l->state == PublishState::failed && l->error)
        problemText = *l->error;
    // The service's sentence may be huge: only what can be shown is laid out.
    m_problemLine->setText(ui::displayCut(problemText, Qt::ElideRight, ui::wrappedDisplayLimit));
    m_problemLine->setVisible(!problemText.isEmpty());
    m_publish->setVisible(!published);
    m_publish->setEnabled(!m_working);
    m_unpublish->setVisible(published);
    m_unpublish->setEnabled(!m_working);
    m_open->setVisible(published);
    // The popover takes the size of what it now shows.
    relayout(this);
    // Only a window sizes itself; placed inside another widget, the popover gets its size from
    // that widget's layout.
    if (isWindow())
        fitWhole(this);
}

// Starts the request that publish(), chooseScope() and chooseExpiry() share. It uses m_publishing
// unchecked, so callers test it first. A plan has no scope to send and takes never when no expiry
// is given, while for a canvas a missing expiry is passed on as missing.
QFuture<FeatureResult<std::vector<PublishedLink>>> PublishPopover::publishRequest(PublishScope scope, std::optional<PublishExpiry> expiry)
{
    if (m_plan)
        return m_publishing->publishPlan(m_plan->sessionId, expiry.value_or(PublishExpiry::never), false);
    // The group goes along only when a canvas is named; without one, both are sent as nullopt.
    return m_publishing->publishCanvas(W::projectPath(m_folder), m_canvas ? std::optional<QString>(m_group) : std::nullopt, m_canvas,
                                       scope, expiry, false);
}

// Follows a request that has already been started: shows the popover as busy, then settles on the
// answer. With makesLink, which publish() sets, success is not enough: the link itself must also
// be found before the popover stops being busy.
void PublishPopover::run(QFuture<FeatureResult<std::vector<PublishedLink>>> request, bool makesLink)
{
    m_working = true;
    m_problem.reset();
    // Tells this request's timer from later ones. If request 4 got its link and request 5 is now
    // waiting for its own, the timer of 4 sees 5, not 4, and leaves the newer wait alone.
    ++m_requestNumber;
    refresh();
    // The popover is deleted when it closes, possibly long before the answer, so the callbacks
    // hold it weakly and test it first.
    const QPointer<PublishPopover> self(this);
    const int number = m_requestNumber;
    auto settle = [self, makesLink, number](const FeatureResult<std::vector<PublishedLink>> &result) {
        if (!self)
            return;
        if (!result.ok())
            self->m_problem = result.sentence();
        // An answer that holds no link of this canvas is no publication yet: the link may still
        // come with a later list; past the answer time the popover says it got none.
        if (result.ok() && makesLink && !self->link() && self->m_publishing) {
            // m_working stays true on this path, so the spinner keeps turning and the controls
            // stay disabled until refresh() finds the link or the timer runs out.
            self->m_awaitsLink = true;
            QTimer::singleShot(self->m_publishing->answerTimeout(), self, [self, number] {
                if (!self || !self->m_awaitsLink || self->m_requestNumber != number)
                    return;
                self->m_awaitsLink = false;
                self->m_working = false;
                self->m_problem = FeatureFailure::noAnswer(self->m_publishing ? self->m_publishing->mac() : lostComputerName()).sentence();
                self->refresh();
            });
            self->refresh();
            return;
        }
        // Cleared before the refresh, which would otherwise leave the controls disabled.
        self->m_working = false;
        self->refresh();
    };
    // A finished request settles within this call. Otherwise the continuation runs in this
    // object's thread, and not at all once the popover is destroyed.
    if (request.isFinished())
        return settle(request.result());
    request.then(this, settle);
}

// Reached from the button and from Enter. A second press finds m_working set, and one after
// success finds a link, so neither sends again. A first link is asked for without an expiry.
void PublishPopover::publish()
{
    if (m_publishing && !m_working && !link())
        run(publishRequest(m_scope, PublishExpiry::never), true);
}

// The choice is kept even when nothing is sent, because publish() uses it for a canvas that has no
// link yet.
void PublishPopover::chooseScope(PublishScope scope)
{
    m_scope = scope;
    const auto l = link();
    if (!l || l->scope == scope || !m_publishing || m_working) {
        // Nothing to send, but the picker may already show the choice: refreshing sets it back to
        // the link's scope, or to m_scope when there is no link.
        refresh();
        return;
    }
    // Only the scope is being changed, so no expiry is given.
    run(publishRequest(scope, std::nullopt));
}

void PublishPopover::chooseExpiry(PublishExpiry expiry)
{
    const auto l = link();
    // The link's own scope goes along, not m_scope, which may differ when the popover was opened
    // on a canvas already published. Otherwise a change of expiry could change what the page
    // shows.
    if (l && m_publishing && !m_working)
        run(publishRequest(l->scope, expiry));
}

void PublishPopover::copyLink()
{
    const auto l = link();
    if (!l)
        return;
    copy(l->url);
    m_copied = true;
    refresh();
    // With the popover as its context, the timer is dropped if the popover closes before the word
    // changes back.
    QTimer::singleShot(copiedFor, this, [this] {
        m_copied = false;
        refresh();
    });
}

void PublishPopover::openLink()
{
    const auto l = link();
    if (!l)
        return;
    // An earlier message is cleared before the attempt. The callback may run inside open() when
    // the address is refused, so the clearing has to come first or it would wipe the new message.
    m_problem.reset();
    refresh();
    open(l->url, this, [this](bool opened) {
        if (opened)
            return;
        m_problem = notOpened;
        refresh();
    });
}

namespace {

// The window's own alert for an Unpublish whose popover has gone.
void showUnpublishFailure(QWidget *over, const QString &sentence)
{
    auto *box = ui::plainMessageBox(QMessageBox::Warning, QStringLiteral("Couldn\u2019t unpublish"), sentence, QMessageBox::NoButton, over);
    box->setObjectName(QStringLiteral("unpublishFailedAlert"));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // open() returns at once and nothing else holds the box, so it has to delete itself on
    // closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

} // namespace

// Returns the alert already open. It deletes itself when closed, so a caller may use the pointer
// only while the alert is up.
QMessageBox *PublishPopover::askToUnpublish()
{
    const QString asked = QStringLiteral("The link stops working for everyone who has it. Publishing again makes a new link.");
    // A popover that is a window is destroyed on closing and would take a child alert with it, so
    // the alert gets the window behind it as its parent. An embedded popover can own the alert
    // itself.
    auto *alert = ui::plainMessageBox(QMessageBox::Warning, m_plan ? QStringLiteral("Unpublish this plan?") : QStringLiteral("Unpublish this canvas?"),
                                  asked, QMessageBox::NoButton, isWindow() && parentWidget() ? parentWidget()->window() : this);
    alert->setObjectName(QStringLiteral("unpublishAlert"));
    alert->addButton(QMessageBox::Cancel);
    QPushButton *go = alert->addButton(QStringLiteral("Unpublish"), QMessageBox::DestructiveRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // A popover closes when the alert opens: the alert then belongs to the popover's window,
    // and acts on the link as it is when the person confirms, whether the popover is still
    // there or not. A link taken down meanwhile (elsewhere, or by its expiry) gets nothing.
    const QPointer<PublishPopover> self(this);
    const QPointer<MacPublishing> publishing(m_publishing);
    const bool plan = m_plan.has_value();
    // Copied out of the popover, so that current() can repeat the lookup of link() after the
    // popover's members have gone.
    const QString source = plan ? m_plan->sessionId : m_folder;
    const auto current = [publishing, plan, source]() -> std::optional<PublishedLink> {
        if (!publishing)
            return std::nullopt;
        return plan ? publishing->linkForPlanSession(source) : publishing->link(source);
    };
    const QString gone = plan ? QStringLiteral("This plan is no longer published: its link was taken down meanwhile, so there is nothing to unpublish.")
                              : QStringLiteral("This canvas is no longer published: its link was taken down meanwhile, so there is nothing to unpublish.");
    // While it is open the alert says so at once.
    const QPointer<QMessageBox> shown(alert);
    // Owned by the alert, so the watching ends with it. Should a link come back while the question
    // is open, the first wording returns.
    auto *watch = new Watcher([shown, current, asked, gone] {
        if (shown)
            shown->setText(current() ? asked : gone);
    }, alert);
    if (publishing)
        watch->watch(publishing.data(), &MacPublishing::linksChanged);
    // What goes wrong is said where the person acted: on the popover while it is on screen,
    // else in an alert over the window it was in.
    const QPointer<QWidget> over(alert->parentWidget() ? alert->parentWidget()->window() : nullptr);
    // Asked anew at each use: the popover may be visible when the alert is made and gone by the
    // time the person confirms.
    const auto onScreen = [self] { return self && self->isVisible(); };
    connect(go, &QPushButton::clicked, alert, [self, publishing, current, gone, over, onScreen] {
        const auto now = current();
        if (!now || !publishing) {
            if (onScreen()) {
                self->m_problem = gone;
                self->refresh();
            } else {
                showUnpublishFailure(over, gone);
            }
            return;
        }
        // On screen, run() shows the progress and any failure in the popover. Otherwise
        // MacPublishing is the context for the answer, because the alert closes with this click
        // and could not receive it, and the popover may no longer exist.
        if (onScreen())
            self->run(publishing->unpublish(now->token));
        else
            publishing->unpublish(now->token).then(publishing.data(), [over](const FeatureResult<std::vector<PublishedLink>> &result) {
                if (!result.ok())
                    showUnpublishFailure(over, result.sentence());
            });
    });
    alert->open();
    return alert;
}

void PublishPopover::keyPressEvent(QKeyEvent *event)
{
    // A default button answers Enter only inside a dialog, so the frame handles the key itself.
    // The button is hidden once published and disabled during work, and in both cases the key goes
    // on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_publish->isVisible() && m_publish->isEnabled()) {
        publish();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- the button ----------------------------------------------------------------------------

PublishButton::PublishButton(PublishingContext *context, QString group, std::optional<QString> canvas, QString folder, QWidget *parent)
    : QPushButton(parent), m_context(context), m_group(std::move(group)), m_canvas(std::move(canvas)), m_folder(std::move(folder))
{
    ui::tagComponent(this, QStringLiteral("PublishButton"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    // Gives up its word before the bar's other controls are squeezed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_watch = new Watcher([this] { refresh(); }, this);
    m_watch->watch(context, &PublishingContext::changed);
    // A click changes only the group in the context: ours is cleared, while none or another's is
    // replaced by ours. The popover itself is opened or closed by showPopover(), called from
    // refresh().
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_context)
            m_context->setPopoverGroup(m_context->popoverGroup() == m_group ? std::nullopt : std::optional<QString>(m_group));
    });
    refresh();
}

PublishButton::~PublishButton()
{
    // The popover's end must not reach this button's members once they are gone, nor clear
    // the open flag: a pane made again opens the popover again.
    if (m_popover) {
        disconnect(m_popover, nullptr, this, nullptr);
        delete m_popover;
    }
}

std::optional<PublishedLink> PublishButton::link() const
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    return p ? p->link(m_folder) : std::nullopt;
}

void PublishButton::refresh()
{
    MacPublishing *p = m_context ? m_context->publishing() : nullptr;
    // The context may hold another MacPublishing than at the last refresh, so the present one's
    // signals are asked for each time.
    if (p) {
        m_watch->watch(p, &MacPublishing::linksChanged);
        m_watch->watch(p, &MacPublishing::isOfferedChanged);
    }
    const bool offered = p && p->isOffered();
    // Needs both an offer and a view of this computer; the tip below goes by the offer alone.
    setEnabled(offered && !(m_context && m_context->showsOtherComputer()));
    setToolTip(offered ? QStringLiteral("Publish this canvas to a secret link anyone can open")
                       : QStringLiteral("Update Quorvel on this computer to publish: run quorvel update"));
    const auto l = link();
    setAccessibleName(l ? QStringLiteral("Published canvas") : QStringLiteral("Publish canvas"));
    // The text is set before the two calls that measure it: showPublishProgress() places its mark
    // after the word, and updateGeometry() makes the layout ask sizeHint() again.
    setText(W::title(l));
    showPublishProgress(this, l);
    updateGeometry();
    update();
    showPopover(m_context && p && m_context->popoverGroup() == m_group);
}

// Brings the popover in line with the flag, and may be repeated: an open one is neither rebuilt
// nor moved by another call with true.
void PublishButton::showPopover(bool shown)
{
    if (!shown) {
        if (m_popover) {
            // hide() takes it off the screen at once, while the deletion waits for the event loop,
            // since this may run inside a signal that the popover's own code is still handling.
            m_popover->hide();
            m_popover->deleteLater();
        }
        return;
    }
    if (m_popover || m_closing)
        return;
    m_popover = new PublishPopover(m_context->publishing(), m_group, m_canvas, m_folder, this);
    // The popup flag turns the child into a window of its own. The refresh in its constructor ran
    // before that and so did not size it, which is why fitWhole() is called below.
    m_popover->setWindowFlags(Qt::Popup);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    // A click outside closes the popover; the flag follows, a turn later, so that a click on
    // this button that closed it does not open it again. Until then a refresh (a list of links
    // arriving) must not open it again either.
    connect(m_popover, &QObject::destroyed, this, [this, group = m_group] {
        // If the group has already changed, the closing came from the context and there is no flag
        // left to clear.
        if (!m_context || m_context->popoverGroup() != group)
            return;
        m_closing = true;
        QTimer::singleShot(0, this, [this, group] {
            m_closing = false;
            // Checked again, because within that turn the group may have moved to another button.
            if (m_context && m_context->popoverGroup() == group && !m_popover)
                m_context->setPopoverGroup(std::nullopt);
        });
    });
    fitWhole(m_popover);
    // Centred under the button with a gap of 4. For a button 100 wide and the popover at 360, x is
    // 50 - 180 = -130, so it starts 130 left of the button. The popover must have its final width
    // by now.
    const QPoint anchor = mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height() + 4));
    m_popover->move(anchor);
    m_popover->show();
}

QSize PublishButton::sizeHint() const
{
    return publishButtonSize(text(), link());
}

QSize PublishButton::minimumSizeHint() const { return publishButtonLeast(); }

void PublishButton::paintEvent(QPaintEvent *)
{
    paintPublishButton(this, link(), 0.35);
}

namespace {

// The button's row: 10 of padding, the 10-point globe, 6, the word, then 6 and the 12-point
// progress mark while uploading, and 10 of padding.
constexpr int kWordAt = 10 + 10 + 6;
constexpr int kProgressSide = 12;

// Measuring and painting share this font; with two different ones the word could be cut or the
// progress mark could land on it.
QFont publishButtonFont() { return ui::FontSpec {"IBMPlexSans-SmBld", 11, ui::TextStyle::caption}.font(); }

} // namespace

// A word 50 wide gives 26 + 50 + 10 = 86, and while uploading 6 + 12 more, 104. The painting uses
// this same sum to decide whether the word fits, so a button given its hint shows it.
QSize publishButtonSize(const QString &text, const std::optional<PublishedLink> &link)
{
    const QFontMetrics fm(publishButtonFont());
    const bool uploading = link && link->state == PublishState::uploading;
    return {kWordAt + fm.horizontalAdvance(text) + (uploading ? 6 + kProgressSide : 0) + 10, 28};
}

void showPublishProgress(QPushButton *button, const std::optional<PublishedLink> &link)
{
    const bool uploading = link && link->state == PublishState::uploading;
    // The mark is found by name among the button's direct children, so no pointer has to be kept
    // and repeated calls reuse one spinner, which the button owns.
    auto *mark = button->findChild<ui::MiniSpinner *>(QStringLiteral("PublishProgress"), Qt::FindDirectChildrenOnly);
    if (!uploading) {
        if (mark)
            mark->hide();
        return;
    }
    if (!mark) {
        mark = new ui::MiniSpinner(kProgressSide, 1.5, button);
        mark->setObjectName(QStringLiteral("PublishProgress"));
        mark->setAccessibleName(QStringLiteral("Uploading"));
    }
    const QFontMetrics fm(publishButtonFont());
    // For a word 50 wide the mark stands at x = 26 + 50 + 6 = 82 and y = (28 - 12) / 2 = 8, ending
    // 10 short of the full width of 104. The button's text must already be the new one.
    mark->move(kWordAt + fm.horizontalAdvance(button->text()) + 6, (28 - kProgressSide) / 2);
    mark->show();
}

void paintPublishButton(QPushButton *button, const std::optional<PublishedLink> &l, qreal publishedBorder)
{
    QPainter p(button);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect rect = button->rect();
    const int width = rect.width(), height = rect.height();
    QColor ink = ui::Palette::ink.current(), fill = ui::Palette::line.current(), border = ui::Palette::lineBold.current();
    if (l) {
        // A failed link changes only the ink; the fill and border are the published ones in every
        // state.
        ink = (l->state == PublishState::failed ? ui::Palette::redText : ui::Palette::greenText).current();
        fill = ui::Palette::green.opacity(0.12);
        border = ui::Palette::green.opacity(publishedBorder);
    }
    // Set before anything is drawn, so that fill, border, globe and word all fade together.
    if (!button->isEnabled())
        p.setOpacity(0.5);
    QPainterPath shape;
    // The half-point inset puts the middle of the 1-wide border on half points, so the line fills
    // whole points and its outer half is not cut off at the edge.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(shape);
    // Laid out narrower than its word needs, as a bar short of room lays it: the globe alone,
    // its word being the button's name and tip.
    if (width < publishButtonSize(button->text(), l).width()) {
        ui::icons::paint(p, ui::Iconoir::globe, QRectF((width - 10) / 2.0, (height - 10) / 2.0, 10, 10), ink);
        return;
    }
    ui::icons::paint(p, ui::Iconoir::globe, QRectF(10, (height - 10) / 2.0, 10, 10), ink);
    p.setPen(ink);
    p.setFont(publishButtonFont());
    p.drawText(QRectF(kWordAt, 0, width - kWordAt, height), Qt::AlignLeft | Qt::AlignVCenter, button->text());
}

// The globe of 10 with 10 on either side. Even an empty word needs 26 + 10 = 36, so at this width
// the button is painted with the globe alone.
QSize publishButtonLeast() { return {30, 28}; }

} // namespace quorvel
