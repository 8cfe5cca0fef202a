#pragma once

// The command center controller's host over the application state: every linked computer,
// the gallery's demo computer last while it shows, and the typed threads' lines. The state
// makes its one host with itself, since it hands it to the controller again each time the
// computers change in kind. Header-only: only the application (and tests that link it)
// include it.
// Of the application it uses: `galleryLink()`, `links()`.

#include "App/Application.h"
#include "App/Links.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterHost.h"
#include "Link/MacLink.h"

#include <QObject>
#include <QPointer>

#include <algorithm>

namespace quorvel {

class AppCommandCenterHost final : public QObject, public CommandCenterHost {
public:
    explicit AppCommandCenterHost(Application *app) : QObject(app), m_app(app), m_links(app->links()) {}

    std::vector<MacLink *> links() const override
    {
        if (!m_app)
            return {};
        std::vector<MacLink *> links = m_links.allLinks();
        if (MacLink *gallery = m_app->galleryLink())
            links.push_back(gallery);
        return links;
    }

    bool isThisComputer(const MacLink *link) const override { return m_app && link && link == m_links.localLink(); }

    std::vector<CommandCenterLine> typedLines() const override
    {
        std::vector<CommandCenterLine> lines;
        if (!m_app)
            return lines;
        for (MacLink *link : m_links.allLinks())
            if (link && link->client<MacCommandCenterThread>() && link->client<MacCommandCenterThread>()->isOffered())
                for (auto &line : link->client<MacCommandCenterThread>()->lines())
                    lines.push_back(std::move(line));
        // Oldest first across the computers; each thread's own order among equal times.
        std::stable_sort(lines.begin(), lines.end(), [](const CommandCenterLine &a, const CommandCenterLine &b) { return a.at < b.at; });
        return lines;
    }

private:
    // The guard against the application going first, and the gallery's demo computer.
    QPointer<Application> m_app;
    Links &m_links;
};

} // namespace quorvel
