/*
 * Keeps the latest listing of each followed canvas and answers one-off requests for listings,
 * canvas names and board files. follow() and unfollow() count the watchers per address, and only
 * the first and the last of them reach the service. Incoming frames pass through receive() to the
 * received() overloads, which finish the pending request of that id and, for listings, update the
 * store. The watcher counts outlive a welcome, so setOffered() can subscribe again from them.
 */
#include "Features/Canvas/Model/MacCanvas.h"

#include "Protocol/Observation.h"

#include <QRegularExpression>

namespace quorvel {

namespace {

// Absent sorts after present; present values by text.
bool optionalLess(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a && b)
        return *a < *b;
    // Two absent values give false both ways, which makes them equal in order, as a std::map key
    // needs.
    return a.has_value() && !b.has_value();
}

} // namespace

bool CanvasRef::operator<(const CanvasRef &other) const
{
    if (cwd != other.cwd)
        return cwd < other.cwd;
    if (group != other.group)
        return optionalLess(group, other.group);
    if (canvas != other.canvas)
        return optionalLess(canvas, other.canvas);
    return false;
}

MacCanvas::MacCanvas(QObject *parent) : LinkClient(QStringLiteral("c_"), std::chrono::seconds(30), parent)
{
    failsOnLoss(m_pendingLists);
    failsOnLoss(m_pendingCanvases);
    failsOnLoss(m_pendingBoards);
    keepsIn(m_lists);
}

std::optional<CanvasList> MacCanvas::listing(const CanvasRef &ref) const
{
    const CanvasList *kept = m_lists.find(ref);
    return kept ? std::optional<CanvasList>(*kept) : std::nullopt;
}

CanvasRef MacCanvas::ref(const QString &cwd, const QString &group, const std::optional<QString> &canvasId)
{
    // Every group's shared canvas maps to one address, so its followers in different groups share
    // one watcher count and one listing.
    if (!canvasId || *canvasId == Canvas::sharedId)
        return CanvasRef {cwd, std::nullopt, std::nullopt};
    return CanvasRef {cwd, group, canvasId};
}

QString MacCanvas::nextCanvasId(const CanvasesList &list, const QStringList &alsoTaken)
{
    QStringList ids = alsoTaken;
    for (const CanvasInfo &info : list.canvases)
        ids << info.canvas;
    return Canvas::nextId(ids);
}

std::vector<CanvasBoard> MacCanvas::boards(const CanvasList &list)
{
    std::vector<CanvasBoard> out;
    out.reserve(list.boards.size());
    // Milliseconds become seconds with their fraction kept: 1500 ms gives 1.5. A board without a
    // valid date gets 0.
    for (const CanvasBoardInfo &b : list.boards)
        out.push_back({b.file, b.width, b.height, b.modified.isValid() ? double(b.modified.toMSecsSinceEpoch()) / 1000.0 : 0});
    return out;
}

void MacCanvas::setOffered(bool canvas, bool canvases)
{
    writeOffered(canvas);
    setIfChanged(m_several, canvas && canvases, this, &MacCanvas::offersSeveralChanged);
    // Without the canvas feature the listings go, but the watcher counts stay, so a later welcome
    // that offers it finds the same canvases to subscribe to.
    if (!canvas) {
        if (!m_lists.empty()) {
            m_lists.clear();
            emit listsChanged();
        }
        return;
    }
    // Every welcome starts the followed canvases again.
    for (const auto &entry : m_watchers) {
        // A service that offers a single canvas per project is asked only for addresses without a
        // group.
        if (!canvases && entry.first.group)
            continue;
        subscribe(entry.first);
    }
}

void MacCanvas::follow(const CanvasRef &ref)
{
    // The count goes up even while nothing can be sent; setOffered() then subscribes at the next
    // welcome. A second follower only raises the count.
    if (++m_watchers[ref] == 1 && isOffered() && isConnected())
        subscribe(ref);
}

void MacCanvas::unfollow(const CanvasRef &ref)
{
    const auto it = m_watchers.find(ref);
    if (it == m_watchers.end())
        return;
    // After two follow() calls the first unfollow() takes the count from 2 to 1 and stops here;
    // the second reaches 0 and ends the subscription.
    if (--it->second > 0)
        return;
    // The entry goes before the signal, so a slot that runs on listsChanged() already sees the
    // canvas as not followed.
    m_watchers.erase(it);
    if (m_lists.erase(ref))
        emit listsChanged();
    if (isOffered() && isConnected())
        send(ClientFrame::CanvasUnsubscribe {.cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
}

void MacCanvas::subscribe(const CanvasRef &ref)
{
    // This id is entered in no pending table here: the listings that follow are taken up by
    // received() through their address, not through a future.
    send(ClientFrame::CanvasSubscribe {.id = nextId(), .cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
}

QFuture<FeatureResult<CanvasBoardFile>> MacCanvas::board(const CanvasRef &ref, const QString &file)
{
    // The lambda refers to the caller's arguments, so it is valid only while this call runs and
    // must not be stored.
    return ask(m_pendingBoards, [&](const QString &id) {
        return ClientFrame(ClientFrame::CanvasBoard {.id = id, .cwd = ref.cwd, .file = file, .group = ref.group, .canvas = ref.canvas});
    });
}

QFuture<FeatureResult<CanvasList>> MacCanvas::list(const CanvasRef &ref)
{
    return ask(m_pendingLists, [&](const QString &id) {
        return ClientFrame(ClientFrame::Canvas {.id = id, .cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
    });
}

QFuture<FeatureResult<CanvasesList>> MacCanvas::canvases(const QString &cwd, const QString &group)
{
    return ask(m_pendingCanvases, [&](const QString &id) { return ClientFrame(ClientFrame::Canvases {.id = id, .cwd = cwd, .group = group}); });
}

void MacCanvas::received(const CanvasList &list)
{
    // A listing with an id may answer list(), so the request is finished before the returns below;
    // a canvas nobody follows still gets its answer that way, though its listing is not kept.
    if (list.id)
        m_pendingLists.finish(*list.id, list);
    const CanvasRef ref {list.cwd, list.group, list.canvas};
    // This also drops a listing that arrives after the last unfollow(), which would otherwise stay
    // in the store with no watcher to remove it.
    if (!m_watchers.count(ref))
        return;
    // An unchanged listing is not stored again and emits nothing, so views do not redraw for it.
    if (const CanvasList *kept = m_lists.find(ref); kept && *kept == list)
        return;
    m_lists.put(ref, list);
    emit listsChanged();
}

void MacCanvas::received(const CanvasesList &list)
{
    m_pendingCanvases.finish(list.id, list);
}

void MacCanvas::received(const CanvasBoardFile &board)
{
    m_pendingBoards.finish(board.id, board);
}

bool MacCanvas::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    const auto refuse = [&](auto &table) {
        // The error belongs to this client even without an id; there is then no request to finish,
        // and true still tells the caller it was taken.
        if (id)
            table.finish(*id, Failure::refused(message));
        return true;
    };
    if (*ref == QLatin1StringView("canvas") || *ref == QLatin1StringView("canvas.subscribe"))
        return refuse(m_pendingLists);
    if (*ref == QLatin1StringView("canvases"))
        return refuse(m_pendingCanvases);
    if (*ref == QLatin1StringView("canvas.board"))
        return refuse(m_pendingBoards);
    // No future waits on an unsubscribe, so its refusal is taken and dropped.
    if (*ref == QLatin1StringView("canvas.unsubscribe"))
        return true;
    return false;
}

// ---- as its link's client -------------------------------------------------------------------

bool MacCanvas::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Canvases>()) {
        received(f->list);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::Canvas>()) {
        received(f->list);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::CanvasBoard>()) {
        received(f->board);
        return true;
    }
    return false;
}

void MacCanvas::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.canvas), DaemonInfo::offers(info.canvases));
}

void MacCanvas::sessionGone(const QString &sessionId) {}

void MacCanvas::dropConnectionState() {}

QString MacCanvas::keyOf(const CanvasRef &ref)
{
    // An absent group or canvas adds empty text but keeps its separator: folder "/p" with group
    // "g" and canvas "2" gives three lines, and "/p" alone gives "/p" followed by two newlines.
    return ref.cwd + QLatin1Char('\n') + ref.group.value_or(QString()) + QLatin1Char('\n') + ref.canvas.value_or(QString());
}

QString heldKeyText(const CanvasRef &ref)
{
    return MacCanvas::keyOf(ref);
}

qint64 heapBytes(const CanvasRef &ref)
{
    return heapBytes(ref.cwd) + heapBytes(ref.group) + heapBytes(ref.canvas);
}

// Only followed canvases keep a listing, and a followed canvas is on screen.
HeldStore<CanvasRef, CanvasList>::Rules MacCanvas::listRules()
{
    // The rules read m_watchers through `this`. It is declared before m_lists, so it is built
    // earlier and destroyed later than the store that calls them.
    return {
        .name = QStringLiteral("canvas lists"),
        // A listing keeps its names whole: they are the service's file and canvas names, each
        // bounded by its file system, and the canvas shows them.
        .cap = [](CanvasList &) {},
        .shows = [this](const CanvasRef &ref) { return m_watchers.count(ref) > 0; },
        .gaveBack = [this](const CanvasRef &) { emit listsChanged(); },
    };
}

} // namespace quorvel
