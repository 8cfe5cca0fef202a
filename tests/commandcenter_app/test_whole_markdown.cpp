// Long agent markdown read whole where the person meets it, in the assembled application against
// the stand-in: the command center's typed answer, and the plan on the page's prompt card and on
// the shelf's. Every line is drawn as markdown (no marks left in the words drawn, the heading in
// its face), read by scrolling the view's container from top to bottom, and a link on a late
// line opens with a click. The kit's sheet of a rendered text shows the rendering, opens its
// links, copies the source and closes by Escape, Ctrl+W and Done.

#include "tests/support/ServedWindow.h"
#include "App/ApplicationParts.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ShelfPanel.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Typography.h"

#include "Standin.h"
#include "TestArtifacts.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <map>
#include <memory>

using namespace quorvel;
using quorvel::views::PanePromptCard;
using namespace Qt::StringLiterals;

namespace {

const QUrl kLink(u"https://example.org/x"_s);

class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

using quorvel::test::wireDate;

// Sixty lines of an agent's markdown: paragraphs of numbered lines, and past the 24th line a
// bold word, a heading and a link, each where a first-lines excerpt would have cut it off.
QString sixtyLines()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        if (i == 40)
            lines << u"Line 40 holds a **bold** word."_s;
        else if (i == 47 || i == 49 || i == 53 || i == 55)
            lines << QString();
        else if (i == 48)
            lines << u"# The late heading"_s;
        else if (i == 54)
            lines << u"[Open the example](https://example.org/x) from line 54."_s;
        else
            lines << u"Line %1 says what the next step changes."_s.arg(i);
    }
    return lines.join(u'\n');
}

// What a label draws, as plain words.
QString drawnWords(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

struct Drawn {
    QString words;
    QString html;
    QFont font;
};

// The labels of `view` that meet the viewport of `scroll`, gathered as the scroll area is
// stepped from its top to its bottom, so that a view which lays out only what shows is read
// whole as well.
std::map<QString, Drawn> readByScrolling(QScrollArea *scroll, QWidget *view)
{
    std::map<QString, Drawn> seen;
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(0);
    for (int step = 0; step < 400; ++step) {
        QTest::qWait(20);
        const QRect port(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->height() <= 0)
                continue;
            const QRect at(label->mapToGlobal(QPoint(0, 0)), label->size());
            if (at.intersects(port))
                seen[drawnWords(label)] = Drawn {drawnWords(label), label->text(), label->font()};
        }
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + std::max(1, bar->pageStep() / 2));
    }
    return seen;
}

// The visible label of `view` whose words begin with `start`.
QLabel *labelStarting(QWidget *view, const QString &start)
{
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->isVisible() && drawnWords(label).startsWith(start))
            return label;
    return nullptr;
}

} // namespace

class TestWholeMarkdown : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
    int m_pushed = 0;
    QStringList m_servedPlans;

    MacLink *link() const { return m_state->links().localLink(); }
    int post(const QString &path, const QJsonObject &body) const
    {
        return m_service->controlText("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact)).status;
    }

    CommandCenterPage *shownPage() const
    {
        for (CommandCenterPage *p : m_app->mainWindow()->findChildren<CommandCenterPage *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }

    // A session that waits for its plan to be approved, served in place of the last one. The
    // service is given the new state first, and only then are the plans served before closed, as
    // the service does when they are answered elsewhere: a session the application still follows
    // is sent its open prompts again on each subscription, so a prompt closed while the service
    // still held it open could come back.
    bool servePlan(const QString &id, const QString &plan)
    {
        const QJsonObject record {{u"id"_s, id},          {u"name"_s, id},
                                  {u"agent"_s, u"claude"_s}, {u"cwd"_s, u"/home/demo/src/"_s + id},
                                  {u"status"_s, u"waiting"_s}, {u"waitingFor"_s, u"answer"_s},
                                  {u"statusSince"_s, wireDate(60)}, {u"lastLine"_s, u"Plan ready"_s},
                                  {u"title"_s, u"Checkout plan"_s}, {u"createdAt"_s, wireDate(3600)},
                                  {u"group"_s, id},        {u"order"_s, 0}};
        const QJsonObject prompt {{u"sessionId"_s, id}, {u"promptId"_s, id + u"-prompt"_s}, {u"kind"_s, u"plan"_s},
                                  {u"since"_s, wireDate(30)}, {u"plan"_s, plan}};
        if (post(u"/test/state"_s, QJsonObject {{u"sessions"_s, QJsonArray {record}}, {u"activity"_s, QJsonObject {{id, QJsonArray {}}}},
                                               {u"prompts"_s, QJsonArray {prompt}}}) != 200)
            return false;
        // Every plan served before, whether or not its prompt has reached the application yet: a
        // frame the service sent before the new state comes ahead of these on the connection.
        QJsonArray frames;
        for (const QString &served : std::as_const(m_servedPlans))
            frames.append(QJsonObject {{u"type"_s, u"prompt.closed"_s}, {u"sessionId"_s, served}, {u"promptId"_s, served + u"-prompt"_s},
                                       {u"reason"_s, u"elsewhere"_s}});
        frames.append(QJsonObject {{u"type"_s, u"sessions"_s}, {u"sessions"_s, QJsonArray {record}}});
        m_servedPlans << id;
        if (post(u"/test/push"_s, QJsonObject {{u"frames"_s, frames}}) != 200)
            return false;
        return QTest::qWaitFor([&] { return link()->prompts().prompt(id).has_value() && link()->prompts().all.size() == 1; }, 20000);
    }

    // Reads the view whole through its container and clicks its late link.
    void checkReadWhole(QScrollArea *scroll, AgentTextView *view, const QString &markdown, bool largeHeadings, Opener &opener)
    {
        QVERIFY(view);
        QCOMPARE(view->markdown(), markdown);
        QVERIFY(view->isVisible());
        QVERIFY(scroll);
        const std::map<QString, Drawn> seen = readByScrolling(scroll, view);
        QString all;
        for (const auto &[words, drawn] : seen)
            all += words + u'\n';
        for (int i = 1; i <= 60; ++i) {
            if (i == 40 || (i >= 47 && i <= 49) || (i >= 53 && i <= 55))
                continue;
            QVERIFY2(all.contains(u"Line %1 says"_s.arg(i)), qPrintable(u"line %1 is not drawn"_s.arg(i)));
        }
        // Drawn as markdown: no mark of it is left in the words.
        static const QRegularExpression heading(u"(^|\\n)#"_s);
        for (const auto &[words, drawn] : seen) {
            QVERIFY2(!words.contains(u"**"_s), qPrintable(words.left(200)));
            QVERIFY2(!words.contains(u"]("_s), qPrintable(words.left(200)));
            QVERIFY2(!heading.match(words).hasMatch(), qPrintable(words.left(200)));
        }
        const auto bold = std::find_if(seen.begin(), seen.end(), [](const auto &s) { return s.first.contains(u"Line 40 holds a bold word."_s); });
        QVERIFY2(bold != seen.end(), "line 40 is not drawn");
        QVERIFY(bold->second.html.contains(u"<b>bold</b>"_s));
        const auto title = seen.find(u"The late heading"_s);
        QVERIFY2(title != seen.end(), "the heading is not drawn on its own");
        if (largeHeadings) {
            const QFont face = ui::Typography::bodyStrong.font();
            QCOMPARE(title->second.font.family(), face.family());
            QCOMPARE(title->second.font.pointSizeF(), face.pointSizeF());
        } else {
            QVERIFY(title->second.html.contains(u"<b>"_s));
        }

        // Scrolled to its end as the person reads it, a click on the late link opens it.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QPointer<QLabel> linked = labelStarting(view, u"Open the example"_s);
        QVERIFY(linked);
        scroll->ensureWidgetVisible(linked);
        QTest::qWait(50);
        const QPoint first(3, linked->fontMetrics().height() / 2);
        QWidget *window = linked->window();
        QTRY_VERIFY2(([&] {
                         QWidget *hit = window->childAt(linked->mapTo(window, first));
                         return hit == linked.data();
                     }()),
                     "something covers the link");
        opener.opened.clear();
        QTest::mouseClick(linked, Qt::LeftButton, {}, first);
        QTRY_COMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first(), kLink);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        const QJsonObject script {{u"daemon"_s, QJsonObject {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}}}, {u"sessions"_s, QJsonArray {}}};
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script, {u"--version"_s, u"0.1.10"_s, u"--with"_s, u"talk"_s}, QSize(1280, 800)));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    void init()
    {
        for (const QString &scheme : {u"https"_s, u"http"_s})
            QDesktopServices::setUrlHandler(scheme, &m_opener, "open");
    }
    void cleanup()
    {
        for (const QString &scheme : {u"https"_s, u"http"_s})
            QDesktopServices::unsetUrlHandler(scheme);
        m_state->presentation().setShowsCommandCenter(false);
    }

    void readWhole_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("command center's typed answer") << u"answer"_s;
        QTest::newRow("plan on the command center's prompt card") << u"page plan"_s;
        QTest::newRow("plan on the shelf's prompt card") << u"shelf plan"_s;
    }
    void readWhole()
    {
        QFETCH(QString, where);
        const QString markdown = sixtyLines();
        MainWindow *window = m_app->mainWindow();
        if (where == u"answer"_s) {
            m_state->presentation().setShowsCommandCenter(true);
            CommandCenterPage *page = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (page = shownPage()) && page->composer(); }, 20000));
            const QJsonObject entry {{u"type"_s, u"talk.entry"_s},
                                     {u"entry"_s, QJsonObject {{u"id"_s, u"answer-%1"_s.arg(++m_pushed)}, {u"at"_s, wireDate(5)},
                                                               {u"kind"_s, u"it"_s}, {u"text"_s, markdown}}}};
            QCOMPARE(post(u"/test/push"_s, QJsonObject {{u"frames"_s, QJsonArray {entry}}}), 200);
            AgentTextView *view = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                for (AgentTextView *v : page->findChildren<AgentTextView *>(u"talk-typed-it-text"_s))
                    if (v->isVisible() && markdown.startsWith(v->markdown().left(20)))
                        view = v;
                return view != nullptr;
            }, 20000));
            QTest::qWait(300);
            quorvel::test::saveArtifact(window, u"whole-markdown-answer"_s);
            checkReadWhole(page->findChild<QScrollArea *>(u"talk-transcript"_s), view, markdown, false, m_opener);
            return;
        }
        QVERIFY(servePlan(u"plan-%1"_s.arg(++m_pushed), markdown));
        QPointer<PanePromptCard> card;
        std::unique_ptr<ShelfPanel> shelf;
        QScrollArea *scroll = nullptr;
        if (where == u"page plan"_s) {
            m_state->presentation().setShowsCommandCenter(true);
            CommandCenterPage *page = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (page = shownPage()) && page->promptCard() && page->promptCard()->isVisible(); }, 20000));
            card = page->promptCard();
            scroll = page->findChild<QScrollArea *>(u"talk-prompt"_s);
            // The card's block stays within the page, whatever the plan's length, and the
            // transcript keeps room above it.
            QTest::qWait(300);
            QVERIFY(!scroll || window->rect().contains(QRect(scroll->mapTo(window, QPoint(0, 0)), scroll->size())));
            auto *transcript = page->findChild<QScrollArea *>(u"talk-transcript"_s);
            QVERIFY(transcript && transcript->height() >= 100);
            quorvel::test::saveArtifact(window, u"whole-markdown-page-plan"_s);
        } else {
            shelf = std::make_unique<ShelfPanel>(m_state.get());
            shelf->show();
            QVERIFY(QTest::qWaitForWindowExposed(shelf.get()));
            QVERIFY(QTest::qWaitFor([&] { return !shelf->promptCards().isEmpty() && shelf->promptCards().front()->card()->isVisible(); }, 20000));
            card = shelf->promptCards().front()->card();
            scroll = shelf->list();
            QTest::qWait(300);
            quorvel::test::saveArtifact(shelf.get(), u"whole-markdown-shelf-plan"_s);
        }
        QVERIFY(card);
        auto *view = card->findChild<AgentTextView *>();
        checkReadWhole(scroll, view, markdown, true, m_opener);
    }

    // The kit's sheet of a text its caller renders: the caller's markdown view in a scroll
    // area, its links live, Copy putting the whole source on the clipboard; Escape, Ctrl+W and
    // Done each close it.
    void sheetRendersTheWhole_data()
    {
        QTest::addColumn<QString>("closer");
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Ctrl+W") << u"ctrl+w"_s;
        QTest::newRow("Done") << u"done"_s;
    }
    void sheetRendersTheWhole()
    {
        QFETCH(QString, closer);
        const QString markdown = sixtyLines();
        MainWindow *window = m_app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<ui::FullTextSheet> sheet = ui::openFullText(window, u"Answer"_s, markdown, ui::Typography::body.font(),
                                                             [](const QString &text, QWidget *parent) { return new AgentTextView(text, false, parent); });
        QVERIFY(QTest::qWaitForWindowExposed(sheet.data()));
        QVERIFY(!sheet->textView());
        auto *view = qobject_cast<AgentTextView *>(sheet->renderedView());
        QVERIFY(view);
        QCOMPARE(view->font().family(), ui::Typography::body.font().family());
        QCOMPARE(sheet->renderedArea()->accessibleName(), u"Answer"_s);
        QVERIFY(!sheet->renderedArea()->objectName().isEmpty());
        quorvel::test::saveArtifact(sheet.data(), u"whole-markdown-sheet"_s);
        checkReadWhole(sheet->renderedArea(), view, markdown, false, m_opener);
        QVERIFY(sheet);

        QGuiApplication::clipboard()->clear();
        QAbstractButton *copy = sheet->copyButton();
        QVERIFY(copy && copy->isVisible());
        QCOMPARE(copy->accessibleName(), u"Copy"_s);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), markdown);
        QVERIFY(sheet->isVisible());

        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet.data()));
        if (closer == u"escape"_s)
            QTest::keyClick(sheet->renderedArea(), Qt::Key_Escape);
        else if (closer == u"ctrl+w"_s)
            QTest::keyClick(sheet->renderedArea(), Qt::Key_W, Qt::ControlModifier);
        else
            QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
    }

private:
    Opener m_opener;
};

QTEST_MAIN(TestWholeMarkdown)
#include "test_whole_markdown.moc"
