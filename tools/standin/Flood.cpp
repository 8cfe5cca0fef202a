/*
 * Floods connected clients with generated frames to put load on them. A POST to floodHook()
 * prepares the frames, replaces any flood before it and starts a timer; each tick runs
 * floodStep(), which tops up the clients' send queues from next() until a queue is full, the pace
 * is reached or the time is up. The finished flood stays in m_flood, so its counters can still be
 * read.
 */
#include "Flood.h"
#include "HttpExchange.h"
#include "StandinService.h"
#include "Terminals.h"

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

namespace quorvel::standin {

// The caller's seed moves on with every step, so consecutive calls give different pieces, while
// the same starting seed gives the same bytes again.
QByteArray Flood::termPiece(quint64 &seed, qint64 size)
{
    static const char *const words[] = {"\xe6\xbc\xa2\xe5\xad\x97", "caf\xc3\xa9", "src/cart.ts:12", "PASS", "FAIL", "warning:"};
    QByteArray out;
    out.reserve(size + 64);
    int column = 0;
    while (out.size() < size) {
        // Unsigned overflow wraps, which this generator relies on. The shift drops the low bits,
        // which repeat after short periods in generators of this form.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const quint64 r = seed >> 33;
        if (r % 97 == 0) {
            // A cursor jump to row 1 to 35 and column 1 to 80. It does not reset the column count,
            // which counts steps since the last line break and not the real cursor position.
            out += "\x1b[" + QByteArray::number(1 + int(r / 97 % 35)) + ";" + QByteArray::number(1 + int(r / 3500 % 80)) + "H";
        } else if (r % 89 == 0) {
            out += words[r / 89 % (sizeof words / sizeof *words)];
        } else if (column >= 79) {
            out += "\x1b[0m\r\n";
            column = 0;
            continue;
        } else {
            // A cell of its own colours, now and then bold or underlined.
            out += "\x1b[38;5;" + QByteArray::number(int(r % 256)) + ";48;5;" + QByteArray::number(int(r / 256 % 256));
            // Bold is tested first, so a value divisible by both 5 and 7 is bold and not
            // underlined.
            out += r / 65536 % 5 == 0 ? ";1m" : r / 65536 % 7 == 0 ? ";4m" : "m";
            out += char('!' + r / 7 % 90);
        }
        ++column;
    }
    // The last step may run past the size, hence the spare room reserved above. The cut goes by
    // bytes and can fall inside an escape sequence or a character.
    return out.left(size);
}

QByteArray Flood::next()
{
    switch (kind) {
    case Kind::noise:
    case Kind::big:
        return text;
    case Kind::term: {
        // A copy, so the reset flag set below does not stay in the stored piece. The pieces are
        // sent round and round, and only frame 0 of the flood asks for a reset.
        QByteArray frame = pieces[size_t(frames % kTermPieces)];
        if (frames == 0)
            frame.replace(",\"reset\":false}", ",\"reset\":true}");
        return frame;
    }
    case Kind::frames: {
        const QByteArray n = QByteArray::number(frames);
        // With a cycle of 3, frame 7 has n = 7 and c = 1.
        const QByteArray c = QByteArray::number(cycle > 0 ? frames % cycle : frames);
        QByteArray frame;
        frame.reserve(qsizetype(frameBytes) + 256);
        // There is one mark fewer than pieces: mark i - 1 says which number goes in front of piece
        // i.
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                frame += marks[i - 1] == 'c' ? c : n;
            frame += pieces[i];
        }
        return frame;
    }
    case Kind::prompts: {
        const QByteArray n = QByteArray::number(frames);
        // Start times spread over the last 1000 seconds: frame 5 and frame 1005 both lie 5 seconds
        // back.
        const QByteArray since = wire::formatDate(QDateTime::currentDateTimeUtc().addSecs(-(frames % 1000))).toLatin1();
        return "{\"type\":\"prompt\",\"sessionId\":\"flood-" + n + "\",\"promptId\":\"flood-prompt-" + n
            + "\",\"kind\":\"permission\",\"tool\":\"Bash\",\"detail\":\"npm test\",\"since\":\"" + since + "\"}";
    }
    }
    return {};
}

HttpResponse StandinService::floodHook(const HttpRequest &request)
{
    // Reads m_flood when it is called. A 400 therefore reports the flood from before this request,
    // which goes on untouched.
    const auto answer = [this](int status = 200) {
        const QJsonObject state {{QStringLiteral("running"), m_flood && m_flood->running},
                                 {QStringLiteral("frames"), m_flood ? m_flood->frames : 0},
                                 {QStringLiteral("bytes"), m_flood ? m_flood->bytes : 0},
                                 {QStringLiteral("paused"), m_flood ? m_flood->pausedMs : 0}};
        return HttpResponse {status, QJsonDocument(state).toJson(QJsonDocument::Compact)};
    };
    if (request.method != "POST")
        return answer();
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    auto flood = std::make_unique<Flood>();
    const QString kind = body.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("term"))
        flood->kind = Flood::Kind::term;
    else if (kind == QLatin1String("prompts"))
        flood->kind = Flood::Kind::prompts;
    else if (kind == QLatin1String("big"))
        flood->kind = Flood::Kind::big;
    else if (kind == QLatin1String("noise"))
        flood->kind = Flood::Kind::noise;
    else if (kind == QLatin1String("frames"))
        flood->kind = Flood::Kind::frames;
    else
        return answer(400);
    flood->frameBytes = std::max<qint64>(64, body.value(QLatin1String("frameBytes")).toInteger(1024));
    flood->session = body.value(QLatin1String("session")).toString();
    flood->deadlineMs = qint64(body.value(QLatin1String("seconds")).toDouble(5) * 1000);
    flood->bytesPerSecond = std::max<qint64>(0, body.value(QLatin1String("bytesPerSecond")).toInteger(0));

    switch (flood->kind) {
    case Flood::Kind::noise:
        // The fixed JSON takes 31 bytes, so 1024 gives 992 filler characters and a frame of 1023
        // bytes.
        flood->text = "{\"type\":\"flood.noise\",\"pad\":\"" + QByteArray(qsizetype(std::max<qint64>(0, flood->frameBytes - 32)), 'x') + "\"}";
        break;
    case Flood::Kind::big: {
        const QByteArray at = wire::formatDate(QDateTime::currentDateTimeUtc()).toLatin1();
        QByteArray entries;
        // Whole entries are added until the target is reached, so the frame comes close to
        // frameBytes but does not match it exactly.
        for (int i = 0; entries.size() < flood->frameBytes - 80; ++i)
            entries += (i ? ",{" : "{") + QByteArray("\"kind\":\"said\",\"text\":\"step ") + QByteArray::number(i) + "\",\"at\":\"" + at + "\"}";
        flood->text = "{\"type\":\"activity\",\"activity\":{\"sessionId\":\"flood-unlisted\",\"entries\":[" + entries + "]}}";
        break;
    }
    case Flood::Kind::term: {
        // The record file receives the raw bytes of one full round of pieces, in sending order, to
        // compare with what a terminal shows.
        QFile record(body.value(QLatin1String("record")).toString());
        const bool recording = !record.fileName().isEmpty();
        if (recording && !record.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return answer(400);
        quint64 seed = 1;
        for (int i = 0; i < Flood::kTermPieces; ++i) {
            // Base64 takes four bytes for three.
            const QByteArray piece = Flood::termPiece(seed, flood->frameBytes * 3 / 4);
            if (recording)
                record.write(piece);
            // frameBytes sizes only the data: 1024 gives 768 raw bytes and 1024 Base64 characters,
            // with the JSON around them on top.
            flood->pieces.push_back("{\"type\":\"term.output\",\"sessionId\":\"" + flood->session.toUtf8() + "\",\"data\":\"" + wire::formatBase64(piece)
                                    + "\",\"reset\":false}");
        }
        break;
    }
    case Flood::Kind::prompts:
        break;
    case Flood::Kind::frames: {
        QByteArray text = body.value(QLatin1String("template")).toString().toUtf8();
        const QByteArray pad = body.value(QLatin1String("pad")).toString().toUtf8();
        if (text.isEmpty())
            return answer(400);
        // Has to run before the split below, which would otherwise treat "%pad" as ordinary text.
        // With frameBytes 1024, a template of 100 bytes and the pad "ab", room is 924 and the pad
        // is repeated 462 times.
        if (!pad.isEmpty() && text.contains("%pad")) {
            const qint64 room = std::max<qint64>(0, flood->frameBytes - text.size());
            text.replace("%pad", pad.repeated(qsizetype(room / pad.size())));
        }
        flood->cycle = body.value(QLatin1String("cycle")).toInteger(0);
        // With a cycle of 3, "a%n-%c%d" gives the pieces "a", "-" and "%d" and the marks n and c.
        // Without a cycle, "%c" stays as text.
        for (const QByteArray &piece : text.split('%')) {
            // "%n" and "%c" split the text; any other "%" stays as it is.
            if (flood->pieces.empty()) {
                flood->pieces.push_back(piece);
            } else if (piece.startsWith('n') || (piece.startsWith('c') && flood->cycle > 0)) {
                flood->marks.push_back(piece.at(0));
                flood->pieces.push_back(piece.mid(1));
            } else {
                flood->pieces.back() += '%' + piece;
            }
        }
        break;
    }
    }
    // Started after the frames are built, so that preparing them uses up none of the running time
    // or the pace.
    flood->clock.start();
    flood->running = true;
    m_flood = std::move(flood);
    if (!m_floodTimer) {
        m_floodTimer = new QTimer(this);
        m_floodTimer->setInterval(1);
        connect(m_floodTimer, &QTimer::timeout, this, &StandinService::floodStep);
    }
    m_floodTimer->start();
    // The first step runs at once, so the answer already counts its frames.
    floodStep();
    return answer();
}

// The budget grows with time and is shared by all clients: 1000000 bytes a second allow 250000
// after 250 ms. A pace of 0 means no limit.
bool Flood::aheadOfPace() const
{
    return bytesPerSecond > 0 && bytes >= bytesPerSecond * clock.elapsed() / 1000;
}

void StandinService::floodStep()
{
    Flood *flood = m_flood.get();
    if (!flood || !flood->running || flood->clock.elapsed() >= flood->deadlineMs) {
        if (flood)
            flood->running = false;
        m_floodTimer->stop();
        return;
    }
    // Where the frames go: the clients whose terminal stream of the session is open, or every
    // welcomed one.
    std::vector<std::pair<QWebSocket *, Client *>> targets;
    for (auto &[socket, client] : m_clients) {
        if (!client.welcomed)
            continue;
        bool streams = flood->kind != Flood::Kind::term;
        if (!streams)
            for (const auto &stream : m_terminals->streamsOf(flood->session))
                streams = streams || stream.first == socket;
        if (streams)
            targets.emplace_back(socket, &client);
    }
    bool full = false;
    for (auto &[socket, client] : targets) {
        // All three limits are checked before each frame, so the last one may pass a limit by its
        // own size. The queue limit keeps a slow client from piling up memory here.
        while (socket->bytesToWrite() < Flood::kAheadBytes && flood->clock.elapsed() < flood->deadlineMs && !flood->aheadOfPace()) {
            const qint64 before = socket->bytesToWrite();
            sendText(*client, flood->next());
            // Counts what the send added to the socket's queue, not the length of the text.
            flood->bytes += socket->bytesToWrite() - before;
            ++flood->frames;
        }
        full = full || socket->bytesToWrite() >= Flood::kAheadBytes;
    }
    // An estimate: a step that ends with at least one full queue counts as one timer interval,
    // however many clients are full.
    if (full)
        flood->pausedMs += m_floodTimer->interval();
}

} // namespace quorvel::standin
