/*
 * Plays a fixed conversation from a list of timed steps. frame() walks the list from the start on
 * every call and builds the state for the given second, so nothing is kept between calls and
 * jumping to any time works. Steps already over leave their finished entries and costs behind,
 * while the running one also sets the phase, the sound level and the share spoken. length() adds
 * up the same list.
 */
#include "Features/Voice/Model/VoiceDemoScript.h"

#include <QStringList>

#include <cmath>

namespace quorvel {

namespace {

// One stretch of the script, with its duration in seconds. Which of the later fields are used
// depends on kind: send and start need title and sessionId, start also needs project, and ask
// carries its candidates in text.
struct Step {
    enum class Kind { connect, wait, think, hear, say, send, ask, start };
    Kind kind;
    double duration;
    const char *id = nullptr;
    const char *text = nullptr;
    double dollars = 0;
    const char *title = nullptr;
    const char *sessionId = nullptr;
    const char *project = nullptr;
};

using K = Step::Kind;

// Steps follow one another without gaps, so changing one duration moves all later ones. As listed
// they last 32.6 seconds and cost $0.13 in all.
const std::vector<Step> &steps()
{
    static const std::vector<Step> list {
        {K::connect, 0.6},
        {K::wait, 1.2},
        {K::hear, 1.6, "demo-you-1", "What needs me?"},
        {K::think, 0.9},
        {K::say, 4.5, "demo-it-1", "Two sessions need you. quorvel is asking whether to keep tmux, and api-refactor wants to run a migration.", 0.03},
        {K::wait, 1.6},
        {K::hear, 2.0, "demo-you-2", "Tell api-refactor to go ahead and run it."},
        {K::think, 0.8},
        {K::send, 0.6, "receipt-demo-1", "Yes, go ahead and run the migration.", 0, "api-refactor", "qv-api"},
        {K::say, 3.0, "demo-it-2", "Done. I told api-refactor to run the migration.", 0.04},
        {K::wait, 1.6},
        {K::hear, 2.0, "demo-you-3", "Tell the quorvel one to keep tmux."},
        {K::think, 0.8},
        {K::ask, 0.6, "asked-demo-1", "quorvel or ios-app"},
        {K::say, 3.0, "demo-it-3", "Two sessions fit that. Do you mean quorvel or ios-app?", 0.03},
        {K::wait, 1.6},
        {K::hear, 2.4, "demo-you-4", "Never mind. Start a session in website to fix the footer links."},
        {K::think, 0.8},
        {K::start, 0.6, "started-demo-1", "Fix the footer links.", 0, "fix-footer-links", "qv-site", "website"},
        {K::say, 2.4, "demo-it-4", "Started fix-footer-links in website.", 0.03},
    };
    return list;
}

VoicePhase phase(VoicePhase::Simple s)
{
    return VoicePhase {s};
}

// A product of two sines of different speed gives an uneven, repeatable movement. It stays between
// floor and floor + 0.1, so a floor of 0.12 gives 0.12 to 0.22.
float level(double x, double floor)
{
    const float product = float(std::sin(7 * x) * std::sin(2.3 * x + 1));
    return std::abs(product) * 0.1f + float(floor);
}

// A receipt or a started session names the demo computer's session the step is about.
void aboutSession(VoiceEntry &e, const Step &step)
{
    e.text = QString::fromUtf8(step.text);
    e.title = QString::fromUtf8(step.title);
    e.macId = QStringLiteral("demo");
    e.sessionId = QString::fromUtf8(step.sessionId);
}

} // namespace

double VoiceDemoScript::length()
{
    double total = 0;
    for (const Step &s : steps())
        total += s.duration;
    return total;
}

// Before the start (a negative time) the frame is empty and listening. Past the end it holds every
// entry, listens again and has no speaking share.
VoiceDemoScript::Frame VoiceDemoScript::frame(double elapsed, const QDateTime &start)
{
    Frame f;
    f.phase = phase(VoicePhase::Simple::listening);
    double s = 0;
    for (const Step &step : steps()) {
        // s is the second at which the step begins; a step that begins exactly now is already part
        // of the frame.
        if (s > elapsed)
            break;
        const double x = elapsed - s;
        const bool runs = x < step.duration;
        VoiceEntry e;
        // The entry's time comes from the step's start, not from the current moment, so it stays
        // the same from frame to frame.
        e.at = start.addMSecs(qint64(std::llround(s * 1000)));
        if (step.id)
            e.id = QString::fromUtf8(step.id);
        switch (step.kind) {
        case K::connect:
        case K::wait:
        case K::think:
            if (runs)
                f.phase = phase(step.kind == K::connect ? VoicePhase::Simple::connecting
                                    : step.kind == K::wait ? VoicePhase::Simple::listening
                                                           : VoicePhase::Simple::thinking);
            break;
        case K::hear: {
            const QStringList words = QString::fromUtf8(step.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            qsizetype k = words.size();
            // Words appear evenly over the step: "What needs me?" has 3 words in 1.6 s, so after
            // 0.8 s floor(1.5) = 1 word shows. In the first moments the entry is there with empty
            // text.
            if (runs)
                k = std::min<qsizetype>(words.size(), qsizetype(std::floor(x * double(words.size()) / step.duration)));
            e.kind = VoiceEntry::Kind::you;
            e.text = words.mid(0, k).join(QLatin1Char(' '));
            f.entries.push_back(e);
            if (runs) {
                f.phase = phase(VoicePhase::Simple::listening);
                f.level = level(x, 0.12);
            }
            break;
        }
        case K::say:
            e.kind = VoiceEntry::Kind::it;
            e.text = QString::fromUtf8(step.text);
            f.entries.push_back(e);
            // The whole cost counts as soon as the reply begins, not in step with the speech.
            f.dollars += step.dollars;
            if (runs) {
                f.phase = phase(VoicePhase::Simple::speaking);
                // Runs from 0 to just under 1: 0.9 s into a reply of 4.5 s gives 0.2.
                f.speaking = VoiceSpeaking {e.id, x / step.duration};
                f.level = level(x, 0.1);
            }
            break;
        case K::send:
            e.kind = VoiceEntry::Kind::receipt;
            aboutSession(e, step);
            e.delivery = VoiceEntry::Delivery::sent;
            f.entries.push_back(e);
            if (runs)
                f.phase = phase(VoicePhase::Simple::thinking);
            break;
        case K::ask:
            e.kind = VoiceEntry::Kind::askedWhich;
            e.text = QString::fromUtf8(step.text);
            f.entries.push_back(e);
            if (runs)
                f.phase = phase(VoicePhase::Simple::thinking);
            break;
        case K::start:
            e.kind = VoiceEntry::Kind::started;
            aboutSession(e, step);
            e.project = QString::fromUtf8(step.project);
            e.creator = QStringLiteral("Command Center, by voice");
            f.entries.push_back(e);
            if (runs)
                f.phase = phase(VoicePhase::Simple::thinking);
            break;
        }
        s += step.duration;
    }
    return f;
}

} // namespace quorvel
