#pragma once

// The gallery's "Dock" section: the dock tile with its ring, the shelf's strip, its menu-bar
// picture and notices, and the open shelf's pieces, each fed fixed values from the sample
// sessions. Every action handed to a shown view does nothing.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/ComponentSamples.h"
#include "Features/Gallery/Views/GalleryAppViews.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfStatus.h"
#include "Features/System/Model/DockCounts.h"

#include <QImage>

namespace quorvel {

// The dock tile drawn at the sample's size, made with zero counts and then given its own.
// Writing equal counts leaves the picture as it is.
class DockTileSample : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 128;
    explicit DockTileSample(const DockCounts &counts, QWidget *parent = nullptr);
    void setCounts(const DockCounts &counts);
    const DockCounts &counts() const { return m_counts; }
    // How many times the counts changed since the tile was made.
    int redraws() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DockCounts m_counts;
    QImage m_tile;
    int m_redraws = 0;
};

namespace GalleryDock {

struct TileSample {
    QString title;
    DockCounts counts;
};
std::vector<TileSample> tiles();
DockCounts runningCounts();
DockCounts crowdedCounts();
std::vector<ShelfNoticeWords> noticeWords();
std::vector<DockComputer> computers(const std::vector<Session> &sessions);
std::vector<ShelfStatus::Line> statusLines(const std::vector<Session> &sessions, const QDateTime &now);

// The sessions of the three row samples: the first finished, the first stopped partway and the
// first working one without background tasks; none when no session fits.
enum class Row { finished, stopped, working };
std::optional<Session> rowSession(const std::vector<Session> &sessions, Row row);

} // namespace GalleryDock

ComponentSection *makeGalleryDock(const ComponentSamples &samples, const std::optional<GalleryAppViews> &views, QWidget *parent);

} // namespace quorvel
