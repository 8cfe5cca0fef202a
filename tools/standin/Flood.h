#pragma once

// /test/flood: a service that sends faster than its client takes (TestHooks.cpp lists it).
//
//   POST /test/flood {"kind":"noise"|"big"|"term"|"prompts"|"frames","frameBytes":N,"seconds":S,
//                     "session":"id","record":"file","template":"text","pad":"text"}
//       from now on, for S seconds, sends frames of that kind to every welcomed client (term:
//       to every open terminal stream of the session), as fast as each client's socket takes
//       them: at most kAheadBytes wait in a client's socket, so that TCP sets the pace.
//       noise: frames of an unknown type of N bytes; big: "activity" frames of about N bytes,
//       each of thousands of short entries, for a session never listed; term: "term.output"
//       frames of about N bytes of text, the first with "reset": the data of frame i is piece
//       i % kTermPieces, and the pieces are written to "record", one after the other (each
//       3N/4 bytes long); prompts: permission prompts, each for a session id never listed;
//       frames: the template's text, each "%n" in it the frame's number (from 0) and its "%pad"
//       the pad text repeated until the frame is about N bytes long; with "cycle":C, each "%c"
//       the frame's number modulo C (a flood that goes round C sessions).
//       A frame's text is made once where it repeats, so the stand-in sends at the pace of
//       sealing it (wire::formatBase64): faster than a window reads and draws it.
//   GET  /test/flood  {"running":bool,"frames":n,"bytes":n,"paused":ms}
//       frames: also how many were sent, so the last one's number is frames - 1.
//       paused: how long, in all, a client's socket held kAheadBytes and took nothing more.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <vector>

namespace quorvel::standin {

struct Flood {
    static constexpr qint64 kAheadBytes = 4 * 1024 * 1024;
    static constexpr int kTermPieces = 16;

    enum class Kind { noise, big, term, prompts, frames };
    Kind kind = Kind::noise;
    qint64 frameBytes = 0;
    qint64 deadlineMs = 0;
    QString session;

    QByteArray text;                 // a noise or big frame's text
    std::vector<QByteArray> pieces;  // the term frames' texts, without their reset; a template's
                                     // texts around each "%n" or "%c"
    std::vector<char> marks;         // between pieces i and i + 1: 'n' or 'c'
    qint64 cycle = 0;
    // At most this many bytes a second on average when above 0: a long flood that outlasts the
    // window's budget many times over without taking every core the machine has.
    qint64 bytesPerSecond = 0;

    qint64 frames = 0;
    qint64 bytes = 0;
    qint64 pausedMs = 0;
    QElapsedTimer clock;
    bool running = false;

    // The next frame's text.
    QByteArray next();
    // A paced flood has sent what its pace allows until now.
    bool aheadOfPace() const;
    // Terminal output as a build in colour prints it, every cell in colours of its own: pieces
    // end anywhere, in the middle of an escape or of a character too.
    static QByteArray termPiece(quint64 &seed, qint64 size);
};

} // namespace quorvel::standin
