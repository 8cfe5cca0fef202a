#pragma once

// The highlights client of one computer: the pictures of highlight tiles, asked of its service
// and kept in memory and on disk, and the boards that board tiles show. A failed load gives no
// picture and no sentence.

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Highlights/Model/HighlightCache.h"
#include "Link/LinkClient.h"
#include "Protocol/HighlightRecords.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class MacHighlights : public LinkClient {
    Q_OBJECT

public:
    using Picture = std::optional<QByteArray>;
    // Asks the computer's canvas for one board's html; nothing when it cannot be had.
    using BoardLoader = std::function<QFuture<std::optional<QString>>(const CanvasRef &ref, const QString &file)>;

    explicit MacHighlights(HighlightCache cache = HighlightCache(), QObject *parent = nullptr);

    BoardLoader board = [](const CanvasRef &, const QString &) {
        QPromise<std::optional<QString>> p;
        p.start();
        p.addResult(std::optional<QString>());
        p.finish();
        return p.future();
    };

    void setOffered(bool offered);
    const HighlightCache &cache() const { return m_cache; }

    const std::map<QString, QByteArray> &pictures() const { return m_pictures.all(); }
    const std::map<QString, QString> &boards() const { return m_boards.all(); }

    // The picture in memory, without asking anyone.
    Picture picture(const QString &id) const;
    // The picture from memory, a load under way, the disk or the service.
    QFuture<Picture> fetch(const QString &id);
    // The html of a board tile's board; nothing for other tiles.
    QFuture<std::optional<QString>> boardFor(const HighlightTile &tile);
    // Forgets a picture here and asks the service to drop the tile from its line.
    void remove(const QString &id, const QString &row);

    void received(const HighlightImage &image);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // Highlights belong to canvases, not to a session.
    void sessionGone(const QString &sessionId) override;

signals:
    void picturesChanged();
    void boardsChanged();

protected:
    // Pictures had are kept; a load the loss ended is asked for again by the next fetch.
    void dropConnectionState() override;

private:
    template <class T>
    using Waiters = std::vector<std::shared_ptr<QPromise<T>>>;
    // A future of its own for each caller: a QFuture runs only one continuation, so callers
    // that join a load must not share one.
    template <class T>
    static QFuture<T> join(Waiters<T> &waiters)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        waiters.push_back(promise);
        return promise->future();
    }
    void keep(const QString &id, const QByteArray &data);
    // Ends the load of a highlight's picture, with the image or without (the failure's
    // sentence is not shown: a picture that cannot be had is simply missing).
    void settle(const QString &highlight, const FeatureResult<HighlightImage> &result);

    HighlightCache m_cache;
    // Pictures are also in the cache on disk and boards on the service: a view that shows one
    // holds its own copy, and one shown again is fetched again, so none is kept for the window.
    HeldStore<QString, QByteArray> m_pictures {sharedBudget(),
        {
            .name = QStringLiteral("highlight pictures"),
            // A picture's bytes are kept whole: a part of one shows nothing.
            .cap = [](QByteArray &) {},
            .shows = [](const QString &) { return false; },
            .gaveBack = [this](const QString &) { emit picturesChanged(); },
        }};
    HeldStore<QString, QString> m_boards {sharedBudget(),
        {
            .name = QStringLiteral("highlight boards"),
            // A board is a page its view renders whole; a cut one would not render.
            .cap = [](QString &) {},
            .shows = [](const QString &) { return false; },
            .gaveBack = [this](const QString &) { emit boardsChanged(); },
        }};
    // The image requests under way, by request id.
    PendingRequests<HighlightImage> m_pending;
    std::map<QString, Waiters<Picture>> m_loading;
    std::map<QString, Waiters<std::optional<QString>>> m_loadingBoards;
};

} // namespace quorvel
