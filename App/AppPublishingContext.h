#pragma once

// The publishing views' context over the application state. Header-only on purpose: the
// feature views sit below the application layer, so only the application (and tests that
// link it) include this and compile it.
// Of the application it uses: `links()`, `presentation()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Links.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Publishing/Views/PublishingContext.h"
#include "Link/MacLink.h"

#include <QFileInfo>

namespace quorvel {

class AppPublishingContext final : public PublishingContext {
public:
    explicit AppPublishingContext(Application *app, QObject *parent = nullptr)
        : PublishingContext(parent), m_app(app), m_links(app->links()), m_presentation(app->presentation())
    {
        connect(&m_presentation, &Presentation::publishPopoverGroupChanged, this, &PublishingContext::changed);
        for (auto signal : {&Links::localLinkChanged, &Links::shownComputerChanged})
            connect(&m_links, signal, this, &PublishingContext::changed);
    }
    MacPublishing *publishing() const override { return m_app && m_links.localLink() ? m_links.localLink()->client<MacPublishing>() : nullptr; }
    MacComments *comments() const override { return m_app && m_links.localLink() ? m_links.localLink()->client<MacComments>() : nullptr; }
    bool showsOtherComputer() const override { return m_app && m_links.shownComputer().has_value(); }
    std::optional<QString> popoverGroup() const override { return m_app ? m_presentation.publishPopoverGroup() : std::nullopt; }
    void setPopoverGroup(const std::optional<QString> &group) override
    {
        if (m_app)
            m_presentation.setPublishPopoverGroup(group);
    }
    // Read from the canvas folder as its tab reads it: the first board's title, else its number.
    std::optional<QString> canvasName(const PublishedLink &link) const override
    {
        if (link.isPlan() || link.folder.isEmpty() || !QFileInfo(link.folder).isDir())
            return std::nullopt;
        return Canvas::displayName(link.canvas.value_or(Canvas::sharedId), link.folder, Canvas::boards(link.folder));
    }

private:
    // Only the guard against the application going first.
    QPointer<Application> m_app;
    Links &m_links;
    Presentation &m_presentation;
};

} // namespace quorvel
