#pragma once

// The component gallery page: one scrolling column of sections that show the application's
// own views on sample data. Each time the page appears it builds new sample data from the
// current time and a new demo link that never connects; while hidden it holds neither.

#include "Features/Gallery/Views/ComponentSamples.h"
#include "Features/Gallery/Views/GalleryAppViews.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace quorvel {

class MacLink;
class PaneHost;
class SamplePaneHost;

class ComponentGallery : public QWidget {
    Q_OBJECT
public:
    // `appViews`: the application's views that the sections show; without them those samples
    // are left out.
    explicit ComponentGallery(std::optional<GalleryAppViews> appViews = std::nullopt, QWidget *parent = nullptr);
    ~ComponentGallery() override;

    // The page's on-appear action: new samples, a new demo link, new sections.
    void setUp();
    const std::optional<ComponentSamples> &samples() const { return m_samples; }
    MacLink *link() const { return m_link; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The column of sections while there are samples and a link.
    QWidget *column() const { return m_column; }
    // The clock the set-up reads (tests fix it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The hero picture, made once per run in the cache folder; none when it cannot be made.
    static std::optional<QString> heroMockPath();
    static QString heroMockTarget();

signals:
    // Each set-up's new demo link; it lives until the page hides or goes.
    void linkMade(MacLink *link);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tearDown();
    void scheduleVisibility();

    QScrollArea *m_scroll;
    QPointer<QWidget> m_column;
    std::optional<ComponentSamples> m_samples;
    QPointer<MacLink> m_link;
    SamplePaneHost *m_host;
    // A callback because it is a clock the owner may set.
    std::function<QDateTime()> m_now;
    std::optional<GalleryAppViews> m_appViews;
    bool m_visibilityPending = false;
};

} // namespace quorvel
