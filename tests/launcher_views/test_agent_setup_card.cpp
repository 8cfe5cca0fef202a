// The agent set-up card over records written as the service's GET /agents answers them: its
// title and line for the install and the sign-in case, the command shown whole and as plain
// text (nothing of it hidden, however it is written), its buttons, and its pictures in both
// appearances.

#include "Features/Launcher/Views/AgentSetupCard.h"
#include "Protocol/WireCoding.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using namespace quorvel;

namespace {

// Written with single quotes, as the service's JSON with double ones.
AgentSetup record(const char *json)
{
    const QJsonObject o = QJsonDocument::fromJson(test::jq(json)).object();
    wire::Path root;
    return AgentSetup::decode(wire::ObjectReader(o, root));
}

} // namespace

class TestAgentSetupCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::loadFonts(); }
    void cleanup() { ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt); }

    void whatItShows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("instead");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("run");
        QTest::newRow("not installed, Shell instead")
            << QByteArray("{'kind':'codex','name':'Codex','installed':false,'install':'npm install -g @openai/codex','signIn':'codex login'}")
            << u"Shell"_s << u"You\u2019ll need Codex first"_s << u"Run this in Terminal. We\u2019ll notice when it\u2019s ready."_s
            << u"npm install -g @openai/codex"_s << u"Install in Terminal"_s;
        QTest::newRow("installed, signed out, nothing instead")
            << QByteArray("{'kind':'claude','name':'Claude Code','installed':true,'signedIn':false,'install':'curl -fsSL https://claude.ai/install.sh | bash','signIn':'claude /login'}")
            << QString() << u"Sign in to Claude Code first"_s << u"Run this in Terminal. We\u2019ll notice when you\u2019re in."_s
            << u"claude /login"_s << u"Sign In in Terminal"_s;
        // Showing it at all is the owner's decision: installed reads as the sign-in case.
        QTest::newRow("installed and signed in")
            << QByteArray("{'kind':'codex','name':'Codex','installed':true,'signedIn':true,'install':'i','signIn':'codex login'}")
            << QString() << u"Sign in to Codex first"_s << u"Run this in Terminal. We\u2019ll notice when you\u2019re in."_s << u"codex login"_s
            << u"Sign In in Terminal"_s;
        QTest::newRow("markup stays text")
            << QByteArray("{'kind':'x','name':'<b>X</b>','installed':false,'install':'echo **bold** [a](b) <i>x</i> &amp;','signIn':''}")
            << QString() << u"You\u2019ll need <b>X</b> first"_s << u"Run this in Terminal. We\u2019ll notice when it\u2019s ready."_s
            << u"echo **bold** [a](b) <i>x</i> &amp;"_s << u"Install in Terminal"_s;
        // A right-to-left override would show the end of a command reversed; a zero-width
        // space or an escape draw nothing. Each is spelled out where the command shows.
        QTest::newRow("what draws nothing is spelled out")
            << QByteArray("{'kind':'x','name':'X','installed':false,'install':'echo safe \\u202e; rm -rf ~ #\\u200b\\u001b[2K\\ttab\\nnext','signIn':''}")
            << QString() << u"You\u2019ll need X first"_s << u"Run this in Terminal. We\u2019ll notice when it\u2019s ready."_s
            << u"echo safe <U+202E>; rm -rf ~ #<U+200B><U+001B>[2K\ttab\nnext"_s << u"Install in Terminal"_s;
    }
    void whatItShows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, instead);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, command);
        QFETCH(QString, run);
        const AgentSetup setup = record(json.constData());
        AgentSetupCard card;
        card.set(setup, instead.isEmpty() ? std::nullopt : std::optional(instead));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.title(), title);
        QCOMPARE(card.line(), line);
        QCOMPARE(card.command(), command);
        QCOMPARE(card.commandView()->toPlainText(), command);
        // Plain text all through: nothing in it became markup.
        QCOMPARE(card.commandView()->document()->toPlainText(), command);
        QVERIFY(!card.commandView()->document()->toHtml().contains(u"<b>X"_s));
        QCOMPARE(card.runButton()->text(), run);
        QCOMPARE(card.insteadButton()->isVisible(), !instead.isEmpty());
        if (!instead.isEmpty())
            QCOMPARE(card.insteadButton()->text(), u"Use "_s + instead);
        // The record the run button stands for is the one shown.
        QCOMPARE(card.setup(), setup);
        QCOMPARE(card.width(), AgentSetupCard::cardWidth);
        QVERIFY(card.closeButton()->isHidden());
    }

    // A command of any length shows whole: it wraps, also inside a word, and the box grows.
    void aLongCommandShowsWhole()
    {
        const QString url = u"https://downloads.example.com/agents/"_s + QString(u'x').repeated(120) + u"/install.sh"_s;
        AgentSetup setup = record("{'kind':'x','name':'X','installed':false,'install':'','signIn':''}");
        setup.install = u"curl -fsSL "_s + url + u" | sh"_s;
        AgentSetupCard card;
        card.set(setup, std::nullopt);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTextEdit *view = card.commandView();
        QCOMPARE(view->toPlainText(), setup.install);
        // Every line is on screen: the text's height is the view's, and nothing scrolls.
        QVERIFY(view->document()->size().height() <= view->viewport()->height() + 1);
        QVERIFY(view->document()->size().width() <= view->viewport()->width() + 1);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        QVERIFY(view->height() > 3 * QFontMetrics(view->font()).height());
        QVERIFY(view->mapTo(&card, QPoint(view->width(), view->height())).x() <= card.width() - 16);
    }

    void buttonsReportTheirPresses()
    {
        AgentSetupCard card;
        card.set(record("{'kind':'codex','name':'Codex','installed':false,'install':'i','signIn':'s'}"), u"Claude Code"_s);
        card.setClosable(true);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy run(&card, &AgentSetupCard::runRequested);
        QSignalSpy instead(&card, &AgentSetupCard::useInsteadRequested);
        QSignalSpy close(&card, &AgentSetupCard::closeRequested);
        QTest::mouseClick(card.runButton(), Qt::LeftButton);
        QTest::mouseClick(card.insteadButton(), Qt::LeftButton);
        QVERIFY(card.closeButton()->isVisible());
        QTest::mouseClick(card.closeButton(), Qt::LeftButton);
        QCOMPARE(run.size(), 1);
        QCOMPARE(instead.size(), 1);
        QCOMPARE(close.size(), 1);
        // Neither button fills the width.
        QVERIFY(card.runButton()->width() < card.width() / 2);
    }

    // Both appearances: the title in ink, the line in the secondary ink, the command on its
    // sunken box, the main button filled.
    void pictures()
    {
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QWidget host;
            auto *card = new AgentSetupCard(&host);
            card->set(record("{'kind':'codex','name':'Codex','installed':false,'install':'brew install --cask codex','signIn':'codex login'}"),
                      u"Claude Code"_s);
            QPalette ground = host.palette();
            ground.setColor(QPalette::Window, ui::Palette::background.current());
            host.setPalette(ground);
            host.setAutoFillBackground(true);
            host.resize(card->sizeHint());
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            const QImage shot = test::picture(&host);
            QWidget *title = card->findChild<QWidget *>(u"AgentSetupTitle"_s);
            QWidget *line = card->findChild<QWidget *>(u"AgentSetupLine"_s);
            QVERIFY(test::inkedPixels(shot, &host, title, ui::Palette::ink.current()) > 40);
            QVERIFY(test::inkedPixels(shot, &host, line, ui::Palette::inkSecondary.current()) > 40);
            QCOMPARE(test::pixelsBeyond(shot, &host, line, ui::Palette::inkSecondary.current()), 0);
            // The command's box is the sunken colour, its text in ink on it.
            QWidget *box = card->commandView()->parentWidget();
            QVERIFY(test::colourDistance(test::colourAt(shot, &host, box, QPointF(3, box->height() / 2.0)), ui::Palette::sunken.current()) < 6);
            QVERIFY(test::inkedPixels(shot, &host, card->commandView(), ui::Palette::ink.current()) > 40);
            const QColor fill = ui::CapsuleButtonStyle {ui::CapsuleButtonStyle::Kind::primary, false}.colors(true).fill;
            QVERIFY(test::colourDistance(test::colourAt(shot, &host, card->runButton(), QPointF(card->runButton()->width() / 2.0, 4)), fill) < 12);
            test::saveArtifact(&host, scheme == ui::ColorScheme::light ? u"agent-setup-card-light"_s : u"agent-setup-card-dark"_s);
        }
    }
};

QTEST_MAIN(TestAgentSetupCard)
#include "test_agent_setup_card.moc"
