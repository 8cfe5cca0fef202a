/*
 * Draws one plan tab: a bar of controls over either a waiting message or the plan's editor, with
 * an optional comments column beside it. Control runs in a loop. A watcher calls the pane's
 * refresh() when the host, the link or its plan and publishing clients signal a change, and
 * refresh() reads the state afresh and pushes it down into the bar, the waiting message and the
 * editor's coordinator. Clicks and edits go the other way, to the host, the plans client or the
 * comments context, and come back as a later refresh. While shown, the pane also keeps its session
 * followed at the plans client, and each follow must be matched by an unfollow on the same link.
 */
#include "Features/Plans/Views/PlanPane.h"

#include "Features/Launcher/Views/RevealInFiles.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Views/PlanHost.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Comments/Views/CommentsContext.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Plans/Views/PlanPublish.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishKit.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/Controls/MenuButton.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel::views {

namespace {

// The least width the plan's title keeps in a bar short of room.
constexpr int kTitleLeast = 72;

// Gives an empty string for a tab of another tool or one without an id. refresh() takes the empty
// string to mean no link at all.
QString sessionOf(const ToolTab &tab)
{
    return tab.tool == Tool::plan && tab.id ? *tab.id : QString();
}

void setTextColour(QWidget *w, const ui::ThemedColor &c)
{
    ui::setThemedColors(w, {{QPalette::WindowText, c}, {QPalette::Text, c}});
}

// The name goes into sentences shown to the person, so a tab without a session still needs a word
// here.
QString agentName(const std::optional<Session> &session)
{
    return session ? session->agent.displayName() : QStringLiteral("Claude");
}

} // namespace

// ---- waiting message -------------------------------------------------------------------------

PlanWaiting::PlanWaiting(QWidget *parent) : QWidget(parent)
{
    // Both labels sit between two equal stretches, which keeps them in the middle of the pane at
    // any height.
    ui::tagComponent(this, QStringLiteral("PlanWaiting"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    m_planning = new QLabel(QStringLiteral("Planning…"), this);
    m_planning->setTextFormat(Qt::PlainText);
    m_planning->setFont(ui::Typography::bodyStrong.font());
    setTextColour(m_planning, ui::Palette::gold);
    m_planning->setAlignment(Qt::AlignCenter);
    m_line = new QLabel(this);
    m_line->setTextFormat(Qt::PlainText);
    m_line->setFont(ui::Typography::subheadline.font());
    setTextColour(m_line, ui::Palette::inkMuted);
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    column->addWidget(m_planning);
    column->addWidget(m_line);
    column->addStretch(1);
}

// Takes the place of QWidget::show() for callers holding a PlanWaiting. `offered` outranks the
// session's state: when it is false the line asks for an update even if the session says it is
// planning, and the "Planning…" heading stays hidden.
void PlanWaiting::show(const std::optional<Session> &session, bool offered)
{
    const bool planning = offered && session && session->plan && session->plan->planning;
    m_planning->setVisible(planning);
    if (!offered)
        m_line->setText(QStringLiteral("Update Quorvel on this computer to see plans here: run quorvel update there."));
    else if (planning)
        m_line->setText(QStringLiteral("The plan shows here as %1 writes it.").arg(agentName(session)));
    else
        m_line->setText(QStringLiteral("No plan yet."));
}

QStringList PlanWaiting::lines() const
{
    QStringList out;
    // isHidden() tells whether this label itself was hidden, so the answer is right even while the
    // pane around it is not on screen; isVisible() would be false then.
    if (!m_planning->isHidden())
        out << m_planning->text();
    out << m_line->text();
    return out;
}

// ---- bar -------------------------------------------------------------------------------------

PlanBar::PlanBar(PlanHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    ui::tagComponent(this, QStringLiteral("PlanBar"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    auto *icon = new ui::IconImage(ui::Iconoir::clipboardCheck, 13, this);
    icon->setColor(ui::Palette::gold.color());
    row->addWidget(icon);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ui::ElidedLabel(QString(), this);
    m_title->setElideMode(Qt::ElideRight);
    m_title->setFont(ui::Typography::bodyStrong.font());
    setTextColour(m_title, ui::Palette::ink);
    m_file = new ui::ElidedLabel(QString(), this);
    m_file->setFont(ui::Typography::mono.font());
    m_file->setElidesPath(true);
    setTextColour(m_file, ui::Palette::inkMuted);
    titles->addWidget(m_title);
    titles->addWidget(m_file);
    // The title block gives up width before any control does, down to a few words of the
    // title; the publish button then gives up its word.
    auto *titleBox = new QWidget(this);
    titleBox->setLayout(titles);
    titles->setContentsMargins(0, 0, 0, 0);
    // With Ignored the layout disregards the box's size hint, so a long title cannot push the
    // controls out. The box takes what is left through its stretch of 1 and stops shrinking at
    // kTitleLeast.
    titleBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleBox->setMinimumWidth(kTitleLeast);
    row->addWidget(titleBox, 1);
    row->addSpacing(8);

    m_switch = new ui::SegmentSwitch(QStringLiteral("Plan view"),
                                     {ui::SegmentOption::of(false, QStringLiteral("Preview")), ui::SegmentOption::of(true, QStringLiteral("Markdown"))},
                                     this);
    m_switch->setToolTip(QStringLiteral("Preview draws the plan; Markdown shows its text. Both can be edited."));
    ui::tagComponent(m_switch, QStringLiteral("PlanViewSwitch"));
    connect(m_switch, &ui::SegmentSwitch::chosen, this, [this](const QVariant &v) { choose(v.toBool()); });
    row->addWidget(m_switch);

    m_publish = new PlanPublishButton(host, this);
    row->addWidget(m_publish);
    // Without a comments context the button is not made, which is why show() tests m_comments. The
    // tab given here has no id; show() sets the real one.
    if (CommentsContext *comments = host->commentsContext()) {
        m_comments = new CommentsButton(comments, QString(), ToolTab {Tool::plan, {}}, this);
        row->addWidget(m_comments);
    }

    // The build button is deleted and made again when its state changes. This slot holds its place
    // in the row, so the new one lands before the ··· button and not after it.
    m_buildSlot = new QWidget(this);
    auto *slot = new QHBoxLayout(m_buildSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_buildSlot);

    m_more = new ui::MenuButton(this);
    m_more->setObjectName(QStringLiteral("PlanMenu"));
    ui::tagComponent(m_more, QStringLiteral("PlanMenu"));
    m_more->setAccessibleName(QStringLiteral("More"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(28, 28);
    m_more->setIcon(ui::icons::icon(ui::Iconoir::moreHoriz, 13));
    m_more->setPopupMode(QToolButton::InstantPopup);
    // A plain button with no menu indicator.
    m_more->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    // The icon is made once from the colours of the moment, so it is made again when the
    // appearance changes. m_more is the connection's context, which ends it with the button.
    const auto drawMore = [this] { m_more->setIcon(ui::icons::icon(ui::Iconoir::moreHoriz, 13)); };
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, m_more, drawMore);
    m_menu = new QMenu(m_more);
    // The menu is filled each time it is about to open, so its entries follow the plan, link and
    // switch as they are then.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { moreMenu(); });
    m_more->setMenu(m_menu);
    row->addWidget(m_more);
}

QString PlanBar::title() const { return m_title->text(); }

// Called by the pane on every refresh, so it must be cheap to repeat. It keeps the tab, file,
// session and cut length, which the menu and its actions read later. These have to be set before
// rebuildBuildButton(), which takes the session and the cut length from the members and not from
// its arguments.
void PlanBar::show(const ToolTab &tab, const std::optional<PlanFile> &file, bool showsMarkdown)
{
    m_tab = tab;
    m_planFile = file;
    m_sessionId = sessionOf(tab);
    MacLink *holder = m_host->link(m_sessionId);
    // The length is asked for only when there is a file, so a set m_cutLength also means that
    // m_planFile is set.
    m_cutLength = file && holder && holder->client<MacPlans>() ? holder->client<MacPlans>()->cutLength(m_sessionId) : std::nullopt;
    const QString title = m_host->planTitle(tab);
    m_title->setText(title);
    m_file->setText(file ? file->file : QStringLiteral("No plan yet"));
    m_file->setToolTip(ui::plainTip(file ? file->path() : QString()));
    m_switch->setSelection(showsMarkdown);
    m_publish->show(m_sessionId, file.has_value());
    if (m_comments)
        m_comments->setTab(QString(), tab);
    const auto session = m_host->planSession(tab);
    rebuildBuildButton(m_host->planPrompt(m_sessionId).has_value(), m_host->isLocalSession(m_sessionId), agentName(session));
}

namespace {

// Designing brings the canvas to the front, which takes this pane, its button and the open
// menu away: it runs once the click or the menu is done with them.
void designLater(PlanHost *host, const QString &id, bool inNewSession)
{
    // The lambda holds copies of the host pointer and the id and nothing of the bar or button,
    // which may be gone when it runs. With the host as context, Qt drops the queued call if the
    // host is destroyed first.
    QMetaObject::invokeMethod(host, [host, id, inNewSession] {
        if (inNewSession)
            host->designPlanInNewSession(id);
        else
            host->designPlan(id);
    }, Qt::QueuedConnection);
}

} // namespace

// Makes the combined button anew only when something it shows or captures has changed. A local
// session leads with Design and any other with Build; `hasPrompt` decides whether the main half
// can be pressed, and the help text says why when it cannot.
void PlanBar::rebuildBuildButton(bool hasPrompt, bool local, const QString &agent)
{
    const QString title = local ? QStringLiteral("Design") : QStringLiteral("Build");
    const QString help = !hasPrompt ? QStringLiteral("%1 hasn't asked to build yet").arg(agent)
        : local                     ? QStringLiteral("Design the plan on the canvas first")
                                    : QStringLiteral("Build the plan as it stands");
    const bool cut = m_cutLength.has_value();
    // Everything the button's text and lambdas depend on goes into the key. A session "s1" that is
    // not local, has a prompt and is not cut gives "Build|Build the plan as it stands|100s1". The
    // session id must be part of it, since the lambdas capture the id: without it, a button kept
    // for another session would act on the old one. Anything new that the lambdas capture belongs
    // here too.
    const QString key = title + u'|' + help + u'|' + QString::number(hasPrompt) + QString::number(local) + QString::number(cut) + m_sessionId;
    if (key == m_buildKey && m_build)
        return;
    m_buildKey = key;
    delete m_build;
    // Copies for the lambdas below, so that they don't reach into the bar's members, which change
    // with the next show().
    const QString id = m_sessionId;
    PlanHost *host = m_host;
    m_build = new ToolComboButton(
        title, help, true, hasPrompt, QStringLiteral("Other ways to design or build"),
        [host, id, local] {
            if (local)
                designLater(host, id, false);
            else
                host->buildPlan(id, PlanBuild::acceptEdits);
        },
        [host, id, local, cut](QMenu *menu) {
            // A new session is handed the plan's text: a plan kept cut short would reach it
            // without its end.
            const QString tooLong = QStringLiteral("This plan is too long to hand to a new session from here.");
            // QMenu shows no tooltips on its actions unless told to, and the reason for a disabled
            // entry is given only there.
            menu->setToolTipsVisible(true);
            QAction *design = menu->addAction(QStringLiteral("Design"));
            // Both Design entries need a local session, and the ones that open a new session also
            // need a whole plan. For a session elsewhere with a whole plan, both Design entries
            // are disabled while both Build entries can be used.
            design->setEnabled(local);
            QObject::connect(design, &QAction::triggered, host, [host, id] { designLater(host, id, false); });
            QAction *designNew = menu->addAction(QStringLiteral("Design in a New Session"));
            designNew->setEnabled(local && !cut);
            if (cut)
                designNew->setToolTip(ui::plainTip(tooLong));
            QObject::connect(designNew, &QAction::triggered, host, [host, id] { designLater(host, id, true); });
            menu->addSeparator();
            addPrototypeMenuItems(menu);
            menu->addSeparator();
            QObject::connect(menu->addAction(QStringLiteral("Build")), &QAction::triggered, host,
                             [host, id] { host->buildPlan(id, PlanBuild::acceptEdits); });
            QAction *buildNew = menu->addAction(QStringLiteral("Build in a New Session"));
            buildNew->setEnabled(!cut);
            if (cut)
                buildNew->setToolTip(ui::plainTip(tooLong));
            QObject::connect(buildNew, &QAction::triggered, host, [host, id] { host->buildPlanInNewSession(id); });
        },
        m_buildSlot);
    m_build->setObjectName(QStringLiteral("PlanBuildButton"));
    ui::tagComponent(m_build, QStringLiteral("PlanBuildButton"));
    m_buildSlot->layout()->addWidget(m_build);
}

// Fills the menu from the state of the last show() and returns it, so the entries can also be read
// without opening it. clear() comes first because every opening adds all entries again; it deletes
// the actions the menu owns.
QMenu *PlanBar::moreMenu()
{
    m_menu->clear();
    // A bar too narrow for the Preview / Markdown switch offers the other view here.
    if (m_switch->isHidden()) {
        const bool markdown = m_switch->selection().toBool();
        m_menu->addAction(markdown ? QStringLiteral("Preview") : QStringLiteral("Markdown"), this, [this, markdown] { choose(!markdown); });
        m_menu->addSeparator();
    }
    QAction *copy = m_menu->addAction(QStringLiteral("Copy Markdown"), this, &PlanBar::copyMarkdown);
    copy->setEnabled(m_planFile.has_value() && !m_cutLength);
    m_menu->setToolTipsVisible(true);
    if (m_cutLength)
        copy->setToolTip(QStringLiteral("This plan is too long to copy here."));
    // Offered only when the session's link is the local one. The test for null comes first, as two
    // missing links would otherwise compare equal.
    MacLink *holder = m_host->link(m_sessionId);
    if (m_planFile && holder && holder == m_host->localLink())
        m_menu->addAction(QStringLiteral("Show in Files"), this, &PlanBar::showInFiles);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Close Plan"), this, &PlanBar::closePlan);
    return m_menu;
}

// Decides whether the view switch has room, by comparing the bar's width with the least width the
// row needs with the switch in it.
void PlanBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Short of room for every control, the Preview / Markdown switch goes first (its choice
    // stays in the ··· menu), so that no control runs into another.
    const int switchRoom = m_switch->sizeHint().width() + layout()->spacing();
    // A hidden widget doesn't count in the layout's minimum, so its room is added back and the
    // question stays the same in both states: would the row fit with the switch? If the row needs
    // 400 without it and the switch takes 168 with its spacing, a hidden switch returns at 568 or
    // more. Leaving the addition out would show it at 400, where it doesn't fit, and hide it again
    // at the next resize.
    const int least = layout()->minimumSize().width() + (m_switch->isHidden() ? switchRoom : 0);
    // The two are equal exactly when the switch is in the wrong state: hidden though it fits, or
    // shown though it doesn't. Otherwise setVisible() is not called, which spares the layout
    // another pass.
    if (const bool fits = least <= width(); m_switch->isHidden() == fits)
        m_switch->setVisible(fits);
}

// Only the host is told. The choice is kept there by session and reaches the switch and the editor
// through the next refresh, so the switch and the menu entry share one path.
void PlanBar::choose(bool markdown)
{
    m_host->setShowsMarkdown(m_sessionId, markdown);
}

// The text is the file's as show() last received it, not the editor's, where typing may still be
// waiting for its save.
void PlanBar::copyMarkdown()
{
    // Only the whole plan is copied: the beginning of a cut one would pass for all of it.
    if (m_planFile && !m_cutLength)
        QGuiApplication::clipboard()->setText(m_planFile->text);
}

void PlanBar::showInFiles()
{
    if (m_planFile)
        revealInFiles(m_planFile->path());
}

// The tab is closed within a group, and the group is looked for in order: that of the plan's
// session, then the key tool window's, then the selected one. A later choice is asked for only if
// the earlier ones give nothing, and with none at all the tab stays open.
void PlanBar::closePlan()
{
    std::optional<QString> group;
    if (const auto session = m_host->planSession(m_tab))
        group = groupKey(*session);
    else if (const auto window = m_host->keyToolWindowGroup())
        group = window;
    else
        group = m_host->selectedGroup();
    if (group)
        m_host->closeTab(m_tab, *group);
}

// ---- pane ------------------------------------------------------------------------------------

PlanPane::PlanPane(QString group, ToolTab tab, PlanHost *host, QWidget *parent)
    : QWidget(parent), m_group(std::move(group)), m_tab(std::move(tab)), m_host(host), m_watch(new Watcher([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("PlanPane"));
    ui::tagComponent(this, QStringLiteral("PlanPane"));
    setAccessibleName(QStringLiteral("Plan"));
    setAutoFillBackground(true);
    ui::setThemedColor(this, QPalette::Window, ui::Palette::background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PlanBar(host, this);
    column->addWidget(m_bar);
    column->addWidget(new ui::Hairline(Qt::Horizontal, this));
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    m_body = new QStackedWidget(this);
    middle->addWidget(m_body, 1);
    // The column is made only when the host has a comments context, so refresh() tests
    // m_commentsSlot before handing it the plan's text.
    if (CommentsContext *comments = host->commentsContext()) {
        m_commentsSlot = new CommentsColumnSlot(comments, m_group, m_tab, this);
        middle->addWidget(m_commentsSlot);
    }
    column->addLayout(middle, 1);
    m_waiting = new PlanWaiting(m_body);
    m_body->addWidget(m_waiting);
    m_editorBox = new QWidget(m_body);
    auto *box = new QVBoxLayout(m_editorBox);
    box->setContentsMargins(0, 0, 0, 0);
    m_tooLong = new QLabel(m_editorBox);
    m_tooLong->setTextFormat(Qt::PlainText);
    m_tooLong->setWordWrap(true);
    m_tooLong->setObjectName(QStringLiteral("PlanTooLong"));
    ui::tagComponent(m_tooLong, QStringLiteral("PlanTooLong"));
    m_tooLong->setFont(ui::Typography::caption.font());
    m_tooLong->setContentsMargins(16, 8, 16, 8);
    ui::setThemedStyleSheet(m_tooLong, QStringLiteral("QLabel { color: %1; background: %2; }"),
                            {ui::Palette::goldText, ui::Palette::goldWash});
    m_tooLong->hide();
    box->addWidget(m_tooLong);
    m_editor = new PlanTextEdit(m_editorBox);
    box->addWidget(m_editor);
    m_body->addWidget(m_editorBox);
    m_coordinator = new PlanEditorCoordinator(m_editor, this);
    // The session comes with the signal and is not read from the pane: a save that waited belongs
    // to the session it was typed in. The link is looked up when the edit arrives, so the text
    // goes to the link that session has by then.
    connect(m_coordinator, &PlanEditorCoordinator::edited, this, [host = m_host](const QString &id, const QString &text) {
        if (MacLink *holder = host->link(id); holder && holder->client<MacPlans>())
            holder->client<MacPlans>()->write(text, id);
    });
    connect(m_editor, &PlanTextEdit::commentOpened, this, &PlanPane::openComment);

    // This label is in no layout. It floats over the editor, and placeRefusal() gives it its size
    // and place.
    m_refusal = new QLabel(m_editorBox);
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setObjectName(QStringLiteral("PlanRefusal"));
    ui::tagComponent(m_refusal, QStringLiteral("PlanRefusal"));
    m_refusal->setFont(ui::Typography::caption.font());
    m_refusal->setContentsMargins(12, 6, 12, 6);
    ui::setThemedStyleSheet(m_refusal, QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; }"),
                            {ui::Palette::goldText, ui::Palette::goldWash});
    m_refusal->hide();

    // A click anywhere on the pane puts the keyboard focus in the toolbox.
    installEventFilter(this);
    // A text edit receives its mouse presses on its viewport, so a filter on the editor itself
    // would miss clicks in the text.
    m_editor->viewport()->installEventFilter(this);
    m_bar->installEventFilter(this);
    // refresh() watches anew only when the link differs from the one it holds. A plan that starts
    // without a link would never get there, so the host and the comments are watched here first.
    watchLink(nullptr);
    refresh();
}

// The pane can be destroyed while it still follows its session, so the follow is given up here as
// well. After a hide this does nothing more.
PlanPane::~PlanPane() { unfollow(); }

QString PlanPane::sessionId() const { return sessionOf(m_tab); }

bool PlanPane::showsEditor() const { return m_body->currentWidget() == m_editorBox; }

QString PlanPane::tooLongWords(qint64 length)
{
    // The C locale leaves out group separators by default. Resetting its options brings them back,
    // so 1234567 reads "1,234,567" whatever the computer's language, in keeping with the English
    // sentence around it.
    QLocale digits = QLocale::c();
    digits.setNumberOptions(QLocale::DefaultNumberOptions);
    return QStringLiteral("This plan is too long to edit here (%1 characters in all), so it is read-only; "
                          "it can't be copied or handed to a new session from here either.")
        .arg(digits.toString(length));
}

QString PlanPane::refusal() const { return m_refusal->isHidden() ? QString() : m_refusal->text(); }

// Starts over with every source, since stop() comes first: the host and the comments context have
// to be watched again too, even when there is no link. Each signal watched here leads to a full
// refresh().
void PlanPane::watchLink(MacLink *link)
{
    m_watch->stop();
    m_watch->watch(m_host, &PlanHost::changed);
    // Threads, the open thread and the published list come through the comments' context.
    if (CommentsContext *comments = m_host->commentsContext())
        m_watch->watch(comments, &CommentsContext::changed);
    if (!link)
        return;
    m_watch->watch(link, &MacLink::sessionsChanged);
    m_watch->watch(link, &MacLink::promptsChanged);
    m_watch->watch(link, &MacLink::clientsChanged);
    if (MacPlans *plans = link->client<MacPlans>()) {
        m_watch->watch(plans, &MacPlans::filesChanged);
        m_watch->watch(plans, &MacPlans::refusalsChanged);
        m_watch->watch(plans, &MacPlans::isOfferedChanged);
    }
    if (MacPublishing *publishing = link->client<MacPublishing>()) {
        m_watch->watch(publishing, &MacPublishing::linksChanged);
        m_watch->watch(publishing, &MacPublishing::isOfferedChanged);
    }
}

// Reads everything afresh and may run at any time and any number of times; it relies on the bar
// and the coordinator to do little when nothing changed. The order matters: the link is settled
// first, and the published link is found before commentPassages() uses its token.
void PlanPane::refresh()
{
    const QString id = sessionId();
    MacLink *link = id.isEmpty() ? nullptr : m_host->link(id);
    if (link != m_link) {
        m_link = link;
        watchLink(link);
        // A hidden pane doesn't follow the new link yet; showEvent() does so once it is shown.
        if (isVisible())
            follow(link);
    }
    const auto session = m_host->planSession(m_tab);
    const auto file = m_host->planFile(m_tab);
    // The session's own plan state decides when there is one, and the file's flag counts only
    // without it. If the session says false and the file says true, the plan is not being written.
    const bool writing = session && session->plan ? session->plan->writing : file ? file->writing : false;
    const bool markdown = m_host->showsMarkdown(id);
    // Both are cleared before the lookup, so a plan that is no longer published leaves no old
    // token behind for commentPassages() and openComment().
    m_publishedToken.reset();
    m_publishedBy = nullptr;
    if (CommentsContext *comments = m_host->commentsContext())
        if (const auto published = comments->publishedLink(m_tab, m_group)) {
            m_publishedToken = published->published.token;
            m_publishedBy = published->link;
        }
    m_bar->show(m_tab, file, markdown);
    if (m_commentsSlot)
        m_commentsSlot->setPlanText(file ? std::optional<QString>(file->text) : std::nullopt);
    // Without a file the coordinator is not called, so the editor behind the waiting message keeps
    // the text and state it had.
    if (!file) {
        m_waiting->show(session, link && link->client<MacPlans>() && link->client<MacPlans>()->isOffered());
        m_body->setCurrentWidget(m_waiting);
        m_refusal->hide();
        return;
    }
    m_body->setCurrentWidget(m_editorBox);
    // A plan kept cut short is only its beginning: it reads, but takes no typing, which would
    // be saved over the whole plan.
    const std::optional<qint64> cut = link && link->client<MacPlans>() ? link->client<MacPlans>()->cutLength(id) : std::nullopt;
    m_tooLong->setVisible(cut.has_value());
    if (cut)
        m_tooLong->setText(tooLongWords(*cut));
    // Handing over the text on every refresh is fine even in the middle of typing, because the
    // coordinator merges it with a waiting edit. Being written and being cut go in separately: the
    // first lock ends with the writing, the second lasts.
    m_coordinator->update(file->text, writing, cut.has_value(), markdown, id, commentPassages());
    std::optional<QString> refused;
    if (link && link->client<MacPlans>())
        if (const auto it = link->client<MacPlans>()->refusals().find(id); it != link->client<MacPlans>()->refusals().end())
            refused = it->second;
    m_refusal->setVisible(refused.has_value());
    if (refused) {
        // The text is set before placing, as the label's size follows from its words.
        m_refusal->setText(*refused);
        placeRefusal();
    }
}

// Gives the passages to mark in the text, or none when the plan isn't published, its link has no
// comments or no thread list is kept under the token. The token is the one refresh() stored, so
// this must run after that step.
std::vector<PlanCommentPassage> PlanPane::commentPassages() const
{
    CommentsContext *context = m_host->commentsContext();
    if (!context || !m_publishedToken)
        return {};
    const auto published = context->publishedLink(m_tab, m_group);
    if (!published || !published->comments)
        return {};
    const auto &all = published->comments->threads();
    const auto threads = all.find(*m_publishedToken);
    if (threads == all.end())
        return {};
    return PlanCommentPassage::passages(threads->second, context->activeThread(*m_publishedToken));
}

// Uses the token and link stored by the last refresh(), the same ones the marked passages were
// made from. If the plan is no longer published by then, the click does nothing.
void PlanPane::openComment(const QString &thread)
{
    CommentsContext *context = m_host->commentsContext();
    if (!context || !m_publishedToken)
        return;
    context->showThread(thread, *m_publishedToken, m_publishedBy, m_group, m_tab);
}

void PlanPane::placeRefusal()
{
    m_refusal->adjustSize();
    const QSize s = m_refusal->sizeHint();
    // Centred, 16 above the lower edge of the editor's box. In a box of 600 by 400, a label of 200
    // by 28 goes to x = 200 and y = 400 - 28 - 16 = 356.
    m_refusal->setGeometry((m_editorBox->width() - s.width()) / 2, m_editorBox->height() - s.height() - 16, s.width(), s.height());
    // The editor is a sibling widget that covers the same area, so the label has to be lifted
    // above it to be seen.
    m_refusal->raise();
}

// Called from both refresh() and showEvent(). The early return for the same link keeps those calls
// from following twice, which a single unfollow() would not balance. m_followed is set only after
// a real follow, so a link without a plans client is tried again at the next call.
void PlanPane::follow(MacLink *link)
{
    if (m_followed == link)
        return;
    unfollow();
    if (!link || !link->client<MacPlans>())
        return;
    link->client<MacPlans>()->follow(sessionId());
    m_followed = link;
}

void PlanPane::unfollow()
{
    // Goes by m_followed and not m_link: when the link changes, refresh() has already put the new
    // one in m_link, while the follow to be ended is on the old one.
    if (m_followed && m_followed->client<MacPlans>())
        m_followed->client<MacPlans>()->unfollow(sessionId());
    m_followed = nullptr;
}

void PlanPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow(m_link);
}

// The counterpart of showEvent(): a pane out of sight gives up its follow and takes it up again
// when shown.
void PlanPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    unfollow();
}

void PlanPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the refusal label, so it has to be placed again at each new size. A hidden
    // one is placed when refresh() shows it.
    if (!m_refusal->isHidden())
        placeRefusal();
}

bool PlanPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_host->focusToolbox();
    // The base class returns false, so the press still reaches the widget that was clicked: the
    // caret moves and buttons work as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel::views
