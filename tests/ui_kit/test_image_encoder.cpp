/*
 * Checks how ImageEncoder prepares picture bytes: data with a PNG signature passes unchanged up to
 * sizeLimit, and other readable input becomes a JPEG that fits, first with its longer side at most
 * 2048 and then smaller. Input that can't be read gives an empty optional. The fixtures are made
 * in memory by screenshot(), noise() and write(), padded where needed by withTrailingBytes(), and
 * results are decoded again by sizeOf() to compare dimensions. encodeNow() does the work on the
 * spot, while encode() delivers the same answer through a QFuture.
 */
#include "UI/ImageEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace quorvel::ui;
using ImageEncoder::Encoded;
using ImageEncoder::sizeLimit;

namespace {

// Encodes a fixture in memory. A negative quality leaves the writer's default. The transformation
// is passed on as orientation for the format to record, so the image's own pixels aren't turned
// first.
QByteArray write(const QImage &image, const char *format, int quality = -1,
                 QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.setTransformation(transform);
    // Aborts the whole run, since a test fed with an empty or partial fixture would report
    // something meaningless.
    if (!writer.write(image))
        qFatal("could not write the fixture: %s", qPrintable(writer.errorString()));
    return out;
}

// Random pixels hardly compress, which makes files of a predictable large size. The fixed seed
// gives the same picture on each run.
QImage noise(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        // Fills one row at a time because rows are reached through scanLine(); a pixel in this
        // format is one 32-bit value, so w values fill a row.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        rng.fillRange(line, w);
        // Format_RGB32 expects the top byte to be 0xFF, and the random values leave it arbitrary.
        for (int x = 0; x < w; ++x)
            line[x] |= 0xFF000000u;
    }
    return image;
}

// Flat panels, rules and lines of text, as a window's screenshot has.
QImage screenshot(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(0xF7F6F3));
    QPainter p(&image);
    p.fillRect(0, 0, w / 4, h, QColor(0xFFFFFF));
    p.fillRect(0, 0, w, 40, QColor(0xEFEEEA));
    p.setPen(QColor(0x16181B));
    QFont font;
    font.setPixelSize(13);
    p.setFont(font);
    // The first baseline is at 60, below the 40-pixel bar, and the row's y goes into the text so
    // that the lines differ.
    for (int y = 60; y < h; y += 22)
        p.drawText(w / 4 + 20, y, QStringLiteral("Session %1 — running tests in ~/src/project").arg(y));
    return image;
}

QSize sizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Gives the size as the picture is shown, not as it is stored: 300 × 100 marked as turned by
    // 90 degrees reads as 100 × 300. Unreadable bytes give an empty size, which fails the caller's
    // comparison.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.size();
}

// total must be at least png.size(), as padding can only lengthen. The array is taken by value, so
// the caller's bytes stay as they were.
QByteArray withTrailingBytes(QByteArray png, qsizetype total)
{
    // Readers stop at the end chunk; anything after it is ignored.
    png.append(QByteArray(total - png.size(), '\0'));
    return png;
}

} // namespace

class ImageEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void smallScreenshotPassesUnchanged()
    {
        const QByteArray png = write(screenshot(1440, 900), "png");
        QVERIFY(png.size() < sizeLimit);
        const auto encoded = ImageEncoder::encodeNow(png, QStringLiteral("shot"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, QStringLiteral("image/png"));
        QCOMPARE(encoded->name, QStringLiteral("shot.png"));
        // Byte for byte the same, so the PNG was handed through and not decoded and written again.
        QCOMPARE(encoded->data, png);
    }

    void largeScreenshotBecomesAJpegThatFits()
    {
        // A screenshot with a noisy picture in it, too big as a PNG.
        QImage image = screenshot(3000, 2000);
        {
            // The block ends the painter before write() reads the image.
            QPainter p(&image);
            p.drawImage(1000, 400, noise(900, 900, 7));
        }
        const QByteArray png = write(image, "png");
        // Checks the fixture first. The noise alone holds 900 × 900 × 3 = 2,430,000 bytes of
        // colour that PNG can hardly reduce.
        QVERIFY2(png.size() > sizeLimit, qPrintable(QString::number(png.size())));
        const auto encoded = ImageEncoder::encodeNow(png, QStringLiteral("browser"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, QStringLiteral("image/jpeg"));
        QCOMPARE(encoded->name, QStringLiteral("browser.jpg"));
        QVERIFY(encoded->data.size() <= sizeLimit);
        QVERIFY(encoded->data.startsWith("\xFF\xD8"));
        // The longer side goes from 3000 to 2048, and 2000 × 2048 / 3000 = 1365.3 gives 1365.
        QCOMPARE(sizeOf(encoded->data), QSize(2048, 1365));
    }

    void largeNoisyPhotoFits()
    {
        const QByteArray jpeg = write(noise(4000, 3000, 42), "jpeg", 95);
        QVERIFY(jpeg.size() > sizeLimit);

        const auto encoded = ImageEncoder::encodeNow(jpeg, QString());
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, QStringLiteral("image/jpeg"));
        // An empty name is replaced by "image", and the extension follows the format of the
        // result.
        QCOMPARE(encoded->name, QStringLiteral("image.jpg"));
        QVERIFY(encoded->data.size() <= sizeLimit);
        // 3000 × 2048 / 4000 = 1536: this one fits at the first size, unlike the noise in the next
        // test, which is 2048 wide to begin with.
        QCOMPARE(sizeOf(encoded->data), QSize(2048, 1536));
    }

    void noiseTooBigAt2048ShrinksToTheNextSize()
    {
        // Full-resolution noise at 2048 pixels does not fit as a JPEG at quality 0.8.
        const QImage photo = noise(2048, 2048, 9);
        // The premise of the test: if this JPEG fitted, encodeNow() would have no reason to go
        // below 2048.
        QVERIFY(ImageEncoder::thumbnailJPEG(photo, 2048)->size() > sizeLimit);
        const QByteArray png = write(photo, "png");

        const auto encoded = ImageEncoder::encodeNow(png, QStringLiteral("noise"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, QStringLiteral("image/jpeg"));
        QCOMPARE(encoded->name, QStringLiteral("noise.jpg"));
        QVERIFY(encoded->data.size() <= sizeLimit);
        QCOMPARE(sizeOf(encoded->data), QSize(1024, 1024));
    }

    void pngAtTheLimit_data()
    {
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QString>("mime");
        // The limit itself still passes; one byte more doesn't. The rows at 1,000,000 and
        // 3,000,000 bytes also pin the limit between those two.
        QTest::newRow("exactly the limit") << sizeLimit << "image/png";
        QTest::newRow("one byte more") << sizeLimit + 1 << "image/jpeg";
        QTest::newRow("about 1 MB") << qsizetype(1000000) << "image/png";
        QTest::newRow("about 3 MB") << qsizetype(3000000) << "image/jpeg";
    }

    void pngAtTheLimit()
    {
        QFETCH(qsizetype, total);
        QFETCH(QString, mime);
        // The padding leaves the picture alone, so the byte count is the only thing that decides
        // between PNG and JPEG here.
        const QByteArray png = withTrailingBytes(write(screenshot(800, 600), "png"), total);
        QCOMPARE(png.size(), total);
        const auto encoded = ImageEncoder::encodeNow(png, QStringLiteral("pasted"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, mime);
        if (mime == QStringLiteral("image/png")) {
            QCOMPARE(encoded->data, png);
            QCOMPARE(encoded->name, QStringLiteral("pasted.png"));
        } else {
            QCOMPARE(encoded->name, QStringLiteral("pasted.jpg"));
            QCOMPARE(sizeOf(encoded->data), QSize(800, 600)); // never enlarged
        }
    }

    void onlyTheSignatureAndSizeOfAPngAreLookedAt()
    {
        // The length 4 is given because only these first bytes are the signature. The rest can't
        // be decoded, so getting it back proves that a small PNG isn't opened at all.
        const QByteArray fake = QByteArray("\x89PNG", 4) + QByteArray("not really an image");
        const auto encoded = ImageEncoder::encodeNow(fake, QString());
        QVERIFY(encoded);
        QCOMPARE(encoded->data, fake);
        QCOMPARE(encoded->mime, QStringLiteral("image/png"));
        QCOMPARE(encoded->name, QStringLiteral("image.png"));

        // Too large to pass, and unreadable: nothing.
        QVERIFY(!ImageEncoder::encodeNow(withTrailingBytes(fake, sizeLimit + 1), QString()));
    }

    void notAnImage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("hello, this is plain text\n");
        QTest::newRow("empty") << QByteArray();
        // A JPEG's opening markers and nothing after them: recognisable by signature, but
        // impossible to decode.
        QTest::newRow("truncated jpeg") << QByteArray("\xFF\xD8\xFF\xE0", 4);
    }

    void notAnImage()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!ImageEncoder::encodeNow(bytes, QStringLiteral("x")));
    }

    void smallJpegIsStillReencoded()
    {
        const QByteArray jpeg = write(noise(120, 80, 3), "jpeg", 100);
        const auto encoded = ImageEncoder::encodeNow(jpeg, QStringLiteral("tiny"));
        QVERIFY(encoded);
        QCOMPARE(encoded->mime, QStringLiteral("image/jpeg"));
        // Passing unchanged is for PNG alone; a JPEG is written anew even when it is far below the
        // limit, with its dimensions kept.
        QVERIFY(encoded->data != jpeg);
        QCOMPARE(sizeOf(encoded->data), QSize(120, 80));
    }

    void orientationIsApplied()
    {
        const QByteArray jpeg =
            write(screenshot(300, 100), "jpeg", 90, QImageIOHandler::TransformationRotate90);
        const auto encoded = ImageEncoder::encodeNow(jpeg, QStringLiteral("turned"));
        QVERIFY(encoded);
        QCOMPARE(sizeOf(encoded->data), QSize(100, 300));

        // Also when the picture is shrunk while it is read.
        const QByteArray large =
            write(screenshot(3000, 1000), "jpeg", 90, QImageIOHandler::TransformationRotate90);
        const auto shrunk = ImageEncoder::encodeNow(large, QStringLiteral("turned"));
        QVERIFY(shrunk);
        const QSize turned = sizeOf(shrunk->data);
        // Once turned, the picture is 1000 × 3000, so the height is the longer side and is the one
        // brought to 2048.
        QCOMPARE(turned.height(), 2048);
        QVERIFY(qAbs(turned.width() - 683) <= 1); // 2048 / 3, rounded either way
    }

    void transparencyIsFlattened()
    {
        QImage clear(64, 64, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const auto jpeg = ImageEncoder::thumbnailJPEG(clear, 64);
        QVERIFY(jpeg);
        QBuffer buffer;
        buffer.setData(*jpeg);
        buffer.open(QIODevice::ReadOnly);
        const QImage back = QImageReader(&buffer).read();
        // JPEG has no alpha, and a clear pixel here is black underneath. Dropping the alpha would
        // give 0, so a value near 255 shows it was laid on a light ground; 245 leaves room for
        // lossy coding.
        QVERIFY(qGray(back.pixel(32, 32)) > 245);
    }

    void thumbnailLongerSide_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("max");
        QTest::addColumn<QSize>("expected");
        // The shorter side follows in proportion: 1000 × 512 / 4000 = 128, and in the next row
        // 1000 × 256 / 4000 = 64.
        QTest::newRow("wide") << QSize(4000, 1000) << 512 << QSize(512, 128);
        QTest::newRow("tall") << QSize(1000, 4000) << 256 << QSize(64, 256);
        QTest::newRow("smaller than max") << QSize(100, 50) << 2048 << QSize(100, 50);
    }

    void thumbnailLongerSide()
    {
        QFETCH(QSize, source);
        QFETCH(int, max);
        QFETCH(QSize, expected);
        QImage image(source, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before use.
        image.fill(Qt::darkCyan);
        const auto jpeg = ImageEncoder::thumbnailJPEG(image, max);
        QVERIFY(jpeg);
        QCOMPARE(sizeOf(*jpeg), expected);
        // A null image gives an empty optional, whatever the maximum.
        QVERIFY(!ImageEncoder::thumbnailJPEG(QImage(), max));
    }

    void encodeRunsOffTheCallingThread()
    {
        const QByteArray png = write(screenshot(400, 300), "png");
        QFuture<std::optional<Encoded>> future = ImageEncoder::encode(png, QStringLiteral("a"));
        // Blocks this thread without running its event loop, so the work has to finish without
        // help from it.
        future.waitForFinished();
        QCOMPARE(future.resultCount(), 1);
        QCOMPARE(future.result(), ImageEncoder::encodeNow(png, QStringLiteral("a")));

        // Failure is still a delivered result: the future finishes holding an empty optional, so
        // callers must test the optional and not only the future.
        QFuture<std::optional<Encoded>> none = ImageEncoder::encode("text", QString());
        none.waitForFinished();
        QVERIFY(!none.result());
    }

    void encodedEquality()
    {
        const Encoded a{"x", QStringLiteral("image/png"), QStringLiteral("a.png")};
        Encoded b = a;
        QCOMPARE(a, b);
        b.name = QStringLiteral("b.png");
        // A difference in the name alone makes two results unequal. Written with == so that this
        // operator is the one exercised.
        QVERIFY(!(a == b));
    }
};

// Sets up the application object before the tests run; screenshot() draws text and needs it for
// fonts.
QTEST_MAIN(ImageEncoderTest)
#include "test_image_encoder.moc"
