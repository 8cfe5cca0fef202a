// The walk-through's pages, one a step: welcome, setting up this computer, the agents, the
// projects to pin, voice and the last page; OnboardingViews.cpp holds the walk-through around them.
// Of the application it uses: `environment()`, `links()`, `runtime()`.

#include "App/OnboardingViews.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/RootView.h"
#include "App/SetUpProgress.h"
#include "App/Links.h"
#include "Features/Launcher/Model/OpenInTerminal.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Views/OnboardingKit.h"
#include "Features/Onboarding/Views/OnboardingPairCard.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"
#include "Link/MacLink.h"
#include "UI/Controls/CheckMark.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"
#include "UI/Icons.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <QCoroTimer>

namespace quorvel {

using namespace onboarding;
namespace P = ui::Palette;
namespace T = ui::Typography;
using Kind = ui::CapsuleButtonStyle::Kind;

namespace {

// Makes a plain widget with a vertical layout whose margins are zero except the top one. add() and
// the rebuild methods below cast the layout of such a widget back to QVBoxLayout without a check,
// so the layout type made here has to stay. With no parent given, the widget belongs to nobody
// until it is put in a layout or page.
QWidget *column(int spacing, QWidget *parent = nullptr, int top = 0)
{
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, top, 0, 0);
    l->setSpacing(spacing);
    return w;
}

// Empties a layout and deletes its widgets at once, so a rebuilt area holds only the new rows.
void clearNow(QLayout *layout)
{
    // takeAt() removes the item from the layout before anything is deleted, so the loop ends when
    // the layout has no first item left. The layout item does not own its widget, which is why
    // both are deleted. A spacer has no widget, and deleting null does nothing. Widgets inside a
    // nested layout would not be reached, so rows are added here as whole widgets.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The column must have a QVBoxLayout, as column() makes, since the cast is unchecked. With no
// alignment given the child fills the width; passing one, such as Qt::AlignHCenter, keeps it at
// its own size in that place.
void add(QWidget *col, QWidget *child, Qt::Alignment align = {}) { static_cast<QVBoxLayout *>(col->layout())->addWidget(child, 0, align); }

LearnFact *fact(const char *point, const char *rest) { return new LearnFact(QString::fromUtf8(point), QString::fromUtf8(rest)); }

// The stored voice settings, as the command center reads them; no provider when nothing is stored.
VoiceConfig storedVoiceConfig() { return VoiceConfig::load(*SettingsStore::standard()); }

std::optional<QString> eyebrowOf(OnboardingStep s) { return onboardingStep::eyebrow(s); }

// ---- welcome -------------------------------------------------------------------------------

QWidget *welcomeStep()
{
    auto *learn = new LearnPanel(QStringLiteral("How to read a session"));
    struct Row {
        const char *point, *rest;
        SessionStatus status;
        std::optional<WaitingFor> waiting;
    };
    // The amber and green rows share SessionStatus::waiting; the WaitingFor value is what tells
    // them apart. The working and idle rows have nothing to wait for and leave it empty. The
    // sentences name colours, so a change to the glyph's colours has to be followed here.
    const Row rows[] = {{"Amber needs you.", "The agent asked a question or wants a permission.", SessionStatus::waiting, WaitingFor::answer},
                        {"Green is done.", "It finished and waits for you to look.", SessionStatus::waiting, WaitingFor::done},
                        {"Blue is working.", "Nothing to do; go and do something else.", SessionStatus::working, std::nullopt},
                        {"Grey is idle.", "Ready for your next prompt.", SessionStatus::idle, std::nullopt}};
    for (const Row &r : rows) {
        auto *mark = new pane::StatusGlyph(r.status, 13, r.waiting, false);
        // A sample, named by its colour's sentence: the two waiting dots read alike otherwise.
        mark->setAccessibleName(QString::fromUtf8(r.point));
        learn->add(new LearnFact(QString::fromUtf8(r.point), QString::fromUtf8(r.rest), mark));
    }
    // Unlike the other pages, this one passes true first, has no eyebrow and gives nullptr where
    // they give their column of controls, so the learn panel is its whole content. It needs
    // neither the application nor the model, and has no parent yet.
    auto *page = new OnboardingPage(true, std::nullopt, QStringLiteral("Every agent you run, in one window"),
                                    QStringLiteral("Quorvel shows each Claude Code and Codex session on this computer: what it is doing, and what it needs "
                                                   "from you. Your phone shows the same, wherever you are."),
                                    nullptr, learn);
    ui::tagComponent(page, QStringLiteral("WelcomeStep"));
    return page;
}

// ---- set-up --------------------------------------------------------------------------------

class Chip : public QWidget {
public:
    // The label becomes a child of the chip and is inset by 10 at each side, while the height is
    // fixed at 28, so the chip's width follows its text and chips in a row line up.
    Chip(const QString &t, bool emphasised, QWidget *parent = nullptr) : QWidget(parent), m_emphasised(emphasised)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(10, 0, 10, 0);
        l->addWidget(text(t, T::footnote, P::ink, false, this));
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are looked up at each paint rather than stored, so a repaint uses what the
        // palette holds at that time. The emphasis changes both the fill and the outline. Child
        // widgets are painted after their parent, so the label lies on top of this background.
        ui::paintRounded(this, 8, m_emphasised ? P::goldWash.current() : P::sunken.current(), m_emphasised ? P::gold.color() : P::lineStrong.current());
    }

private:
    bool m_emphasised;
};

QWidget *helperPicture()
{
    auto *w = column(6, nullptr, 4);
    // column() can only set a top margin, so the margins are set again here to give the picture
    // the same 4 below as above.
    w->layout()->setContentsMargins(0, 4, 0, 4);
    auto *chips = new QWidget(w);
    auto *cl = new QHBoxLayout(chips);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(8);
    // Equal stretches before and after the chips share the spare width, which keeps the three of
    // them together in the middle, above the arrow and the wide chip.
    cl->addStretch(1);
    for (const char *t : {"This app", "Your terminal", "Your phone"})
        cl->addWidget(new Chip(QString::fromUtf8(t), false, chips));
    cl->addStretch(1);
    add(w, chips);
    auto *arrow = new ui::IconImage(ui::Iconoir::arrowDown, 12, w);
    arrow->setColor(P::inkMuted);
    add(w, arrow, Qt::AlignHCenter);
    add(w, new Chip(QStringLiteral("Quorvel CLI \u00B7 running your sessions"), true, w), Qt::AlignHCenter);
    w->setObjectName(QStringLiteral("HelperPicture"));
    return w;
}

// Shows how far the set-up has come and, where there is one, the command to run by hand. rebuild()
// works both out from the runtime's phase, the installer's state and the service's version through
// SetUpProgress, and redraws only when the outcome differs from what is on screen.
class SetUpStep : public QWidget {
public:
    SetUpStep(Application *app, OnboardingModel *model) : m_runtime(app->runtime()), m_model(model)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        m_ask = column(14);
        auto *learn = new LearnPanel(QStringLiteral("What the Quorvel CLI is"));
        learn->add(helperPicture());
        learn->add(fact("It runs your agents.", "Each session is a terminal it opened on this computer, with Claude Code, Codex or a shell inside."));
        learn->add(fact("Sessions outlive this window.", "Quit Quorvel and they keep working; open it again and they are there."));
        learn->add(fact("It stays on this computer.", "A background service installed with Homebrew, open source. Nothing of it runs on a server of ours."));
        learn->add(fact("Your phone reaches it encrypted,", "end to end, at home or away."));
        learn->add(fact("It is a command too.", "quorvel in any terminal starts, checks or updates it."));
        auto *page = new OnboardingPage(false, eyebrowOf(OnboardingStep::setUp), QStringLiteral("Set up this computer"),
                                        QStringLiteral("This window only shows your agents. They run in the Quorvel CLI: a small background service on this "
                                                       "computer that starts each one in its own terminal session, watches it, and keeps it going when "
                                                       "this window is closed."),
                                        m_ask, learn, this);
        ui::tagComponent(page, QStringLiteral("SetUpStep"));
        l->addWidget(page);
        // These three signals cover the three inputs of rebuild(): phase, version and installer
        // state. An input added there needs its signal connected here, or the page would go on
        // showing the old rows. The direct call at the end draws the first state, for which no
        // signal may come.
        connect(&m_runtime, &Runtime::phaseChanged, this, [this] { rebuild(); });
        connect(&m_runtime, &Runtime::daemonVersionChanged, this, [this] { rebuild(); });
        connect(model->installer(), &HelperInstaller::stateChanged, this, [this] { rebuild(); });
        rebuild();
    }

private:
    void rebuild()
    {
        // The model is held by a QPointer because a runtime signal can still arrive after the
        // model has been deleted; the page then stays as it was last drawn.
        if (!m_model)
            return;
        const auto phase = m_runtime.phase();
        const auto installer = m_model->installer()->state();
        const auto rows = SetUpProgress::rows(phase, installer, m_runtime.daemonVersion());
        const auto command = SetUpProgress::command(phase, installer);
        // The signals may fire without changing what is shown, and skipping those keeps the
        // widgets in place. m_built is needed for the first pass: an empty row list with no
        // command equals the initial values of m_rows and m_command, and would otherwise count as
        // already drawn.
        if (rows == m_rows && command == m_command && m_built)
            return;
        m_built = true;
        // Compared before m_command is overwritten below; after that assignment the two would be
        // equal whatever had changed.
        const bool sameCommand = command == m_command;
        m_rows = rows;
        m_command = command;
        auto *l = static_cast<QVBoxLayout *>(m_ask->layout());
        // Takes everything out of the layout, yet keeps the command block alive if its command is
        // unchanged. A widget taken from a layout keeps its parent, so the block stays a child of
        // m_ask and can be put back further down. The other widgets go once control returns to the
        // event loop.
        while (QLayoutItem *item = l->takeAt(0)) {
            if (item->widget() && (item->widget() != m_commandBlock || !sameCommand))
                item->widget()->deleteLater();
            delete item;
        }
        auto *rowsBox = column(8, m_ask, 4);
        rowsBox->setObjectName(QStringLiteral("SetUpRows"));
        // Marks are numbered from 1 while the index starts at 0, so rows[0] gets the number 1 and
        // rows[2] the number 3. The row's fourth argument is true for a waiting mark alone.
        for (size_t i = 0; i < rows.size(); ++i)
            add(rowsBox, new OnboardingRow(rows[i].title, rows[i].detail, false, rows[i].mark == OnboardingMarkKind::waiting,
                                           new OnboardingStepMark(int(i) + 1, rows[i].mark, 26), nullptr));
        l->addWidget(rowsBox);
        // A new block is made when the command changed. If it did not change and there is no
        // block, both the old and the new command are empty, and the inner test then builds
        // nothing. If the command is the same and the block exists, this part is skipped and the
        // existing widget is used again.
        if (!sameCommand || !m_commandBlock) {
            // A block dropped in the loop above is already waiting for deletion, so the pointer is
            // cleared even when no new command follows. Otherwise the test at the end would put
            // the dying widget back in the layout.
            m_commandBlock = nullptr;
            if (command) {
                m_commandBlock = column(8, m_ask);
                QLabel *caption;
                if (command->homebrewFirst) {
                    // The label is given a function and not a finished string, because the colours
                    // are written into the HTML. Each call of the function reads the palette anew,
                    // so the text can be made again with other colours.
                    caption = new ThemedRichLabel(
                        [] {
                            return QStringLiteral("<span style=\"color:%1\">Install Homebrew from <a style=\"color:%2\" href=\"https://brew.sh\">brew.sh</a>, "
                                                  "then run this in a terminal. This window picks the Quorvel CLI up by itself once it answers.</span>")
                                .arg(P::inkSecondary.current().name(), P::ink.current().name());
                        },
                        T::footnote);
                    // Without this a QLabel only emits linkActivated when its link is clicked, and
                    // nothing here listens to that signal.
                    caption->setOpenExternalLinks(true);
                } else {
                    caption = text(QStringLiteral("Or run this in a terminal. This window picks the Quorvel CLI up by itself once it answers."), T::footnote,
                                   P::inkSecondary);
                }
                caption->setObjectName(QStringLiteral("CommandCaption"));
                add(m_commandBlock, caption);
                add(m_commandBlock, new OnboardingCommand(command->command));
            }
        }
        // Runs for a new block and for a kept one alike, since the loop above emptied the layout.
        // The rows were added first, so the command stays below them.
        if (m_commandBlock)
            l->addWidget(m_commandBlock);
    }

    Runtime &m_runtime;
    QPointer<OnboardingModel> m_model;
    QWidget *m_ask;
    // Owned by m_ask through the widget tree; null while there is no command to show. It may live
    // through several rebuilds, unlike the rows.
    QWidget *m_commandBlock = nullptr;
    // The rows and the command as last drawn, kept so that rebuild() can tell whether a signal
    // changed anything visible.
    std::vector<SetUpProgress::Row> m_rows;
    std::optional<SetUpProgress::HandCommand> m_command;
    bool m_built = false;
};

// ---- agents --------------------------------------------------------------------------------

class AgentsStep : public QWidget {
public:
    // Lists the coding agents found on this computer. While the page is visible, loop() keeps
    // asking the model to check again; the answers are not returned to the loop but reach the page
    // through the model's two signals, which call rebuild().
    explicit AgentsStep(OnboardingModel *model) : m_model(model)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        auto *ask = column(14);
        m_area = column(8, ask, 4);
        m_area->setObjectName(QStringLiteral("AgentArea"));
        add(ask, m_area);
        m_footnote = text(QString(), T::footnote, P::inkMuted);
        m_footnote->setObjectName(QStringLiteral("AgentsFootnote"));
        add(ask, m_footnote);
        auto *learn = new LearnPanel(QStringLiteral("Good to know"));
        auto *picture = new LearnPicture;
        picture->add(new OnboardingSessionRow(AgentKind::claude(), QStringLiteral("Fix push retry backoff"), QStringLiteral("Working"), P::blue,
                                              SessionStatus::working, std::nullopt, QStringLiteral("Claude Code \u00B7 running the tests"), true));
        picture->add(new OnboardingSessionRow(AgentKind::codex(), QStringLiteral("Rate limit tests"), QStringLiteral("Done"), P::green,
                                              SessionStatus::waiting, WaitingFor::done, QStringLiteral("Codex \u00B7 added six tests, they pass"), false));
        learn->add(picture);
        learn->add(fact("Your own accounts.", "Each agent keeps its sign-in and its plan. Quorvel adds none."));
        learn->add(fact("Pick per session.", "One folder can run Claude Code and Codex side by side."));
        learn->add(fact("The same agent as in a terminal.", "Open any session there too; both stay in step."));
        auto *page = new OnboardingPage(false, eyebrowOf(OnboardingStep::agents), QStringLiteral("Your coding agents"),
                                        QStringLiteral("Quorvel runs the Claude Code and Codex already on this computer, signed in as you. One is enough."), ask,
                                        learn, this);
        ui::tagComponent(page, QStringLiteral("AgentsStep"));
        l->addWidget(page);
        // Two signals, because the area has a state for a list of agents and another for a service
        // that cannot check them; either change has to replace what is shown.
        connect(model, &OnboardingModel::agentsChanged, this, [this] { rebuild(); });
        connect(model, &OnboardingModel::agentsUncheckedChanged, this, [this] { rebuild(); });
        rebuild();
    }

protected:
    // The counter makes sure that an older loop stops. Say the page is shown (1), hidden (2) and
    // shown again (3) during one pause: the first loop wakes with 1, finds 3 and ends, and the
    // loop started with 3 goes on alone. Without the step on hiding, the checks would continue
    // behind another page.
    void showEvent(QShowEvent *) override { loop(++m_generation); }
    void hideEvent(QHideEvent *) override { ++m_generation; }

private:
    QCoro::Task<> loop(int generation)
    {
        // The page can be deleted while this coroutine is suspended, so members are reached
        // through this guarded pointer and not through `this`. It has to be tested after each
        // co_await before anything else is read.
        QPointer<AgentsStep> self(this);
        while (self && generation == self->m_generation && self->m_model) {
            // The pause starts when the check has ended, so a slow check delays the next one and
            // two checks of the same loop cannot overlap.
            co_await self->m_model->checkAgents();
            if (!self || generation != self->m_generation)
                co_return;
            // No test is needed right after the pause, as the loop's condition looks at the page,
            // the generation and the model again before the next check. A page hidden during the
            // pause is therefore noticed only when the pause is over, and no further check is
            // made.
            co_await QCoro::sleepFor(OnboardingTimings::agentsPause);
        }
    }

    void rebuild()
    {
        if (!m_model)
            return;
        auto *l = static_cast<QVBoxLayout *>(m_area->layout());
        clearNow(l);
        const auto &agents = m_model->agents();
        // Three cases in order: a list, if there is one, wins even when the unchecked flag is set;
        // next comes the notice that the service is too old; with neither, the check is still
        // under way and the row with the working mark is shown.
        if (agents) {
            for (const AgentSetup &a : *agents)
                l->addWidget(agentRow(a));
        } else if (m_model->agentsUnchecked()) {
            auto *t = text(QStringLiteral("This computer's Quorvel CLI is too old to check them. Update it with quorvel update, or go on: a session says so "
                                          "if its agent is missing."),
                           T::footnote, P::inkSecondary);
            t->setObjectName(QStringLiteral("TooOld"));
            l->addWidget(t);
        } else {
            l->addWidget(new OnboardingRow(QStringLiteral("Looking for your agents"), QStringLiteral("On this computer"), false, true,
                                           new OnboardingMark(OnboardingMarkKind::working, 18), nullptr));
        }
        // A missing list means the answer is not known yet, which is different from no agent being
        // ready. The hint about installing or signing in therefore appears only after a check has
        // given a list.
        const bool noneReady = agents && !AgentSetup::anyReady(*agents);
        m_footnote->setText(noneReady ? QStringLiteral("Install or sign in to one and this screen picks it up by itself.")
                                      : QStringLiteral("A plain shell session always works too."));
    }

    // Builds one row whose words and trailing control follow from the agent's state: a button that
    // opens a terminal with the matching command where something is left to do, and otherwise a
    // word for the state. The row gets a parent when rebuild() adds it to the area.
    QWidget *agentRow(const AgentSetup &a)
    {
        QString status;
        QWidget *trailing = nullptr;
        auto button = [&](const QString &label, const QString &command, const QString &title) {
            auto *b = new ui::CapsuleButton(label, {Kind::secondary, false});
            // The command and title are captured by value. The agent they come from is a reference
            // into the model's list, which may have been replaced by the time the button is
            // clicked.
            QObject::connect(b, &QAbstractButton::clicked, b, [command, title] { openInTerminal(command, title); });
            return b;
        };
        // Being installed is tested first, since the sign-in state has no meaning for an absent
        // agent. The sign-in state is then compared with false and with true separately: an agent
        // that gave no answer matches neither and reaches the last branch, where it is called
        // installed and gets no button.
        if (!a.installed) {
            status = QStringLiteral("Not on this computer");
            trailing = button(QStringLiteral("Install\u2026"), a.install, QStringLiteral("installing ") + a.name);
        } else if (a.signedIn == false) {
            status = QStringLiteral("Installed \u00B7 not signed in");
            trailing = button(QStringLiteral("Sign In\u2026"), a.signIn, QStringLiteral("signing in to ") + a.name);
        } else if (a.signedIn == true) {
            status = QStringLiteral("Installed \u00B7 signed in");
            auto *w = new QWidget;
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            auto *word = text(QStringLiteral("READY"), {"IBMPlexSans-SmBld", 10, ui::TextStyle::caption2}, P::green, false, w);
            h->addWidget(word);
            h->addWidget(new ui::Dot(P::green, 8, false, w));
            trailing = w;
        } else {
            status = QStringLiteral("Installed \u00B7 it didn't say whether it is signed in");
            trailing = text(QStringLiteral("INSTALLED"), {"IBMPlexSans-SmBld", 10, ui::TextStyle::caption2}, P::inkMuted, false);
        }
        auto *row = new OnboardingRow(a.name, status, false, false, new OnboardingAgentTile(a.kind), trailing);
        row->setProperty("agentKind", a.kind);
        return row;
    }

    QPointer<OnboardingModel> m_model;
    QWidget *m_area;
    ThemedLabel *m_footnote;
    int m_generation = 0;
};

// ---- projects ------------------------------------------------------------------------------

class ProjectsStep : public QWidget {
public:
    // Offers the folders of past sessions as rows to tick, plus a chooser for others.
    // Conversations go from the link to the model in take(), the model turns them into projects,
    // and its signals bring rebuild() to draw them. The rows hold no state of their own: ticks are
    // read from the model.
    ProjectsStep(Application *app, OnboardingModel *model) : m_environment(app->environment()), m_links(app->links()), m_model(model)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        auto *ask = column(14);
        m_area = column(8, ask);
        add(ask, m_area);
        auto *choose = new ui::CapsuleButton(QStringLiteral("Choose Folder\u2026"), {Kind::secondary, false});
        choose->setObjectName(QStringLiteral("ChooseFolder"));
        connect(choose, &QAbstractButton::clicked, this, [this] {
            // The chooser may give several folders, and each is picked separately. An empty list
            // does nothing. The model is tested after the chooser has returned, as it may have
            // gone while the chooser was open.
            const QStringList paths = m_environment.chooseFolders(window());
            for (const QString &p : paths)
                if (m_model)
                    m_model->pick(p);
        });
        add(ask, choose, Qt::AlignLeft);
        auto *learn = new LearnPanel(QStringLiteral("Sessions and groups"));
        auto *picture = new LearnPicture;
        auto *header = new QWidget;
        header->setFixedHeight(28);
        auto *hl = new QHBoxLayout(header);
        hl->setContentsMargins(8, 0, 8, 0);
        hl->setSpacing(8);
        auto *folder = new ui::IconImage(ui::Iconoir::folder, 13, header);
        folder->setColor(P::inkMuted);
        hl->addWidget(folder);
        hl->addWidget(text(QStringLiteral("quorvel-relay"), T::bodyStrong, P::ink, false, header));
        hl->addStretch(1);
        auto *plus = new ui::IconImage(ui::Iconoir::plus, 11, header);
        plus->setColor(P::inkMuted);
        hl->addWidget(plus);
        picture->add(header);
        picture->add(new OnboardingSessionRow(AgentKind::claude(), QStringLiteral("Fix push retry backoff"), QStringLiteral("Working"), P::blue,
                                              SessionStatus::working, std::nullopt, std::nullopt, true));
        picture->add(new OnboardingSessionRow(AgentKind::claude(), QStringLiteral("Rate limit tests"), QStringLiteral("Needs you"), P::gold,
                                              SessionStatus::waiting, WaitingFor::answer, std::nullopt, false));
        learn->add(picture);
        learn->add(fact("A session", "is one agent working in one folder."));
        learn->add(fact("A group", "is a folder's sessions, side by side as panes."));
        learn->add(fact("Any folder, any time.", "The + starts a session wherever you point it."));
        auto *page = new OnboardingPage(false, eyebrowOf(OnboardingStep::projects), QStringLiteral("What will you work on?"),
                                        QStringLiteral("Pick the folders your agents work in. They are pinned at the top whenever you start a session."), ask,
                                        learn, this);
        ui::tagComponent(page, QStringLiteral("ProjectsStep"));
        l->addWidget(page);
        // Both signals redraw the whole list, so even a single tick replaces all the rows. The
        // click handler in rebuild() depends on this and waits before it changes the model.
        connect(model, &OnboardingModel::projectsChanged, this, [this] { rebuild(); });
        connect(model, &OnboardingModel::tickedChanged, this, [this] { rebuild(); });
        rebuild();
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // The shown link is asked for at each appearance, because it may be another one than last
        // time.
        MacLink *link = m_links.shownLink();
        // Drops the connections from an earlier appearance before new ones are made. Two show
        // events without a hide between them would otherwise connect twice, and take() would run
        // twice for each signal.
        if (m_link)
            disconnect(m_link, nullptr, this, nullptr);
        m_link = link;
        if (link) {
            // Asks for the conversations; what arrives later comes in through the signal connected
            // next. The take() at the end hands over what the link already has, so the page need
            // not wait for a signal to fill.
            link->loadConversations();
            connect(link, &MacLink::conversationsChanged, this, [this] { take(); });
            connect(link, &MacLink::agentsChanged, this, [this] { take(); });
        }
        take();
    }
    void hideEvent(QHideEvent *) override
    {
        // Removes the connections from the link to this page but keeps m_link, which the next show
        // event compares against nothing and simply replaces. While hidden, the page no longer
        // feeds the model.
        if (m_link)
            disconnect(m_link, nullptr, this, nullptr);
    }

private:
    void take()
    {
        // Without a link the model gets an empty optional and not an empty list, so that having no
        // source stays distinct from a computer with no past conversations.
        if (m_model)
            m_model->takeConversations(m_link ? m_link->resumableConversations() : std::nullopt);
    }

    void rebuild()
    {
        if (!m_model)
            return;
        auto *l = static_cast<QVBoxLayout *>(m_area->layout());
        clearNow(l);
        const auto &projects = m_model->projects();
        if (projects.empty()) {
            auto *t = text(QStringLiteral("No past sessions on this computer yet. Choose the folders your agents will work in."), T::footnote, P::inkSecondary);
            t->setObjectName(QStringLiteral("NoProjects"));
            l->addWidget(t);
            return;
        }
        auto *caption = text(QStringLiteral("WHERE YOUR AGENTS HAVE WORKED BEFORE"), T::overline, P::inkMuted, false);
        caption->setContentsMargins(0, 4, 0, 0);
        l->addWidget(caption);
        // Read once for the whole list, so that the ages in all rows are measured from the same
        // moment.
        const QDateTime now = QDateTime::currentDateTime();
        MacLink *link = m_links.shownLink();
        for (const auto &choice : projects) {
            const bool ticked = m_model->ticked().contains(choice.id());
            // The link's own agent list gives the name when there is a link; without one the name
            // comes from the agent kind itself, so a row can be drawn in both cases.
            const QString agent = link ? link->agents().name(choice.agent) : choice.agent.displayName();
            // Put together as path · agent, age, with the path prepared for display relative to
            // the home folder that is passed in.
            const QString detail = ProjectChoices::displayPath(choice.path, QDir::homePath()) + QStringLiteral(" \u00B7 ") + agent + QStringLiteral(", ")
                                   + ProjectChoices::age(choice.updatedAt, now);
            // The row's title is the last part of the folder key. For a key of /src/relay the last
            // slash is at 4, and mid(5) gives relay. A key without a slash gives -1, so mid(0)
            // keeps it whole. A key ending in a slash would leave an empty title.
            QString last = ProjectChoices::folderKey(choice.path);
            last = last.mid(last.lastIndexOf(u'/') + 1);
            auto *box = new ui::CheckMark;
            box->setChecked(ticked);
            box->setAccessibleName(last);
            auto *row = new OnboardingRow(last, detail, ticked, false, box, nullptr);
            row->setProperty("folderKey", choice.id());
            row->setAccessibleDescription(ticked ? QStringLiteral("selected") : QString());
            QPointer<OnboardingModel> model = m_model;
            // Toggling makes the model signal a change, and rebuild() then deletes at once the
            // very row and box that were clicked. The queued call lets the click finish first. The
            // model is tested at the click and again when the call runs, and the choice is copied,
            // so neither depends on the row still being there.
            auto toggle = [model, choice] {
                if (model)
                    QMetaObject::invokeMethod(model, [model, choice] { if (model) model->toggle(choice); }, Qt::QueuedConnection);
            };
            // The box and the rest of the row lead to the same toggle. The row is the context
            // object of both connections, so they end when it is deleted.
            connect(box, &QAbstractButton::clicked, row, toggle);
            connect(row, &OnboardingRow::clicked, row, toggle);
            l->addWidget(row);
        }
    }

    const AppEnvironment &m_environment;
    Links &m_links;
    QPointer<OnboardingModel> m_model;
    // The link this page last connected to. It turns null by itself when the link is deleted,
    // which the tests in take() and hideEvent() rely on.
    QPointer<MacLink> m_link;
    QWidget *m_area;
};

// ---- voice ---------------------------------------------------------------------------------

class VoiceStep : public QWidget {
public:
    // Lets the person pick a voice provider and enter its key. The switch changes m_choice and the
    // stored settings, and rebuildKeyArea() then draws the area below it from those and from the
    // keys that the connected computers report. Since keys and connections change on their own,
    // followLinks() keeps the area listening to them.
    VoiceStep(Application *app, OnboardingModel *model) : m_app(app), m_links(app->links()), m_model(model)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        auto *card = new systemviews::Card(12, P::surface, ui::ThemedColor(P::lineStrong));
        auto *cl = new QVBoxLayout(card);
        cl->setContentsMargins(14, 14, 14, 14);
        cl->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(text(QStringLiteral("Talk it through"), {"IBMPlexSans-SmBld", 15, ui::TextStyle::title3}, P::ink, false));
        head->addWidget(text(QStringLiteral("speech to speech"), T::footnote, P::inkMuted, false));
        head->addStretch(1);
        cl->addLayout(head);
        cl->addWidget(text(QStringLiteral("A spoken conversation about your sessions: ask what is going on, send a prompt out loud."), T::body, P::inkSecondary));
        // The first string of each option is its value, which chosen delivers and choose()
        // compares. These values are also the ones held in m_choice, so they must be changed
        // together.
        m_switch = new ui::SegmentSwitch(QStringLiteral("Voice provider"),
                                         {ui::SegmentOption {QStringLiteral("notNow"), QStringLiteral("Not now"), {}},
                                          ui::SegmentOption {QStringLiteral("openAI"), QStringLiteral("OpenAI"), {}},
                                          ui::SegmentOption {QStringLiteral("gemini"), QStringLiteral("Gemini"), {}}},
                                         card);
        m_switch->setObjectName(QStringLiteral("VoiceProvider"));
        cl->addWidget(m_switch, 0, Qt::AlignLeft);
        m_keyArea = column(6, card);
        cl->addWidget(m_keyArea);
        // The first appearance: a provider whose key a connected computer keeps is selected.
        const VoiceConfig config = storedVoiceConfig();
        // A stored provider is not enough: without a kept key the switch stays at its initial
        // notNow, although the settings name a provider.
        if (config.provider && slot(*config.provider).keptKey())
            m_choice = *config.provider == VoiceProvider::gemini ? QStringLiteral("gemini") : QStringLiteral("openAI");
        // The selection is set before the signal is connected, so showing the stored state cannot
        // run choose(), which writes to the settings.
        m_switch->setSelection(m_choice);
        connect(m_switch, &ui::SegmentSwitch::chosen, this, [this](const QVariant &v) { choose(v.toString()); });
        auto *learn = new LearnPanel(QStringLiteral("Where your keys and your voice go"));
        auto *picture = new LearnPicture;
        auto *sample = new QWidget;
        auto *sl = new QHBoxLayout(sample);
        sl->setContentsMargins(4, 4, 4, 4);
        sl->setSpacing(12);
        auto *circle = new ui::Dot(P::gold, 52, false, sample);
        sl->addWidget(circle);
        auto *sc = new QVBoxLayout;
        sc->setSpacing(2);
        sc->addWidget(text(QStringLiteral("Listening"), T::bodyStrong, P::ink, false));
        sc->addWidget(text(QStringLiteral("$0.42 this conversation"), T::footnote, P::inkSecondary, false));
        sl->addLayout(sc, 1);
        picture->add(sample);
        learn->add(picture);
        learn->add(fact("Keys stay on this computer.", "Your phone borrows a short-lived token, never the key."));
        learn->add(fact("Your voice goes straight to the provider,", "not through Quorvel."));
        learn->add(fact("Talking it through is billed on your key", "by OpenAI or Google. The cost shows as you talk."));
        auto *page = new OnboardingPage(false, eyebrowOf(OnboardingStep::voice), QStringLiteral("Use your voice"),
                                        QStringLiteral("The mic in every prompt field writes down what you say, with nothing to set up. Talking it through takes a "
                                                       "key; change it later in settings."),
                                        card, learn, this);
        ui::tagComponent(page, QStringLiteral("VoiceStep"));
        l->addWidget(page);
        // The key area follows the computers: this computer's link is made again when it pairs,
        // and a key kept or a connection made changes what the area offers.
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&m_links, signal, this, [this] {
                // The links are followed again before the area is drawn, because a link that has
                // just been made has no connections to this page yet and its later changes would
                // be missed.
                followLinks();
                rebuildKeyArea();
            });
        followLinks();
        rebuildKeyArea();
    }

private:
    void followLinks()
    {
        // The stored handles let exactly these connections be undone without touching others
        // between the same objects. As this method runs again whenever links or clients change,
        // leaving the old ones would add one more rebuild per signal each time.
        for (const QMetaObject::Connection &c : m_followed)
            disconnect(c);
        m_followed.clear();
        // Queued: the area's own buttons may be what set the change going.
        for (MacLink *link : m_links.allLinks()) {
            m_followed.push_back(connect(link, &MacLink::connectionStateChanged, this, [this] { rebuildKeyArea(); }, Qt::QueuedConnection));
            // A new voice client of the link is followed in its place.
            m_followed.push_back(connect(link, &MacLink::clientsChanged, this, [this] {
                followLinks();
                rebuildKeyArea();
            }, Qt::QueuedConnection));
            // The provider list, with the keys each computer keeps, arrives after the connection.
            if (MacVoiceKeys *voice = link->client<MacVoiceKeys>()) {
                // The voice client can be absent, in which case there is nothing to listen to yet;
                // clientsChanged above brings this method back when the link's clients change.
                m_followed.push_back(connect(voice, &MacVoiceKeys::providersChanged, this, [this] { rebuildKeyArea(); }, Qt::QueuedConnection));
                m_followed.push_back(connect(voice, &MacVoiceKeys::isOfferedChanged, this, [this] { rebuildKeyArea(); }, Qt::QueuedConnection));
            }
        }
    }

    std::optional<VoiceProvider> storedProvider() const { return storedVoiceConfig().provider; }

    // Describes where a provider's key is kept: its id, the company's name and a function that
    // lists the links. The function runs when the slot needs the list, so a slot made earlier
    // still sees the links as they are at that time.
    VoiceKeySlot slot(VoiceProvider provider) const
    {
        // The id is openai in lower case, while the switch uses openAI for the same provider. The
        // two are compared as plain text, so one cannot stand in for the other.
        const QString id = provider == VoiceProvider::gemini ? QStringLiteral("gemini") : QStringLiteral("openai");
        // A slot is copied into button handlers and coroutines and can outlive the page, so its
        // function captures no `this`. The guarded application pointer is tested before the bare
        // Links pointer is used; once the application has gone, the list is simply empty.
        QPointer<Application> app(m_app);
        Links *known = &m_links;
        return {id, voiceKeyCompany(id), [app, known] {
                    std::vector<VoiceKeyLink> links;
                    if (app)
                        for (MacLink *link : known->allLinks())
                            links.push_back({link->id(), link->daemon().name, link->isConnected(), link->client<MacVoiceKeys>()});
                    return links;
                }};
    }

    void choose(const QString &choice)
    {
        m_choice = choice;
        m_switch->setSelection(choice);
        // Not now leaves the stored provider as it was and merely empties the key area. While a
        // key is being checked the stored provider is not changed either, as the area is drawn
        // from it.
        if (choice != QLatin1String("notNow") && !m_checking) {
            // The stored settings are loaded, one field is changed and the whole is written back,
            // so the other voice settings keep their values.
            VoiceConfig config = storedVoiceConfig();
            config.provider = choice == QLatin1String("gemini") ? VoiceProvider::gemini : VoiceProvider::openAI;
            settings::voiceConfig.set(config.encoded());
            m_error.reset();
            // Clearing the field also runs its textChanged handler, which empties m_typed.
            // Otherwise the rebuild below would put the key typed for one company into the other's
            // field.
            if (m_field)
                m_field->clear();
        }
        rebuildKeyArea();
    }

    // Draws one of four states, tested in this order: nothing for notNow, a note in the demo, the
    // connected row when a key is kept, and otherwise the field for entering one. The demo test
    // comes before the slot is looked at, so no key is read or asked for there.
    void rebuildKeyArea()
    {
        auto *l = static_cast<QVBoxLayout *>(m_keyArea->layout());
        clearNow(l);
        // clearNow() has just deleted the field. The pointer has to be null before the early
        // returns, because choose() and canConnect test it to learn whether a field exists.
        m_field = nullptr;
        if (m_choice == QLatin1String("notNow"))
            return;
        if (m_model && m_model->isDemo()) {
            l->addWidget(text(QStringLiteral("This is the demo: no key is kept."), T::footnote, P::inkMuted));
            return;
        }
        // The provider comes from the settings, not from m_choice, and falls back to OpenAI when
        // none is stored.
        const VoiceProvider provider = storedProvider().value_or(VoiceProvider::openAI);
        const VoiceKeySlot s = slot(provider);
        const QString product = provider == VoiceProvider::gemini ? QStringLiteral("Gemini") : QStringLiteral("OpenAI");
        // A kept key comes as a pair: the first part is shown beside the word Connected, the
        // second names the computer that keeps it. Returning here means that the entry field is
        // not built while a key is kept.
        if (const auto kept = s.keptKey()) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("ConnectedRow"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            h->addWidget(new OnboardingMark(OnboardingMarkKind::done, 16, row));
            h->addWidget(text(QStringLiteral("Connected"), T::bodyStrong, P::ink, false, row));
            h->addWidget(text(kept->first, T::monoMedium, P::inkSecondary, false, row));
            auto *where = text(QStringLiteral("Kept on ") + kept->second, T::footnote, P::inkMuted, false, row);
            where->setObjectName(QStringLiteral("KeptOn"));
            h->addWidget(where);
            h->addStretch(1);
            auto *forget = new OnboardingTextButton(QStringLiteral("Forget"), row);
            // The slot is captured by value, as the local one ends with this method while the
            // button stays.
            connect(forget, &QAbstractButton::clicked, this, [this, s] { forgetKey(s); });
            h->addWidget(forget);
            l->addWidget(row);
            return;
        }
        auto *entry = new QWidget;
        auto *h = new QHBoxLayout(entry);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        m_field = new QLineEdit(entry);
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setPlaceholderText(product + QStringLiteral(" API key"));
        m_field->setFont(T::monoMedium.font());
        // Restores what was typed, since a change in the links can rebuild the area in the middle
        // of typing. It is done before textChanged is connected, so the handler does not run for
        // it.
        m_field->setText(m_typed);
        h->addWidget(m_field, 1);
        if (m_checking)
            h->addWidget(new ui::MiniSpinner(16, 1.5, entry));
        auto *connectButton = new ui::CapsuleButton(QStringLiteral("Connect"), {Kind::secondary, false}, entry);
        // Everything is read at the time of the call, so the same test serves the button's first
        // state, each change of the text and the moment of connecting. It asks for no running
        // check, no problem with the slot, an existing field and a text that cleanAPIKey()
        // accepts.
        auto canConnect = [this, s] { return !m_checking && !s.keyProblem() && m_field && cleanAPIKey(m_field->text()); };
        connectButton->setEnabled(canConnect());
        connect(m_field, &QLineEdit::textChanged, connectButton, [this, connectButton, canConnect](const QString &t) {
            // connectKey() reads m_typed while canConnect reads the field, so the two have to be
            // kept equal here.
            m_typed = t;
            connectButton->setEnabled(canConnect());
        });
        // Tests again although the button is disabled when connecting is not possible: the Return
        // key in the field leads here too and does not look at the button.
        auto go = [this, s, canConnect] {
            if (canConnect())
                connectKey(s);
        };
        connect(connectButton, &QAbstractButton::clicked, this, go);
        connect(m_field, &QLineEdit::returnPressed, this, go);
        h->addWidget(connectButton);
        l->addWidget(entry);
        // A message from the last save or forget goes before the slot's own problem, so one line
        // at most is shown.
        if (const auto message = m_error ? m_error : s.keyProblem())
            l->addWidget(text(*message, T::caption, P::gold));
        const QString company = s.company;
        const QString page = provider == VoiceProvider::gemini ? QStringLiteral("https://aistudio.google.com/apikey")
                                                                : QStringLiteral("https://platform.openai.com/api-keys");
        l->addWidget(text(QStringLiteral("From your ") + company + QStringLiteral(" account (") + page + QStringLiteral("). It is checked with ") + company
                              + QStringLiteral(" first."),
                          T::footnote, P::inkMuted));
    }

    // Saves the typed key and reports the outcome in the key area. The slot is taken by value so
    // that the coroutine owns a copy: the rebuild below deletes the widgets whose handlers hold
    // the other ones.
    QCoro::Task<> connectKey(VoiceKeySlot s)
    {
        QPointer<VoiceStep> self(this);
        const auto key = cleanAPIKey(m_typed);
        if (!key)
            co_return;
        // Set before the rebuild, which reads it to add the spinner and to disable the button. It
        // also makes canConnect fail, so a second save cannot be started from the page while this
        // one runs.
        m_checking = true;
        m_error.reset();
        rebuildKeyArea();
        auto saving = s.save(*key);
        const auto failure = co_await std::move(saving);
        // The page may be deleted while the save is under way; the save itself goes on, but no
        // member may be touched afterwards.
        if (!self)
            co_return;
        m_checking = false;
        m_error = failure;
        // After a failure the text stays, and the rebuild puts it back in the field to be
        // corrected. After a success it is dropped, so the key does not reappear in the field if
        // it is forgotten later.
        if (!failure)
            m_typed.clear();
        rebuildKeyArea();
    }

    // Works like connectKey() with its own copy of the slot and the same test after the wait, but
    // sets no checking flag.
    QCoro::Task<> forgetKey(VoiceKeySlot s)
    {
        QPointer<VoiceStep> self(this);
        const auto failure = co_await s.forget();
        if (!self)
            co_return;
        // Assigned in both cases: a success gives an empty value, which removes an earlier
        // message.
        m_error = failure;
        rebuildKeyArea();
    }

    // Only a guard for the key slots' link lists, which may outlive the root.
    Application *m_app;
    Links &m_links;
    QPointer<OnboardingModel> m_model;
    // Handles of the connections made by the last followLinks(), kept so that the next one can
    // undo them.
    std::vector<QMetaObject::Connection> m_followed;
    ui::SegmentSwitch *m_switch;
    QWidget *m_keyArea;
    QLineEdit *m_field = nullptr;
    QString m_choice = QStringLiteral("notNow");
    // The text of the key field, held outside it because the field is deleted at each rebuild.
    QString m_typed;
    bool m_checking = false;
    std::optional<QString> m_error;
};

// ---- ready ---------------------------------------------------------------------------------

class ReadyStep : public QWidget {
public:
    // The last page: a summary of what has been set up, and beside it the phone pairing card and
    // the relay switch. Showing it starts refresh(), whose results come back as model signals;
    // rebuild() then redraws the summary and sets the switch from the model.
    ReadyStep(Application *app, OnboardingModel *model) : m_links(app->links()), m_model(model)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        m_summary = column(10, nullptr, 4);
        m_summary->setObjectName(QStringLiteral("ReadySummary"));
        auto *learnColumn = column(12);
        auto *panel = new LearnPanel(QStringLiteral("Take it with you"));
        panel->add(new OnboardingPairCard(model, model->daemon(), OnboardingPairCard::standardPollPeriod));
        auto *relay = column(4);
        auto *switchRow = new QWidget(relay);
        auto *sr = new QHBoxLayout(switchRow);
        sr->setContentsMargins(0, 0, 0, 0);
        sr->setSpacing(12);
        auto *labels = new QVBoxLayout;
        labels->setSpacing(2);
        labels->addWidget(text(QStringLiteral("Reach this computer from anywhere"), T::bodyStrong, P::ink, true, switchRow));
        labels->addWidget(text(QStringLiteral("Through Quorvel's relay, end-to-end encrypted. It never sees a screen or a prompt. Off: same Wi\u2011Fi only."),
                               T::footnote, P::inkSecondary, true, switchRow));
        sr->addLayout(labels, 1);
        m_switch = new ui::MacSwitchToggle(QString(), switchRow);
        m_switch->setObjectName(QStringLiteral("RelaySwitch"));
        m_switch->setCheckable(true);
        m_switch->setAccessibleName(QStringLiteral("Reach this computer from anywhere"));
        // Connected to clicked and not to toggled, because rebuild() calls setChecked(), which
        // emits toggled but not clicked. With toggled, a state reported by the model would be sent
        // back to it as a new wish.
        connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
            if (m_model)
                m_model->setRelay(on);
        });
        sr->addWidget(m_switch, 0, Qt::AlignVCenter);
        add(relay, switchRow);
        m_relayError = text(QString(), T::caption, P::gold, true, relay);
        m_relayError->setObjectName(QStringLiteral("RelayError"));
        add(relay, m_relayError);
        panel->add(relay);
        panel->add(fact("Answer from the couch.", "Your phone shows every session and takes your replies."));
        panel->add(fact("Later works too.", "Click this computer's name at the foot of the sidebar."));
        add(learnColumn, panel);
        auto *apps = new QWidget(learnColumn);
        auto *al = new QHBoxLayout(apps);
        al->setContentsMargins(0, 0, 0, 0);
        al->setSpacing(10);
        for (auto [label, url] : {std::pair {"Get the iPhone app", "https://apps.apple.com/app/quorvel"},
                                  std::pair {"Get the Android app", "https://play.google.com/store/apps/details?id=app.quorvel"}}) {
            auto *b = new ui::CapsuleButton(QString::fromUtf8(label), {Kind::secondary, false}, apps);
            b->setIcon(ui::icons::icon(ui::Iconoir::smartphone, 14));
            connect(b, &QAbstractButton::clicked, b, [u = QString::fromUtf8(url)] { QDesktopServices::openUrl(QUrl(u)); });
            al->addWidget(b);
        }
        al->addStretch(1);
        add(learnColumn, apps);
        auto *page = new OnboardingPage(false, eyebrowOf(OnboardingStep::ready), QStringLiteral("You're set"),
                                        QStringLiteral("Start your first session. Everything here can be changed later."), m_summary, learnColumn, this);
        ui::tagComponent(page, QStringLiteral("ReadyStep"));
        l->addWidget(page);
        // The list holds pointers to member functions and so needs them all to be of one type. A
        // signal with other parameters has to be connected separately.
        for (auto signal : {&OnboardingModel::agentsChanged, &OnboardingModel::relayChanged, &OnboardingModel::relayErrorChanged,
                            &OnboardingModel::relayWantedChanged, &OnboardingModel::tickedChanged, &OnboardingModel::projectsChanged})
            connect(model, signal, this, [this] { rebuild(); });
        rebuild();
    }

    // Turns the present state into the sentences of the summary, reading everything anew at each
    // call. The first sentence and the last are there in every case; the one on pinned projects is
    // left out when none was chosen.
    static QStringList summary(const Links &links, OnboardingModel *model)
    {
        QStringList rows {QStringLiteral("The Quorvel CLI is running in the background on this computer")};
        // Agents that have not been checked yet are treated like an empty list, so until an answer
        // arrives the summary can speak of the shell session instead.
        const auto agents = model->agents().value_or(std::vector<AgentSetup> {});
        if (const auto phrase = AgentSetup::readyPhrase(agents)) {
            // The count is needed for the grammar alone: one ready agent gives is ready, two give
            // are ready.
            const int ready = int(std::count_if(agents.begin(), agents.end(), [](const AgentSetup &a) { return a.isReady(); }));
            rows << *phrase + (ready == 1 ? QStringLiteral(" is ready") : QStringLiteral(" are ready"));
        } else {
            rows << QStringLiteral("A shell session is ready");
        }
        const QStringList chosen = model->chosenPaths();
        if (!chosen.isEmpty()) {
            QStringList names;
            for (const QString &p : chosen) {
                const QString key = ProjectChoices::folderKey(p);
                names << key.mid(key.lastIndexOf(u'/') + 1);
            }
            // With two chosen folders whose keys are /src/relay and /src/app this gives 2 projects
            // pinned: relay, app. A single one takes the singular wording.
            rows << QString::number(chosen.size()) + (chosen.size() == 1 ? QStringLiteral(" project pinned: ") : QStringLiteral(" projects pinned: "))
                        + names.join(QStringLiteral(", "));
        }
        QStringList parts;
        // A stored provider is not mentioned on its own account. The shown link must also have a
        // voice client, and that client must report a key for the provider; the nested tests check
        // these in turn, so no null link or client is used.
        const auto provider = storedVoiceConfig().provider;
        if (provider)
            if (MacLink *link = links.shownLink(); link && link->client<MacVoiceKeys>()) {
                const QString id = *provider == VoiceProvider::gemini ? QStringLiteral("gemini") : QStringLiteral("openai");
                if (const auto info = link->client<MacVoiceKeys>()->provider(id); info && info->key)
                    parts << QStringLiteral("Talk it through with ") + (*provider == VoiceProvider::gemini ? QStringLiteral("Gemini") : QStringLiteral("OpenAI"));
            }
        parts << QStringLiteral("dictation built in");
        // The dictation part is always added, so the string cannot be empty and its first
        // character exists. Capitalising it matters when that part stands alone: dictation built
        // in becomes Dictation built in.
        QString voice = parts.join(QStringLiteral(", "));
        voice[0] = voice[0].toUpper();
        rows << voice;
        return rows;
    }

protected:
    // The counter has the same role as on the agents page, but refresh() runs once per appearance
    // instead of repeating.
    void showEvent(QShowEvent *) override { refresh(++m_generation); }
    void hideEvent(QHideEvent *) override { ++m_generation; }

private:
    QCoro::Task<> refresh(int generation)
    {
        QPointer<ReadyStep> self(this);
        // Held in the coroutine itself, so that the model can be tested after the wait even if the
        // page has gone with its member.
        QPointer<OnboardingModel> model = m_model;
        if (!model)
            co_return;
        co_await model->refreshRelay();
        // If the page was hidden or deleted while the relay was being asked, the agents are not
        // checked. A page shown again has a new number and a refresh of its own.
        if (!self || !model || generation != self->m_generation)
            co_return;
        co_await model->checkAgents();
    }

    void rebuild()
    {
        if (!m_model)
            return;
        auto *l = static_cast<QVBoxLayout *>(m_summary->layout());
        clearNow(l);
        for (const QString &row : summary(m_links, m_model)) {
            auto *w = new QWidget;
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(10);
            auto *check = new ui::IconImage(ui::Iconoir::check, 12, w);
            check->setColor(P::green.color());
            check->setFixedWidth(14);
            h->addWidget(check, 0, Qt::AlignTop);
            auto *t = text(row, T::body, P::ink, true, w);
            t->setObjectName(QStringLiteral("SummaryRow"));
            h->addWidget(t, 1);
            l->addWidget(w);
        }
        using R = OnboardingModel::RelayState;
        const R relay = m_model->relay();
        // While a change is under way the switch shows the wanted position, not the old one: after
        // a click to turn the relay on, the state is changing, the wish is true and the switch
        // stays on. With no wish known, a changing relay is shown as off.
        const bool shown = relay == R::on || (relay == R::changing && m_model->relayWanted().value_or(false));
        m_switch->setChecked(shown);
        // Locked while the state is unknown or changing, so a click cannot ask for a second change
        // before the first has ended.
        m_switch->setEnabled(relay != R::unknown && relay != R::changing);
        // The label is hidden when there is no error, so that it takes up no room below the
        // switch.
        m_relayError->setText(m_model->relayError().value_or(QString()));
        m_relayError->setVisible(m_model->relayError().has_value());
    }

    Links &m_links;
    QPointer<OnboardingModel> m_model;
    QWidget *m_summary;
    ui::MacSwitchToggle *m_switch;
    ThemedLabel *m_relayError;
    int m_generation = 0;
};

} // namespace

// The page is returned without a parent, so the caller has to take it over. The model must exist
// for all pages but the welcome one, since their constructors connect to it; set-up, projects,
// voice and ready also use the application at once.
QWidget *onboardingPage(OnboardingStep step, Application *app, OnboardingModel *model)
{
    switch (step) {
    case OnboardingStep::welcome: return welcomeStep();
    case OnboardingStep::setUp: return new SetUpStep(app, model);
    case OnboardingStep::agents: return new AgentsStep(model);
    case OnboardingStep::projects: return new ProjectsStep(app, model);
    case OnboardingStep::voice: return new VoiceStep(app, model);
    case OnboardingStep::ready: return new ReadyStep(app, model);
    }
    // Reached when the value matches none of the cases, so the caller gets a page and not a null
    // pointer.
    return welcomeStep();
}

} // namespace quorvel
