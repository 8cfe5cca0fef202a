/*
 * Pins down which prompts count as a request for visual work, and how a prompt is cut into the
 * words that decision rests on. requests() runs once per row of requests_data() and compares
 * isDesignRequest with the row's flag, while words() checks the splitting and the artifact mention
 * directly. It needs no window, so it runs on a GUI-less main.
 */
#include "Features/Canvas/Model/DesignRequest.h"

#include <QTest>

using namespace quorvel;

class TestDesignRequest : public QObject {
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("request");
        QTest::newRow("redesign first") << "Redesign the settings page" << true;
        // "design" needs something to act on, while "Visualise" further down is enough by itself.
        QTest::newRow("design alone") << "Design" << false;
        QTest::newRow("please redesign") << "please redesign" << false;
        QTest::newRow("design last") << "we should design" << false;
        QTest::newRow("the design looks") << "The design looks off" << false;
        QTest::newRow("our design") << "our design" << false;
        QTest::newRow("a redesign of") << "a redesign of" << false;
        QTest::newRow("the UI design") << "the UI design" << false;
        // Here "design" is followed by a word but names a thing, so having a next word does not
        // suffice; "design a logo" passes.
        QTest::newRow("design system tokens") << "Design system tokens" << false;
        QTest::newRow("design doc") << "design doc" << false;
        QTest::newRow("design review") << "design review" << false;
        QTest::newRow("design a logo") << "design a logo" << true;
        // A straight apostrophe, a curly one and none at all must lead to the same refusal.
        QTest::newRow("cant visualize") << "Can't visualize this" << false;
        QTest::newRow("curly cant visualize") << QString::fromUtf8("can\u2019t visualize this") << false;
        QTest::newRow("dont visualise") << "dont visualise it" << false;
        QTest::newRow("visualize the data") << "visualize the data" << true;
        QTest::newRow("visualise alone") << "Visualise" << true;
        QTest::newRow("wireframe") << "Make a wireframe" << true;
        QTest::newRow("wireframing") << "Wireframing next" << true;
        QTest::newRow("wire frame split") << "a WIRE FRAME of the page" << true;
        QTest::newRow("pink frames") << "pink frames" << true;
        QTest::newRow("wire last") << "cut the wire" << false;
        QTest::newRow("wire other") << "wire the button" << false;
        // Naming an artifact or the site overrides a design word elsewhere in the prompt; "claude"
        // followed by another word does not.
        QTest::newRow("artifact") << "Make a Claude artifact that visualizes sales" << false;
        QTest::newRow("site name") << "Put it on CLAUDE.AI and redesign the page" << false;
        QTest::newRow("site name spelled") << "claude dot ai: redesign the page" << false;
        QTest::newRow("site name two words") << "claude ai redesign the page" << false;
        QTest::newRow("claude other word") << "claude, redesign the page" << true;
        QTest::newRow("capital visualize") << "VISUALIZE" << true;
        QTest::newRow("accented") << QString::fromUtf8("visualis\u00E9") << true;
        // The hyphen separates words, so this is judged as "re", "design", "the", "page".
        QTest::newRow("hyphen") << "re-design the page" << true;
        QTest::newRow("slash") << "design/build" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("punctuation") << "?!... --" << false;
    }
    void requests()
    {
        QFETCH(QString, text);
        QFETCH(bool, request);
        QCOMPARE(isDesignRequest(text), request);
    }

    void words()
    {
        // The accent is folded, the apostrophe and the inner dot vanish without splitting, and the
        // slash ends its word without leaving an empty one.
        QCOMPARE(designWords(QString::fromUtf8("R\u00E9seau can't, DESIGN/ claude.ai")),
                 (QStringList {"reseau", "cant", "design", "claudeai"}));
        QCOMPARE(designWords("re-design"), (QStringList {"re", "design"}));
        QVERIFY(mentionsClaudeArtifacts({"some", "artifacts"}));
        QVERIFY(!mentionsClaudeArtifacts({"claude", "dot"}));
        QVERIFY(!mentionsClaudeArtifacts({"claude"}));
    }
};

QTEST_GUILESS_MAIN(TestDesignRequest)
#include "test_design_request.moc"
