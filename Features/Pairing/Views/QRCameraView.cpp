/*
 * Takes frames in and passes texts out, keeping a picture to paint on the way. A camera frame goes
 * from the sink through cameraFrame to feedFrame, which stores a mirrored copy and gives the
 * original to the reader; a text found comes back to report, where the repeat filter decides
 * whether codeRead is emitted. One elapsed timer stamps both camera frames and reports.
 */
#include "Features/Pairing/Views/QRCameraView.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

namespace quorvel {

QRCameraView::QRCameraView(bool useCamera, QWidget *parent) : QWidget(parent), m_reader(new QRFrameReader(this))
{
    ui::tagComponent(this, QStringLiteral("QRCameraView"));
    setAccessibleName(QStringLiteral("Camera, looking for a QR code"));
    setFixedSize(kSide, kSide);
    m_clock.start();
    // Connected before the early returns, so frames given to feedFrame are read even without a
    // camera.
    connect(m_reader, &QRFrameReader::found, this, &QRCameraView::report);
    if (!useCamera)
        return;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        showNoCamera();
        return;
    }
    m_camera = new QCamera(device, this);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        // An error counts only before the first picture. After that the last picture stays and no
        // message covers it.
        if (error != QCamera::NoError && m_shown.isNull())
            showNoCamera();
    });
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QRCameraView::cameraFrame);
    m_camera->start();
}

QRCameraView::~QRCameraView()
{
    // The camera stops first, so it adds no more frames to the work that finish waits for.
    if (m_camera)
        m_camera->stop();
    // Frames already handed over finish before the reader goes; their reports are dropped.
    m_reader->finish();
}

void QRCameraView::cameraFrame(const QVideoFrame &frame)
{
    feedFrame(frame.toImage(), std::chrono::milliseconds(m_clock.elapsed()));
}

void QRCameraView::feedFrame(const QImage &frame, std::chrono::milliseconds at)
{
    // A null frame leaves the picture as it was; examine drops it as well.
    if (!frame.isNull()) {
        m_shown = frame.mirrored(true, false);
        update();
    }
    m_reader->examine(frame, at);
}

void QRCameraView::showNoCamera()
{
    m_noCamera = true;
    setAccessibleName(noCameraText());
    update();
}

void QRCameraView::report(const QString &text)
{
    if (!m_repeats.accept(text, std::chrono::milliseconds(m_clock.elapsed())))
        return;
    emit codeRead(text);
}

void QRCameraView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 12, 12);
    p.setClipPath(clip);
    p.fillRect(rect(), ui::Palette::black.color());
    if (!m_shown.isNull()) {
        // Fill the square, cropping the longer side (aspect fill).
        const QSize scaled = m_shown.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 640 by 480 picture scales to 266 by 200 for the 200 square, so its left edge is at
        // (200 - 266) / 2 = -33 and the clip cuts 33 from each side.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, m_shown);
    }
    const qreal w = width(), h = height();
    if (m_noCamera) {
        // The person is told why the box stays black; the link field below still works.
        p.setPen(Qt::white);
        p.setFont(ui::Typography::captionStrong.font());
        p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, noCameraText());
    }
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    auto corner = [&p](QPointF a, QPointF b, QPointF c) { p.drawPolyline(QPolygonF {a, b, c}); };
    // Each corner mark sits 16 in from the edges and has arms of 42 - 16 = 26.
    corner({16, 42}, {16, 16}, {42, 16});
    corner({w - 16, 42}, {w - 16, 16}, {w - 42, 16});
    corner({16, h - 42}, {16, h - 16}, {42, h - 16});
    corner({w - 16, h - 42}, {w - 16, h - 16}, {w - 42, h - 16});
}

} // namespace quorvel
