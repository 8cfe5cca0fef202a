#pragma once

// The canvas client of one computer: the boards of the canvases its service keeps in project
// folders. The link builds it, hands it its send, is-connected and name functions, and passes
// it the canvas frames and the errors it may own.

#include "Features/Canvas/Model/Canvas.h"
#include "Protocol/CanvasRecords.h"
#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/FeatureFailure.h"

#include <QFuture>
#include <QHashFunctions>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace quorvel {

// Where a canvas lives: a project folder, and within it an optional group and canvas.
struct CanvasRef {
    QString cwd;
    std::optional<QString> group;
    std::optional<QString> canvas;

    bool operator==(const CanvasRef &) const = default;
    // By folder, then group, then canvas; a present group or canvas before an absent one.
    bool operator<(const CanvasRef &other) const;
};

class MacCanvas : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered NOTIFY isOfferedChanged)
    Q_PROPERTY(bool offersSeveral READ offersSeveral NOTIFY offersSeveralChanged)

public:
    using Failure = FeatureFailure;
    // Answers a board of the sample set, or nothing (demo clients only).
    using DemoBoards = std::function<std::optional<CanvasBoardFile>(const CanvasRef &, const QString &file)>;

    explicit MacCanvas(QObject *parent = nullptr);
    // A client that answers boards from the sample set and sends nothing.
    static MacCanvas *demo(DemoBoards boards, QObject *parent = nullptr);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> mac = [] { return lostComputerName(); };

    bool isOffered() const { return m_offered; }
    bool offersSeveral() const { return m_several; }
    bool isDemo() const { return bool(m_demo); }
    // The welcome's canvas and canvases flags, taken together.
    void setOffered(bool canvas, bool canvases);

    // The latest listing of every followed canvas.
    const std::map<CanvasRef, CanvasList> &lists() const { return m_lists; }
    // The latest listing of a followed canvas, once one has come.
    std::optional<CanvasList> listing(const CanvasRef &ref) const;
    // The address of canvas `canvasId` of `group` in the project at `cwd` on that computer:
    // "shared" (or no id) is the project folder's own canvas, without group or canvas.
    static CanvasRef ref(const QString &cwd, const QString &group, const std::optional<QString> &canvasId);
    // The id a new canvas of a group takes there: the next after those the service lists and
    // those taken here (tabs not yet drawn on, so not in the listing).
    static QString nextCanvasId(const CanvasesList &list, const QStringList &alsoTaken = {});
    // A listing's boards as the canvas views take them.
    static std::vector<CanvasBoard> boards(const CanvasList &list);
    void follow(const CanvasRef &ref);
    void unfollow(const CanvasRef &ref);

    QFuture<FeatureResult<CanvasBoardFile>> board(const CanvasRef &ref, const QString &file);
    QFuture<FeatureResult<CanvasList>> list(const CanvasRef &ref);
    QFuture<FeatureResult<CanvasesList>> canvases(const QString &cwd, const QString &group);

    void received(const CanvasList &list);
    void received(const CanvasesList &list);
    void received(const CanvasBoardFile &board);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;
    // The connection is gone: every waiting request fails as not connected.
    void failAll();

    std::chrono::milliseconds answerTimeout() const { return m_timeout; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void isOfferedChanged();
    void offersSeveralChanged();
    void listsChanged();

private:
    std::optional<Failure> unavailable() const;
    QString nextId();
    template <class T>
    void expire(PendingRequests<T> &table, const QString &id);
    void subscribe(const CanvasRef &ref);

    bool m_offered = false;
    bool m_several = false;
    DemoBoards m_demo;
    std::map<CanvasRef, int> m_watchers;
    std::map<CanvasRef, CanvasList> m_lists;
    PendingRequests<CanvasList> m_pendingLists;
    PendingRequests<CanvasesList> m_pendingCanvases;
    PendingRequests<CanvasBoardFile> m_pendingBoards;
    qint64 m_requests = 0;
    std::chrono::milliseconds m_timeout {30000};
};

} // namespace quorvel
