#include "LinkClients/DemoResponder.h"

#include "LinkClients/DemoData.h"

#include <QPointer>
#include <QPromise>

namespace quorvel {

DaemonInfo DemoResponder::daemonInfo(const PairedDaemon &daemon)
{
    DaemonInfo info;
    info.id = daemon.id;
    info.name = daemon.name;
    info.version = QStringLiteral("demo");
    return info;
}

AgentCapabilities DemoResponder::agents()
{
    const std::vector<QString> efforts {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh"),
        QStringLiteral("max")};
    AgentInfo claude;
    claude.kind = AgentKind::claude();
    claude.name = QStringLiteral("Claude Code");
    claude.activity = true;
    claude.conversations = true;
    claude.models = std::vector<ModelChoice> {
        ModelChoice {QStringLiteral("Fable 5.1"), efforts},
        ModelChoice {QStringLiteral("Opus 5.5"), efforts},
        ModelChoice {QStringLiteral("Sonnet 5.5"), efforts},
        ModelChoice {QStringLiteral("Haiku 4.5"), std::nullopt},
    };
    claude.talk = true;
    claude.plans = true;

    AgentInfo codex;
    codex.kind = AgentKind::codex();
    codex.name = QStringLiteral("Codex");
    codex.activity = true;
    codex.conversations = true;
    codex.talk = true;

    AgentInfo shell;
    shell.kind = AgentKind::shell();
    shell.name = QStringLiteral("Shell");
    return AgentCapabilities {{claude, codex, shell}};
}

std::optional<std::vector<CommandCenterEntry>> DemoResponder::typedThread(const QString &daemonId, const QStringList &arguments,
    const QDateTime &now)
{
    const bool sample = arguments.contains(typedThreadSwitch);
    const bool empty = arguments.contains(emptyThreadSwitch);
    if (!sample && !empty)
        return std::nullopt;
    if (daemonId == QLatin1StringView("demo") && !empty)
        return DemoCanvas::commandCenterThread(now);
    return std::vector<CommandCenterEntry> {};
}

void DemoResponder::prepare(MacLink &link)
{
    link.setDemo(true);
    link.setHasListed(true);
    link.setDemoState(daemonInfo(link.daemon()));
    link.setAgents(agents());
    link.setDemoAnswers(answers());
}

DemoResponder::Clients DemoResponder::clients(const PairedDaemon &daemon, const std::vector<Session> &sessions,
    const QStringList &arguments, const QDateTime &now, QObject *parent)
{
    Clients c;
    c.voice = MacVoiceKeys::demo(parent);
    c.canvas = MacCanvas::demo(&DemoCanvas::boardFile, parent);

    // A fresh client that reaches nobody: its sends go nowhere and it counts as not connected.
    c.publishing = new MacPublishing(parent);
    c.publishing->send = [](const ClientFrame &) {};
    c.publishing->isConnected = [] { return false; };
    c.publishing->mac = [] { return lostComputerName(); };
    c.publishing->setDemo(true);
    c.publishing->setOffered(true);
    c.publishing->setLinks(MacPublishing::demoLinks(now));

    c.comments = MacComments::demo(MacComments::demoThreads(now, {QStringLiteral("R1A \u00B7 Home.html"), QStringLiteral("R1B \u00B7 Pricing.html")}),
        QStringLiteral("Robin Vale"), parent);
    c.plans = MacPlans::demo(DemoCanvas::planFiles(sessions), parent);
    c.changes = MacChanges::demo(DemoCanvas::changes(now), {DemoCanvas::sampleDiff()}, parent);
    if (auto entries = typedThread(daemon.id, arguments, now))
        c.commandCenterThread = MacCommandCenterThread::demo(std::move(*entries), daemon.id, &DemoCanvas::commandCenterReply,
            DemoCanvas::replyDelay, parent);
    c.highlights = MacHighlights::demo(&DemoCanvas::picture, parent);
    return c;
}

MacHighlights::BoardLoader DemoResponder::boardLoader(MacLink *link)
{
    QPointer<MacLink> weak(link);
    return [weak](const CanvasRef &ref, const QString &file) -> QFuture<std::optional<QString>> {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        QFuture<std::optional<QString>> answer = promise->future();
        const auto settle = [promise](std::optional<QString> html) {
            promise->addResult(std::move(html));
            promise->finish();
        };
        if (!weak || !weak->client<MacCanvas>()) {
            settle(std::nullopt);
            return answer;
        }
        QFuture<FeatureResult<CanvasBoardFile>> asked = weak->client<MacCanvas>()->board(ref, file);
        const auto html = [](const FeatureResult<CanvasBoardFile> &r) {
            return r.ok() ? std::optional<QString>(r.value()->html) : std::nullopt;
        };
        if (asked.isFinished()) {
            settle(asked.resultCount() > 0 ? html(asked.result()) : std::nullopt);
        } else {
            asked.then(weak.data(), [settle, html](FeatureResult<CanvasBoardFile> r) { settle(html(r)); })
                .onCanceled(weak.data(), [settle] { settle(std::nullopt); });
        }
        return answer;
    };
}

void DemoResponder::fill(MacLink &link, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts,
    const QDateTime &now)
{
    link.setHasLimits(true);
    link.setLimits(DemoCanvas::limits(now));
    link.setSortedSessions(DemoCanvas::withChanges(sessions));
    for (const Prompt &p : prompts ? *prompts : DemoCanvas::prompts(sessions, now))
        link.addPrompt(p);
    for (const auto &batch : DemoCanvas::activityLogs(sessions))
        link.applyActivity(batch.sessionId, batch.entries, batch.full);
    for (const Screen &screen : DemoCanvas::terminalScreens(sessions))
        link.setScreen(screen);
}

MacLink::DemoAnswers DemoResponder::answers()
{
    MacLink::DemoAnswers a;
    a.resume = [](MacLink &link, const QString &newId, const QString &name, const QString &conversationId,
                   const std::optional<QString> &group) {
        return resume(link, newId, name, conversationId, group, QDateTime::currentDateTimeUtc());
    };
    a.preview = [](MacLink &, const QString &conversationId) {
        return DemoCanvas::activity(conversationId, QDateTime::currentDateTimeUtc());
    };
    a.folders = [](MacLink &, const QString &path) { return std::optional<FolderListing>(DemoCanvas::folders(path)); };
    a.conversations = [] { return DemoCanvas::conversations(QDateTime::currentDateTimeUtc()); };
    return a;
}

MacLink::CreateResult DemoResponder::resume(MacLink &link, const QString &newId, const QString &name, const QString &conversationId,
    const std::optional<QString> &group, const QDateTime &now)
{
    const auto &known = link.conversations();
    const Conversation *found = nullptr;
    if (known)
        for (const Conversation &c : *known)
            if (c.id == conversationId) {
                found = &c;
                break;
            }
    if (!found)
        return MacLink::CreateResult::failed(QStringLiteral("No such conversation."));

    Session s;
    s.id = newId;
    s.name = name;
    s.agent = found->agent.value_or(AgentKind::claude());
    s.cwd = found->cwd;
    s.status = SessionStatus::waiting;
    s.statusSince = now;
    s.waitingFor = WaitingFor::done;
    s.lastLine = QString();
    s.model = QStringLiteral("Opus 5.5");
    s.createdAt = now;
    s.group = group ? *group : QStringLiteral("g-") + newId;
    s.order = 0;
    s.resumedFrom = conversationId;
    s.resumedAt = now;
    const QString resumedId = found->id;

    std::vector<Session> list = link.sessions();
    list.push_back(s);
    link.setSortedSessions(std::move(list));
    link.applyActivity(newId, {}, true);
    if (auto entries = DemoCanvas::activity(resumedId, now); entries && !entries->empty())
        link.applyActivity(newId, *entries, true);
    return MacLink::CreateResult::created(newId);
}

} // namespace quorvel
