#pragma once

// How a client reads what a WebSocket server sends (RFC 6455), apart from any socket: a
// frame's header from the bytes at the front of what came, and a close frame's payload.
// WebSocketClient reads its socket with these; the frame reader's fuzz target drives them
// over arbitrary bytes.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace quorvel::websocket {

enum Opcode : quint8 {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    closeFrame = 0x8,
    pingFrame = 0x9,
    pongFrame = 0xA,
};

constexpr qsizetype kMaxControlPayload = 125;
// The longest header: two bytes, eight of length, four of mask.
constexpr qsizetype kMaxHeaderBytes = 14;

// The close codes a failing client answers with.
enum CloseAnswer : quint16 {
    closeNormal = 1000,
    closeProtocolError = 1002,
    closeWrongDatatype = 1007,
    closeTooMuchData = 1009,
};

enum class Fault {
    none,
    lengthOutOfRange,   // a 64-bit length with its top bit set
    extension,          // a reserved bit, and no extension was agreed
    masked,             // a server never masks
    unknownKind,        // an opcode the protocol does not define
    controlSplitOrLong, // a control frame that is not final or holds over 125 bytes
    outOfOrder,         // a continuation with nothing to continue, or a message inside one
    tooLarge,           // a frame or message longer than the reader takes
};

// The close code a fault is answered with.
quint16 closeCodeFor(Fault fault);

struct Header {
    enum class Status { needMore, ready, fault };
    Status status = Status::needMore;
    Fault fault = Fault::none;
    bool final = false;
    quint8 opcode = 0;
    qint64 length = 0;   // the payload's
    qsizetype size = 0;  // the header's own bytes
    bool isControl() const { return opcode & 0x08; }
};

// Reads the header at the front of `head` (at most kMaxHeaderBytes are looked at). A data
// frame is checked against the message in progress: whether one is (`inMessage`), how long it
// is so far, and the longest message taken. Nothing past the header is looked at, so a frame
// too long is refused before its payload is read.
Header readHeader(QByteArrayView head, bool inMessage, qint64 messageBytes, qint64 maxMessageBytes);

// A close frame's payload as read: the code and reason, or the code the close is answered with
// when the payload breaks the protocol (1002 for a code no endpoint may send or a payload of
// one byte, 1007 for a reason that is not UTF-8). An empty payload reads as 1000 with no reason.
struct Close {
    quint16 code = closeNormal;
    QString reason;
    quint16 refusedWith = 0; // 0 when the payload is sound
};
Close readClose(QByteArrayView payload);

// Whether a peer may send this code in a close frame: 1000-1003, 1007-1014 and 3000-4999.
bool isSendableCloseCode(quint16 code);

} // namespace quorvel::websocket
