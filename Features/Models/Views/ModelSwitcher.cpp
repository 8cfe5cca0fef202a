/*
 * Holds a draft model choice for one session and sends it through the link. Choosing writes the
 * draft, and apply() turns the current selection into a request and waits for its result. What is
 * shown is worked out afresh on each call from the link, the draft and the session, so nothing
 * here has to be kept in step.
 */
#include "Features/Models/Views/ModelSwitcher.h"

#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <algorithm>

namespace quorvel {

ModelSwitcher::ModelSwitcher(MacLink *link, QString sessionId, QObject *parent)
    : QObject(parent), m_link(link), m_sessionId(std::move(sessionId))
{
}

void ModelSwitcher::setDraft(std::optional<ModelPicker::Selection> draft)
{
    setIfChanged(m_draft, std::move(draft), this, &ModelSwitcher::draftChanged);
}

void ModelSwitcher::setError(std::optional<QString> error)
{
    setIfChanged(m_error, std::move(error), this, &ModelSwitcher::errorChanged);
}

std::optional<ModelPicker> ModelSwitcher::picker() const
{
    if (!m_link)
        return std::nullopt;
    const std::optional<Session> session = m_link->session(m_sessionId);
    if (!session)
        return std::nullopt;
    return ModelPicker::make(*session, m_link->agents());
}

bool ModelSwitcher::isSwitching() const
{
    return m_link && m_link->modelSwitches().count(m_sessionId) > 0;
}

ModelPicker::Selection ModelSwitcher::selection() const
{
    // A pending switch outranks the draft, so a switcher made while one is running shows its
    // target.
    if (m_link) {
        const auto it = m_link->modelSwitches().find(m_sessionId);
        if (it != m_link->modelSwitches().end())
            return {it->second.model, it->second.effort};
    }
    if (m_draft)
        return *m_draft;
    if (const auto p = picker())
        return p->current;
    return {};
}

bool ModelSwitcher::canChoose() const
{
    const auto p = picker();
    return p && !p->blocked && !isSwitching();
}

void ModelSwitcher::chooseModel(const QString &model)
{
    if (!canChoose())
        return;
    const ModelPicker::Selection shown = selection();
    if (shown.model == model)
        return;
    setDraft(picker()->selection(model, shown.effort));
    setError(std::nullopt);
}

void ModelSwitcher::chooseEffort(const QString &effort)
{
    if (!canChoose())
        return;
    ModelPicker::Selection next = selection();
    // An effort the shown model does not offer leaves the effort as it was.
    const std::vector<QString> offered = picker()->efforts(next.model);
    if (std::find(offered.begin(), offered.end(), effort) != offered.end())
        next.effort = effort;
    setDraft(next);
    setError(std::nullopt);
}

QCoro::Task<bool> ModelSwitcher::apply()
{
    const auto p = picker();
    // True here means that no failure occurred, not that a switch was made; the draft is kept.
    if (!p || p->blocked || isSwitching())
        co_return true;
    const std::optional<ModelPicker::Switch> request = p->switchRequest(selection());
    if (!request) {
        setDraft(std::nullopt);
        co_return true;
    }
    setError(std::nullopt);
    // The switcher may be destroyed during the wait, so no member may be touched until this
    // pointer has been checked.
    QPointer<ModelSwitcher> self(this);
    const MacLink::ModelSwitchResult result = co_await m_link->switchModel(m_sessionId, *request);
    if (!self)
        co_return result.kind == MacLink::ModelSwitchResult::Kind::switched;
    if (result.kind == MacLink::ModelSwitchResult::Kind::failed) {
        self->setError(result.message);
        co_return false;
    }
    // With the draft gone, selection() falls back to the link's state.
    self->setDraft(std::nullopt);
    co_return true;
}

} // namespace quorvel
