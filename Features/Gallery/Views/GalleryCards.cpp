/*
 * Adds one sample per card state to a single section, handing over for each a function that builds
 * the card when it is needed. The first group is written out here and is always present; the later
 * ones borrow sessions and feeds from the sample conversations, changing copies where a state has
 * no conversation of its own. Because the functions may run again long after this code has
 * returned, they hold copies of their data; the exception is the host, which is held by pointer.
 */
#include "Features/Gallery/Views/GalleryCards.h"

#include "Features/Feed/Views/BackgroundTasksCard.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "UI/Controls/ComponentTag.h"

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

using Now = ActivityTimeline::Now;

// One row of the NowCard table below. An empty text stands for a turn that has not said anything
// yet, which is different from a turn whose text is known.
struct Live {
    QString title;
    std::optional<QString> note;
    std::optional<QString> text;
    // Seconds before the samples' moment; 95 gives a card whose time lies a minute and 35 seconds
    // back.
    qint64 ago;
    Now kind;
    TurnKind turn;
};

std::optional<QString> lastText(const ComponentSamples::Conversation &c)
{
    // Calling back() on an empty vector is undefined, so an empty feed has to be answered first.
    if (c.entries.empty())
        return std::nullopt;
    // Takes the newest entry whatever its kind, so the feed must end on the reply for the card to
    // show a reply.
    return c.entries.back().text;
}

} // namespace

ComponentSection *makeGalleryCards(const ComponentSamples &samples, PaneHost *host, QWidget *parent)
{
    auto *section = new ComponentSection(u"Status cards"_s, u"The card at the end of a pane's activity, in each state it has."_s, parent);
    section->setObjectName(u"cards"_s);
    const QDateTime now = samples.now;

    // The kind and the turn vary separately: the same finished kind appears with work, plan,
    // design, build and push turns, and the working kind with work, design and build.
    const std::vector<Live> live {
        {u"NowCard · working"_s, std::nullopt,
         u"I'm checking where the website styles its buttons, so the app and the site stay one look."_s, 95, Now::working, TurnKind::work},
        {u"NowCard · working, nothing said yet"_s, std::nullopt, std::nullopt, 12, Now::working, TurnKind::work},
        {u"NowCard · designing"_s, u"A turn sent with the Canvas chip, or that saved a board"_s,
         u"I'm drawing two takes on the pricing cards as R2A and R2B."_s, 140, Now::working, TurnKind::design},
        {u"NowCard · building"_s, u"A turn sent with the canvas's or the plan's Build"_s, u"Implementing R2A in PricingCards.swift."_s, 90,
         Now::working, TurnKind::build},
        {u"NowCard · asking"_s, u"Above the prompt card"_s, u"Before I go on: keep tmux for screen capture, or switch to a raw PTY?"_s,
         120, Now::asking, TurnKind::work},
        {u"NowCard · done"_s, std::nullopt,
         u"**Done.** Buttons, chips and badges now sit on Liquid Glass through one modifier, and the tests pass."_s, 29, Now::finished,
         TurnKind::work},
        {u"NowCard · done, with a heading"_s, u"A heading a step above the card's text"_s,
         u"## Glass everywhere\n\nButtons, chips and badges now sit on Liquid Glass through one modifier."_s, 29, Now::finished,
         TurnKind::work},
        {u"NowCard · planned"_s, u"The turn ended in plan mode"_s, u"The plan is in the Plan tab: three steps, the shelf first."_s, 29,
         Now::finished, TurnKind::plan},
        {u"NowCard · designed"_s, u"The turn designed on the canvas"_s, u"R2A and R2B are on the canvas: cards, and a table."_s, 29,
         Now::finished, TurnKind::design},
        {u"NowCard · built"_s, u"The turn built from the canvas or a plan"_s, u"R2A is in PricingCards.swift, and the tests pass."_s, 29,
         Now::finished, TurnKind::build},
        {u"NowCard · pushed"_s, u"The turn pushed its branch"_s, u"Pushed 2 commits to origin/main."_s, 29, Now::finished, TurnKind::push},
        {u"NowCard · error"_s, std::nullopt, u"API error: rate_limit_exceeded. The model returned a 429 after 3 retries."_s, 200, Now::error,
         TurnKind::work},
    };
    // The table is a local variable, so the row is copied into the function; a reference would
    // dangle by the time the card is made or made again.
    for (const Live &l : live)
        section->addSample(l.title, l.note, [l, now](QWidget *into) -> QWidget * {
            return new NowCard(l.text, now.addSecs(-l.ago), l.kind, l.turn, std::nullopt, into);
        });

    if (const auto stall = samples.conversation(u"qv-stall"_s)) {
        const std::vector<std::pair<StoppedBecause, QString>> cases {
            {StoppedBecause::sleep, u"the computer slept"_s}, {StoppedBecause::error, u"an error"_s},
            {StoppedBecause::quiet, u"nothing happened for a while"_s}};
        for (const auto &[reason, label] : cases) {
            // Copied out of the optional, which ends with this block, while the card may be built
            // much later.
            const auto c = *stall;
            section->addSample(u"StoppedTurnCard · "_s + label, std::nullopt, [c, reason = reason](QWidget *into) -> QWidget * {
                // The three cards share one feed and one session, so the reason is the only thing
                // that differs between them.
                auto *card = new StoppedTurnCard(lastText(c),
                                                 ActivityTimeline::stoppedTurn(c.entries, reason, c.session.statusSince, c.session.agent, {}),
                                                 c.session.agent, false, into);
                ui::tagComponent(card, u"StoppedTurnCard"_s, ui::ComponentTagPlace::above);
                return card;
            });
        }
    }

    if (const auto deploy = samples.conversation(u"qv-deploy"_s)) {
        const auto c = *deploy;
        // The text and the list of tasks come from the same conversation, and the tasks are read
        // from the session anew whenever the card is built.
        section->addSample(u"BackgroundTasksCard"_s, u"The reply the turn ended on, then each task with how long it has run"_s,
                           [c](QWidget *into) -> QWidget * {
                               auto *card = new BackgroundTasksCard(lastText(c), c.session.backgroundTasks(), into);
                               ui::tagComponent(card, u"BackgroundTasksCard"_s, ui::ComponentTagPlace::above);
                               return card;
                           });
    }

    const auto scratch = samples.conversation(u"qv-scratch"_s);
    const auto ended = samples.conversation(u"gallery-ended"_s);
    // The three samples are shown together or not at all: if either conversation is missing, the
    // ones that could still be made are left out too.
    if (scratch && ended) {
        const std::vector<std::tuple<QString, Session, ClaudeStartup>> empties {
            {u"EmptyActivity · starting"_s, scratch->session, ClaudeStartup::starting()},
            {u"EmptyActivity · ready"_s, scratch->session, ClaudeStartup::ready()},
            {u"EmptyActivity · ended"_s, ended->session, ClaudeStartup::starting()}};
        for (const auto &[title, session, startup] : empties)
            section->addSample(title, std::nullopt, [session = session, startup = startup](QWidget *into) -> QWidget * {
                return new EmptyActivity(session, startup, into);
            });
    }

    section->addSample(u"TrustFolderCard"_s, std::nullopt, [](QWidget *into) -> QWidget * {
        return new TrustFolderCard(u"~/Downloads"_s, std::vector<KeyName> {KeyName::up, KeyName::enter}, into);
    });
    section->addSample(u"TrustFolderCard · options not readable"_s, u"It points to the terminal"_s, [](QWidget *into) -> QWidget * {
        // With no list of keys the card cannot offer to answer for the user, which is the state
        // this sample shows; the one before passes the keys.
        return new TrustFolderCard(u"~/Downloads"_s, std::nullopt, into);
    });

    const auto dev = samples.conversation(u"qv-dev"_s);
    const auto fallback = samples.conversation(u"gallery-fallback"_s);
    if (dev && fallback) {
        // The working and finished states are made from the session that needs an answer, so that
        // the cards show one and the same session moving on.
        Session working = fallback->session;
        working.status = SessionStatus::working;
        // The copy still says that it waits for an answer, which a working session does not, so
        // the reason is cleared along with the change of status.
        working.waitingFor.reset();
        working.lastLine = u"Editing SessionsView.swift"_s;
        working.summary = u"Splitting the group list into one row per member."_s;
        Session finished = fallback->session;
        // The status stays at waiting, since a finished turn is a waiting session whose reason is
        // done; only the reason changes.
        finished.waitingFor = WaitingFor::done;
        finished.lastLine = u"Done. 3 files changed."_s;
        finished.summary = u"Split the group list into one row per member."_s;
        Session gone = dev->session;
        gone.status = SessionStatus::gone;
        const std::vector<std::pair<QString, Session>> statuses {
            {u"PaneStatusCard · idle"_s, dev->session}, {u"PaneStatusCard · working"_s, working},
            {u"PaneStatusCard · needs you"_s, fallback->session}, {u"PaneStatusCard · finished"_s, finished},
            {u"PaneStatusCard · ended"_s, gone}};
        for (const auto &[title, session] : statuses)
            section->addSample(title, std::nullopt, [session = session, host](QWidget *into) -> QWidget * {
                // The design state is asked of the host every time the card is built, so the host
                // must not be null and must live at least as long as the section's samples.
                return new PaneStatusCard(session, host->designState(session), into);
            });
    }
    return section;
}

} // namespace quorvel
