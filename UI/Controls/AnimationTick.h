#pragma once

// One frame clock for everything on screen that moves. A moving widget asks for its next
// frame from its paintEvent; at that frame the clock repaints it, once, if it is still shown in
// a window that is not minimised. A widget that is hidden, scrolled out of view or in a
// minimised window is not painted, so it asks for nothing and costs nothing (one scrolled away
// since its last paint is given one frame that paints nothing); it asks again when it is next
// painted. The timer stops when no one asks.
//
// The frames lie on one grid of at most 30 a second, counted from the reference date the
// marks' phases share (1 January 2001, UTC), so that marks on screen are repainted together
// and move in step. A mark asks only for the frames it needs: one that moves slowly asks for
// the moment its picture next changes, a turning one for as many frames a second as keep
// each step under a device pixel (see stepsFor and framesPerSecondFor).

#include "UI/Palette.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace quorvel::ui {

class AnimationTick : public QObject {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 30;

    static AnimationTick *instance();
    // Repaints `widget` at the next frame, only `rect` of it when one is given; asking twice
    // before it comes counts once, for the union of the rectangles and the earlier frame.
    static void requestFrame(QWidget *widget, const QRect &rect = {});
    // The same at the first frame that starts at or after `seconds` (since the reference
    // date, as frameSeconds counts) and after the current one.
    static void requestFrameAt(QWidget *widget, double seconds, const QRect &rect = {});
    // The same at the next frame of a grid of `perSecond` frames a second (a divisor of 30,
    // as framesPerSecondFor gives).
    static void requestFrameEvery(QWidget *widget, int perSecond, const QRect &rect = {});

    // Seconds since the reference date at which the current frame started: what a mark
    // draws, so that every mark painted in one frame shows the same moment and a mark's
    // pictures repeat exactly from one turn or cycle to the next.
    static double frameSeconds();
    // The index of the current frame, counted from the reference date.
    static qint64 frameIndex();

    // The fewest frames a second (a divisor of 30) at which a mark whose edge moves
    // `devicePixelsPerSecond` moves at most `perFrame` device pixels a frame; 30 at most.
    static int framesPerSecondFor(qreal devicePixelsPerSecond, qreal perFrame = 1.0);
    // The number of equal steps in which a change of `devicePixels` moves at most `perStep`
    // device pixels each, at least `fewest`.
    static int stepsFor(qreal devicePixels, qreal perStep = 0.5, int fewest = 8);

    bool isRunning() const { return m_timer.isActive(); }
    bool isWaiting(const QWidget *widget) const;
    // The frame a waiting widget waits for; -1 when it waits for none.
    qint64 waitingFor(const QWidget *widget) const;
    // Whether any part of the widget can be seen: shown, in a window that is not minimised,
    // and not clipped away by its parents.
    static bool isOnScreen(const QWidget *widget);

private:
    AnimationTick();
    void request(QWidget *widget, qint64 frame, const QRect &rect);
    void arm();
    void tick();

    QTimer m_timer;
    struct Waiting {
        QPointer<QWidget> widget;
        QRect rect; // empty: the whole widget
        qint64 frame = 0;
        QPointer<QWidget> window;
    };
    std::vector<Waiting> m_waiting;
};

// The pictures of a moving mark's frames, each drawn once (on a transparent pixmap of the
// mark's size and device pixel ratio, which the mark may fill with its backdrop) when first
// shown, and shared by every mark of the same look: a frame on screen then costs a copy. A
// set lives while a mark holds it.
class FramePictures {
public:
    using Draw = std::function<void(QPainter &, int frame)>;
    // The set named `key`, which says everything the pictures depend on (the mark's kind,
    // colours, size, device pixel ratio), of `count` frames.
    static std::shared_ptr<FramePictures> get(const QString &key, int count, QSize size, qreal dpr);

    int count() const { return int(m_frames.size()); }
    // Frame `index` (taken modulo the count), drawn by `draw` the first time.
    const QPixmap &frame(int index, const Draw &draw);

private:
    FramePictures(int count, QSize size, qreal dpr);
    std::vector<QPixmap> m_frames;
    QSize m_size;
    qreal m_dpr;
};

// What a mark keeps of its frame pictures: the set for its current `Inputs` (a comparable
// value of what the pictures depend on), looked up by name only when they change.
template <class Inputs>
class FramePicturesFor {
public:
    template <class Key>
    FramePictures &get(const Inputs &inputs, Key &&key, int count, QSize size, qreal dpr)
    {
        if (!m_set || !(inputs == m_inputs)) {
            m_inputs = inputs;
            m_set = FramePictures::get(key(), count, size, dpr);
        }
        return *m_set;
    }

private:
    Inputs m_inputs {};
    std::shared_ptr<FramePictures> m_set;
};

// The one plain colour a moving mark sits on, when its owner knows it. The mark then paints
// that colour itself and counts as opaque, so each of its frames repaints the mark alone and
// not the widgets under it. Such a mark is also cut out of the tinted overlays over it (see
// Overlay), so its frames repaint none of them either; it paints their tints itself.
class Backdrop {
public:
    void set(QWidget *mark, std::optional<ThemedColor> color);
    // Fills the mark with the colour, when there is one; call first in paintEvent.
    void paint(QPainter &p, const QWidget *mark) const;
    // The colour as it is now, 0 when there is none: for a mark that draws its frame
    // pictures onto it, so that a frame is one opaque copy.
    QRgb rgb() const { return m_color ? m_color->current().rgba() : 0; }
    // Copies a frame picture of the mark's size that was drawn onto the colour (or onto
    // nothing, when there is none).
    void drawFrame(QPainter &p, const QPixmap &frame) const;
    // Fills a picture with the colour, when there is one; call first in its drawing.
    void fill(QPainter &p, QSize size) const;
    // Paints over the mark what the overlays that leave it out would have drawn there, and
    // keeps it cut out of them; call last in paintEvent.
    void finish(QPainter &p, QWidget *mark) const;
    bool isSet() const { return m_color.has_value(); }

private:
    std::optional<ThemedColor> m_color;
};

// Fills `rect` with `color` on the calling thread. Qt splits a blend of more than a few dozen
// rows across its global thread pool and waits for every part; when other programs keep the
// cores busy each part waits for one, and the paint with them. Bands of fewer rows stay here.
void fillOnThisThread(QPainter &p, const QRect &rect, const QColor &color);

// A see-through widget that spreads one colour, its `tint`, over all it covers (a pane's veil).
// Qt repaints such a widget with anything under it that changes, and then sends the frame
// through the whole window rather than to the widget that changed. So each mark with a
// backdrop under it is cut out of the overlay's mask and paints the tint over itself; the
// pixels come out the same. The cut follows the mark as it and its parents move, are resized,
// shown and hidden, at once, so that no paint finds it elsewhere; it closes when the mark is
// hidden, goes, or loses its backdrop.
class Overlay : public QObject {
    Q_OBJECT
public:
    static Overlay *install(QWidget *widget, std::optional<ThemedColor> tint = std::nullopt);
    ~Overlay() override;
    static Overlay *of(const QWidget *widget);

    void setTint(std::optional<ThemedColor> tint);
    const std::optional<ThemedColor> &tint() const { return m_tint; }

    // The shown overlays over `mark`, the nearest first.
    static std::vector<Overlay *> over(const QWidget *mark);
    // Cuts `mark` out (or leaves it in again); the cut is the part of the mark that can be
    // seen through its parents.
    void leaveOut(QWidget *mark, bool out);
    // Leaves the mark in every overlay again.
    static void forget(QWidget *mark);
    bool leavesOut(const QWidget *mark) const;
    // The mark's cut in its own coordinates: where it paints the tint.
    QRect cutIn(const QWidget *mark) const;
    QRegion cuts() const;
    // For a mark that paints every pixel of itself: paints the tints of the overlays that
    // leave it out over it, and has the others leave it out once this paint is over; call last
    // in paintEvent.
    static void paintTints(QPainter &p, QWidget *mark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Overlay(QWidget *widget, std::optional<ThemedColor> tint);
    QRect cutFor(const QWidget *mark) const;
    void watchPath(QWidget *mark);
    void refresh();

    QWidget *m_widget;
    std::optional<ThemedColor> m_tint;
    struct Cut {
        QPointer<QWidget> mark;
        QRect rect;
    };
    std::vector<Cut> m_cuts;
};

} // namespace quorvel::ui
