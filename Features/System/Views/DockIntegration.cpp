#include "Features/System/Views/DockIntegration.h"

#include "Features/System/Model/LauncherBadge.h"
#include "Features/System/Views/AppIcon.h"
#include "Features/System/Views/DockTile.h"

#include <QGuiApplication>

namespace quorvel {

namespace {

// Idle sessions are counted but not drawn: with nothing else to show, the icon is plain.
bool showsNothing(const DockCounts &counts)
{
    return counts.needsYou + counts.finished + counts.working + counts.background == 0 && !counts.unreachable;
}

} // namespace

DockIntegration::DockIntegration(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_badge(new LauncherBadge(std::move(bus), this))
{
    // Before the first ring replaces the window icon, so that the shared picture is the plain one.
    DockTile::prepareBaseIcon();
}

void DockIntegration::show(const DockCounts &counts)
{
    m_badge->update(counts);
    if (showsNothing(counts)) {
        if (m_shown) {
            m_shown.reset();
            QGuiApplication::setWindowIcon(m_base); // the plain icon
            emit iconChanged();
        }
        return;
    }
    if (!m_shown)
        m_base = QGuiApplication::windowIcon(); // taken before the first ring replaces it
    else if (*m_shown == counts)
        return;
    const QImage base = m_base.isNull() ? QImage() : m_base.pixmap(DockTile::kSide, DockTile::kSide).toImage();
    const QImage tile = DockTile::render(counts, base);
    if (tile.isNull())
        return;
    m_shown = counts;
    // Drawn at 1024 and handed over at the window icon's sizes, not as one 4 MB picture.
    QIcon ringed;
    for (const int size : AppIcon::sizes)
        ringed.addPixmap(QPixmap::fromImage(tile.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    QGuiApplication::setWindowIcon(ringed);
    emit iconChanged();
}

} // namespace quorvel
