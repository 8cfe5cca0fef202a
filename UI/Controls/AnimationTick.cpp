#include "UI/Controls/AnimationTick.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace quorvel::ui {

namespace {

// 1 January 2001, 00:00 UTC, in milliseconds since 1970.
constexpr qint64 referenceMs = 978307200000LL;

qint64 msSinceReference()
{
    return QDateTime::currentMSecsSinceEpoch() - referenceMs;
}

// Frame n starts at n / 30 s: the first whole millisecond at or after it. (The reference
// lies in the past, so both counts are positive.)
qint64 frameStartMs(qint64 frame)
{
    return (frame * 1000 + AnimationTick::framesPerSecond - 1) / AnimationTick::framesPerSecond;
}

qint64 frameOfMs(qint64 ms)
{
    return ms * AnimationTick::framesPerSecond / 1000;
}

} // namespace

AnimationTick::AnimationTick() : QObject(QCoreApplication::instance())
{
    // One shot to the next frame anyone waits for; precise, so that it never fires before
    // the frame starts and finds nothing due.
    m_timer.setObjectName(QStringLiteral("frameClock"));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimationTick::tick);
}

AnimationTick *AnimationTick::instance()
{
    // Parented to the application, so it goes with it; a later application gets a new one.
    static QPointer<AnimationTick> tick;
    if (!tick)
        tick = new AnimationTick;
    return tick;
}

qint64 AnimationTick::frameIndex()
{
    return frameOfMs(msSinceReference());
}

double AnimationTick::frameSeconds()
{
    return double(frameIndex()) / framesPerSecond;
}

int AnimationTick::framesPerSecondFor(qreal devicePixelsPerSecond, qreal perFrame)
{
    for (int fps : {1, 2, 3, 5, 6, 10, 15})
        if (devicePixelsPerSecond / fps <= perFrame)
            return fps;
    return framesPerSecond;
}

int AnimationTick::stepsFor(qreal devicePixels, qreal perStep, int fewest)
{
    return std::max(fewest, int(std::ceil(std::abs(devicePixels) / perStep - 1e-9)));
}

void AnimationTick::requestFrame(QWidget *widget, const QRect &rect)
{
    if (!widget)
        return;
    instance()->request(widget, frameIndex() + 1, rect);
}

void AnimationTick::requestFrameAt(QWidget *widget, double seconds, const QRect &rect)
{
    if (!widget)
        return;
    const qint64 current = frameIndex();
    // The first frame whose start is not before the moment. Seconds since 2001 keep about a
    // microsecond of precision in a double: a moment within 30 of one of a frame's start is
    // that frame's.
    qint64 frame = qint64(std::ceil(seconds * framesPerSecond - 1e-3));
    instance()->request(widget, std::max(frame, current + 1), rect);
}

void AnimationTick::requestFrameEvery(QWidget *widget, int perSecond, const QRect &rect)
{
    if (!widget)
        return;
    const int every = perSecond > 0 && framesPerSecond % perSecond == 0 ? framesPerSecond / perSecond : 1;
    const qint64 next = frameIndex() + 1;
    const qint64 aligned = (next + every - 1) / every * every;
    instance()->request(widget, aligned, rect);
}

void AnimationTick::request(QWidget *widget, qint64 frame, const QRect &rect)
{
    const auto known = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [widget](const Waiting &w) { return w.widget == widget; });
    // Asked from a paint, while the path up to the window is fresh in the caches: the window
    // is looked up now, not at the frame.
    if (known != m_waiting.end()) {
        known->rect = known->rect.isEmpty() || rect.isEmpty() ? QRect() : known->rect.united(rect);
        known->frame = std::min(known->frame, frame);
        known->window = widget->window();
    } else {
        m_waiting.push_back({widget, rect, frame, widget->window()});
    }
    arm();
}

void AnimationTick::arm()
{
    qint64 first = -1;
    for (const Waiting &w : m_waiting)
        if (w.widget && (first < 0 || w.frame < first))
            first = w.frame;
    if (first < 0) {
        m_waiting.clear();
        m_timer.stop();
        return;
    }
    const qint64 delay = std::max<qint64>(0, frameStartMs(first) - msSinceReference());
    // Re-armed only when the frame moves earlier or the timer is idle, so that asking again
    // for the same frame does not push it back.
    if (!m_timer.isActive() || delay < m_timer.remainingTime())
        m_timer.start(int(delay));
}

bool AnimationTick::isWaiting(const QWidget *widget) const
{
    return waitingFor(widget) >= 0;
}

qint64 AnimationTick::waitingFor(const QWidget *widget) const
{
    for (const Waiting &w : m_waiting)
        if (w.widget == widget)
            return w.frame;
    return -1;
}

bool AnimationTick::isOnScreen(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    // The widget's rectangle clipped by each parent in turn, as a scroll view clips its rows.
    QRect shown = widget->rect();
    const QWidget *w = widget;
    while (!w->isWindow()) {
        shown.translate(w->pos());
        w = w->parentWidget();
        shown &= w->rect();
        if (shown.isEmpty())
            return false;
    }
    return !w->isMinimized();
}

void AnimationTick::tick()
{
    // Whoever is repainted now asks again from its paint, for a frame after this one.
    const qint64 now = frameIndex();
    std::vector<Waiting> due;
    std::vector<Waiting> later;
    for (Waiting &w : m_waiting) {
        if (!w.widget)
            continue;
        (w.frame <= now ? due : later).push_back(std::move(w));
    }
    m_waiting = std::move(later);
    for (const Waiting &w : due) {
        // Hidden, or in a minimised window: not painted, so it asks for nothing more. One that
        // was scrolled out of view since its paint is given the frame all the same: Qt finds
        // nothing of it to paint, and it asks for nothing more either. Walking its parents here
        // for their clipping cost more, a frame at a time, than that one empty frame.
        if (!w.widget || !w.widget->isVisible() || !w.window || w.window->isMinimized())
            continue;
        if (w.rect.isEmpty())
            w.widget->update();
        else
            w.widget->update(w.rect);
    }
    arm();
}

// ---- FramePictures -------------------------------------------------------------------------

FramePictures::FramePictures(int count, QSize size, qreal dpr) : m_frames(size_t(std::max(1, count))), m_size(size), m_dpr(dpr) {}

std::shared_ptr<FramePictures> FramePictures::get(const QString &key, int count, QSize size, qreal dpr)
{
    static QHash<QString, std::weak_ptr<FramePictures>> sets;
    if (std::shared_ptr<FramePictures> known = sets.value(key).lock())
        return known;
    // Forget the sets no mark holds any more, now and then, as new ones come.
    for (auto it = sets.begin(); it != sets.end();)
        it = it->expired() ? sets.erase(it) : std::next(it);
    std::shared_ptr<FramePictures> made(new FramePictures(count, size, dpr));
    sets.insert(key, made);
    return made;
}

const QPixmap &FramePictures::frame(int index, const Draw &draw)
{
    const int n = count();
    QPixmap &picture = m_frames[size_t(((index % n) + n) % n)];
    if (picture.isNull()) {
        picture = QPixmap((QSizeF(m_size) * m_dpr).toSize());
        picture.setDevicePixelRatio(m_dpr);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, ((index % n) + n) % n);
    }
    return picture;
}


// ---- Backdrop ------------------------------------------------------------------------------

void Backdrop::set(QWidget *mark, std::optional<ThemedColor> color)
{
    if (color == m_color && mark->testAttribute(Qt::WA_OpaquePaintEvent) == m_color.has_value())
        return;
    m_color = std::move(color);
    mark->setAttribute(Qt::WA_OpaquePaintEvent, m_color.has_value());
    if (!m_color)
        Overlay::forget(mark);
    mark->update();
}

void Backdrop::paint(QPainter &p, const QWidget *mark) const
{
    if (m_color)
        p.fillRect(mark->rect(), m_color->current());
}

void Backdrop::drawFrame(QPainter &p, const QPixmap &frame) const
{
    // Opaque: copied as it is, without blending.
    if (m_color)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(0, 0, frame);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Backdrop::fill(QPainter &p, QSize size) const
{
    if (m_color)
        p.fillRect(QRect(QPoint(0, 0), size), m_color->current());
}

void Backdrop::finish(QPainter &p, QWidget *mark) const
{
    if (m_color)
        Overlay::paintTints(p, mark);
}

void fillOnThisThread(QPainter &p, const QRect &rect, const QColor &color)
{
    // Opaque fills are copies that Qt never splits.
    if (color.alpha() == 255 || rect.isEmpty()) {
        p.fillRect(rect, color);
        return;
    }
    // Under both of Qt's thresholds, which count device pixels: 96 rows (6.4), 2^17 pixels
    // (later releases).
    const QTransform &toDevice = p.deviceTransform();
    const qreal across = std::max<qreal>(1, std::abs(toDevice.m11())), down = std::max<qreal>(1, std::abs(toDevice.m22()));
    const int rows = std::clamp(int((1 << 16) / (rect.width() * across)), 1, 64);
    const int band = std::max(1, int(rows / down));
    for (int y = rect.top(); y <= rect.bottom(); y += band)
        p.fillRect(QRect(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y)), color);
}

// ---- Overlay -------------------------------------------------------------------------------

namespace {

std::unordered_map<const QWidget *, Overlay *> &overlays()
{
    // Never freed: widgets may go after the statics at exit.
    static auto *all = new std::unordered_map<const QWidget *, Overlay *>;
    return *all;
}

} // namespace

Overlay::Overlay(QWidget *widget, std::optional<ThemedColor> tint) : QObject(widget), m_widget(widget), m_tint(std::move(tint))
{
    overlays()[widget] = this;
    widget->installEventFilter(this);
}

Overlay::~Overlay()
{
    // A child of its widget, so it goes while the widget goes.
    overlays().erase(m_widget);
}

Overlay *Overlay::install(QWidget *widget, std::optional<ThemedColor> tint)
{
    if (Overlay *known = of(widget)) {
        known->setTint(std::move(tint));
        return known;
    }
    return new Overlay(widget, std::move(tint));
}

Overlay *Overlay::of(const QWidget *widget)
{
    const auto found = overlays().find(widget);
    return found == overlays().end() ? nullptr : found->second;
}

void Overlay::setTint(std::optional<ThemedColor> tint)
{
    if (tint == m_tint)
        return;
    m_tint = std::move(tint);
    m_widget->update();
    for (const Cut &cut : m_cuts)
        if (cut.mark)
            cut.mark->update();
}

std::vector<Overlay *> Overlay::over(const QWidget *mark)
{
    std::vector<Overlay *> out;
    if (overlays().empty())
        return out;
    // The mark's parents, nearest first, walked once: each frame paints a few marks.
    const QWidget *path[64];
    int depth = 0;
    for (const QWidget *w = mark; w && depth < 64; w = w->parentWidget()) {
        path[depth++] = w;
        if (w->isWindow())
            break;
    }
    // The shown overlays whose parent holds the mark, stacked above the child of that parent
    // the mark is in, and reaching over the mark; the nearest parent first.
    std::vector<std::pair<int, Overlay *>> found;
    for (const auto &[widget, overlay] : overlays()) {
        if (widget->isHidden() || widget == mark)
            continue;
        const QWidget *parent = widget->parentWidget();
        const int level = int(std::find(path + 1, path + depth, parent) - path);
        if (level >= depth || path[level - 1] == widget)
            continue;
        const QObjectList &siblings = parent->children();
        if (siblings.indexOf(const_cast<QWidget *>(widget)) < siblings.indexOf(const_cast<QWidget *>(path[level - 1])))
            continue;
        if (!QRect(mark->mapTo(parent, QPoint(0, 0)), mark->size()).intersects(widget->geometry()))
            continue;
        found.emplace_back(level, overlay);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[level, overlay] : found)
        out.push_back(overlay);
    return out;
}

void Overlay::forget(QWidget *mark)
{
    for (const auto &[widget, overlay] : overlays())
        overlay->leaveOut(mark, false);
}

void Overlay::paintTints(QPainter &p, QWidget *mark)
{
    QPointer<QWidget> guard(mark);
    for (Overlay *overlay : over(mark)) {
        if (overlay->leavesOut(mark)) {
            if (overlay->tint())
                fillOnThisThread(p, overlay->cutIn(mark), overlay->tint()->current());
            continue;
        }
        // Cut out once this paint is over: until then the overlay covers the mark and
        // paints its tint itself.
        QPointer<Overlay> later(overlay);
        QMetaObject::invokeMethod(
            overlay,
            [later, guard] {
                if (later && guard)
                    later->leaveOut(guard, true);
            },
            Qt::QueuedConnection);
    }
}

QRect Overlay::cutFor(const QWidget *mark) const
{
    // The part of the mark its parents let through, in the overlay's coordinates.
    const QWidget *parent = m_widget->parentWidget();
    if (!parent || mark->isHidden())
        return {};
    QRect shown = mark->rect();
    const QWidget *w = mark;
    while (w != parent) {
        if (!w->parentWidget() || w->isWindow())
            return {};
        shown.translate(w->pos());
        w = w->parentWidget();
        shown &= w->rect();
        if (shown.isEmpty())
            return {};
        if (!w->isVisible() && w != parent)
            return {};
    }
    shown.translate(-m_widget->pos());
    return shown & m_widget->rect();
}

void Overlay::watchPath(QWidget *mark)
{
    for (QWidget *w = mark; w && w != m_widget->parentWidget(); w = w->parentWidget()) {
        w->removeEventFilter(this);
        w->installEventFilter(this);
    }
}

void Overlay::leaveOut(QWidget *mark, bool out)
{
    const auto known = std::find_if(m_cuts.begin(), m_cuts.end(), [mark](const Cut &c) { return c.mark == mark; });
    if (!out && known == m_cuts.end())
        return;
    if (out) {
        // Watched along its path to here: a mark that moved to another parent is watched anew.
        if (known == m_cuts.end())
            m_cuts.push_back({mark, {}});
        watchPath(mark);
    } else {
        m_cuts.erase(known);
    }
    refresh();
    // The mark paints the tint while it is cut out, and the overlay paints it otherwise.
    mark->update();
}

bool Overlay::leavesOut(const QWidget *mark) const
{
    return std::any_of(m_cuts.begin(), m_cuts.end(), [mark](const Cut &c) { return c.mark == mark && !c.rect.isEmpty(); });
}

QRect Overlay::cutIn(const QWidget *mark) const
{
    for (const Cut &c : m_cuts)
        if (c.mark == mark && !c.rect.isEmpty())
            return c.rect.translated(m_widget->mapTo(m_widget->window(), QPoint(0, 0)) - mark->mapTo(mark->window(), QPoint(0, 0)));
    return {};
}

QRegion Overlay::cuts() const
{
    QRegion all;
    for (const Cut &c : m_cuts)
        all += c.rect;
    return all;
}

void Overlay::refresh()
{
    m_cuts.erase(std::remove_if(m_cuts.begin(), m_cuts.end(), [](const Cut &c) { return !c.mark; }), m_cuts.end());
    QRegion cut;
    for (Cut &c : m_cuts) {
        const QRect now = cutFor(c.mark);
        if (now != c.rect && c.mark)
            c.mark->update(); // it paints the tint, or stops, where the overlay now does not
        c.rect = now;
        cut += now;
    }
    if (cut.isEmpty()) {
        if (!m_widget->mask().isEmpty())
            m_widget->clearMask();
        return;
    }
    const QRegion mask = QRegion(m_widget->rect()) - cut;
    // A mask of nothing would read as no mask: an overlay that is all cuts keeps one pixel
    // outside itself.
    const QRegion shown = mask.isEmpty() ? QRegion(-1, -1, 1, 1) : mask;
    // Qt repaints what the mask newly shows, and the parent where it hides the overlay.
    if (shown != m_widget->mask())
        m_widget->setMask(shown);
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // At once, not later: the next paint must find the cuts where the marks are.
        if (!m_cuts.empty() || watched == m_widget)
            refresh();
        // Shown or hidden, the overlay's cuts are not repainted with it: the marks in them
        // paint the tint, or stop painting it, themselves.
        if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            for (const Cut &c : m_cuts)
                if (c.mark)
                    c.mark->update();
        break;
    case QEvent::Destroy:
        // Sent while the mark is still alive: forget it before it goes, so its cut closes.
        m_cuts.erase(std::remove_if(m_cuts.begin(), m_cuts.end(), [watched](const Cut &c) { return c.mark == watched; }),
                     m_cuts.end());
        refresh();
        break;
    default:
        break;
    }
    return false;
}

} // namespace quorvel::ui
