#pragma once

// The canvas client of one computer: the boards of the canvases its service keeps in project
// folders. The link builds it, hands it its send, is-connected and name functions, and passes
// it the canvas frames and the errors it may own.

#include "Features/Canvas/Model/Canvas.h"
#include "Protocol/CanvasRecords.h"
#include "Link/LinkClient.h"

#include <QFuture>
#include <QHashFunctions>
#include <QString>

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

// What a canvas's listing is charged under, and what its key owns.
QString heldKeyText(const CanvasRef &ref);
qint64 heapBytes(const CanvasRef &ref);
template <>
inline constexpr bool held::kCountsFields<CanvasRef> = true;

class MacCanvas : public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool offersSeveral READ offersSeveral NOTIFY offersSeveralChanged)

public:
    explicit MacCanvas(QObject *parent = nullptr);

    bool offersSeveral() const { return m_several; }
    // The welcome's canvas and canvases flags, taken together.
    void setOffered(bool canvas, bool canvases);

    // The latest listing of every followed canvas.
    const std::map<CanvasRef, CanvasList> &lists() const { return m_lists.all(); }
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

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // Canvases belong to folders, not to a session.
    void sessionGone(const QString &sessionId) override;

signals:
    void offersSeveralChanged();
    void listsChanged();

protected:
    // The listings stay until the next welcome follows the canvases again.
    void dropConnectionState() override;

private:
    friend QString heldKeyText(const CanvasRef &ref);
    static QString keyOf(const CanvasRef &ref);
    void subscribe(const CanvasRef &ref);

    bool m_several = false;
    std::map<CanvasRef, int> m_watchers;
    HeldStore<CanvasRef, CanvasList>::Rules listRules();
    HeldStore<CanvasRef, CanvasList> m_lists {sharedBudget(), listRules()};
    PendingRequests<CanvasList> m_pendingLists;
    PendingRequests<CanvasesList> m_pendingCanvases;
    PendingRequests<CanvasBoardFile> m_pendingBoards;
};

} // namespace quorvel
