// The spoken conversation's turn keeping, as tables of event sequences and the effects they
// give, under both providers' turn rules.

#include "ConversationScript.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Any name other than "gemini" gets the openai rules, so a further style needs its own branch
// here. The 8.0 is in seconds: in the last row of the table, speech begun at 10 ends by itself at
// 8011.
VoiceTurnStyle styleNamed(const QString &name)
{
    if (name == QLatin1String("gemini"))
        return VoiceTurnStyle {true, true, 8.0};
    return VoiceTurnStyle {false, false, std::nullopt};
}

} // namespace

class TestVoiceConversation : public QObject {
    Q_OBJECT

private slots:
    // A step is a time in milliseconds, an event and its arguments, with - where an id or an audio
    // offset is absent. An effect carries the time of the step that gave it. The lists must match
    // whole and in order, so a step that gives nothing is checked too: a stray effect at a tick
    // fails the row.
    void sequences_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("effects");

        // The note's own effect comes at 0. What waits for the ready event is the ask for a
        // response, and the tick at 10 does not release it.
        QTest::newRow("nothing goes out before ready") << "openai"
            << QStringList {"0 note respond hello", "10 tick", "20 ready"}
            << QStringList {"at 0: send note hello", "at 20: ready", "at 20: send respond"};
        // 3900 - 1000 = 2900 ms, inside the 3000 ms window. The start of the response counts, not
        // its end: done comes 3500 ms after the stop and the call may still act. The 800 in spoke
        // is taken from the audio offsets, 900 - 100, not from the step times.
        QTest::newRow("a response 2.9 s after the owner stopped is the owner's") << "openai"
            << QStringList {"0 ready", "100 speech u1 100", "1000 stop 900", "3900 response", "4500 done route_session"}
            << QStringList {"at 0: ready", "at 100: bargeIn", "at 100: line u1 you []", "at 1000: spoke 800", "at 4500: used",
                   "at 4500: run 1 mayAct"};
        // 4000 - 1000 = 3000 ms exactly, so the window does not include its end.
        QTest::newRow("a response 3.0 s after it is not") << "openai"
            << QStringList {"0 ready", "100 speech u1 100", "1000 stop 900", "4000 response", "4500 done route_session"}
            << QStringList {"at 0: ready", "at 100: bargeIn", "at 100: line u1 you []", "at 1000: spoke 800", "at 4500: used",
                   "at 4500: run 1 mayNotAct"};
        // The number after run is how many calls the done event carried, here two, and one mayAct
        // answer covers them both.
        QTest::newRow("a response to a note may not act") << "openai"
            << QStringList {"0 ready", "10 note respond A session finished.", "20 response", "30 done send_to_session,create_session"}
            << QStringList {"at 0: ready", "at 10: send note A session finished.", "at 10: send respond", "at 30: used",
                   "at 30: run 2 mayNotAct"};
        // The audio of a1 at 40 gives no play, since the item was cut at 30. Its words still
        // arrive at 50 and are shown: the cut applies to sound, not to text.
        QTest::newRow("barge-in cuts the playing item and its late audio") << "openai"
            << QStringList {"0 ready", "10 response", "20 audio a1", "30 speech u2 -", "40 audio a1", "50 said a1 piece Hi"}
            << QStringList {"at 0: ready", "at 20: play a1", "at 30: bargeIn", "at 30: line u2 you []", "at 50: line a1 it [Hi]"};
        // No response event came before, so there is nothing to cut and a1 plays on at 30. The
        // bargeIn effect is given all the same.
        QTest::newRow("speech outside a response cuts nothing") << "openai"
            << QStringList {"0 ready", "10 audio a1", "20 speech - -", "30 audio a1"}
            << QStringList {"at 0: ready", "at 10: play a1", "at 20: bargeIn", "at 30: play a1"};
        // "Hello" has 5 characters and the gathered "Hello there" 11, so the final text does not
        // shorten the line.
        QTest::newRow("a shorter final said keeps the gathered words") << "openai"
            << QStringList {"0 said a1 piece Hello", "10 said a1 piece  there", "20 said a1 final Hello"}
            << QStringList {"at 0: line a1 it [Hello]", "at 10: line a1 it [Hello there]", "at 20: line a1 it [Hello there]"};
        QTest::newRow("a final said at least as long replaces them") << "openai"
            << QStringList {"0 said a1 piece Helo", "20 said a1 final Hello"}
            << QStringList {"at 0: line a1 it [Helo]", "at 20: line a1 it [Hello]"};
        // One space ends the word piece and the rest is text, hence the two spaces in the line.
        // Pieces are kept untrimmed; only the final text is trimmed, and when nothing is left the
        // line goes.
        QTest::newRow("a final heard of spaces drops its line") << "openai"
            << QStringList {"0 heard u1 piece   ", "10 heard u1 final    "}
            << QStringList {"at 0: line u1 you [  ]", "at 10: drop u1"};
        QTest::newRow("a final heard is trimmed") << "openai"
            << QStringList {"0 heard u1 final   go on  "}
            << QStringList {"at 0: line u1 you [go on]"};
        // u1 has no words and is dropped, u2 has some and stays, and an unheard without an id
        // gives no effect.
        QTest::newRow("unheard drops only an empty line") << "openai"
            << QStringList {"0 speech u1 -", "10 unheard u1", "20 heard u2 piece words", "30 unheard u2", "40 unheard -"}
            << QStringList {"at 0: bargeIn", "at 0: line u1 you []", "at 10: drop u1", "at 20: line u2 you [words]"};
        // The first stop equals its start (1200 and 1200) and the second has no start, so neither
        // reports a length. The third gives 1200 - 200 = 1000.
        QTest::newRow("no spoke without a start before the stop") << "openai"
            << QStringList {"0 speech - 1200", "10 stop 1200", "20 speech - -", "30 stop 900", "40 speech - 200", "50 stop 1200"}
            << QStringList {"at 0: bargeIn", "at 20: bargeIn", "at 40: bargeIn", "at 50: spoke 1000"};
        QTest::newRow("busy asks again at once when quiet") << "openai"
            << QStringList {"0 ready", "10 note respond n", "20 busy"}
            << QStringList {"at 0: ready", "at 10: send note n", "at 10: send respond", "at 20: send respond"};
        // Quiet means 3000 ms after the stop: 40 + 3000 = 3040, so the tick at 3039 must not ask
        // yet.
        QTest::newRow("busy while the owner speaks waits for quiet") << "openai"
            << QStringList {"0 ready", "10 note respond n", "20 speech - -", "30 busy", "40 stop -", "3039 tick", "3040 tick"}
            << QStringList {"at 0: ready", "at 10: send note n", "at 10: send respond", "at 20: bargeIn", "at 3040: send respond"};
        QTest::newRow("other failures are problems") << "openai"
            << QStringList {"0 fail key The key was refused."}
            << QStringList {"at 0: problem key The key was refused."};
        QTest::newRow("tool outputs ask for the answer (openai)") << "openai"
            << QStringList {"0 ready", "10 speech - -", "20 stop -", "1000 response", "1100 done list_sessions", "1200 tick", "1300 outputs 1",
                   "4000 tick", "4100 response"}
            << QStringList {"at 0: ready", "at 10: bargeIn", "at 1100: used", "at 1100: run 1 mayAct", "at 1300: send outputs 1",
                   "at 1300: send respond"};
        // No respond follows the outputs, since the provider is expected to continue alone. Only
        // when more than 10000 ms pass does the conversation ask: 1300 + 10000 = 11300 is still
        // too early, 11301 is not.
        QTest::newRow("tool outputs expect the provider to go on (gemini)") << "gemini"
            << QStringList {"0 ready", "10 speech - -", "20 stop -", "1000 response", "1100 done list_sessions", "1300 outputs 1",
                   "11300 tick", "11301 tick"}
            << QStringList {"at 0: ready", "at 10: bargeIn", "at 1100: used", "at 1100: run 1 mayAct", "at 1300: send outputs 1",
                   "at 11301: send respond"};
        // The step at 30 gives no effect. That the wish for an answer is kept shows only in the
        // state, which toolsRunningNeverBelowZero checks with the same steps.
        QTest::newRow("empty outputs send nothing but still ask") << "openai"
            << QStringList {"0 ready", "10 response", "20 done list_sessions", "30 outputs 0"}
            << QStringList {"at 0: ready", "at 20: used", "at 20: run 1 mayNotAct"};
        // The ask went out at 10, and the limit must be passed, not just reached: 10010 is silent,
        // 10011 asks again.
        QTest::newRow("an unanswered ask is asked again after 10 s") << "openai"
            << QStringList {"0 ready", "10 note respond n", "10010 tick", "10011 tick"}
            << QStringList {"at 0: ready", "at 10: send note n", "at 10: send respond", "at 10011: send respond"};
        // The stop at 1000 opens the owner's 3000 ms window, so note and ask leave together at
        // 4000. The next row plays the same steps under the other style, where only the ask is
        // held.
        QTest::newRow("held notes wait for quiet and the owner's window") << "gemini"
            << QStringList {"0 ready", "10 speech - -", "20 note respond update", "1000 stop -", "3999 tick", "4000 tick"}
            << QStringList {"at 0: ready", "at 10: bargeIn", "at 4000: send note update", "at 4000: send respond"};
        QTest::newRow("notes that do not wait go at once, the ask at quiet") << "openai"
            << QStringList {"0 ready", "10 speech - -", "20 note respond update", "1000 stop -", "4000 tick"}
            << QStringList {"at 0: ready", "at 10: bargeIn", "at 20: send note update", "at 4000: send respond"};
        // No stop event comes. The last sign of speech is at 10, so 8010 is still speech and 8011
        // is not. A quiet note goes out without an ask.
        QTest::newRow("speech ends by itself after 8 s without events (gemini)") << "gemini"
            << QStringList {"0 ready", "10 speech - -", "20 note quiet n", "8010 tick", "8011 tick"}
            << QStringList {"at 0: ready", "at 10: bargeIn", "at 8011: send note n"};
    }

    void sequences()
    {
        QFETCH(QString, style);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, effects);
        VoiceConversation c(styleNamed(style));
        QCOMPARE(play(c, steps), effects);
    }

    // After the held note is released, the ask must count as the note's although the owner spoke
    // before it. Otherwise the answer to a note could act in the owner's name.
    void askOriginFollowsTheNote()
    {
        VoiceConversation c(styleNamed(QStringLiteral("gemini")));
        play(c, {"0 ready", "10 speech - -", "20 note respond update", "1000 stop -", "4000 tick"});
        QCOMPARE(c.asked, VoiceConversation::Origin::note);
        QVERIFY(!c.wantsResponse);
        // A pause keeps the ask back but not the notes.
        VoiceConversation p(styleNamed(QStringLiteral("gemini")));
        p.isPaused = true;
        QCOMPARE(play(p, {"0 ready", "10 note respond n"}), (QStringList {"at 0: ready", "at 10: send note n"}));
        // No wish for an answer is left recorded either, so the pause does not merely postpone it.
        QVERIFY(!p.wantsResponse);
    }

    // One call is running and three outputs come back; plain subtraction would give -2, and the
    // count must stop at 0.
    void toolsRunningNeverBelowZero()
    {
        VoiceConversation c(styleNamed(QStringLiteral("openai")));
        play(c, {"0 ready", "10 response", "20 done list_sessions", "30 outputs 3"});
        QCOMPARE(c.toolsRunning, 0);
        // No outputs leave the call counted, but the wish for an answer is kept.
        VoiceConversation e(styleNamed(QStringLiteral("openai")));
        play(e, {"0 ready", "10 response", "20 done list_sessions", "30 outputs 0"});
        QVERIFY(e.wantsResponse);
        // No owner speech came before the response, so the kept wish belongs to a note and gains
        // no right to act.
        QCOMPARE(e.wantedOrigin, VoiceConversation::Origin::note);
    }

    // The text must stay presentable for values a sum can go wrong with: below zero and
    // not-a-number both read as $0.00. The others show rounding to cents, 12.346 to $12.35 and
    // 0.004 to $0.00.
    void costText_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << "$1.50 this conversation";
        QTest::newRow("negative") << -2.0 << "$0.00 this conversation";
        QTest::newRow("not a number") << std::nan("") << "$0.00 this conversation";
        QTest::newRow("0.004") << 0.004 << "$0.00 this conversation";
        QTest::newRow("12.346") << 12.346 << "$12.35 this conversation";
    }
    void costText()
    {
        QFETCH(double, dollars);
        QFETCH(QString, text);
        QCOMPARE(VoiceConversation::costText(dollars), text);
    }
};

QTEST_GUILESS_MAIN(TestVoiceConversation)
#include "test_voice_conversation.moc"
