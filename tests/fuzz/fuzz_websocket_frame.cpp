// libFuzzer entry for the WebSocket frame reader: the input is what a server sends once the
// upgrade is done, read as the client reads it (header by header, messages put together from
// their frames, a close frame ending it). The first byte picks the longest message taken.
// Beyond "no crash, no sanitizer report, no slow input": a header is never ready on fewer
// bytes than it holds, a control frame is final and short, a message never passes the
// longest taken, a fault and a refused close name the code the protocol gives them, and a
// close read as sound carries a code a peer may send and a reason that is UTF-8.

#include "Connection/WebSocketFrame.h"

#include "tests/fuzz/FuzzText.h"

#include <QByteArray>

namespace {

using quorvel::fuzz::check;
namespace ws = quorvel::websocket;

void read(QByteArrayView stream, qint64 maxMessageBytes)
{
    bool inMessage = false;
    bool binary = false;
    QByteArray message;
    qsizetype at = 0;
    while (at < stream.size()) {
        const QByteArrayView rest = stream.sliced(at);
        const ws::Header header = ws::readHeader(rest.first(std::min(rest.size(), ws::kMaxHeaderBytes)), inMessage, message.size(), maxMessageBytes);
        if (header.status == ws::Header::Status::needMore)
            return;
        if (header.status == ws::Header::Status::fault) {
            const quint16 code = ws::closeCodeFor(header.fault);
            check(code == (header.fault == ws::Fault::tooLarge ? ws::closeTooMuchData : ws::closeProtocolError));
            return;
        }
        check(header.size >= 2 && header.size <= ws::kMaxHeaderBytes && header.length >= 0);
        // Fewer bytes than the header holds are never a header.
        for (qsizetype n = 0; n < header.size; ++n)
            check(ws::readHeader(rest.first(n), inMessage, message.size(), maxMessageBytes).status == ws::Header::Status::needMore);
        if (header.length > rest.size() - header.size)
            return; // the payload is still to come
        const QByteArrayView payload = rest.sliced(header.size, qsizetype(header.length));
        at += header.size + qsizetype(header.length);
        if (header.isControl()) {
            check(header.final && payload.size() <= ws::kMaxControlPayload);
            if (header.opcode != ws::closeFrame)
                continue;
            const ws::Close close = ws::readClose(payload);
            if (close.refusedWith) {
                check(close.refusedWith == ws::closeProtocolError || close.refusedWith == ws::closeWrongDatatype);
            } else {
                check(payload.isEmpty() || ws::isSendableCloseCode(close.code));
                check(close.reason.toUtf8() == (payload.size() > 2 ? payload.sliced(2) : QByteArrayView()));
            }
            return; // nothing after the close is read
        }
        check(header.opcode == ws::continuation || header.opcode == ws::text || header.opcode == ws::binary);
        if (header.opcode != ws::continuation) {
            check(!inMessage);
            inMessage = true;
            binary = header.opcode == ws::binary;
            message.clear();
        } else {
            check(inMessage);
        }
        message.append(payload);
        check(message.size() <= maxMessageBytes);
        if (header.final) {
            inMessage = false;
            if (!binary && !QByteArrayView(message).isValidUtf8())
                return; // failed with 1007
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // From 0 bytes to 64 KiB in steps, so that the limits are met within the input's length.
    const qint64 maxMessageBytes = qint64(data[0]) * 256;
    read(QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)), maxMessageBytes);
    return 0;
}
