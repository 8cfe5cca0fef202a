#pragma once

// The microphone button of every dictation field. A click talks hands-free and a second click
// stops; a press held for 0.22 s talks until release. It shows whether its own field holds
// the microphone and how: nothing, a gold disc (holding), or a pulsing ring and a stop sign
// (hands-free).

#include "Features/Voice/Model/Dictation.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace quorvel::views {

class PaneMicButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 28;
    static constexpr int kHoldMs = 220;
    static constexpr int kHoldTravel = 10;

    PaneMicButton(Dictation *dictation, QString sessionId, QWidget *parent = nullptr);

    bool isActive() const;
    bool isHandsFree() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void sync();

    QPointer<Dictation> m_dictation;
    QString m_sessionId;
    QTimer m_hold;
    QPoint m_pressedAt;
    bool m_pressed = false;
    bool m_holding = false;
};

// A moving row of gold bars for a dictation under way; its label is for accessibility only.
class ListeningWave : public QWidget {
    Q_OBJECT
public:
    ListeningWave(QString label, int height = 28, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    // The bars' rectangles at time t (seconds since 2001-01-01 UTC) in a view of this size.
    static std::vector<QRectF> bars(qreal width, qreal height, double t);
    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_height;
};

// The listening strip: five pulsing bars beside the listening line and the words heard so far.
// A composer places one above its text field and has it follow the dictation for its field id
// (the command center's "talk", the shelf's "shelf-talk").
class PaneListening : public QWidget {
    Q_OBJECT
public:
    PaneListening(QString label, QString transcript, QWidget *parent = nullptr);
    // Shown only while `fieldId` holds the microphone, with the line of the gesture that holds
    // it and the words heard so far; hidden as the dictation ends, before its text is handed on.
    void follow(Dictation *dictation, const QString &fieldId);
    void setLabel(const QString &label);
    void setTranscript(const QString &transcript);
    // The words as shown: "…" while empty, at most three lines, cut at the head.
    QString shownWords() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_transcript;
    QList<QMetaObject::Connection> m_following;
};

// The listening line of a field that holds the microphone in `mode`.
QString listeningLine(MicGestureState::Mode mode);

} // namespace quorvel::views
