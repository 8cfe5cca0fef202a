/*
 * Builds a table of JSON message templates in memory, afresh on each call and with no state kept
 * between calls. floodFrames() hands each row to a local helper, which puts the fixed time into
 * the frame through at() and appends the row, so the table keeps the order of the calls.
 * shownRecord() supplies the session object that the session rows wrap in their own envelope.
 * "%n", "%pad" and "@daemon" are still in the finished rows: whoever sends a frame must fill them
 * in before it is valid JSON.
 */
#pragma once

// The frames of the flood test and benchmark: a row for every kind of frame the window takes,
// and for the kinds that name a session one for the session the window lists and shows and one
// for sessions never listed. Each row is a template for the stand-in's frames flood
// (tools/standin/Flood.h): "%n" the frame's number, "%pad" the pad repeated to the frame's size.
// Frames that could pile up are distinct, each naming a new entry, prompt or session.

#include <QString>

#include <vector>

namespace quorvel::test {

// One fixed time for the whole table, so that frames of a row differ by number and pad and not by
// clock. Frames get it through "@at"; pads are not passed through at() and must spell their times
// out.
inline const char *const kAt = "2025-06-01T09:00:00Z";

// The listed and shown session's record, its last line numbered and its title the pad.
inline QString shownRecord(const QString &id = QStringLiteral("flood"))
{
    // Both arguments go to a single arg() call, which fills "%1" and both "%2" in one pass and
    // does not rescan what it put in. "%n" and "%pad" are no numbered place markers, so they come
    // through untouched, also when they arrive inside `id`: "other-%n" stays "other-%n". The
    // result is a complete object without a trailing comma, ready to stand in an array or as a
    // field's value.
    return QStringLiteral(R"({"id":"%1","name":"build","agent":"claude","cwd":"/home/demo/src/build","status":"working",)"
                          R"("statusSince":"%2","lastLine":"line %n","title":"%pad","createdAt":"%2","group":"build","order":0})")
        .arg(id, QString::fromLatin1(kAt));
}

// Takes its text by value, so the replacement works on a copy and the caller's template stays as
// it was.
inline QString at(QString text)
{
    // Replaces every "@at" in the text, such as both "created" and "updated" of one link. The key
    // "at" has no @ and "@daemon" does not begin with "@at", so neither is touched.
    return text.replace(QLatin1String("@at"), QString::fromLatin1(kAt));
}

// Filled by position in floodFrames(). All five fields are strings, so changing their order here
// without changing it there still compiles and silently mixes them up.
struct Row {
    QString name;
    // "shared" for all rows but four: welcome, unpaired, the new sessions and the removal of the
    // shown session carry labels of their own. Nothing in this header acts on the label.
    QString process;
    QString frame;
    // Has to leave the frame valid JSON however often it is repeated. Inside a string it is plain
    // characters; inside an array it is a whole element with its trailing comma, and the template
    // then puts a fixed element after "%pad" to take up the last comma.
    QString pad;
    QString check;
};

// A row for every kind of frame, and for those of a session one for the shown session and one
// for sessions never listed.
inline std::vector<Row> floodFrames()
{
        std::vector<Row> rows;
        // Only `frame` goes through at(). The other texts are read as Latin-1, so a character
        // outside ASCII in a UTF-8 source would come out garbled.
        const auto row = [&](const char *name, const char *process, const QString &frame, const char *pad, const char *check) {
            rows.push_back(Row {QString::fromLatin1(name), QString::fromLatin1(process), at(frame), QString::fromLatin1(pad), QString::fromLatin1(check)});
        };
        // The connection and its service.
        row("welcome", "welcome", QStringLiteral(R"({"type":"welcome","protocol":1,"daemon":@daemon})"), "x", "connected");
        row("error", "shared", QStringLiteral(R"({"type":"error","code":"internal","message":"refused %n %pad"})"), "x", "lastError");
        // "%n" stands without quotes here, so the number is sent as a JSON number. The size goes
        // into an extra "pad" field.
        row("pong", "shared", QStringLiteral(R"({"type":"pong","t":%n,"pad":"%pad"})"), "x", "connected");
        row("unknown type", "shared", QStringLiteral(R"({"type":"flood.noise","pad":"%pad"})"), "x", "connected");
        row("paired", "shared", QStringLiteral(R"({"type":"paired","token":"tok-%n","daemon":{"id":"d-%n","name":"%pad","version":"0.1.12"}})"), "x", "connected");
        row("unpaired", "unpaired", QStringLiteral(R"({"type":"unpaired","reason":"%pad"})"), "x", "unpaired");
        // Sessions.
        row("sessions", "shared", QStringLiteral(R"({"type":"sessions","sessions":[)") + shownRecord() + QStringLiteral("]}"), "x", "lastLine");
        row("session.updated, shown", "shared", QStringLiteral(R"({"type":"session.updated","session":)") + shownRecord() + QStringLiteral("}"), "x", "lastLine");
        row("session.updated, new each time", "new sessions",
            QStringLiteral(R"({"type":"session.updated","session":)") + shownRecord(QStringLiteral("other-%n")) + QStringLiteral("}"), "x", "newSession");
        // The pad is part of the id, so the size of the frame goes into the name of the session
        // itself.
        row("session.removed, unknown", "shared", QStringLiteral(R"({"type":"session.removed","sessionId":"gone-%n-%pad"})"), "x", "connected");
        row("session.removed, shown", "removed", QStringLiteral(R"({"type":"session.removed","sessionId":"flood","pad":"%pad"})"), "x", "removed");
        // An entry of the pad costs four bytes, which packs very many names into a frame of a
        // given size. Repeated twice in frame 7, it gives ["g7","a","a","z"].
        row("groups of one-letter names", "shared", QStringLiteral(R"({"type":"groups","order":["g%n",%pad"z"]})"), R"("a",)", "groups");
        // What a session shows.
        row("screen, shown", "shared",
            QStringLiteral(R"({"type":"screen","sessionId":"flood","seq":%n,"cols":80,"rows":24,"lines":["row %n",%pad"end"],"cursor":{"row":0,"col":0}})"),
            R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",)", "screen");
        // "rows" stays at 24 while the lines grow with the pad: two fixed lines and one for each
        // repeat, so from 23 repeats on the frame holds more lines than it declares.
        row("screen, unlisted", "shared",
            QStringLiteral(R"({"type":"screen","sessionId":"unlisted-%n","seq":%n,"cols":80,"rows":24,"lines":["row %n",%pad"end"],"cursor":{"row":0,"col":0}})"),
            R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",)", "noScreens");
        row("history, shown", "shared",
            QStringLiteral(R"({"type":"history","sessionId":"flood","epoch":%n,"start":0,"lines":[%pad"end"],"styled":["end"]})"),
            R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",)", "connected");
        row("activity, shown", "shared",
            QStringLiteral(R"({"type":"activity","sessionId":"flood","entries":[{"kind":"said","text":"entry %n %pad","at":"@at"}]})"), "x", "activity");
        // "%p" becomes "%pad" here. The replacement would also hit the start of a "%pad" already
        // in the template and turn it into "%padad", so a template treated this way must write
        // "%p" throughout. The same holds for the other rows that do this.
        row("activity, shown, many entries", "shared",
            QStringLiteral(R"({"type":"activity","sessionId":"flood","entries":[%p{"kind":"said","text":"entry %n","at":"@at"}]})")
                .replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"({"kind":"said","text":"step","at":"2025-06-01T09:00:00Z"},)", "activity");
        row("activity, unlisted", "shared",
            QStringLiteral(R"({"type":"activity","sessionId":"unlisted-%n","entries":[{"kind":"said","text":"entry %n %pad","at":"@at"}]})"), "x", "noActivity");
        row("prompt, shown", "shared",
            QStringLiteral(R"({"type":"prompt","sessionId":"flood","promptId":"p-%n","since":"@at","kind":"permission","tool":"Bash","detail":"run %n %pad"})"), "x",
            "prompt");
        // Session and prompt are both new each time: frame 3 brings prompt "p-3" for session
        // "early-3".
        row("prompt, unlisted", "shared",
            QStringLiteral(R"({"type":"prompt","sessionId":"early-%n","promptId":"p-%n","since":"@at","kind":"permission","tool":"Bash","detail":"run %n %pad"})"),
            "x", "earlyPrompt");
        // The ids begin with "q-" where the prompt rows use "p-", so these frames close none of
        // the prompts those rows open.
        row("prompt.closed", "shared", QStringLiteral(R"({"type":"prompt.closed","sessionId":"flood","promptId":"q-%n-%pad","reason":"answered"})"), "x", "connected");
        row("input.sent", "shared", QStringLiteral(R"({"type":"input.sent","id":"in-%n-%pad","sessionId":"flood"})"), "x", "connected");
        // "bytes" stays 1; the pad lengthens the path.
        row("attachment.saved", "shared",
            QStringLiteral(R"({"type":"attachment.saved","id":"up-%n","sessionId":"flood","path":"/tmp/%pad","bytes":1})"), "x", "connected");
        // The session has a fixed name without a number, so all frames of this row go to the same
        // unlisted session.
        row("term.output, unlisted", "shared", QStringLiteral(R"({"type":"term.output","sessionId":"unlisted","data":"%pad","reset":false})"), "QUFB",
            "connected");
        row("term.closed, unlisted", "shared", QStringLiteral(R"({"type":"term.closed","sessionId":"unlisted","reason":"%pad"})"), "x", "connected");
        row("plan, shown", "shared",
            QStringLiteral(R"({"type":"plan","sessionId":"flood","file":"plan.md","folder":"/tmp","text":"plan %n %pad","modified":"@at","by":"agent","writing":false})"),
            "x", "plan");
        row("plan, unlisted", "shared",
            QStringLiteral(R"({"type":"plan","sessionId":"unlisted-%n","file":"plan.md","folder":"/tmp","text":"plan %n %pad","modified":"@at","by":"agent","writing":false})"),
            "x", "noPlans");
        // The repeated entries all name the same path; the closing one, "f%n", is what tells one
        // frame from the next.
        row("changes", "shared",
            QStringLiteral(R"({"type":"changes","sessionId":"flood","files":[%p{"path":"f%n","status":"modified"}],"commits":[],"truncated":false})")
                .replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"({"path":"src/a.ts","status":"modified","added":1,"removed":1},)", "connected");
        // The pad needs the delimiter j: its text "b()" contains a closing bracket followed by a
        // quote, which would end a plain raw string there.
        row("changes.diff", "shared",
            QStringLiteral(R"({"type":"changes.diff","sessionId":"flood","path":"f%n","lines":[%p{"kind":"hunk","text":"end"}]})").replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"j({"kind":"added","text":"b()","new":2},)j", "connected");
        // The computer's lists.
        row("conversations", "shared",
            QStringLiteral(R"({"type":"conversations","conversations":[{"id":"c%n","cwd":"/tmp","title":"talk %n %pad","updatedAt":"@at"}]})"), "x",
            "conversations");
        row("conversation.preview", "shared",
            QStringLiteral(R"({"type":"conversation.preview","conversationId":"c%n","entries":[{"kind":"said","text":"%pad","at":"@at"}]})"), "x", "connected");
        row("folders", "shared", QStringLiteral(R"({"type":"folders","path":"~/src%n","folders":[%pad"end"],"truncated":false})"), R"("api",)", "connected");
        // The numbered entry comes first, so the pad sits between two fixed elements and the last
        // one takes up its comma.
        row("limits", "shared",
            QStringLiteral(R"({"type":"limits","limits":[{"agent":"claude","minutes":%n,"usedPercent":1,"at":"@at"},%pad{"agent":"claude","minutes":1,"usedPercent":1,"at":"@at"}]})"),
            R"({"agent":"codex","minutes":10080,"usedPercent":3,"at":"2025-06-01T09:30:00Z"},)", "limits");
        row("push.state", "shared", QStringLiteral(R"({"type":"push.state","registered":true,"delivery":"gateway","events":[%pad"answer"]})"), R"("stopped",)",
            "connected");
        row("board.state", "shared", QStringLiteral(R"({"type":"board.state","registered":false,"delivery":"off","pad":"%pad"})"), "x", "connected");
        // The URL grows with the pad, while the action and the session stay the same in each
        // frame.
        row("browser.command", "shared",
            QStringLiteral(R"({"type":"browser.command","id":"b%n","sessionId":"unlisted","action":"flood.unknown","url":"https://example.com/%pad"})"), "x",
            "connected");
        // The feature clients' frames.
        row("voice", "shared", QStringLiteral(R"({"type":"voice","providers":[{"id":"openai","name":"OpenAI %n","uses":[%pad"talk"]}]})"), R"("talk",)",
            "connected");
        row("voice.token", "shared",
            QStringLiteral(R"({"type":"voice.token","id":"v_%n","provider":"openai","use":"talk","token":"%pad","expiresAt":"@at","once":true})"), "x", "connected");
        row("canvases", "shared",
            QStringLiteral(R"({"type":"canvases","id":"c_%n","cwd":"/tmp","group":"g1","folder":"/tmp/g1","canvases":[%p{"canvas":"c","name":"end","boards":0}]})")
                .replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"({"canvas":"canvas-1","name":"Landing","boards":3},)", "connected");
        row("canvas", "shared",
            QStringLiteral(R"({"type":"canvas","id":"c_%n","cwd":"/tmp","group":"g1","canvas":"canvas-1","name":"Landing","folder":"/tmp/c","boards":[%p{"file":"end.html","name":"End","revision":1,"letter":"a","width":1,"height":1,"modified":"@at","bytes":1}]})")
                .replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"({"file":"hero-2b.html","name":"Hero","revision":2,"letter":"b","width":1440,"height":900,"modified":"2025-06-01T09:00:00Z","bytes":5120},)", "connected");
        // The whole size sits in one HTML string; "bytes" stays 1 whatever its length.
        row("canvas.board", "shared",
            QStringLiteral(R"({"type":"canvas.board","id":"c_%n","cwd":"/tmp","file":"a.html","html":"%pad","modified":"@at","bytes":1})"), "x", "connected");
        row("published", "shared",
            QStringLiteral(R"({"type":"published","id":"pub_%n","links":[%p{"token":"end","kind":"canvas","cwd":"/tmp","folder":"/tmp","title":"End","url":"https://share.example.com/l/end","scope":"newest","expiry":"7d","boards":1,"created":"@at","updated":"@at","state":"live"}]})")
                .replace(QLatin1String("%p"), QLatin1String("%pad")),
            R"({"token":"tk1","kind":"canvas","cwd":"/tmp","folder":"/tmp","title":"Landing","url":"https://share.example.com/l/tk1","scope":"newest","expiry":"7d","boards":3,"created":"2025-06-01T09:00:00Z","updated":"2025-06-01T09:10:00Z","state":"live"},)",
            "connected");
        // Token and thread id are fixed, so each frame sends the same thread again with another
        // comment in it: "k1", then "k2".
        row("comments", "shared",
            QStringLiteral(R"({"type":"comments","id":"cm_%n","token":"tk1","threads":[{"id":"th1","anchor":{"kind":"passage","quote":"q","line":4},"comments":[{"id":"k%n","author":{"id":"a1","name":"Rev","owner":false},"text":"%pad","at":"@at"}],"resolved":false,"updated":"@at","unread":1}]})"),
            "x", "connected");
        row("owner", "shared", QStringLiteral(R"({"type":"owner","name":"owner %n %pad"})"), "x", "owner");
        // Date and entry both take the number, so each frame is a thread of its own with a single
        // entry. The row below sends entries without a thread around them.
        row("talk.thread", "shared",
            QStringLiteral(R"({"type":"talk.thread","date":"d%n","busy":false,"entries":[{"id":"e%n","at":"@at","kind":"it","text":"said %n %pad"}]})"), "x",
            "talkEntry");
        row("talk.entry, new each time", "shared",
            QStringLiteral(R"({"type":"talk.entry","entry":{"id":"new-%n","at":"@at","kind":"it","text":"said %n %pad"}})"), "x", "talkNewEntry");
        // Always busy and without a number: repeated frames say the same thing and differ in
        // nothing.
        row("talk.busy", "shared", QStringLiteral(R"({"type":"talk.busy","busy":true,"pad":"%pad"})"), "x", "talkBusy");
        row("highlight.image", "shared",
            QStringLiteral(R"({"type":"highlight.image","id":"h_%n","highlight":"hl-%n","mime":"image/png","width":2,"height":1,"data":"%pad"})"), "QUFB",
            "connected");
    return rows;
}


} // namespace quorvel::test
