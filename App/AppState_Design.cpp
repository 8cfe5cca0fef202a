// The design state of a session as the search rows show it: the turn read from the session's
// activity, as its pane and sidebar row read it. Design mode's element pick on a browser page.

#include "App/AppState.h"

#include "Features/Browser/Model/InspectScripts.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Link/MacLink.h"
#include "Link/SessionTurn.h"

#include <QBuffer>
#include <QImage>
#include <QWebEngineView>

namespace quorvel {

// Reads a session's design word, chooses which session of a group receives design work, and runs
// the element pick on a browser page. The pick waits twice, for the picked element and then for
// the framework probe, and after each wait checks again that the application state and the page
// still exist. What was picked becomes a pending attachment of the session that designSession
// names at that later moment, so a selection changed during the wait counts.
std::optional<QString> AppState::designWord(const Session &session) const
{
    return turnKind::designWord(session, sessionTurn(shownLink(), session));
}

std::optional<Session> AppState::designSession(const QString &group) const
{
    MacLink *link = shownLink();
    if (!link)
        return std::nullopt;
    std::vector<Session> members;
    for (const Session &session : link->sessions())
        if (groupKey(session) == group && isLive(session))
            members.push_back(session);
    const auto isShell = [](const Session &s) { return s.agent == AgentKind::shell(); };
    // The selected session wins over newer ones, unless it is a shell.
    for (const Session &s : members)
        if (m_selection && s.id == *m_selection && !isShell(s))
            return s;
    const auto newest = [&](bool skipShells) -> std::optional<Session> {
        // The comparison is strict, so of two sessions created at the same time the one listed
        // first stays. Created at 5, 9 and 9, the second is returned.
        std::optional<Session> best;
        for (const Session &s : members)
            if (!(skipShells && isShell(s)) && (!best || s.createdAt > best->createdAt))
                best = s;
        return best;
    };
    if (auto s = newest(true))
        return s;
    // Here the group has just shells, or no live session at all, which gives nullopt.
    return newest(false);
}

QCoro::Task<> AppState::pickDesignElement(QPointer<BrowserPage> page, QString group)
{
    const auto &texts = InspectScripts::texts();
    if (!page || !texts.available)
        co_return;
    QPointer<AppState> self(this);
    const QString script = InspectScripts::inspectPickScript(InspectScripts::ink(), InspectScripts::wash(), InspectScripts::onInk(), texts.pick);
    // The timeout is a day long because the script waits for a person to pick.
    const auto picked = co_await page->runScript(script, QWebEngineScript::ApplicationWorld, std::chrono::hours(24), QString());
    if (!self || !page || !picked.ok || !picked.value.isObject())
        co_return;
    const QJsonObject dom = picked.value.toObject().value(QLatin1String("dom")).toObject();
    // The page's framework, asked in its own world; a page whose probe fails has none.
    const auto framework = co_await page->runScript(InspectScripts::frameworkProbeScript(texts.framework), QWebEngineScript::MainWorld,
                                                    std::chrono::seconds(5), QString());
    if (!self || !page)
        co_return;
    std::optional<PickedElement> element = PickedElement::read(dom, framework.ok ? framework.value : QJsonValue());
    // The element's picture, from the view that shows the page now.
    std::optional<QByteArray> picture;
    if (const auto frame = InspectScripts::elementFrame(dom)) {
        QWebEngineView *view = QWebEngineView::forPage(page);
        if (view && view->isVisible()) {
            // The frame is clipped to the view, so an element that runs past the edge is pictured
            // by its visible part.
            const QImage image = view->grab(frame->intersected(view->rect())).toImage();
            if (!image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                picture = png;
            }
        }
    }
    if (element)
        if (const auto session = designSession(group))
            queueAttachment(PendingAttachment::element(PendingElement {*element, picture}), session->id);
    // The person may have moved design mode to another group during the waits; that one is left
    // on.
    if (m_designGroup == group)
        setDesignGroup(std::nullopt);
}

} // namespace quorvel
