/*
 * Turns a session and the agents its computer offers into a plain value to choose from. make()
 * copies the agent's choices and keeps as current only what they list; selection() then adds an
 * effort to a picked model, and switchRequest() decides whether the pick is worth sending. Names
 * are compared as exact text. switchRequest() does not look at blocked, so its caller has to.
 */
#include "Link/ModelPicker.h"

#include <algorithm>

namespace quorvel {

namespace {

// The pointer leads into the given vector, so it holds only while that vector is neither changed
// nor destroyed.
const ModelChoice *choiceNamed(const std::vector<ModelChoice> &choices, const QString &name)
{
    const auto it = std::find_if(choices.begin(), choices.end(), [&](const ModelChoice &c) { return c.name == name; });
    return it == choices.end() ? nullptr : &*it;
}

bool contains(const std::vector<QString> &list, const QString &value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::optional<QString> ModelPicker::blockedSentence(const Session &session, const AgentCapabilities &agents)
{
    const QString &raw = session.agent.rawValue;
    // The sentence uses the built-in name of the agents it knows, whatever the service calls them.
    const bool known = raw == QLatin1String("claude") || raw == QLatin1String("codex") || raw == QLatin1String("shell");
    const QString name = known ? session.agent.displayName() : agents.name(session.agent);
    if (session.status == SessionStatus::working)
        return name + QStringLiteral(" is working. Choose a model when its turn is over.");
    if (session.needsAnswer())
        return name + QStringLiteral(" is waiting for an answer. Answer it first.");
    return std::nullopt;
}

std::optional<ModelPicker> ModelPicker::make(const Session &session, const AgentCapabilities &agents)
{
    if (session.status == SessionStatus::gone)
        return std::nullopt;
    const auto agent = std::find_if(agents.agents.begin(), agents.agents.end(), [&](const AgentInfo &a) { return a.kind == session.agent; });
    if (agent == agents.agents.end() || !agent->models || agent->models->empty())
        return std::nullopt;
    ModelPicker p;
    p.agentName = agents.name(session.agent);
    p.choices = *agent->models;
    // A reported model that is not among the choices leaves current empty, so a pick of a listed
    // model then differs from it. An effort the model does not list is dropped from current but
    // survives in sessionEffort.
    if (session.model) {
        if (const ModelChoice *c = choiceNamed(p.choices, *session.model)) {
            p.current.model = c->name;
            if (session.effort && c->efforts && contains(*c->efforts, *session.effort))
                p.current.effort = session.effort;
        }
    }
    p.blocked = blockedSentence(session, agents);
    p.sessionEffort = session.effort;
    return p;
}

std::vector<QString> ModelPicker::efforts(const std::optional<QString> &model) const
{
    if (!model)
        return {};
    const ModelChoice *c = choiceNamed(choices, *model);
    return c && c->efforts ? *c->efforts : std::vector<QString> {};
}

ModelPicker::Selection ModelPicker::selection(const QString &model, const std::optional<QString> &preferring) const
{
    const std::vector<QString> list = efforts(model);
    Selection out {model, std::nullopt};
    // With efforts low and high, preferring max and a session effort of high, max is passed over
    // and high is taken. An unknown model has an empty list, so it comes back without an effort
    // and switchRequest() rejects it.
    for (const std::optional<QString> &candidate : {preferring, sessionEffort, std::optional<QString>(QStringLiteral("medium"))})
        if (candidate && contains(list, *candidate)) {
            out.effort = candidate;
            return out;
        }
    if (!list.empty())
        out.effort = list.front();
    return out;
}

std::optional<ModelPicker::Switch> ModelPicker::switchRequest(const Selection &selection) const
{
    if (!selection.model || selection == current)
        return std::nullopt;
    const ModelChoice *c = choiceNamed(choices, *selection.model);
    if (!c)
        return std::nullopt;
    // The request then carries no effort, even if the selection still holds one from another
    // model.
    if (!c->efforts || c->efforts->empty())
        return Switch {c->name, std::nullopt};
    if (selection.effort && contains(*c->efforts, *selection.effort))
        return Switch {c->name, selection.effort};
    return std::nullopt;
}

QString shownModel(const Session &session)
{
    return session.model.value_or(session.agent.displayName());
}

bool isRunning(const Session &session, const QString &model, const std::optional<QString> &effort)
{
    // An empty optional is unequal to any string, so a session that reports no model never
    // matches.
    if (session.model != model)
        return false;
    return !effort || session.effort == effort;
}

} // namespace quorvel
