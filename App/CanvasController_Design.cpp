// The design state of a session as the search rows show it: the turn read from the session's
// activity, as its pane and sidebar row read it. Design mode's element pick on a browser page.

#include "App/CanvasController.h"

#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "Features/Browser/Model/InspectScripts.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Canvas/Model/PickedBoardSource.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Link/MacLink.h"
#include "Features/Session/Model/SessionTurn.h"

#include <QBuffer>
#include <QImage>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

std::optional<QString> CanvasController::designWord(const Session &session) const
{
    return turnKind::designWord(session, designState(session));
}

std::optional<Session> CanvasController::designSession(const QString &group) const
{
    MacLink *link = m_links.shownLink();
    if (!link)
        return std::nullopt;
    // Read in place: the composers ask this on every change of a link's sessions, and a
    // computer may list thousands.
    std::vector<const Session *> members;
    for (const Session &session : link->sessions())
        if (groupKey(session) == group && isLive(session))
            members.push_back(&session);
    const auto isShell = [](const Session &s) { return s.agent == AgentKind::shell(); };
    for (const Session *s : members)
        if (m_selection.selection() && s->id == *m_selection.selection() && !isShell(*s))
            return *s;
    const auto newest = [&](bool skipShells) -> std::optional<Session> {
        const Session *best = nullptr;
        for (const Session *s : members)
            if (!(skipShells && isShell(*s)) && (!best || s->createdAt > best->createdAt))
                best = s;
        return best ? std::optional<Session>(*best) : std::nullopt;
    };
    if (auto s = newest(true))
        return s;
    return newest(false);
}

QCoro::Task<> CanvasController::pickDesignElement(QPointer<BrowserPage> page, QString group)
{
    const auto &texts = InspectScripts::texts();
    if (!page || !texts.available)
        co_return;
    QPointer<CanvasController> self(this);
    // The pick belongs to what the tab showed when it began: design mode for the group, the
    // address, loading. Once any of them changed the pick was cancelled and changes nothing.
    const QUrl address = page->url();
    const auto cancelled = [&] {
        return !self || !page || self->m_selection.designGroup() != group || page->url() != address || page->isLoading();
    };
    const QString script = InspectScripts::inspectPickScript(InspectScripts::ink(), InspectScripts::wash(), InspectScripts::onInk(), texts.pick);
    for (;;) {
        if (cancelled())
            co_return;
        const auto picked = co_await page->runScript(script, web::applicationWorld, std::chrono::hours(24), QString());
        if (cancelled())
            co_return;
        // A page that ends its pick with nothing (or cannot run it) ends design mode.
        if (!picked.ok || picked.value.isNull() || picked.value.isUndefined()) {
            m_selection.setDesignGroup(std::nullopt);
            co_return;
        }
        const QJsonObject answer = picked.value.toObject();
        const QJsonValue dom = answer.value(QLatin1String("dom"));
        // A board of the canvas has no framework; a page is asked in its own world.
        QJsonValue framework;
        if (!dom.toObject().value(QLatin1String("boardFile")).isString()) {
            const auto probe = co_await page->runScript(InspectScripts::frameworkProbeScript(texts.framework), web::mainWorld,
                                                        std::chrono::seconds(5), QString());
            if (!self || !page)
                co_return;
            if (probe.ok)
                framework = probe.value;
        }
        const std::optional<Session> target = designSession(group);
        std::optional<PickedElement> element = dom.isObject() ? PickedElement::read(dom, framework) : std::nullopt;
        if (!target || !element)
            continue;
        if (element->boardFile) {
            std::optional<ToolTab> tab = canvasTab(group);
            if (!tab)
                tab = ToolTab {Tool::canvas, std::nullopt};
            element->source = std::nullopt;
            canvasRoot(group);
            if (const auto folder = canvasFolder(*tab, group)) {
                // The board is an agent's file: read off the main thread.
                auto finding = QtConcurrent::run([folder = *folder, picked = *element] {
                    return pickedBoardSource(folder, *picked.boardFile, picked);
                });
                std::optional<QString> source = co_await std::move(finding);
                if (!self || !page)
                    co_return;
                element->source = std::move(source);
            }
        }
        // The element's picture, from the view that shows the page now, at its frame.
        std::optional<QByteArray> picture;
        if (const auto frame = InspectScripts::elementFrame(answer)) {
            QWidget *view = page->view();
            if (view && view->isVisible()) {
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
        if (!self)
            co_return;
        m_selection.setSelection(target->id);
        m_drafts.queueAttachment(PendingAttachment::element(PendingElement {*element, picture}), target->id);
        if (m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
        m_presentation.bumpComposerFocusRequest();
        co_return;
    }
}

} // namespace quorvel
