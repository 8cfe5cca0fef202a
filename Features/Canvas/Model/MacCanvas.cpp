#include "Features/Canvas/Model/MacCanvas.h"

#include "Protocol/Observation.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace quorvel {

namespace {

// Absent sorts after present; present values by text.
bool optionalLess(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a && b)
        return *a < *b;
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

MacCanvas::MacCanvas(QObject *parent) : QObject(parent) {}

std::optional<CanvasList> MacCanvas::listing(const CanvasRef &ref) const
{
    const auto it = m_lists.find(ref);
    return it == m_lists.end() ? std::nullopt : std::optional<CanvasList>(it->second);
}

CanvasRef MacCanvas::ref(const QString &cwd, const QString &group, const std::optional<QString> &canvasId)
{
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
    for (const CanvasBoardInfo &b : list.boards)
        out.push_back({b.file, b.width, b.height, b.modified.isValid() ? double(b.modified.toMSecsSinceEpoch()) / 1000.0 : 0});
    return out;
}

MacCanvas *MacCanvas::demo(DemoBoards boards, QObject *parent)
{
    auto *client = new MacCanvas(parent);
    client->m_demo = boards ? std::move(boards) : DemoBoards([](const CanvasRef &, const QString &) {
        return std::optional<CanvasBoardFile>();
    });
    client->setOffered(true, true);
    return client;
}

void MacCanvas::setOffered(bool canvas, bool canvases)
{
    setIfChanged(m_offered, canvas, this, &MacCanvas::isOfferedChanged);
    setIfChanged(m_several, canvas && canvases, this, &MacCanvas::offersSeveralChanged);
    if (!canvas) {
        if (!m_lists.empty()) {
            m_lists.clear();
            emit listsChanged();
        }
        return;
    }
    if (m_demo)
        return;
    // Every welcome starts the followed canvases again.
    for (const auto &entry : m_watchers) {
        if (!canvases && entry.first.group)
            continue;
        subscribe(entry.first);
    }
}

void MacCanvas::follow(const CanvasRef &ref)
{
    if (++m_watchers[ref] == 1 && !m_demo && m_offered && isConnected())
        subscribe(ref);
}

void MacCanvas::unfollow(const CanvasRef &ref)
{
    const auto it = m_watchers.find(ref);
    if (it == m_watchers.end())
        return;
    if (--it->second > 0)
        return;
    m_watchers.erase(it);
    if (m_lists.erase(ref) > 0)
        emit listsChanged();
    if (!m_demo && m_offered && isConnected())
        send(ClientFrame::CanvasUnsubscribe {.cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
}

void MacCanvas::subscribe(const CanvasRef &ref)
{
    send(ClientFrame::CanvasSubscribe {.id = nextId(), .cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
}

std::optional<FeatureFailure> MacCanvas::unavailable() const
{
    if (!isConnected())
        return Failure::notConnected(mac());
    if (!m_offered)
        return Failure::needsUpdate(mac());
    return std::nullopt;
}

QString MacCanvas::nextId()
{
    return QStringLiteral("c_") + QString::number(++m_requests);
}

template <class T>
void MacCanvas::expire(PendingRequests<T> &table, const QString &id)
{
    // The name is the one of the moment the request went out.
    const QString name = mac();
    QPointer<MacCanvas> self(this);
    QTimer::singleShot(m_timeout, this, [self, &table, id, name] {
        if (self)
            table.finish(id, Failure::noAnswer(name));
    });
}

QFuture<FeatureResult<CanvasBoardFile>> MacCanvas::board(const CanvasRef &ref, const QString &file)
{
    if (m_demo) {
        if (auto found = m_demo(ref, file))
            return finishedFeatureResult<CanvasBoardFile>(*found);
        return finishedFeatureResult<CanvasBoardFile>(Failure::refused(QStringLiteral("That board is not there any more.")));
    }
    if (auto failure = unavailable())
        return finishedFeatureResult<CanvasBoardFile>(*failure);
    const QString id = nextId();
    auto future = m_pendingBoards.add(id);
    send(ClientFrame::CanvasBoard {.id = id, .cwd = ref.cwd, .file = file, .group = ref.group, .canvas = ref.canvas});
    expire(m_pendingBoards, id);
    return future;
}

QFuture<FeatureResult<CanvasList>> MacCanvas::list(const CanvasRef &ref)
{
    if (auto failure = unavailable())
        return finishedFeatureResult<CanvasList>(*failure);
    const QString id = nextId();
    auto future = m_pendingLists.add(id);
    send(ClientFrame::Canvas {.id = id, .cwd = ref.cwd, .group = ref.group, .canvas = ref.canvas});
    expire(m_pendingLists, id);
    return future;
}

QFuture<FeatureResult<CanvasesList>> MacCanvas::canvases(const QString &cwd, const QString &group)
{
    if (auto failure = unavailable())
        return finishedFeatureResult<CanvasesList>(*failure);
    const QString id = nextId();
    auto future = m_pendingCanvases.add(id);
    send(ClientFrame::Canvases {.id = id, .cwd = cwd, .group = group});
    expire(m_pendingCanvases, id);
    return future;
}

void MacCanvas::received(const CanvasList &list)
{
    if (list.id)
        m_pendingLists.finish(*list.id, list);
    const CanvasRef ref {list.cwd, list.group, list.canvas};
    if (!m_watchers.count(ref))
        return;
    const auto it = m_lists.find(ref);
    if (it != m_lists.end() && it->second == list)
        return;
    m_lists[ref] = list;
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
    if (*ref == QLatin1StringView("canvas.unsubscribe"))
        return true;
    return false;
}

void MacCanvas::failAll()
{
    const Failure failure = Failure::notConnected(mac());
    m_pendingLists.failAll(failure);
    m_pendingBoards.failAll(failure);
    m_pendingCanvases.failAll(failure);
}

// ---- as its link's client -------------------------------------------------------------------

void MacCanvas::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    mac = channel.computerName;
}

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

void MacCanvas::sessionGone(const QString &sessionId)
{
    // Canvases belong to folders, not to a session.
}

void MacCanvas::connectionLost()
{
    failAll();
}

} // namespace quorvel
