// Turns texts into QR images and images into texts through ZXing, with a widget, a repeat filter
// and a background reader built on top. A frame passes from examine to a one-thread pool, through
// qrTexts, and returns as a queued call that emits found. The define has to stay ahead of the
// ZXing headers: it makes their texts UTF-8 std::string, which the conversions here expect.
#define ZX_USE_UTF8 1
#include "Features/Pairing/Views/QRCode.h"

#include "UI/Palette.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include <stdexcept>

namespace quorvel {

std::optional<QImage> qrCodeImage(const QString &text)
{
    ZXing::BitMatrix matrix;
    try {
        // The writer's own default correction level is L; no margin: the quiet zone is ours.
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(0);
        // Sizes of 0 ask for the symbol's natural size, so one matrix cell is one module. A text
        // too long for a QR code throws and ends as nullopt.
        matrix = writer.encode(text.toStdString(), 0, 0);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (matrix.width() <= 0)
        return std::nullopt;
    // A symbol of 21 modules becomes 21 + 2 * 4 = 29, or 348 pixels a side; its first module
    // starts at pixel 4 * 12 = 48.
    const int modules = matrix.width() + 2 * kQRQuietModules;
    QImage image(modules * kQRModuleScale, modules * kQRModuleScale, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x) {
            if (!matrix.get(x, y))
                continue;
            const int left = (x + kQRQuietModules) * kQRModuleScale;
            const int top = (y + kQRQuietModules) * kQRModuleScale;
            for (int row = top; row < top + kQRModuleScale; ++row)
                std::fill_n(image.scanLine(row) + left, kQRModuleScale, uchar(0));
        }
    return image;
}

namespace {

ZXing::Results read(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels, so gray must live until reading ends. The row length is
    // passed because QImage pads rows to 4 bytes: 350 pixels take 352.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    return ZXing::ReadBarcodes(view, hints);
}

} // namespace

QStringList qrTexts(const QImage &image)
{
    QStringList out;
    if (image.isNull())
        return out;
    for (const ZXing::Result &result : read(image))
        if (result.isValid() && !result.text().empty())
            out.append(QString::fromStdString(result.text()));
    return out;
}

QString qrCorrectionLevel(const QImage &image)
{
    for (const ZXing::Result &result : read(image))
        if (result.isValid())
            return QString::fromStdString(result.ecLevel());
    return {};
}

// ---- the view ----------------------------------------------------------------------------------

QRCodeImage::QRCodeImage(const QString &text, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Pairing QR code"));
    setText(text);
}

void QRCodeImage::setText(const QString &text)
{
    m_image = text.isEmpty() ? std::nullopt : qrCodeImage(text);
    update();
}

void QRCodeImage::paintEvent(QPaintEvent *)
{
    if (!m_image)
        return;
    QPainter p(this);
    // Hard module edges at any size.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), *m_image);
}

// ---- reading -----------------------------------------------------------------------------------

bool QRRepeatFilter::accept(const QString &text, std::chrono::milliseconds at)
{
    // The same text at 0, 600 and 1200 ms passes, is dropped, and passes: a dropped text doesn't
    // move the stored time.
    if (m_last && m_last->first == text && at - m_last->second < std::chrono::seconds(1))
        return false;
    m_last = std::make_pair(text, at);
    return true;
}

QRFrameReader::QRFrameReader(QObject *parent) : QObject(parent)
{
    m_pool.setObjectName(QStringLiteral("qr reader"));
    m_pool.setMaxThreadCount(1);
}

QRFrameReader::~QRFrameReader() { m_pool.waitForDone(); }

bool QRFrameReader::examine(const QImage &frame, std::chrono::milliseconds at)
{
    // After a look at 1000 ms, a frame at 1249 is dropped and one at 1250 is examined.
    if (m_lastLook && at - *m_lastLook < kLookGap)
        return false;
    if (frame.isNull())
        return false;
    m_lastLook = at;
    QPointer<QRFrameReader> self(this);
    m_pool.start([self, frame] {
        const QStringList texts = qrTexts(frame);
        if (texts.isEmpty())
            return;
        const QString first = texts.first();
        // Emitting happens in the application object's thread, not on the pool. The guarded
        // pointer covers a reader deleted before the queued call runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, first] {
                if (self)
                    emit self->found(first);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Waits for decoding only; found signals already queued still need the event loop.
void QRFrameReader::finish() { m_pool.waitForDone(); }

} // namespace quorvel
