#pragma once

// Picture bytes for the highlight tests, made here: a real JPEG, a cut-off one, bytes that are
// no picture, and a PNG whose header claims 60,000 by 60,000 pixels.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace quorvel::test {

inline QByteArray jpeg(int width, int height, QColor color = QColor(0x5B9CF6))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawLine(0, 0, width, height);
    p.drawLine(0, height, width, 0);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

inline QByteArray truncatedJpeg() { return jpeg(400, 300).left(1500); }

inline QByteArray notAPicture() { return QByteArray("<html>this is not a picture</html>"); }

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        b[0] = char(v >> 24), b[1] = char(v >> 16), b[2] = char(v >> 8), b[3] = char(v);
        return b;
    };
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

inline QByteArray hugePng()
{
    QByteArray ihdr;
    const quint32 side = 60000;
    for (int i = 0; i < 2; ++i)
        for (int shift : {24, 16, 8, 0})
            ihdr += char(side >> shift);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    // A small deflate stream of zeros; the header alone decides.
    const QByteArray idat = QByteArray::fromHex("789cedc1010d000000c2a0f74f6d0e37a00000000000000000be0d210001");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) + pngChunk("IEND", {});
}

} // namespace quorvel::test
