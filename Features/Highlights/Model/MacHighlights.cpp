/*
 * Finds pictures and boards for the views, asking for each at most once at a time. A fetch tries
 * memory, then a load under way, then the disk, and only then the service; boards go the same way
 * without the disk step. The callers waiting for a load stand in a map by highlight id or board
 * key, and settling the load takes them out and answers them all. Failures reach them as a
 * finished future with an empty value.
 */
#include "Features/Highlights/Model/MacHighlights.h"

#include "Protocol/Observation.h"

#include <QPointer>

namespace quorvel {

namespace {


// A future that already holds its value, so answers known at once look to the caller like those
// that take time. The promise must be started before a result is added.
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

MacHighlights::MacHighlights(HighlightCache cache, QObject *parent)
    : LinkClient(QStringLiteral("h_"), std::chrono::seconds(30), parent), m_cache(std::move(cache))
{
    failsOnLoss(m_pending);
    keepsIn(m_pictures);
    keepsIn(m_boards);
}

void MacHighlights::setOffered(bool offered)
{
    writeOffered(offered);
}

MacHighlights::Picture MacHighlights::picture(const QString &id) const
{
    // The value is copied out, so the caller's picture does not depend on how long the store holds
    // its own.
    const QByteArray *kept = m_pictures.find(id);
    return kept ? Picture(*kept) : Picture();
}

void MacHighlights::keep(const QString &id, const QByteArray &data)
{
    m_pictures.put(id, data);
    emit picturesChanged();
}

QFuture<MacHighlights::Picture> MacHighlights::fetch(const QString &id)
{
    if (auto known = picture(id))
        return finished(known);
    const auto running = m_loading.find(id);
    if (running != m_loading.end())
        return join(running->second);

    // A picture found on disk is put in memory too, which emits picturesChanged before this call
    // returns.
    if (auto stored = m_cache.data(id)) {
        keep(id, *stored);
        return finished(stored);
    }
    // Whatever readiness() reports here ends the fetch with no picture. It is tested this late so
    // that memory and disk still serve when the service cannot be asked.
    if (readiness())
        return finished(Picture());

    // Creates the entry that later callers join and that settle looks up, so it must be there
    // before the request goes out.
    QFuture<Picture> future = join(m_loading[id]);
    // The answer comes in the turn that ends the request; the client may be gone by then.
    QPointer<MacHighlights> self(this);
    ask(m_pending, [&](const QString &requestId) { return ClientFrame(ClientFrame::HighlightImage {.id = requestId, .highlight = id}); })
        .then([self, id](const FeatureResult<HighlightImage> &result) {
            if (self)
                self->settle(id, result);
        });
    return future;
}

void MacHighlights::settle(const QString &highlight, const FeatureResult<HighlightImage> &result)
{
    // Taken out before any promise finishes: a continuation that calls fetch again for this id
    // then starts afresh and does not join a load that has ended.
    auto waiting = m_loading.extract(highlight);
    Picture bytes;
    if (const HighlightImage *image = result.value()) {
        bytes = image->data;
        // Kept before the waiters are answered, so they find the picture in memory as soon as they
        // run.
        keep(highlight, image->data);
        m_cache.store(image->data, highlight);
    }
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
    // For folder "/w", group "g", no canvas and file "a.html" the key is "/w|g||a.html". An absent
    // group or canvas counts the same as an empty one.
    const QString key = *tile.cwd + QLatin1Char('|') + tile.group.value_or(QString()) + QLatin1Char('|')
        + tile.canvas.value_or(QString()) + QLatin1Char('|') + *tile.file;
    if (const QString *known = m_boards.find(key))
        return finished(std::optional<QString>(*known));
    const auto running = m_loadingBoards.find(key);
    if (running != m_loadingBoards.end())
        return join(running->second);

    QFuture<std::optional<QString>> future = join(m_loadingBoards[key]);
    QFuture<std::optional<QString>> asked = board(CanvasRef {*tile.cwd, tile.group, tile.canvas}, *tile.file);
    const auto settle = [this, key](std::optional<QString> html) {
        auto waiting = m_loadingBoards.extract(key);
        // Only a board that was had is stored, so after a failure the next call asks again.
        if (html) {
            m_boards.put(key, *html);
            emit boardsChanged();
        }
        if (waiting)
            for (const auto &promise : waiting.mapped()) {
                promise->addResult(html);
                promise->finish();
            }
    };
    // A future that is done is settled in this same turn. It may have been cancelled and hold no
    // result, hence the count before reading it.
    if (asked.isFinished()) {
        settle(asked.resultCount() > 0 ? asked.result() : std::optional<QString>());
    } else {
        // With this object as context the continuations do not run once it is destroyed, so the
        // captured pointer holds. A cancelled future skips the first one; without onCanceled its
        // callers would wait forever.
        asked.then(this, [settle](std::optional<QString> html) { settle(std::move(html)); })
            .onCanceled(this, [settle] { settle(std::nullopt); });
    }
    return future;
}

void MacHighlights::remove(const QString &id, const QString &row)
{
    // The signal is sent only if the picture was in memory; the disk copy and the service's tile
    // are dropped either way.
    if (m_pictures.erase(id))
        emit picturesChanged();
    m_cache.remove(id);
    send(ClientFrame::HighlightRemove {.row = row, .highlight = id});
}

void MacHighlights::received(const HighlightImage &image)
{
    // Matched by request id, not highlight id; the continuation set up in fetch knows the
    // highlight and passes it to settle.
    m_pending.finish(image.id, image);
}

// Returns whether the refusal belongs to this client. A refused image ends its request as a
// failure, which gives the waiters an empty picture; without an id there is no request to end. A
// refused removal is claimed but changes nothing here.
bool MacHighlights::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    if (*ref == QLatin1StringView("highlight.image")) {
        if (id)
            m_pending.finish(*id, Failure::refused(message));
        return true;
    }
    return *ref == QLatin1StringView("highlight.remove");
}

// ---- as its link's client -------------------------------------------------------------------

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

void MacHighlights::sessionGone(const QString &sessionId) {}

void MacHighlights::dropConnectionState() {}

} // namespace quorvel
