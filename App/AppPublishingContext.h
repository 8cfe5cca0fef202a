#pragma once

// The publishing views' context over the application state. Header-only on purpose: the
// feature views sit below the application layer, so only the application (and tests that
// link it) include this and compile it.

#include "App/AppState.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Link/MacLink.h"

namespace quorvel {

class AppPublishingContext final : public PublishingContext {
public:
    explicit AppPublishingContext(AppState *app, QObject *parent = nullptr) : PublishingContext(parent), m_app(app)
    {
        for (auto signal : {&AppState::localLinkChanged, &AppState::shownComputerChanged, &AppState::publishPopoverGroupChanged})
            connect(app, signal, this, &PublishingContext::changed);
    }
    MacPublishing *publishing() const override { return m_app && m_app->localLink() ? m_app->localLink()->client<MacPublishing>() : nullptr; }
    MacComments *comments() const override { return m_app && m_app->localLink() ? m_app->localLink()->client<MacComments>() : nullptr; }
    bool showsOtherComputer() const override { return m_app && m_app->shownComputer().has_value(); }
    std::optional<QString> popoverGroup() const override { return m_app ? m_app->publishPopoverGroup() : std::nullopt; }
    void setPopoverGroup(const std::optional<QString> &group) override
    {
        if (m_app)
            m_app->setPublishPopoverGroup(group);
    }

private:
    QPointer<AppState> m_app;
};

} // namespace quorvel
