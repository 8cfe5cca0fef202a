/*
 * Reads and writes sessions with their steps and background tasks, and words the tasks for
 * display. Fields a session cannot do without are read strictly and fail the whole decode. The
 * waiting and stopping reasons, the step and the background list are forgiven instead, so trouble
 * there leaves them absent and the session still appears. Background elements pass through
 * BackgroundTask::Lenient, which turns a failed task into an empty one that is then filtered out.
 */
#include "Protocol/Session.h"

#include "Protocol/Durations.h"
#include "Protocol/SessionTexts.h"

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- SessionStep ---------------------------------------------------------------------------

SessionStep SessionStep::decode(const wire::ObjectReader &r)
{
    SessionStep s;
    s.text = r.required<QString>("text"_L1);
    s.at = r.required<QDateTime>("at"_L1);
    // Three states: absent, false and true. Absent is kept apart from false here, in operator==
    // and in the hash.
    s.done = r.optional<bool>("done"_L1);
    return s;
}

void SessionStep::encode(wire::ObjectWriter &w) const
{
    w.put("text"_L1, text);
    w.put("at"_L1, at);
    w.put("done"_L1, done);
}

size_t qHash(const SessionStep &step, size_t seed)
{
    // An absent done feeds (false, false) and a false one (true, false), so the two, which compare
    // unequal, do not hash from the same input.
    return qHashMulti(seed, step.text, step.at, step.done.has_value(), step.done.value_or(false));
}

// ---- BackgroundTask ------------------------------------------------------------------------

namespace {

// A title or command: forgiven when missing or not text, trimmed, and dropped when empty.
std::optional<QString> trimmedText(const wire::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue v = r.raw(key);
    if (!v.isString())
        return std::nullopt;
    // "  npm run dev " becomes "npm run dev", and text of spaces alone becomes empty and is
    // dropped just below.
    QString text = v.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// Only kind and since can fail a task; a bad title or command is merely left out.
BackgroundTask BackgroundTask::decode(const wire::ObjectReader &r)
{
    BackgroundTask t;
    t.kind = r.required<QString>("kind"_L1);
    t.title = trimmedText(r, "title"_L1);
    t.command = trimmedText(r, "command"_L1);
    t.since = r.required<QDateTime>("since"_L1);
    return t;
}

void BackgroundTask::encode(wire::ObjectWriter &w) const
{
    w.put("kind"_L1, kind);
    w.put("title"_L1, title);
    w.put("command"_L1, command);
    w.put("since"_L1, since);
}

// Matches without regard to case but falls back to the kind as sent: "SHELL" gives "Shell
// command", while "myTool" gives "MyTool" with its inner capital intact.
QString BackgroundTask::kindLabel() const
{
    const QString lower = kind.toLower();
    if (lower == "shell"_L1)
        return QStringLiteral("Shell command");
    if (lower == "agent"_L1)
        return QStringLiteral("Subagent");
    if (lower == "workflow"_L1)
        return QStringLiteral("Workflow");
    if (lower == "monitor"_L1)
        return QStringLiteral("Monitor");
    if (kind.isEmpty())
        return QStringLiteral("Task");
    return upperFirst(kind);
}

// A title leads when there is one, followed by the command or, without one, the kind label.
// Without a title the label leads. A shell task titled "Dev server" with no command, begun 120
// seconds ago, reads "Dev server, Shell command, running for 2 min".
QString BackgroundTask::summary(const QDateTime &now) const
{
    QStringList parts;
    if (title) {
        parts << *title << (command ? *command : kindLabel());
    } else {
        parts << kindLabel();
        if (command)
            parts << *command;
    }
    // A start later than now, as when two computers' clocks disagree, gives a negative span, which
    // is shown as zero.
    double running = double(since.msecsTo(now)) / 1000.0;
    if (!(running > 0))
        running = 0;
    parts << QStringLiteral("running for ") + elapsedText(running);
    return parts.join(", "_L1);
}

size_t qHash(const BackgroundTask &task, size_t seed)
{
    // Each optional goes in as value and presence, so an absent title and an empty one, unequal to
    // operator==, are told apart.
    return qHashMulti(seed, task.kind, task.title.value_or(QString()), task.title.has_value(),
                      task.command.value_or(QString()), task.command.has_value(), task.since);
}

// Only exactly 1 takes the singular: 0 gives "0 tasks".
QString backgroundSummary(qint64 count)
{
    return QStringLiteral("In the background \u00B7 ") + QString::number(count) + (count == 1 ? " task"_L1 : " tasks"_L1);
}

namespace wire {
BackgroundTask::Lenient Coding<BackgroundTask::Lenient>::decode(const QJsonValue &v, const Path &p)
{
    // Catches decode errors only; any other exception, such as a failed allocation, still leaves
    // the function. The empty result keeps one bad element from failing its list.
    try {
        return {ObjectReader::decodeValue<BackgroundTask>(v, p)};
    } catch (const DecodeError &) {
        return {};
    }
}
} // namespace wire

// ---- Session -------------------------------------------------------------------------------

namespace {

// Missing, not text and unknown word all give nullopt, so a caller cannot tell them apart. Use it
// only where absence is an acceptable reading.
template <class E>
std::optional<E> lenientEnum(const wire::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue v = r.raw(key);
    if (!v.isString())
        return std::nullopt;
    return wire::enumFromRaw<E>(v.toString());
}

// Keeps the readable tasks in their order: of three elements, one lacking its kind, two remain.
// When none remain the result is absent, not an empty list, which is what the header promises.
std::optional<std::vector<BackgroundTask>> lenientBackground(const wire::ObjectReader &r)
{
    const QJsonValue v = r.raw("background"_L1);
    if (!v.isArray())
        return std::nullopt;
    std::vector<BackgroundTask> tasks;
    for (const auto &element : r.lenientList<BackgroundTask::Lenient>("background"_L1))
        if (element.task)
            tasks.push_back(*element.task);
    if (tasks.empty())
        return std::nullopt;
    return tasks;
}

} // namespace

// The choice of reader decides what one bad value costs: required() loses the session, the lenient
// ones lose just the field. Choose with that in mind when adding a field, and add it to encode
// too.
Session Session::decode(const wire::ObjectReader &r)
{
    Session s;
    s.id = r.required<QString>("id"_L1);
    s.name = r.required<QString>("name"_L1);
    // Goes through Coding<AgentKind>, which takes any text, so an unfamiliar agent does not fail
    // the session.
    s.agent = r.required<AgentKind>("agent"_L1);
    s.cwd = r.required<QString>("cwd"_L1);
    // Strict, unlike waitingFor: an unknown status word fails the session.
    s.status = r.required<SessionStatus>("status"_L1);
    s.statusSince = r.required<QDateTime>("statusSince"_L1);
    // Read without regard to status; nothing here ties the two together.
    s.waitingFor = lenientEnum<WaitingFor>(r, "waitingFor"_L1);
    s.stoppedBecause = lenientEnum<StoppedBecause>(r, "stoppedBecause"_L1);
    s.background = lenientBackground(r);
    // A malformed step is dropped, whereas the optional() fields below forgive only absence.
    s.step = r.lenient<SessionStep>("step"_L1);
    s.lastLine = r.required<QString>("lastLine"_L1);
    s.title = r.optional<QString>("title"_L1);
    s.summary = r.optional<QString>("summary"_L1);
    s.model = r.optional<QString>("model"_L1);
    s.effort = r.optional<QString>("effort"_L1);
    s.context = r.optional<SessionContext>("context"_L1);
    s.createdAt = r.required<QDateTime>("createdAt"_L1);
    s.group = r.optional<QString>("group"_L1);
    s.order = r.optional<qint64>("order"_L1);
    s.groupName = r.optional<QString>("groupName"_L1);
    s.resumedFrom = r.optional<QString>("resumedFrom"_L1);
    s.resumedAt = r.optional<QDateTime>("resumedAt"_L1);
    s.plan = r.optional<SessionPlan>("plan"_L1);
    s.changes = r.optional<SessionChanges>("changes"_L1);
    return s;
}

void Session::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("name"_L1, name);
    w.put("agent"_L1, agent);
    w.put("cwd"_L1, cwd);
    w.put("status"_L1, status);
    w.put("statusSince"_L1, statusSince);
    w.put("waitingFor"_L1, waitingFor);
    w.put("stoppedBecause"_L1, stoppedBecause);
    // Writes the filtered list, so elements dropped on reading are not sent on, and titles and
    // commands go out trimmed.
    w.put("background"_L1, background);
    w.put("step"_L1, step);
    w.put("lastLine"_L1, lastLine);
    w.put("title"_L1, title);
    w.put("summary"_L1, summary);
    w.put("model"_L1, model);
    w.put("effort"_L1, effort);
    w.put("context"_L1, context);
    w.put("createdAt"_L1, createdAt);
    w.put("group"_L1, group);
    w.put("order"_L1, order);
    w.put("groupName"_L1, groupName);
    w.put("resumedFrom"_L1, resumedFrom);
    w.put("resumedAt"_L1, resumedAt);
    w.put("plan"_L1, plan);
    w.put("changes"_L1, changes);
}

} // namespace quorvel
