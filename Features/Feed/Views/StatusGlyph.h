#pragma once

// The square mark of a session's state: a pulsing dot while it waits, a turning arc while it
// works, a still ring while it works in the background, a sleeping moon when idle and a
// dashed ring once it has ended.

#include "Protocol/Session.h"
#include "UI/Controls/AnimationTick.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace quorvel::pane {

class StatusGlyph : public QWidget {
    Q_OBJECT
public:
    enum class Drawing { pulse, spinner, ring, moon, dashedRing };
    struct Look {
        Drawing drawing = Drawing::moon;
        QColor color;
        QString label;
    };

    StatusGlyph(SessionStatus status, qreal size, std::optional<WaitingFor> waitingFor = std::nullopt,
                bool inBackground = false, QWidget *parent = nullptr);

    void setState(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground);
    // The plain colour under the glyph, when its owner knows it (see ui::Backdrop).
    void setBackdrop(std::optional<ui::ThemedColor> color) { m_backdrop.set(this, std::move(color)); }
    SessionStatus status() const { return m_status; }
    std::optional<WaitingFor> waitingFor() const { return m_waitingFor; }
    bool inBackground() const { return m_inBackground; }
    qreal glyphSize() const { return m_size; }
    Look look() const { return lookFor(m_status, m_waitingFor, m_inBackground); }
    // Whether it waits for its next frame: only a moving glyph that was painted on screen.
    bool isAnimating() const;

    static Look lookFor(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground);
    static QString accessibilityLabel(SessionStatus status, bool inBackground, std::optional<WaitingFor> waitingFor);
    // The arc's turn in degrees at a moment: one full turn a second, the same on every glyph.
    static qreal spinnerAngle(double secondsSinceReference);
    static qreal lineWidth(qreal size) { return 0.125 * size; }
    static qreal spinnerPadding(qreal size) { return 0.1 * size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // How many pictures a pulse cycle has at this size and device pixel ratio (each grows
    // the ring by at most half a device pixel), and how many frames a second the arc turns
    // at (each moving its tip by at most a device pixel).
    static int pulseSteps(qreal size, qreal dpr);
    static int spinnerFramesPerSecond(qreal size, qreal dpr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool moves() const;
    // The frames of a moving state, each whole, shared by every glyph of the same look and size.
    struct FrameInputs {
        Drawing drawing = Drawing::moon;
        QRgb color = 0;
        QRgb track = 0;
        QRgb backdrop = 0;
        QSize box;
        qreal dpr = 0;
        int count = 0;
        bool operator==(const FrameInputs &) const = default;
    };
    ui::FramePictures &frames(const FrameInputs &inputs);
    void drawPulse(QPainter &p, const QColor &color, int step, int steps) const;
    void drawSpinner(QPainter &p, const QColor &color, const QColor &track, int frame) const;

    SessionStatus m_status;
    qreal m_size;
    std::optional<WaitingFor> m_waitingFor;
    bool m_inBackground;
    ui::Backdrop m_backdrop;
    ui::FramePicturesFor<FrameInputs> m_frames;
};

} // namespace quorvel::pane
