#pragma once

// The publishing views' context over the application state. Header-only on purpose: the
// feature views sit below the application layer, so only the application (and tests that
// link it) include this and compile it.

#include "App/Application.h"
#include "App/Presentation.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Link/MacLink.h"

namespace quorvel {

class AppPublishingContext final : public PublishingContext {
public:
    explicit AppPublishingContext(Application *app, QObject *parent = nullptr) : PublishingContext(parent), m_app(app)
    {
        connect(&app->presentation(), &Presentation::publishPopoverGroupChanged, this, &PublishingContext::changed);
        for (auto signal : {&Links::localLinkChanged, &Links::shownComputerChanged})
            connect(&app->links(), signal, this, &PublishingContext::changed);
    }
    MacPublishing *publishing() const override { return m_app && m_app->links().localLink() ? m_app->links().localLink()->client<MacPublishing>() : nullptr; }
    MacComments *comments() const override { return m_app && m_app->links().localLink() ? m_app->links().localLink()->client<MacComments>() : nullptr; }
    bool showsOtherComputer() const override { return m_app && m_app->links().shownComputer().has_value(); }
    std::optional<QString> popoverGroup() const override { return m_app ? m_app->presentation().publishPopoverGroup() : std::nullopt; }
    void setPopoverGroup(const std::optional<QString> &group) override
    {
        if (m_app)
            m_app->presentation().setPublishPopoverGroup(group);
    }

private:
    QPointer<Application> m_app;
};

} // namespace quorvel
