#pragma once

// A small square camera view that looks for QR codes and hands each text it accepts to its
// owner. The picture is shown mirrored, as a mirror shows one; frames are decoded as the
// camera took them. Qt 6.4 knows no camera permission, so the camera counts as allowed; with
// no camera (or one that fails) the view says so in its black square and reports nothing.

#include "Features/Pairing/Views/QRCode.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoFrame;

namespace quorvel {

class QRCameraView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 200;

    // `useCamera` false: frames come only through feedFrame (tests, screenshots).
    explicit QRCameraView(bool useCamera = true, QWidget *parent = nullptr);
    ~QRCameraView() override;

    // One frame as a camera gives it, at `at` on a monotonic clock; the camera's frames come
    // here too.
    void feedFrame(const QImage &frame, std::chrono::milliseconds at);
    QRFrameReader *reader() const { return m_reader; }

signals:
    // Each accepted text, on the main thread.
    void codeRead(const QString &code);

public:
    bool hasCamera() const { return m_camera != nullptr; }
    // True once the view says there is no camera to read with.
    bool saysNoCamera() const { return m_noCamera; }
    static QString noCameraText() { return QStringLiteral("No camera on this computer. Paste the pairing link below."); }
    // The picture as shown: the last frame, mirrored.
    const QImage &shownPicture() const { return m_shown; }

    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void report(const QString &text);
    void showNoCamera();
    void cameraFrame(const QVideoFrame &frame);

    QRFrameReader *m_reader;
    QRRepeatFilter m_repeats;
    QElapsedTimer m_clock;
    QImage m_shown;
    QCamera *m_camera = nullptr;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QVideoSink *m_sink = nullptr;
    bool m_noCamera = false;
};

} // namespace quorvel
