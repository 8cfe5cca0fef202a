/*
 * Builds the gallery's page when the widget is shown and takes it apart after it is hidden. setUp
 * clears what was there, then makes the samples, the demo link and the column of sections in that
 * order, because the sections are given the first two. The pane host lives as long as the gallery
 * and is only lent the current link, so it must let go of it before the link is deleted.
 * Scrolling, resizing and layout changes all end in ComponentSample::updateVisibility, which tells
 * the samples whether they are in view.
 */
#include "Features/Gallery/Views/ComponentGallery.h"

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/GalleryCards.h"
#include "Features/Gallery/Views/GalleryChanges.h"
#include "Features/Gallery/Views/GalleryChrome.h"
#include "Features/Gallery/Views/GalleryComments.h"
#include "Features/Gallery/Views/GalleryControls.h"
#include "Features/Gallery/Views/GalleryConversations.h"
#include "Features/Gallery/Views/GalleryDock.h"
#include "Features/Gallery/Views/GalleryPairing.h"
#include "Features/Gallery/Views/GalleryPromptCards.h"
#include "Features/Gallery/Views/GalleryPublish.h"
#include "Features/Gallery/Views/GalleryRows.h"
#include "Features/Gallery/Views/GalleryTypedCommandCenter.h"
#include "Features/Gallery/Views/GalleryUpdates.h"
#include "Features/Gallery/Views/GalleryUsage.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Storage/Model/PrivateFolder.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "UI/Palette.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Serves both as the page that holds the sections and as the empty page while there are none. It
// fills itself because the viewport's own filling is switched off.
class PageBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ui::Palette::background.current()); }
};

} // namespace

ComponentGallery::ComponentGallery(std::optional<GalleryAppViews> appViews, QWidget *parent)
    : QWidget(parent), m_host(new SamplePaneHost(this)), m_now([] { return QDateTime::currentDateTime(); }), m_appViews(std::move(appViews))
{
    setObjectName(QStringLiteral("component-gallery"));
    setAccessibleName(QStringLiteral("component-gallery"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Component Gallery"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Sideways only where a sample is wider than the page's room (the smallest window).
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    m_scroll->setWidget(new PageBackground);
    // Resizes of the viewport reach eventFilter this way; setUp puts the same filter on each new
    // page.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { ComponentSample::updateVisibility(m_scroll); });
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { ComponentSample::updateVisibility(m_scroll); });
}

ComponentGallery::~ComponentGallery()
{
    // The views go with the scroll area; only the link is the page's own to end first.
    m_host->setLocalLink(nullptr);
    // The link may be null here, if the page was never shown or was already torn down; deleting
    // null does nothing.
    delete m_link;
}

QString ComponentGallery::heroMockTarget()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quorvel/gallery/hero-mock.png");
}

std::optional<QString> ComponentGallery::heroMockPath()
{
    // Worked out once per run, also when it came out empty.
    static const std::optional<QString> path = []() -> std::optional<QString> {
        const QString target = heroMockTarget();
        const QString folder = QFileInfo(target).absolutePath();
        // The user's own cache, closed to others, also when an earlier run made it.
        if (!makePrivateFolder(folder))
            return std::nullopt;
        // A picture from an earlier run is used as it is, without being read or drawn again.
        if (QFile::exists(target))
            return target;
        // The application's icon; a build without one draws the demo data's made-up screenshot.
        QImage image = QGuiApplication::windowIcon().pixmap(512).toImage();
        // Without a window icon the pixmap is null, and so is the image made from it.
        if (image.isNull())
            if (const auto png = DemoCanvas::picture(QStringLiteral("hero-mock")))
                image = QImage::fromData(*png, "PNG");
        if (image.isNull())
            return std::nullopt;
        // QSaveFile writes to a temporary file and puts it in place only on commit. A failed write
        // therefore leaves no partial picture for the check above to accept on the next run.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return std::nullopt;
        return target;
    }();
    return path;
}

void ComponentGallery::setUp()
{
    // Makes a repeated set-up start from nothing instead of leaving the former link and sections
    // behind.
    tearDown();
    // The clock is read once, so the sections built on this time agree about it.
    const QDateTime now = m_now();
    m_samples.emplace(now, heroMockPath());
    PairedDaemon demo;
    demo.id = QStringLiteral("demo");
    demo.name = QStringLiteral("Demo Mac");
    demo.host = QStringLiteral("127.0.0.1");
    demo.port = 7788;
    demo.token = QStringLiteral("demo");
    m_link = demoLink(demo, {}, std::vector<Prompt> {}, LinkClock::system(), this);
    // The host needs the link before the sections are made, since some of them are handed the
    // host.
    m_host->setLocalLink(m_link);
    // Receivers connected directly run before the sections exist: column() is still null at this
    // point.
    emit linkMade(m_link);

    auto *page = new PageBackground;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(40);
    // The sections in their fixed order; those whose views are not in this build are absent.
    column->addWidget(makeGalleryConversations(*m_samples, m_host, page));
    column->addWidget(makeGalleryCards(*m_samples, m_host, page));
    column->addWidget(makeGalleryPromptCards(*m_samples, page));
    column->addWidget(makeGalleryRows(*m_samples, page));
    column->addWidget(makeGalleryChrome(*m_samples, m_link, m_host, page, m_appViews));
    column->addWidget(makeGalleryUsage(m_samples->now, page));
    column->addWidget(makeGalleryChanges(m_samples->now, page));
    column->addWidget(makeGalleryTypedCommandCenter(m_samples->now, page));
    column->addWidget(makeGalleryPublish(m_samples->now, page));
    column->addWidget(makeGalleryComments(m_samples->now, m_link, page));
    column->addWidget(makeGalleryUpdates(page));
    column->addWidget(makeGalleryControls(page));
    column->addWidget(makeGalleryPairing(demo.name, page));
    column->addWidget(makeGalleryDock(*m_samples, m_appViews, page));
    column->addStretch(1);
    m_column = page;
    page->installEventFilter(this);
    // takeWidget hands the empty page over to the caller, so it is deleted here. The scroll area
    // then owns the new page.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
    scheduleVisibility();
}

void ComponentGallery::tearDown()
{
    // The host lets go of the link first, then the views are deleted, then the link they were
    // given, then the samples. With nothing set up, each step does nothing.
    m_host->setLocalLink(nullptr);
    if (m_column) {
        // Deleting the page also clears m_column, a guarded pointer, so a second call skips this
        // block.
        delete m_scroll->takeWidget();
        m_scroll->setWidget(new PageBackground);
    }
    delete m_link;
    m_samples.reset();
}

void ComponentGallery::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the taskbar shows the same page.
    if (!event->spontaneous())
        setUp();
}

void ComponentGallery::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // A hidden gallery keeps nothing; the next appearance starts afresh.
    QTimer::singleShot(0, this, [this] {
        // If the gallery was shown again before this ran, showEvent has already built a new page,
        // which must stay. The timer is bound to the gallery and does not fire once that is gone.
        if (!isVisible())
            tearDown();
    });
}

void ComponentGallery::scheduleVisibility()
{
    // A burst of resize and layout events leads to one check, made from the event loop after they
    // have been handled.
    if (m_visibilityPending)
        return;
    m_visibilityPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, because samples that swap their content during it cause layout
        // events that must be able to schedule another.
        m_visibilityPending = false;
        ComponentSample::updateVisibility(m_scroll);
    });
}

bool ComponentGallery::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        scheduleVisibility();
    // The event is only observed; the base class returns false, so it still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
