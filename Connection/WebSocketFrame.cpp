/*
 * Turns the bytes at the front of a frame into a Header, and a close payload into a Close, keeping
 * no state between calls. The caller carries the message state into readHeader and, on needMore,
 * calls again once more bytes have come. A fault maps to its close code through closeCodeFor.
 */
#include "Connection/WebSocketFrame.h"

#include <QtEndian>

namespace quorvel::websocket {

quint16 closeCodeFor(Fault fault)
{
    return fault == Fault::tooLarge ? closeTooMuchData : closeProtocolError;
}

Header readHeader(QByteArrayView head, bool inMessage, qint64 messageBytes, qint64 maxMessageBytes)
{
    Header header;
    if (head.size() < 2)
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(head.data());
    const bool final = bytes[0] & 0x80;
    const quint8 opcode = bytes[0] & 0x0F;
    const bool masked = bytes[1] & 0x80;
    qint64 length = bytes[1] & 0x7F;
    // The header's size is worked out before its length field is read: a marker of 126 with a mask
    // needs 2 + 2 + 4 = 8 bytes, and fewer give needMore instead of a read past the end.
    qsizetype size = 2;
    if (length == 126)
        size += 2;
    else if (length == 127)
        size += 8;
    if (masked)
        size += 4;
    if (head.size() < size)
        return header;

    const auto fault = [&header](Fault f) {
        header.status = Header::Status::fault;
        header.fault = f;
        return header;
    };
    if (length == 126) {
        length = qFromBigEndian<quint16>(bytes + 2);
    } else if (length == 127) {
        const quint64 wide = qFromBigEndian<quint64>(bytes + 2);
        // Must come before the cast: a set top bit would make the length negative, and it would
        // slip under the upper limits below.
        if (wide >> 63)
            return fault(Fault::lengthOutOfRange);
        length = qint64(wide);
    }
    if (bytes[0] & 0x70)
        return fault(Fault::extension);
    if (masked)
        return fault(Fault::masked);
    if (opcode & 0x08) {
        if (opcode != closeFrame && opcode != pingFrame && opcode != pongFrame)
            return fault(Fault::unknownKind);
        if (!final || length > kMaxControlPayload)
            return fault(Fault::controlSplitOrLong);
    } else {
        if (opcode != continuation && opcode != text && opcode != binary)
            return fault(Fault::unknownKind);
        if ((opcode == continuation) != inMessage)
            return fault(Fault::outOfOrder);
        // Subtracting avoids a sum that could overflow. With a limit of 100 and 60 bytes so far, a
        // continuation of 40 passes and one of 41 is refused.
        if (length > maxMessageBytes || (opcode == continuation && messageBytes > maxMessageBytes - length))
            return fault(Fault::tooLarge);
    }
    header.status = Header::Status::ready;
    header.final = final;
    header.opcode = opcode;
    header.length = length;
    header.size = size;
    return header;
}

bool isSendableCloseCode(quint16 code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

Close readClose(QByteArrayView payload)
{
    Close close;
    if (payload.isEmpty())
        return close;
    if (payload.size() == 1) {
        close.refusedWith = closeProtocolError;
        return close;
    }
    close.code = qFromBigEndian<quint16>(payload.data());
    if (!isSendableCloseCode(close.code)) {
        close.refusedWith = closeProtocolError;
        return close;
    }
    // At least two bytes are present here; a payload of just the code leaves an empty reason.
    const QByteArrayView reason = payload.sliced(2);
    if (!reason.isValidUtf8()) {
        close.refusedWith = closeWrongDatatype;
        return close;
    }
    close.reason = QString::fromUtf8(reason);
    return close;
}

} // namespace quorvel::websocket
