#pragma once

// QR codes, drawn and read with zxing-cpp. Drawing encodes a text's UTF-8 bytes at correction
// level L, adds a quiet zone of four modules, and enlarges every module to 12 pixels; the view
// stretches that without smoothing. Reading takes camera frames (or any images), examines at
// most four a second off the main thread, and reports the first QR text of a frame; the
// repeat filter passes a text held in view about once a second.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <chrono>
#include <optional>

namespace quorvel {

inline constexpr int kQRModuleScale = 12;
inline constexpr int kQRQuietModules = 4;

// The code of `text`, or nothing when no QR code at level L holds it.
std::optional<QImage> qrCodeImage(const QString &text);
// The texts of the QR codes in an image, in the reader's order; codes without a text are left out.
QStringList qrTexts(const QImage &image);
// The correction level a reader sees in the first QR code of an image ("L", "M", ...).
QString qrCorrectionLevel(const QImage &image);

class QRCodeImage : public QWidget {
    Q_OBJECT

public:
    explicit QRCodeImage(const QString &text = {}, QWidget *parent = nullptr);
    void setText(const QString &text);
    const std::optional<QImage> &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QImage> m_image;
};

// Passes a text unless it is the last one passed and came less than a second after it.
class QRRepeatFilter {
public:
    bool accept(const QString &text, std::chrono::milliseconds at);

private:
    std::optional<std::pair<QString, std::chrono::milliseconds>> m_last;
};

// Frames in, texts out. Frames closer than 0.25 s to the last examined one are dropped before
// any image work; decoding runs on a thread of the reader's own, one frame at a time.
class QRFrameReader : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kLookGap {250};

    explicit QRFrameReader(QObject *parent = nullptr);
    ~QRFrameReader() override;

    // `at` is the frame's time on a monotonic clock. A null image is dropped and leaves the
    // last look where it was. True when the frame was handed to decoding.
    bool examine(const QImage &frame, std::chrono::milliseconds at);
    // Waits until every frame handed over has been decoded (tests, shutdown).
    void finish();

signals:
    // The first QR text of an examined frame, on the reader's owner thread.
    void found(const QString &text);

private:
    QThreadPool m_pool;
    std::optional<std::chrono::milliseconds> m_lastLook;
};

} // namespace quorvel
