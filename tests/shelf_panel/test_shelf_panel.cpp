// The shelf panel against the stand-in service, started by the test on ports of its own: the
// session list with a permission card answered in place, the talk field sending to the shown
// computer and its status line following the service's entries, and the panel's keys.

#include "TestApplication.h"
#include "../application/ApplicationPeers.h"
#include "TestSupport.h"

#include "App/Application.h"
#include "App/ShelfCoordinator.h"
#include "App/ShelfPanel.h"
#include "App/ShelfTalkField.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "tests/support/TestApplication.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/TestArtifacts.h"
#include "App/Presentation.h"
#include "UI/Icons.h"

#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSince = u"2026-01-01T10:00:00.000Z"_s;

QJsonObject sessionJson(const QString &id, const QString &title, const QString &status, const QString &waitingFor = {})
{
    QJsonObject s {{u"id"_s, id},         {u"name"_s, id},          {u"title"_s, title},      {u"agent"_s, u"claude"_s},
                   {u"cwd"_s, u"/home/ada/"_s + id}, {u"status"_s, status}, {u"statusSince"_s, kSince}, {u"lastLine"_s, QString()},
                   {u"createdAt"_s, kSince},  {u"group"_s, id}};
    if (!waitingFor.isEmpty())
        s.insert(u"waitingFor"_s, waitingFor);
    return s;
}

} // namespace

class TestShelfPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    QStringList m_opened;

    // `talks`: the computer offers its command center with an agent that answers; without it,
    // the talk field is its set-up button.
    bool start(bool talks = true)
    {
        // s1 asks permission, s2 is done, s3 works, s4 idles.
        const QJsonArray sessions {
            QJsonObject {{u"session"_s, sessionJson(u"s1"_s, u"Deploy"_s, u"waiting"_s, u"answer"_s)},
                         {u"prompts"_s, QJsonArray {QJsonObject {{u"promptId"_s, u"p1"_s}, {u"since"_s, kSince}, {u"kind"_s, u"permission"_s},
                                                                  {u"tool"_s, u"Bash"_s}, {u"detail"_s, u"rm -rf build"_s}}}}},
            QJsonObject {{u"session"_s, sessionJson(u"s2"_s, u"tests"_s, u"waiting"_s, u"done"_s)}},
            QJsonObject {{u"session"_s, sessionJson(u"s3"_s, u"Docs"_s, u"working"_s)}},
            QJsonObject {{u"session"_s, sessionJson(u"s4"_s, u"Idle one"_s, u"idle"_s)}},
        };
        QJsonObject script = standinScript(sessions);
        QJsonObject daemon {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}};
        if (talks)
            daemon.insert(u"talk"_s, 1);
        script.insert(u"daemon"_s, daemon);
        const auto environment = startStandinFor(m_dir->path(), u"0.2.0"_s, script, m_service);
        if (!environment)
            return false;
        m_state = std::make_unique<Application>(*environment);
        m_state->start();
        return QTest::qWaitFor([&] {
            MacLink *link = m_state->links().localLink();
            return link && link->isConnected() && link->sessions().size() == 4 && link->prompts().count(u"s1"_s) == 1
                   && (!talks || (link->client<MacCommandCenterThread>() && link->client<MacCommandCenterThread>()->isOffered() && link->client<MacCommandCenterThread>()->agent()));
        }, 15000);
    }

    std::unique_ptr<ShelfPanel> panel()
    {
        auto p = std::make_unique<ShelfPanel>(m_state.get());
        connect(p.get(), &ShelfPanel::sessionOpenRequested, p.get(), [this](const QString &id) { m_opened << id; });
        p->show();
        return p;
    }

    QJsonArray received(const QString &type)
    {
        QJsonArray out;
        for (const QJsonValue &v : m_service->standin().control("GET", u"/test/received"_s).body.value("frames"_L1).toArray())
            if (v.toObject().value("type"_L1).toString() == type)
                out.append(v);
        return out;
    }

    // The strongest contrast between a pixel of `w`'s rectangle in the panel's picture and the
    // rectangle's most common colour (its background), as the WCAG ratio.
    static double contrastIn(const QImage &picture, QWidget *panel, QWidget *w)
    {
        const QRect r(w->mapTo(panel, QPoint(0, 0)), w->size());
        const qreal ratio = picture.devicePixelRatio();
        QHash<QRgb, int> seen;
        for (int y = int(r.top() * ratio); y < int((r.bottom() + 1) * ratio); ++y)
            for (int x = int(r.left() * ratio); x < int((r.right() + 1) * ratio); ++x)
                ++seen[picture.pixel(x, y) | 0xFF000000u];
        QRgb background = 0;
        int most = 0;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() > most)
                most = it.value(), background = it.key();
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        double best = 1;
        const double lb = luminance(background);
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            const double l = luminance(it.key());
            best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
        }
        return best;
    }

    // The list's content laid out at the list's width: the bottom of its last child shown.
    static int contentBottom(ShelfPanel *p)
    {
        int bottom = 0;
        for (QWidget *w : p->list()->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(p))
                bottom = std::max(bottom, w->geometry().bottom() + 1);
        return bottom;
    }

    static std::optional<ShelfStatus::Line::Kind> lineKind(ShelfTalkField *f)
    {
        if (!f->statusLine())
            return std::nullopt;
        return f->statusLine()->kind;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_opened.clear();
    }
    void cleanup()
    {
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        m_dir.reset();
    }

    void listHeight_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::addColumn<std::optional<int>>("head");
        QTest::addColumn<std::optional<int>>("field");
        QTest::addColumn<int>("foot");
        QTest::addColumn<int>("height");
        QTest::newRow("long list is cut") << 800 << std::optional(60) << std::optional(44) << 14 << 374;
        QTest::newRow("short list at its height") << 120 << std::optional(60) << std::optional(44) << 14 << 120;
        QTest::newRow("nothing measured") << 0 << std::optional(0) << std::optional(0) << 0 << 1;
        QTest::newRow("no head: one gap fewer") << 800 << std::optional<int>() << std::optional(44) << 14 << 528 - 24 - 44 - 14;
        QTest::newRow("no field") << 800 << std::optional(60) << std::optional<int>() << 14 << 528 - 24 - 60 - 14;
        QTest::newRow("no room left") << 800 << std::optional(400) << std::optional(200) << 14 << 1;
    }
    void listHeight()
    {
        QFETCH(int, sessions);
        QFETCH(std::optional<int>, head);
        QFETCH(std::optional<int>, field);
        QFETCH(int, foot);
        QFETCH(int, height);
        QCOMPARE(ShelfPanel::listHeight(sessions, head, field, foot), height);
    }

    void words()
    {
        QCOMPARE(ShelfPanel::footText(std::nullopt), u"Esc closes"_s);
        QCOMPARE(ShelfPanel::footText(u"⌃⌥Space"_s), u"Esc closes · ⌃⌥Space opens it from any app"_s);
        QCOMPARE(ShelfTile::badgeText(9), u"9"_s);
        QCOMPARE(ShelfTile::badgeText(10), u"9+"_s);
        QCOMPARE(ShelfFoldedTile::elsewhereText(0), QString());
        QCOMPARE(ShelfFoldedTile::elsewhereText(1), u"1 needs you on another computer"_s);
        QCOMPARE(ShelfFoldedTile::elsewhereText(4), u"4 need you on other computers"_s);
    }

    void theListAndAPermissionCardAnsweredInPlace()
    {
        QVERIFY(start());
        auto p = panel();
        QTRY_COMPARE(p->promptCards().size(), 1);
        // One computer: no head; the card first, then the finished and the working rows; idle is left out.
        QVERIFY(!p->head()->isVisible());
        QList<ShelfSessionRow *> rows = p->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->sessionId(), u"s2"_s);
        QCOMPARE(rows[0]->kind(), DockCounts::Kind::finished);
        QCOMPARE(rows[1]->sessionId(), u"s3"_s);
        QCOMPARE(rows[1]->kind(), DockCounts::Kind::working);
        QCOMPARE(p->promptCards()[0]->sessionId(), u"s1"_s);
        QCOMPARE(p->footLine(), u"Esc closes · Ctrl+Alt+S opens it from any app"_s);
        // The open panel's card counts as shown on its link, and only while the panel is open.
        MacLink *link = m_state->links().localLink();
        const auto shelfShows = [link] { return link->shownBy(MacLink::ShownPlace::shelf); };
        QVERIFY(shelfShows() == std::set<QString> {u"s1"_s});
        p->hide();
        QVERIFY(shelfShows().empty());
        p->show();
        QVERIFY(shelfShows() == std::set<QString> {u"s1"_s});

        // A row and a card's head open their sessions.
        QTest::mouseClick(rows[0], Qt::LeftButton);
        QTest::mouseClick(p->promptCards()[0]->head(), Qt::LeftButton);
        QCOMPARE(m_opened, (QStringList {u"s2"_s, u"s1"_s}));

        // The typed words go as the answer's feedback.
        QPointer<views::PanePromptCard> card = p->promptCards()[0]->card();
        card->openNote();
        QVERIFY(card->noteField());
        QTest::keyClicks(card->noteField(), u"build it in a copy"_s);
        card->deny();
        QTRY_COMPARE(received(u"prompt.answer"_s).size(), 1);
        const QJsonObject answer = received(u"prompt.answer"_s)[0].toObject();
        QCOMPARE(answer.value("promptId"_L1).toString(), u"p1"_s);
        QCOMPARE(answer.value("sessionId"_L1).toString(), u"s1"_s);
        QCOMPARE(answer.value("allow"_L1).toBool(), false);
        QCOMPARE(answer.value("feedback"_L1).toString(), u"build it in a copy"_s);
        QVERIFY(!answer.contains("build"_L1));
        QVERIFY(!answer.contains("note"_L1));
        // The service closed it: the card goes, and the session is listed by its kind like any other.
        QTRY_VERIFY(!card);
        QTRY_COMPARE(p->promptCards().size(), 0);
        QVERIFY(shelfShows().empty());
        const DockComputer computer = m_state->shelfApp()->dockComputers()[0];
        const auto kind = computer.kind(*m_state->links().localLink()->session(u"s1"_s));
        int listed = 0;
        for (ShelfSessionRow *row : p->rows())
            if (row->sessionId() == u"s1"_s && row->isVisible()) {
                ++listed;
                QCOMPARE(std::optional(row->kind()), kind);
            }
        QCOMPARE(listed, kind ? 1 : 0);
    }

    // With no agent to answer on the computer, the field is the set-up button: its sentence
    // whole in muted ink, "Set up" in secondary ink and an arrow, drawn so in both appearances;
    // clicked, it opens the command center's settings and closes the panel.
    void theSetUpButtonIsDrawnAsARow()
    {
        QVERIFY(start(false));
        m_state->shelf()->openPanel();
        auto p = panel();
        ShelfTalkField *f = p->talkField();
        QTRY_COMPARE(f->form(), ShelfTalkField::Form::setUp);
        QAbstractButton *button = f->setUpButton();
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->objectName(), u"shelf-talk-setup"_s);
        auto *words = button->findChild<QLabel *>(u"shelf-talk-setup-words"_s);
        auto *action = button->findChild<QLabel *>(u"shelf-talk-setup-action"_s);
        QVERIFY(words && action);
        QCOMPARE(words->text(), u"Needs Claude Code or Codex on Desk to answer."_s);
        QCOMPARE(action->text(), u"Set up"_s);
        QVERIFY(button->findChild<ui::IconImage *>());
        QVERIFY(button->accessibleName().startsWith(words->text()));
        ui::EffectiveAppearance &appearance = ui::EffectiveAppearance::instance();
        QStringList faults;
        for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            appearance.setChosenScheme(scheme);
            QTest::qWait(50);
            // The sentence whole: as many lines as it needs, none cut.
            if (words->height() < words->heightForWidth(words->width()) || words->width() <= 0)
                faults << u"the sentence is cut: %1 of %2 px"_s.arg(words->height()).arg(words->heightForWidth(words->width()));
            const QImage shot = test::picture(p.get());
            for (const auto &[label, ink] : {std::pair {static_cast<QWidget *>(words), ui::Palette::inkMuted.current()},
                                             std::pair {static_cast<QWidget *>(action), ui::Palette::inkSecondary.current()}}) {
                const auto [drawn, under] = test::drawnInkAndGround(shot, p.get(), label);
                if (!test::drawnIn(drawn, ink, under))
                    faults << u"\"%1\" is drawn in %2 where %3 is named"_s.arg(static_cast<QLabel *>(label)->text(), drawn.name(), ink.name());
            }
        }
        appearance.setChosenScheme(std::nullopt);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(m_state->presentation().isCommandCenterSettingsOpen());
        QVERIFY(!m_state->shelf()->isPanelOpen());
    }

    void theTalkFieldSendsAndFollowsTheEntries()
    {
        QVERIFY(start());
        auto p = panel();
        ShelfTalkField *f = p->talkField();
        QTRY_COMPARE(f->form(), ShelfTalkField::Form::ready);
        QCOMPARE(f->placeholder(), u"Tell a session…"_s);
        QVERIFY(!f->statusLine());
        views::ComposerTextEdit *field = f->field();
        field->setFocus();

        // Shift-Return breaks the line and sends nothing; Return sends.
        QTest::keyClicks(field, u"run the tests"_s);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(f->text(), u"run the tests\n"_s);
        QCOMPARE(received(u"talk.say"_s).size(), 0);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->text(), QString());
        QCOMPARE(lineKind(f), std::optional(ShelfStatus::Line::Kind::thinking));
        QTRY_COMPARE(received(u"talk.say"_s).size(), 1);
        const QJsonObject said = received(u"talk.say"_s)[0].toObject();
        QCOMPARE(said.value("text"_L1).toString(), u"run the tests"_s);
        QCOMPARE(std::optional(said.value("id"_L1).toString()), m_state->shelfApp()->shelfSayId());
        // The words named the "tests" session: the service passed them on.
        QTRY_COMPARE(lineKind(f), std::optional(ShelfStatus::Line::Kind::sent));
        QCOMPARE(f->statusLine()->text, u"tests"_s);
        QCOMPARE(f->statusLine()->session, std::optional(u"s2"_s));
        QVERIFY(f->statusView());

        // Up in the empty field brings the last words back.
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(f->text(), u"run the tests\n"_s);
        field->clear();
        QTest::keyClicks(field, u"what is going on"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(lineKind(f), std::optional(ShelfStatus::Line::Kind::thinking));
        QTRY_COMPARE(lineKind(f), std::optional(ShelfStatus::Line::Kind::answered));

        // A failure puts the words back into the empty field.
        QCOMPARE(m_service->post(u"/test/talk-fail"_s, R"({"message":"The agent gave up."})"), 200);
        QTest::keyClicks(field, u"do the thing"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f->text(), QString());
        QTRY_COMPARE(lineKind(f), std::optional(ShelfStatus::Line::Kind::failed));
        QCOMPARE(f->statusLine()->text, u"The agent gave up."_s);
        QCOMPARE(f->text(), u"do the thing"_s);

        // Opening the shelf again clears the line.
        m_state->shelfApp()->setShelfSayId(std::nullopt);
        QTRY_VERIFY(!f->statusLine());
    }

    void keys()
    {
        QVERIFY(start());
        auto p = panel();
        QSignalSpy closing(p.get(), &ShelfPanel::closeRequested);
        views::ComposerTextEdit *field = p->talkField()->field();
        QTRY_COMPARE(p->talkField()->form(), ShelfTalkField::Form::ready);
        field->setFocus();
        QTest::keyClicks(field, u"half typed"_s);

        // Ctrl+digit picks a computer; beyond the last one it is taken and does nothing; with
        // other modifiers it is not the panel's.
        QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(m_state->shelfApp()->shelfComputer(), std::nullopt);
        QTest::keyClick(field, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_state->shelfApp()->shelfComputer(), std::nullopt);
        p->talkField()->setText(u"half typed"_s);
        QTest::keyClick(field, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(m_state->shelfApp()->shelfComputer(), std::optional(m_state->links().localLink()->id()));

        // Escape folds the head, then clears the draft, then closes.
        p->setHeadOpen(true);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!p->headOpen());
        QCOMPARE(p->draft(), u"half typed"_s);
        QCOMPARE(closing.size(), 0);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(p->draft(), QString());
        QCOMPARE(closing.size(), 0);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closing.size(), 1);

        // A tap on the panel folds an open head; an opening folds it too and keeps the draft.
        p->setHeadOpen(true);
        QTest::mouseClick(p.get(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!p->headOpen());
        QTest::keyClicks(field, u"kept"_s);
        p->setHeadOpen(true);
        m_state->shelfApp()->bumpShelfOpenings();
        QVERIFY(!p->headOpen());
        QCOMPARE(p->draft(), u"kept"_s);
    }

    void theCardFollowsAChangeOfAppearance()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        QVERIFY(start());
        auto p = panel();
        QTRY_COMPARE(p->promptCards().size(), 1);
        QPointer<ShelfPromptCard> card = p->promptCards()[0];
        for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QCoreApplication::processEvents();
            QCOMPARE(p->promptCards().value(0), card.data()); // the same card, not one made anew
            const QImage picture = p->grab().toImage();
            auto *title = card->findChild<QLabel *>(u"shelf-card-title"_s);
            const double contrast = contrastIn(picture, p.get(), title);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            if (scheme == ui::ColorScheme::dark)
                saveArtifact(p.get(), u"shelf-panel-card-turned-dark"_s);
        }
    }

    void twoComputersAndPictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void twoComputersAndPictures()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        QVERIFY(start());
        // A paired computer that cannot be reached, beside this one.
        m_state->links().setRemoteLinks({makeLink(pairedRecord(u"Studio"_s))});
        auto p = panel();
        QTRY_VERIFY(p->head()->isVisible());
        QTRY_COMPARE(p->promptCards().size(), 1);
        QVERIFY(p->head()->foldedTile());
        QCOMPARE(p->head()->describedName(), p->shown()->name);
        // The key that picks a computer, as this desktop writes shortcuts.
        QCOMPARE(p->head()->keyHint(), std::optional<QString>(u"Ctrl+1\u20139"_s));
        QCOMPARE(p->shown()->id, m_state->links().localLink()->id());

        p->setHeadOpen(true);
        QCOMPARE(p->head()->tiles().size(), 2);
        QVERIFY(p->head()->tiles()[0]->isShown());
        QCOMPARE(p->head()->tiles()[1]->mark(), ComputerTile::Mark::offline());
        p->rebuildNow();
        p->adjustSize();
        saveArtifact(p.get(), dark ? u"shelf-panel-dark"_s : u"shelf-panel-light"_s);
        // The card's title and a row's title stand out from what is under them.
        const QImage picture = p->grab().toImage();
        auto *title = p->promptCards()[0]->findChild<QLabel *>(u"shelf-card-title"_s);
        QVERIFY(title);
        QVERIFY2(contrastIn(picture, p.get(), title) >= 4.5, qPrintable(QString::number(contrastIn(picture, p.get(), title))));
        QList<ShelfSessionRow *> rows;
        for (ShelfSessionRow *row : p->rows())
            if (row->isVisibleTo(p.get()))
                rows << row;
        QCOMPARE(rows.size(), 2); // the finished one and the one at work, shown at once
        auto *rowTitle = rows[0]->findChild<QLabel *>(u"shelf-row-title"_s);
        QVERIFY2(contrastIn(picture, p.get(), rowTitle) >= 4.5, qPrintable(QString::number(contrastIn(picture, p.get(), rowTitle))));
        // A short list is as tall as its content, with no empty band under it.
        QCOMPARE(p->list()->height(), contentBottom(p.get()));

        // Ctrl+2 shows the other computer and folds the head: it cannot be reached, so no field.
        QTest::keyClick(p->talkField()->field(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(m_state->shelfApp()->shelfComputer(), std::optional(u"Studio"_s));
        QVERIFY(!p->headOpen());
        QTRY_COMPARE(p->shown()->id, u"Studio"_s);
        QTRY_VERIFY(!p->emptyLine().isEmpty());
        QCOMPARE(p->promptCards().size(), 0);
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }
};

QTEST_MAIN(TestShelfPanel)
#include "test_shelf_panel.moc"
