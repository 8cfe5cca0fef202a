/*
 * Plays a session's agent from one Run per session id, kept in a map, while the session's own
 * record stays with the owner and is reached through the hooks. A turn is a chain of single-shot
 * timers: beginTurn starts it, nextStep walks through the steps, and finishTurn closes it and
 * takes the next queued prompt. A timer carries the generation it was set in, so raising that
 * number is how a turn's pending wait is cancelled. State changes are followed by show, which
 * sends the text lines and asks for a redraw; terminalBytes then draws the live screen from the
 * same Run. start has to come first, since without a Run the other calls do nothing.
 */
#include "Agent.h"

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>

namespace quorvel::standin {

namespace {

constexpr int kWidth = 80; // the text screen's width; a terminal draws at its own
constexpr int kRows = 24;  // the text screen's height; older lines scroll away

QString nowText() { return wire::formatDate(QDateTime::currentDateTimeUtc()); }

// The first line of the text with its runs of whitespace made single spaces, in at most `limit`
// characters. The ellipsis counts towards the limit: with 60, a line of 61 characters keeps its
// first 59 and gains the ellipsis, while one of exactly 60 stays whole.
QString shortened(const QString &text, int limit)
{
    const QString line = text.section(QLatin1Char('\n'), 0, 0).simplified();
    return line.size() > limit ? line.left(limit - 1).trimmed() + QStringLiteral("\u2026") : line;
}

// Words wrapped at `width`; a word longer than a line is cut.
QStringList wrapped(const QString &text, int width)
{
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Cuts the front off until the rest fits, after putting out the line begun before it
            // so the order holds. At width 10 a word of 25 gives two full lines, and its last 5
            // characters begin a new line that later words can join.
            while (word.size() > width) {
                if (!line.isEmpty())
                    out << line;
                out << word.left(width);
                word = word.mid(width);
                line.clear();
            }
            // The 1 is the space between: at width 10, a line of 4 takes a word of 5 (4 + 1 + 5 =
            // 10) but not one of 6.
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                out << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Put out even when empty, so a blank paragraph stays a blank line; the transcript's empty
        // entries, which space the turns apart, depend on it.
        out << line;
    }
    return out;
}

// The two bars and their inner spaces take 4 of the width, so a box of 76 holds 72 characters.
// Longer text is cut, not wrapped, which keeps the right edge straight.
QString boxLine(const QString &text, int width)
{
    return QStringLiteral("\u2502 ") + text.leftJustified(width - 4, QLatin1Char(' '), true) + QStringLiteral(" \u2502");
}
QString rule(QChar left, QChar right, int width) { return left + QString(width - 2, QChar(0x2500)) + right; }

// SGR parameters alone: terminalBytes puts the escape and the closing 'm' around them. The text
// screen leaves styles out.
const char *kClaude = "38;5;173";
const char *kCodex = "36";
const char *kDim = "2";
const char *kDone = "32";

// The first entry alone has a place for the folder's name, so the code that shows a step treats
// index 0 apart from the others. A placeholder in another entry would be shown as it stands.
const QStringList kSteps {QStringLiteral("Reading the files in %1"), QStringLiteral("Working out the change"),
                          QStringLiteral("Editing 2 files"), QStringLiteral("Running the tests")};
// The turn asks its question after this step.
constexpr int kAskAfter = 1;

} // namespace

// The pace is at least 1 ms, so a zero or negative setting still gives timers a valid wait.
Agents::Agents(Hooks hooks, int paceMs, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)), m_pace(std::max(1, paceMs)) {}

bool Agents::scripts(const QString &agent) { return agent == QLatin1String("claude") || agent == QLatin1String("codex"); }

// Null when the session has no Run or its record is gone, even if the Run is still in the map. The
// pointer stays good while other sessions come and go, but not past forget for this id.
Agents::Run *Agents::run(const QString &id)
{
    const auto found = m_runs.find(id);
    return found == m_runs.end() || !m_hooks.session(id) ? nullptr : &found->second;
}

void Agents::later(const QString &id, int paces, std::function<void(Run &)> then)
{
    Run *r = run(id);
    if (!r)
        return;
    // The Run is looked up again when the timer fires, as it may have been forgotten meanwhile;
    // only the id and the generation are carried over. A step set in generation 1 finds 2 after an
    // interrupt and does nothing. With `this` as context, no timer fires once the object is
    // destroyed.
    QTimer::singleShot(paces * m_pace, this, [this, id, generation = r->generation, then = std::move(then)] {
        Run *r = run(id);
        if (r && r->generation == generation)
            then(*r);
    });
}

void Agents::start(const QString &id)
{
    const QJsonObject *session = m_hooks.session(id);
    if (!session)
        return;
    Run r;
    r.agent = session->value(QLatin1String("agent")).toString();
    r.folder = session->value(QLatin1String("cwd")).toString();
    m_runs[id] = std::move(r);
    show(id);
    // The agent is read from the map because `r` has been moved from. At a pace of 900 the start
    // screen stays 1800 ms for Claude and 900 ms for Codex.
    later(id, m_runs[id].agent == QLatin1String("claude") ? 2 : 1, [this, id](Run &) { becomeReady(id); });
}

void Agents::becomeReady(const QString &id)
{
    Run *r = run(id);
    if (!r)
        return;
    r->ready = true;
    show(id);
    // Only the first waiting prompt is taken; finishTurn takes the next ones, one per turn.
    if (!r->queued.isEmpty())
        beginTurn(id, r->queued.takeFirst());
}

void Agents::prompt(const QString &id, const QString &text)
{
    Run *r = run(id);
    if (!r || text.trimmed().isEmpty())
        return;
    // `working` stays true while a question is open, so a prompt sent then waits for the turn's
    // end and is not taken as the answer.
    if (!r->ready || r->working || r->asking) {
        r->queued << text;
        return;
    }
    beginTurn(id, text);
}

void Agents::beginTurn(const QString &id, const QString &text)
{
    Run *r = run(id);
    QJsonObject *session = m_hooks.session(id);
    if (!r || !session)
        return;
    ++r->turns;
    // Raised before the turn's first wait is set, so that wait carries the new number and older
    // ones fall away.
    ++r->generation;
    r->working = true;
    r->prompt = text;
    r->choice.clear();
    r->step = 0;
    r->transcript.push_back({(r->agent == QLatin1String("codex") ? QStringLiteral("\u203a ") : QStringLiteral("> ")) + text.simplified(),
                             r->agent == QLatin1String("codex") ? QByteArray("1") : QByteArray(kDim)});
    m_hooks.activity(id, QJsonObject {{QStringLiteral("kind"), QStringLiteral("asked")}, {QStringLiteral("text"), text}});
    // Only a session without a title is named after its prompt, so later turns don't rename it.
    // The title goes out with the update setWorking sends below.
    if (!session->contains(QLatin1String("title")))
        session->insert(QLatin1String("title"), shortened(text, 60));
    setWorking(id, shortened(text, 200), kSteps[0].arg(QFileInfo(r->folder).fileName()));
    later(id, 1, [this, id](Run &) { nextStep(id); });
}

// Runs when the current step's wait is over: it writes that step down as done, then asks, moves on
// or finishes. A turn without a question takes four waits, 3600 ms at a pace of 900, and finishes
// when `step` reaches 4.
void Agents::nextStep(const QString &id)
{
    Run *r = run(id);
    if (!r)
        return;
    const QString done = r->step == 0 ? kSteps[0].arg(QFileInfo(r->folder).fileName()) : kSteps[r->step];
    r->transcript.push_back({(r->agent == QLatin1String("codex") ? QStringLiteral("\u2022 ") : QStringLiteral("\u25cf ")) + done,
                             r->agent == QLatin1String("codex") ? QByteArray(kDim) : QByteArray(kDone)});
    // Every third turn, from the second on, asks how far to go.
    if (r->step == kAskAfter && r->turns % 3 == 2 && r->choice.isEmpty()) {
        QJsonObject *session = m_hooks.session(id);
        const QString question = QStringLiteral("How far should I go with \u201c%1\u201d?").arg(shortened(r->prompt, 40));
        // The turn's number makes the id differ from turn to turn (the second turn of s1 gives
        // "ask-s1-2"), so an answer to an earlier question can't match this one.
        const QString promptId = QStringLiteral("ask-%1-%2").arg(id).arg(r->turns);
        // No timer is set from here on: the turn stands still, with `step` at 1, until answered or
        // interrupt is called.
        r->asking = promptId;
        session->insert(QLatin1String("status"), QStringLiteral("waiting"));
        session->insert(QLatin1String("statusSince"), nowText());
        session->insert(QLatin1String("waitingFor"), QStringLiteral("answer"));
        session->insert(QLatin1String("lastLine"), question);
        session->remove(QLatin1String("step"));
        m_hooks.updated(id);
        auto option = [](const char *label, const char *description) {
            return QJsonObject {{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("description"), QString::fromUtf8(description)}};
        };
        m_hooks.ask(QJsonObject {{QStringLiteral("sessionId"), id},
                                 {QStringLiteral("promptId"), promptId},
                                 {QStringLiteral("since"), nowText()},
                                 {QStringLiteral("kind"), QStringLiteral("question")},
                                 {QStringLiteral("questions"),
                                  QJsonArray {QJsonObject {{QStringLiteral("question"), question},
                                                           {QStringLiteral("header"), QStringLiteral("Scope")},
                                                           {QStringLiteral("multiSelect"), false},
                                                           {QStringLiteral("options"),
                                                            QJsonArray {option("Just this change", "Touch only what the prompt asks for"),
                                                                        option("Tidy up around it", "Also clean up the code it passes through")}}}}}});
        show(id);
        return;
    }
    ++r->step;
    if (r->step >= kSteps.size()) {
        finishTurn(id);
        return;
    }
    setWorking(id, kSteps[r->step], kSteps[r->step]);
    later(id, 1, [this, id](Run &) { nextStep(id); });
}

void Agents::answered(const QString &id, const QJsonObject &answer)
{
    Run *r = run(id);
    // An answer with another prompt's id is ignored, and so is a second answer to the same
    // question, since the first one clears `asking`.
    if (!r || !r->asking || answer.value(QLatin1String("promptId")).toString() != *r->asking)
        return;
    r->asking.reset();
    const QJsonArray chosen = answer.value(QLatin1String("answers")).toArray().at(0).toArray();
    // A refusal or an empty choice counts as the first option, so the turn goes on either way.
    // `choice` is thus never left empty by an answer, and the reply mentions it.
    r->choice = answer.value(QLatin1String("allow")).toBool() && !chosen.isEmpty() ? chosen.first().toString() : QStringLiteral("Just this change");
    r->transcript.push_back({QStringLiteral("  \u23bf ") + r->choice, QByteArray(kDim)});
    // Steps past the one that asked, from 1 to 2; nextStep has already written that one in the
    // transcript.
    ++r->step;
    setWorking(id, kSteps[r->step], kSteps[r->step]);
    later(id, 1, [this, id](Run &) { nextStep(id); });
}

void Agents::finishTurn(const QString &id)
{
    Run *r = run(id);
    QJsonObject *session = m_hooks.session(id);
    if (!r || !session)
        return;
    QString reply = QStringLiteral("Done: \u201c%1\u201d, in `%2`.").arg(shortened(r->prompt, 60), QFileInfo(r->folder).fileName());
    if (!r->choice.isEmpty())
        reply += QStringLiteral(" I went with **%1**, as you chose.").arg(r->choice.toLower());
    reply += QStringLiteral("\n\n- Read the files the change touches\n- Edited 2 files\n- Ran the tests: 12 passed\n\n"
                            "I am the stand-in service's scripted agent, so nothing on disk changed.");
    const QString prefix = r->agent == QLatin1String("codex") ? QStringLiteral("\u2022 ") : QStringLiteral("\u25cf ");
    r->transcript.push_back({prefix + QStringLiteral("Done: \u201c%1\u201d. Nothing on disk changed: this is the stand-in's scripted agent.")
                                          .arg(shortened(r->prompt, 40)), {}});
    r->transcript.push_back({QString(), {}});
    // Cleared before the hooks are called and before show, so the last drawing has no progress
    // line and a prompt arriving now starts a turn at once.
    r->working = false;
    ++r->generation;
    m_hooks.activity(id, QJsonObject {{QStringLiteral("kind"), QStringLiteral("said")}, {QStringLiteral("text"), reply}});
    session->insert(QLatin1String("status"), QStringLiteral("waiting"));
    session->insert(QLatin1String("statusSince"), nowText());
    session->insert(QLatin1String("waitingFor"), QStringLiteral("done"));
    session->remove(QLatin1String("stoppedBecause"));
    session->remove(QLatin1String("step"));
    session->insert(QLatin1String("lastLine"), reply.section(QLatin1Char('\n'), 0, 0));
    m_hooks.updated(id);
    show(id);
    // The finished state has been sent by now, so clients see the session done before the next
    // turn turns it to working again.
    if (!r->queued.isEmpty())
        beginTurn(id, r->queued.takeFirst());
}

// Does nothing unless a turn is under way, which includes one waiting on its question. Prompts
// still queued are dropped with it, so no other turn starts by itself. In the record only the step
// is removed: the status stays as it was, and `updated` is not called.
void Agents::interrupt(const QString &id)
{
    Run *r = run(id);
    if (!r || !r->working)
        return;
    ++r->generation;
    r->working = false;
    r->asking.reset();
    r->queued.clear();
    r->transcript.push_back({QStringLiteral("  \u23bf Interrupted by you"), QByteArray("31")});
    r->transcript.push_back({QString(), {}});
    if (QJsonObject *session = m_hooks.session(id))
        session->remove(QLatin1String("step"));
    show(id);
}

// Printable bytes are gathered raw in `text` and decoded together, so a character of several UTF-8
// bytes is not taken apart. Ctrl-C and Escape are only reported through the result; interrupt is
// not called here, and the bytes after them are still handled.
bool Agents::typed(const QString &id, const QByteArray &bytes)
{
    Run *r = run(id);
    if (!r)
        return false;
    bool stop = false;
    QByteArray text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
            // A cursor key or the like: skipped up to its final byte.
            i += 2;
            // For ESC [ 1 ; 5 C this passes over 1 ; 5 and stops on C, which the outer loop then
            // steps over. A sequence cut short uses up the rest of the bytes.
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e))
                ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            r->typing += QString::fromUtf8(text);
            text.clear();
            const QString sent = r->typing.trimmed();
            // Emptied before prompt is called, because that may draw the screen, and the sent text
            // would still be in the input box.
            r->typing.clear();
            if (!sent.isEmpty())
                prompt(id, sent);
            // prompt calls out through the hooks, so the Run is looked up anew before it is used
            // again.
            r = run(id);
            if (!r)
                return stop;
            continue;
        }
        if (c == '\x7f' || c == '\b') {
            r->typing += QString::fromUtf8(text);
            text.clear();
            // A character outside the basic plane is two UTF-16 units, and both go at once; half a
            // pair would be left otherwise.
            if (!r->typing.isEmpty())
                r->typing.chop(r->typing.back().isLowSurrogate() && r->typing.size() > 1 ? 2 : 1);
            continue;
        }
        if (c == '\x03' || c == '\x1b') {
            stop = true;
            continue;
        }
        // Compared as unsigned: where char is signed, the bytes of a non-ASCII character are
        // negative and would be dropped as control bytes.
        if (uchar(c) >= 0x20)
            text += c;
    }
    r->typing += QString::fromUtf8(text);
    show(id);
    return stop;
}

void Agents::setWorking(const QString &id, const QString &lastLine, std::optional<QString> step)
{
    QJsonObject *session = m_hooks.session(id);
    if (!session)
        return;
    // The time moves only when the status changes, so the steps of a turn share one start; after a
    // question is answered it begins again.
    if (session->value(QLatin1String("status")).toString() != QLatin1String("working"))
        session->insert(QLatin1String("statusSince"), nowText());
    session->insert(QLatin1String("status"), QStringLiteral("working"));
    session->remove(QLatin1String("waitingFor"));
    session->remove(QLatin1String("stoppedBecause"));
    session->insert(QLatin1String("lastLine"), lastLine);
    if (step)
        session->insert(QLatin1String("step"), QJsonObject {{QStringLiteral("text"), *step}, {QStringLiteral("at"), nowText()}});
    m_hooks.updated(id);
    show(id);
}

void Agents::show(const QString &id)
{
    Run *r = run(id);
    if (!r)
        return;
    // Only the last screens' worth is ever drawn.
    constexpr size_t kKept = 500;
    if (r->transcript.size() > kKept)
        r->transcript.erase(r->transcript.begin(), r->transcript.end() - kKept);
    // The text lines are pushed here, while redraw only tells the owner that terminalBytes has
    // something new.
    m_hooks.screen(id, screenLines(id));
    m_hooks.redraw(id);
}

// Draws the whole screen's lines from the Run without changing it, so both screens can use it at
// their own widths. The lower bound of 24 keeps the box and rule widths positive. Cutting to the
// height is left to the callers.
std::vector<Agents::Line> Agents::render(const Run &r, int width) const
{
    width = std::clamp(width, 24, 200);
    const int box = std::min(width, 76);
    const bool codex = r.agent == QLatin1String("codex");
    const QByteArray accent = codex ? kCodex : kClaude;
    std::vector<Line> out;
    // A line longer than the screen goes on in the next, indented.
    auto add = [&](const QString &text, const QByteArray &style) {
        const QStringList parts = wrapped(text, width - 1);
        for (qsizetype i = 0; i < parts.size(); ++i)
            out.push_back({(i == 0 ? QString() : QStringLiteral("  ")) + parts[i], style});
    };
    out.push_back({rule(QChar(0x256d), QChar(0x256e), box), accent});
    const QStringList header = codex ? QStringList {QStringLiteral(">_ OpenAI Codex stand-in"), QString(), QStringLiteral("model:     gpt-5-codex"),
                                                    QStringLiteral("directory: ") + r.folder}
                                     : QStringList {QStringLiteral("\u273b Welcome to the Claude Code stand-in"), QString(),
                                                    QStringLiteral("  scripted by quorvel-standin; it changes no file"), QString(),
                                                    QStringLiteral("  cwd: ") + r.folder};
    for (const QString &line : header)
        out.push_back({boxLine(line, box), accent});
    out.push_back({rule(QChar(0x2570), QChar(0x256f), box), accent});
    out.push_back({QString(), {}});
    if (!r.ready) {
        add(codex ? QStringLiteral("  Starting Codex\u2026") : QStringLiteral("  Starting Claude Code\u2026"), kDim);
        return out;
    }
    if (r.transcript.empty())
        add(codex ? QStringLiteral("  To get started, describe a task for Codex.") : QStringLiteral("  Tip: ask for a change, a fix or a review."), kDim);
    for (const Line &line : r.transcript)
        add(line.text, line.style);
    // Tested before `working`, which is also true while a question is open.
    if (r.asking) {
        add(QStringLiteral("? How far should I go? Answer it in Quorvel."), "33");
    } else if (r.working) {
        const QString step = r.step < kSteps.size() ? (r.step == 0 ? kSteps[0].arg(QFileInfo(r.folder).fileName()) : kSteps[r.step]) : QString();
        add((codex ? QStringLiteral("\u25e6 ") : QStringLiteral("\u273b ")) + step + QStringLiteral("\u2026 (esc to interrupt)"), accent);
    }
    // terminalBytes finds the input line by its mark among the last three lines. Claude's is
    // exactly the third from the end and Codex's the second, so another line below Claude's box
    // would lose the cursor's place.
    if (codex) {
        out.push_back({QString(), {}});
        out.push_back({QStringLiteral("\u258c ") + (r.typing.isEmpty() ? QStringLiteral("Ask Codex to do anything") : r.typing),
                       r.typing.isEmpty() ? QByteArray(kDim) : QByteArray()});
        out.push_back({QStringLiteral("  \u23ce send   Ctrl+C quit"), kDim});
    } else {
        out.push_back({rule(QChar(0x2500), QChar(0x2500), width - 1), kDim});
        out.push_back({QStringLiteral("\u276f ") + r.typing, {}});
        out.push_back({rule(QChar(0x2500), QChar(0x2500), width - 1), kDim});
        out.push_back({QStringLiteral("  ? for shortcuts"), kDim});
    }
    return out;
}

void Agents::resize(const QString &id, int cols, int rows)
{
    Run *r = run(id);
    // An unchanged size is ignored, which spares a redraw. The size serves the live terminal
    // alone; the text screen keeps its own.
    if (!r || (r->cols == cols && r->rows == rows))
        return;
    r->cols = cols;
    r->rows = rows;
    m_hooks.redraw(id);
}

QStringList Agents::screenLines(const QString &id) const
{
    const auto found = m_runs.find(id);
    if (found == m_runs.end())
        return {};
    QStringList lines;
    for (const Line &line : render(found->second, kWidth))
        lines << line.text;
    // Keeps the newest lines: of 30, the first 6 go; with fewer than 24 the start is held at 0 and
    // all stay.
    return lines.mid(std::max<qsizetype>(0, lines.size() - kRows));
}

QByteArray Agents::terminalBytes(const QString &id) const
{
    const auto found = m_runs.find(id);
    if (found == m_runs.end())
        return {};
    const Run &r = found->second;
    std::vector<Line> lines = render(r, r.cols);
    const int rows = std::clamp(r.rows, 4, 500);
    // Cut from the top to the terminal's height, so the input box at the bottom is kept and the
    // terminal itself has nothing to scroll.
    if (lines.size() > size_t(rows))
        lines.erase(lines.begin(), lines.end() - rows);
    // The cursor stays in the input box: saved there and put back after the lines below it.
    const QString inputMark = r.agent == QLatin1String("codex") ? QStringLiteral("\u258c ") : QStringLiteral("\u276f ");
    // Moves the cursor home and clears the screen, so the bytes are a full picture and don't
    // depend on what was drawn before.
    QByteArray out("\x1b[H\x1b[2J");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Goes between lines and not after the last one, where it would scroll a full screen up by
        // a row.
        if (i > 0)
            out += "\r\n";
        const Line &line = lines[i];
        if (!line.style.isEmpty())
            out += "\x1b[" + line.style + 'm';
        const bool input = r.ready && line.text.startsWith(inputMark) && i + 3 >= lines.size();
        // An empty Codex box shows a hint, so the cursor is saved right after the mark, ahead of
        // the hint. The escape and the 7 are separate literals because "\x1b7" would be read as
        // one longer hex number.
        if (input && r.typing.isEmpty() && r.agent == QLatin1String("codex"))
            out += inputMark.toUtf8() + "\x1b" "7" + line.text.mid(inputMark.size()).toUtf8();
        else
            out += line.text.toUtf8();
        if (!line.style.isEmpty())
            out += "\x1b[0m";
        // In the other cases the cursor belongs after the typed text, at the end of the line.
        if (input && !(r.typing.isEmpty() && r.agent == QLatin1String("codex")))
            out += "\x1b" "7";
    }
    // The start screen has no input box and saves no position, so there is nothing to go back to
    // until the agent is ready.
    if (r.ready)
        out += "\x1b" "8";
    return out;
}

} // namespace quorvel::standin
