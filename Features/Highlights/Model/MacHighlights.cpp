#include "Features/Highlights/Model/MacHighlights.h"

#include "Protocol/Observation.h"

#include <QTimer>

namespace quorvel {

namespace {

template <class T>
QFuture<T> finished(T value)
{
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

} // namespace

MacHighlights::MacHighlights(HighlightCache cache, QObject *parent) : QObject(parent), m_cache(std::move(cache)) {}

MacHighlights *MacHighlights::demo(DemoPictures pictures, QObject *parent)
{
    auto *client = new MacHighlights(HighlightCache(), parent);
    client->m_demo = pictures ? std::move(pictures) : DemoPictures([](const QString &) { return Picture(); });
    client->m_offered = true;
    return client;
}

void MacHighlights::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacHighlights::isOfferedChanged);
}

MacHighlights::Picture MacHighlights::picture(const QString &id) const
{
    const auto it = m_pictures.find(id);
    return it == m_pictures.end() ? Picture() : Picture(it->second);
}

void MacHighlights::keep(const QString &id, const QByteArray &data)
{
    m_pictures[id] = data;
    emit picturesChanged();
}

QFuture<MacHighlights::Picture> MacHighlights::fetch(const QString &id)
{
    if (auto known = picture(id))
        return finished(known);
    const auto running = m_loading.find(id);
    if (running != m_loading.end())
        return join(running->second);

    if (m_demo) {
        const Picture bytes = m_demo(id);
        if (bytes)
            keep(id, *bytes);
        return finished(bytes);
    }
    if (auto stored = m_cache.data(id)) {
        keep(id, *stored);
        return finished(stored);
    }
    if (!isConnected() || !m_offered)
        return finished(Picture());

    const QString requestId = QStringLiteral("h_") + QString::number(++m_requests);
    m_pending[requestId] = Request {id};
    QFuture<Picture> future = join(m_loading[id]);
    send(ClientFrame::HighlightImage {.id = requestId, .highlight = id});
    const QString name = mac();
    QTimer::singleShot(m_timeout, this, [this, requestId, name] { end(requestId, std::nullopt, Failure::noAnswer(name)); });
    return future;
}

void MacHighlights::end(const QString &requestId, const std::optional<HighlightImage> &image, const std::optional<Failure> &)
{
    const auto it = m_pending.find(requestId);
    if (it == m_pending.end())
        return;
    Request request = std::move(it->second);
    m_pending.erase(it);
    auto waiting = m_loading.extract(request.highlight);
    Picture bytes;
    if (image) {
        bytes = image->data;
        keep(request.highlight, image->data);
        m_cache.store(image->data, request.highlight);
    }
    // The failure's sentence is not shown: a picture that cannot be had is simply missing.
    if (waiting)
        for (const auto &promise : waiting.mapped()) {
            promise->addResult(bytes);
            promise->finish();
        }
}

QFuture<std::optional<QString>> MacHighlights::boardFor(const HighlightTile &tile)
{
    if (tile.kind != QLatin1StringView("board") || !tile.cwd || !tile.file)
        return finished(std::optional<QString>());
    const QString key = *tile.cwd + QLatin1Char('|') + tile.group.value_or(QString()) + QLatin1Char('|')
        + tile.canvas.value_or(QString()) + QLatin1Char('|') + *tile.file;
    const auto known = m_boards.find(key);
    if (known != m_boards.end())
        return finished(std::optional<QString>(known->second));
    const auto running = m_loadingBoards.find(key);
    if (running != m_loadingBoards.end())
        return join(running->second);

    QFuture<std::optional<QString>> future = join(m_loadingBoards[key]);
    QFuture<std::optional<QString>> asked = board(CanvasRef {*tile.cwd, tile.group, tile.canvas}, *tile.file);
    const auto settle = [this, key](std::optional<QString> html) {
        auto waiting = m_loadingBoards.extract(key);
        if (html) {
            m_boards[key] = *html;
            emit boardsChanged();
        }
        if (waiting)
            for (const auto &promise : waiting.mapped()) {
                promise->addResult(html);
                promise->finish();
            }
    };
    if (asked.isFinished()) {
        settle(asked.resultCount() > 0 ? asked.result() : std::optional<QString>());
    } else {
        asked.then(this, [settle](std::optional<QString> html) { settle(std::move(html)); })
            .onCanceled(this, [settle] { settle(std::nullopt); });
    }
    return future;
}

void MacHighlights::remove(const QString &id, const QString &row)
{
    if (m_pictures.erase(id) > 0)
        emit picturesChanged();
    m_cache.remove(id);
    if (!m_demo)
        send(ClientFrame::HighlightRemove {.row = row, .highlight = id});
}

void MacHighlights::received(const HighlightImage &image)
{
    end(image.id, image, std::nullopt);
}

bool MacHighlights::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    if (*ref == QLatin1StringView("highlight.image")) {
        if (id)
            end(*id, std::nullopt, Failure::refused(message));
        return true;
    }
    return *ref == QLatin1StringView("highlight.remove");
}

void MacHighlights::failAll()
{
    const Failure failure = Failure::notConnected(mac());
    std::vector<QString> ids;
    for (const auto &entry : m_pending)
        ids.push_back(entry.first);
    for (const auto &id : ids)
        end(id, std::nullopt, failure);
}

// ---- as its link's client -------------------------------------------------------------------

void MacHighlights::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    mac = channel.computerName;
}

bool MacHighlights::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::HighlightImage>()) {
        received(f->image);
        return true;
    }
    return false;
}

void MacHighlights::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.highlights));
}

void MacHighlights::sessionGone(const QString &sessionId)
{
    // Highlights belong to canvases, not to a session.
}

void MacHighlights::connectionLost()
{
    failAll();
}

} // namespace quorvel
