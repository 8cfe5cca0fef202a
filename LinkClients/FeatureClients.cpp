/*
 * Equips a link with its feature clients and fills in the callbacks through which voice keys and
 * highlights reach back into it. makeLink creates a link and runs attachFeatureClients, which
 * attaches the clients one by one and calls both wiring functions. The callbacks run later, when a
 * client calls them, so each first checks that the link still exists.
 */
#include "LinkClients/FeatureClients.h"

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"

#include <QPointer>
#include <QPromise>

#include <memory>

namespace quorvel {

void attachFeatureClients(MacLink &link, HighlightCache highlightCache)
{
    auto *voice = new MacVoiceKeys(&link);
    link.attach(voice);
    wireVoiceKeys(link, *voice);
    link.attach(new MacCanvas(&link));
    link.attach(new MacPublishing(&link));
    link.attach(new MacComments(&link));
    link.attach(new MacPlans(&link));
    link.attach(new MacChanges(&link));
    link.attach(new MacCommandCenterThread(&link));
    auto *highlights = new MacHighlights(std::move(highlightCache), &link);
    link.attach(highlights);
    wireHighlightBoards(link, *highlights);
}

MacLink *makeLink(PairedDaemon daemon, LinkClock *clock, QObject *parent)
{
    auto *link = new MacLink(std::move(daemon), clock, parent);
    attachFeatureClients(*link);
    return link;
}

// Every closure holds the link weakly: a client never keeps its link.
void wireVoiceKeys(MacLink &link, MacVoiceKeys &voice)
{
    QPointer<MacLink> self(&link);
    voice.mayCarryKey = [self] {
        if (!self)
            return false;
        const QString host = self->daemon().host;
        // The comparison is exact, and an empty host counts as loopback.
        const bool loopback = host.isEmpty() || host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")
            || host == QLatin1String("::1");
        // A sealed link is enough by itself. An unsealed one needs both conditions: localhost over
        // lan passes, localhost over another route does not.
        return self->isSealed() || (loopback && self->route() == ConnectionRoute::Kind::lan);
    };
    voice.onChanged = [self] {
        if (self)
            Q_EMIT self->voiceChanged();
    };
}

void wireHighlightBoards(MacLink &link, MacHighlights &highlights)
{
    QPointer<MacLink> self(&link);
    highlights.board = [self](const CanvasRef &ref, const QString &file) -> QFuture<std::optional<QString>> {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        QFuture<std::optional<QString>> answer = promise->future();
        // The canvas client is looked up at call time, so the wiring does not depend on the order
        // of attachment.
        if (!self || !self->client<MacCanvas>()) {
            promise->addResult(std::nullopt);
            promise->finish();
            return answer;
        }
        // Link, names and promise are parameters, not captures: a coroutine keeps its parameters
        // in its own frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<MacLink> self, CanvasRef ref, QString file, std::shared_ptr<QPromise<std::optional<QString>>> promise) -> QCoro::Task<> {
            const FeatureResult<CanvasBoardFile> asked = co_await awaitValue(self->client<MacCanvas>()->board(ref, file),
                FeatureResult<CanvasBoardFile>(FeatureFailure::noAnswer(lostComputerName())));
            // Stays empty when the request fails or the link is destroyed during the wait, which
            // is why self is tested again after the co_await.
            std::optional<QString> html;
            if (self && asked.ok())
                html = asked.value()->html;
            promise->addResult(html);
            promise->finish();
        }(self, ref, file, promise);
        return answer;
    };
}

} // namespace quorvel
