#pragma once

// The highlights client of one computer: the pictures of highlight tiles, asked of its service
// and kept in memory and on disk, and the boards that board tiles show. A failed load gives no
// picture and no sentence.

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Highlights/Model/HighlightCache.h"
#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/FeatureFailure.h"
#include "Protocol/HighlightRecords.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class MacHighlights : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered WRITE setOffered NOTIFY isOfferedChanged)

public:
    using Failure = FeatureFailure;
    using Picture = std::optional<QByteArray>;
    // A picture of the sample set by highlight id (demo clients only).
    using DemoPictures = std::function<Picture(const QString &id)>;
    // Asks the computer's canvas for one board's html; nothing when it cannot be had.
    using BoardLoader = std::function<QFuture<std::optional<QString>>(const CanvasRef &ref, const QString &file)>;

    explicit MacHighlights(HighlightCache cache = HighlightCache(), QObject *parent = nullptr);
    // Offered, with pictures from the loader and never from the service.
    static MacHighlights *demo(DemoPictures pictures, QObject *parent = nullptr);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> mac = [] { return lostComputerName(); };
    BoardLoader board = [](const CanvasRef &, const QString &) {
        QPromise<std::optional<QString>> p;
        p.start();
        p.addResult(std::optional<QString>());
        p.finish();
        return p.future();
    };

    bool isOffered() const { return m_offered; }
    void setOffered(bool offered);
    bool isDemo() const { return bool(m_demo); }
    const HighlightCache &cache() const { return m_cache; }

    const std::map<QString, QByteArray> &pictures() const { return m_pictures; }
    const std::map<QString, QString> &boards() const { return m_boards; }

    // The picture in memory, without asking anyone.
    Picture picture(const QString &id) const;
    // The picture from memory, a load under way, the sample set, the disk or the service.
    QFuture<Picture> fetch(const QString &id);
    // The html of a board tile's board; nothing for other tiles.
    QFuture<std::optional<QString>> boardFor(const HighlightTile &tile);
    // Forgets a picture here and asks the service to drop the tile from its line.
    void remove(const QString &id, const QString &row);

    void received(const HighlightImage &image);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;
    void failAll();

    std::chrono::milliseconds answerTimeout() const { return m_timeout; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void isOfferedChanged();
    void picturesChanged();
    void boardsChanged();

private:
    struct Request {
        QString highlight;
    };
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
    void end(const QString &requestId, const std::optional<HighlightImage> &image, const std::optional<Failure> &failure);

    bool m_offered = false;
    HighlightCache m_cache;
    DemoPictures m_demo;
    std::map<QString, QByteArray> m_pictures;
    std::map<QString, QString> m_boards;
    std::map<QString, Request> m_pending;
    std::map<QString, Waiters<Picture>> m_loading;
    std::map<QString, Waiters<std::optional<QString>>> m_loadingBoards;
    qint64 m_requests = 0;
    std::chrono::milliseconds m_timeout {30000};
};

} // namespace quorvel
