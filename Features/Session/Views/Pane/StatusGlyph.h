#pragma once

// The square mark of a session's state: a pulsing dot while it waits, a turning arc while it
// works, a still ring while it works in the background, a sleeping moon when idle and a
// dashed ring once it has ended.

#include "Protocol/Session.h"

#include <QColor>
#include <QTimer>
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
    SessionStatus status() const { return m_status; }
    std::optional<WaitingFor> waitingFor() const { return m_waitingFor; }
    bool inBackground() const { return m_inBackground; }
    qreal glyphSize() const { return m_size; }
    Look look() const { return lookFor(m_status, m_waitingFor, m_inBackground); }
    bool isAnimating() const { return m_frames.isActive(); }

    static Look lookFor(SessionStatus status, std::optional<WaitingFor> waitingFor, bool inBackground);
    static QString accessibilityLabel(SessionStatus status, bool inBackground);
    // The arc's turn in degrees at a moment: one full turn a second, the same on every glyph.
    static qreal spinnerAngle(double secondsSinceReference);
    static qreal lineWidth(qreal size) { return 0.125 * size; }
    static qreal spinnerPadding(qreal size) { return 0.1 * size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    SessionStatus m_status;
    qreal m_size;
    std::optional<WaitingFor> m_waitingFor;
    bool m_inBackground;
    QTimer m_frames;
};

} // namespace quorvel::pane
