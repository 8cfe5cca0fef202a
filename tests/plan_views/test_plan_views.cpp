// The plan chip and the plan pane's commented passages, on hand-written records:
// - the chip's remove button shows only while the pointer is over it (real pointer moves), its
//   border turns full gold then, its paddings follow, its help texts and names;
// - a published plan marks the passages of its unresolved passage threads (the open one more
//   strongly), a click on one opens that thread in the comments column and marks it seen; an
//   unpublished plan marks nothing and a click there opens nothing.
// Pictures in both appearances, probed for what they must show.

#include "tests/comments_views/CommentsFixtures.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"

#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Plans/Views/PlanChip.h"
#include "Features/Plans/Views/PlanHost.h"
#include "Features/Plans/Views/PlanPane.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QString token = QStringLiteral("plan-tok");
const QString planText = QStringLiteral("# Plan: Login\n\n1. Build the form\n2. Ship on Friday\n3. Tell the team\n");

// The plan pane's host over plain fields: a plan file and nothing else of the application.
class FieldPlanHost : public PlanHost {
public:
    std::optional<PlanFile> file;
    CommentsContext *comments = nullptr;
    int focused = 0;

    MacLink *link(const QString &) const override { return nullptr; }
    MacLink *localLink() const override { return nullptr; }
    std::optional<Session> planSession(const ToolTab &) const override { return std::nullopt; }
    std::optional<PlanFile> planFile(const ToolTab &) const override { return file; }
    QString planTitle(const ToolTab &) const override { return QStringLiteral("Login"); }
    std::optional<Prompt> planPrompt(const QString &) const override { return std::nullopt; }
    bool isLocalSession(const QString &) const override { return false; }
    bool showsMarkdown(const QString &) const override { return false; }
    void setShowsMarkdown(const QString &, bool) override {}
    void buildPlan(const QString &, PlanBuild) override {}
    void buildPlanInNewSession(const QString &) override {}
    void designPlan(const QString &) override {}
    void designPlanInNewSession(const QString &) override {}
    std::optional<QString> keyToolWindowGroup() const override { return std::nullopt; }
    std::optional<QString> selectedGroup() const override { return std::nullopt; }
    void closeTab(const ToolTab &, const QString &) override {}
    void focusToolbox() override { ++focused; }
    std::optional<QString> planPublishPopover() const override { return std::nullopt; }
    void setPlanPublishPopover(const std::optional<QString> &) override {}
    CommentsContext *commentsContext() const override { return comments; }
};

PlanFile plan()
{
    PlanFile f;
    f.sessionId = QStringLiteral("s1");
    f.file = QStringLiteral("PLAN.md");
    f.folder = QStringLiteral("/home/ada/app");
    f.text = planText;
    f.modified = at("2026-03-01T10:00:00Z");
    return f;
}

PublishedLink published()
{
    PublishedLink l;
    l.token = token;
    l.kind = QStringLiteral("plan");
    l.sessionId = QStringLiteral("s1");
    l.title = QStringLiteral("Login");
    l.url = QUrl(QStringLiteral("https://share.example/p/plan-tok"));
    l.state = PublishState::live;
    return l;
}

// The threads of the published plan: two open passages, a resolved one and one on a board.
std::vector<CommentThread> threads()
{
    return {makeThread(QStringLiteral("t1"), passageAnchor(QStringLiteral("Build the form"), 3),
                       {comment(QStringLiteral("c1"), reviewer(QStringLiteral("Ann")), QStringLiteral("Which fields?"))}, 1),
            makeThread(QStringLiteral("t2"), passageAnchor(QStringLiteral("Ship on Friday"), 4),
                       {comment(QStringLiteral("c2"), reviewer(QStringLiteral("Bo")), QStringLiteral("Is Friday realistic?"))}, 2),
            makeThread(QStringLiteral("t3"), passageAnchor(QStringLiteral("Tell the team"), 5),
                       {comment(QStringLiteral("c3"), reviewer(QStringLiteral("Cy")), QStringLiteral("Done"))}, 0, true),
            makeThread(QStringLiteral("t4"), boardAnchor(QStringLiteral("Home.html")),
                       {comment(QStringLiteral("c4"), reviewer(QStringLiteral("Di")), QStringLiteral("Nice"))})};
}

// The editor's viewport rectangle of the first occurrence of a text.
QRect passageRect(PlanTextEdit *editor, const QString &quote)
{
    QString raw = editor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const qsizetype at = raw.indexOf(quote);
    if (at < 0)
        return {};
    QTextCursor c(editor->document());
    c.setPosition(int(at));
    const QRect start = editor->cursorRect(c);
    c.setPosition(int(at + quote.size()));
    const QRect end = editor->cursorRect(c);
    return QRect(start.topLeft(), QPoint(end.left(), start.bottom()));
}

// The colour most of a rectangle of the viewport has in a picture of the pane.
QColor ground(const QImage &picture, QWidget *pane, QWidget *viewport, QRect r)
{
    return detail::area(picture, pane, viewport, r).ground;
}

QColor over(const QColor &base, const QColor &top, double alpha)
{
    return QColor(int(base.red() * (1 - alpha) + top.red() * alpha + 0.5), int(base.green() * (1 - alpha) + top.green() * alpha + 0.5),
                  int(base.blue() * (1 - alpha) + top.blue() * alpha + 0.5));
}

// Pixels of a part nearer to `ink` than the ground is by at least a quarter: thin anti-aliased
// strokes reach that where they do not reach the ink itself.
int drawnPixels(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink)
{
    const detail::Area a = detail::area(picture, whole, part, {});
    const int span = colourDistance(ink, a.ground);
    int n = 0;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), a.ground) > span / 4 && colourDistance(QColor::fromRgb(it.key()), ink) < span)
            n += it.value();
    return n;
}

void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestPlanViews : public QObject {
    Q_OBJECT

    MacComments m_comments;
    std::vector<ClientFrame> m_frames;

    std::vector<ClientFrame::CommentSeen> seen() const
    {
        std::vector<ClientFrame::CommentSeen> out;
        for (const ClientFrame &f : m_frames)
            if (const auto *s = std::get_if<ClientFrame::CommentSeen>(&f.payload()))
                out.push_back(*s);
        return out;
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        m_comments.isConnected = [] { return true; };
        m_comments.mac = [] { return QStringLiteral("studio"); };
        m_comments.send = [this](const ClientFrame &f) { m_frames.push_back(f); };
        m_comments.setOffered(true);
        m_comments.follow(token);
    }
    void init()
    {
        m_frames.clear();
        m_comments.received(CommentsList {std::nullopt, token, threads(), std::nullopt});
    }
    void cleanup() { ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light); }

    // ---- chip ------------------------------------------------------------------------------

    void chipWords_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("plan tab in front") << QStringLiteral("Plan");
        QTest::newRow("text asks for planning") << QStringLiteral("Plan mode");
    }
    void chipWords()
    {
        QFETCH(QString, title);
        PlanChip chip(title, true);
        QCOMPARE(chip.title(), title);
        QCOMPARE(chip.toolTip(), QStringLiteral("About the plan in the toolbox"));
        QCOMPARE(chip.accessibleName(), QStringLiteral("Plan"));
        QVERIFY(chip.removeButton());
        QCOMPARE(chip.removeButton()->toolTip(), QStringLiteral("Talk without the plan"));
        QCOMPARE(chip.removeButton()->accessibleName(), QStringLiteral("Remove the plan"));
        QCOMPARE(chip.removeButton()->size(), QSize(14, 24));
        // Not removable, no button, under the pointer or not.
        PlanChip bare(title, false);
        QVERIFY(!bare.removeButton());
    }

    // The button, the border and the trailing padding follow the pointer.
    void chipUnderThePointer()
    {
        int removed = 0;
        QWidget window;
        window.resize(240, 60);
        auto *chip = new PlanChip(QStringLiteral("Plan"), true, &window);
        QObject::connect(chip, &PlanChip::removeClicked, chip, [&] { ++removed; });
        chip->move(20, 18);
        chip->adjustSize();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(220, 50));
        settle();
        QVERIFY(!chip->isHovering());
        QVERIFY(chip->removeButton()->isHidden());
        QCOMPARE(chip->height(), 24);
        const int resting = chip->width();
        // 8 before the 14-point mark, 4 between, the title, 10 after it.
        const int title = QFontMetrics(ui::Typography::captionStrong.font()).horizontalAdvance(QStringLiteral("Plan"));
        QVERIFY2(std::abs(resting - (8 + 14 + 4 + title + 10)) <= 2, qPrintable(QString::number(resting)));
        QImage picture = test::picture(&window);
        // The border at rest: gold at 45 % over the wash.
        const QColor rest = colourAt(picture, &window, chip, QPointF(resting / 2.0, 0.2));
        QVERIFY2(colourDistance(rest, over(ui::Palette::goldWash.current(), ui::Palette::gold.color(), 0.45)) < 40, qPrintable(rest.name()));
        saveArtifact(&window, QStringLiteral("plan-chip-rest-light"));

        QTest::mouseMove(&window, chip->geometry().center());
        QTRY_VERIFY(chip->isHovering());
        QVERIFY(!chip->removeButton()->isHidden());
        chip->adjustSize();
        settle();
        // The button takes 14 points and the trailing padding drops from 10 to 4.
        QVERIFY2(std::abs(chip->width() - (resting + 4 + 14 - 6)) <= 1, qPrintable(QString::number(chip->width())));
        QCOMPARE(chip->removeButton()->geometry().right(), chip->width() - 1 - 4);
        picture = test::picture(&window);
        const QColor hot = colourAt(picture, &window, chip, QPointF(chip->width() / 2.0, 0.2));
        QVERIFY2(colourDistance(hot, ui::Palette::gold.color()) < 40, qPrintable(hot.name()));
        saveArtifact(&window, QStringLiteral("plan-chip-hover-light"));
        // The cross is drawn: pixels of the button well off the wash, toward the muted ink.
        QVERIFY(drawnPixels(picture, &window, chip->removeButton(), ui::Palette::inkMuted.current()) > 8);
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        settle();
        picture = test::picture(&window);
        QVERIFY(inkedPixels(picture, &window, chip, ui::Palette::ink.current(), QRect(26, 0, title, 24)) > 10);
        saveArtifact(&window, QStringLiteral("plan-chip-hover-dark"));
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);

        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        QCOMPARE(removed, 1);
        QTest::mouseMove(&window, QPoint(220, 50));
        QTRY_VERIFY(!chip->isHovering());
        QVERIFY(chip->removeButton()->isHidden());
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        settle();
        saveArtifact(&window, QStringLiteral("plan-chip-rest-dark"));
    }

    // ---- commented passages ----------------------------------------------------------------

    void publishedPassagesAreMarkedAndOpen()
    {
        FieldCommentsContext context;
        context.link = CommentsLink {{}, &m_comments, published()};
        context.active[token] = QStringLiteral("t1");
        FieldPlanHost host;
        host.file = plan();
        host.comments = &context;
        QWidget window;
        window.resize(900, 420);
        auto *pane = new PlanPane(QStringLiteral("g"), ToolTab {Tool::plan, QStringLiteral("s1")}, &host, &window);
        pane->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(pane->showsEditor());
        PlanTextEdit *editor = pane->editor();
        // The unresolved passage threads, in order; not the resolved one, not the board's.
        QTRY_COMPARE(int(editor->commentRanges().size()), 2);
        QCOMPARE(editor->commentRanges()[0].id, QStringLiteral("t1"));
        QCOMPARE(editor->commentRanges()[1].id, QStringLiteral("t2"));
        const auto passages = pane->commentPassages();
        QCOMPARE(int(passages.size()), 2);
        QVERIFY(passages[0].isOpen && !passages[1].isOpen);

        const QRect form = passageRect(editor, QStringLiteral("Build the form"));
        const QRect friday = passageRect(editor, QStringLiteral("Ship on Friday"));
        const QRect team = passageRect(editor, QStringLiteral("Tell the team"));
        QVERIFY(!form.isEmpty() && !friday.isEmpty() && !team.isEmpty());
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            settle();
            const QImage picture = test::picture(&window);
            const QColor base = ground(picture, &window, editor->viewport(), team);
            // The open passage on a stronger wash than the other; the resolved one on none.
            const QColor open = ground(picture, &window, editor->viewport(), form);
            const QColor other = ground(picture, &window, editor->viewport(), friday);
            QVERIFY2(colourDistance(open, over(base, ui::Palette::blue.color(), 0.24)) < 16, qPrintable(open.name() + base.name()));
            QVERIFY2(colourDistance(other, over(base, ui::Palette::blue.color(), 0.1)) < 16, qPrintable(other.name() + base.name()));
            saveArtifact(&window, QStringLiteral("plan-pane-passages-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);

        // A click on the other passage opens its thread in the column and marks it seen.
        const int focusedBefore = host.focused;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, friday.center());
        QCOMPARE(context.log, QStringList {QStringLiteral("show:t2")});
        QVERIFY(context.shown.count(token));
        QCOMPARE(context.active.at(token), QStringLiteral("t2"));
        QCOMPARE(int(seen().size()), 1);
        QCOMPARE(seen()[0].thread, QStringLiteral("t2"));
        QCOMPARE(seen()[0].token, token);
        QCOMPARE(host.focused, focusedBefore + 1);
        // The open thread's passage now takes the stronger wash, and the column stands beside.
        QTRY_VERIFY(pane->commentPassages()[1].isOpen);
        QVERIFY(!pane->commentPassages()[0].isOpen);
        QTRY_VERIFY(pane->commentsSlot()->column());
        settle();
        const QImage after = test::picture(&window);
        const QColor base = ground(after, &window, editor->viewport(), passageRect(editor, QStringLiteral("Tell the team")));
        const QColor opened = ground(after, &window, editor->viewport(), passageRect(editor, QStringLiteral("Ship on Friday")));
        QVERIFY2(colourDistance(opened, over(base, ui::Palette::blue.color(), 0.24)) < 16, qPrintable(opened.name()));
        saveArtifact(&window, QStringLiteral("plan-pane-passage-opened-light"));

        // A press that selects text opens nothing.
        context.log.clear();
        const QRect formNow = passageRect(editor, QStringLiteral("Build the form"));
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, formNow.topLeft() + QPoint(2, formNow.height() / 2));
        QTest::mouseMove(editor->viewport(), formNow.topRight() + QPoint(-2, formNow.height() / 2));
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, formNow.topRight() + QPoint(-2, formNow.height() / 2));
        QVERIFY(editor->textCursor().hasSelection());
        QVERIFY(context.log.isEmpty());
    }

    void anUnpublishedPlanMarksNothing()
    {
        FieldCommentsContext context;
        // The column would be open for the token, were the plan published.
        context.shown.insert(token);
        FieldPlanHost host;
        host.file = plan();
        host.comments = &context;
        PlanPane pane(QStringLiteral("g"), ToolTab {Tool::plan, QStringLiteral("s1")}, &host);
        pane.resize(900, 420);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        settle();
        QVERIFY(pane.editor()->commentRanges().empty());
        QVERIFY(pane.commentPassages().empty());
        QTest::mouseClick(pane.editor()->viewport(), Qt::LeftButton, {}, passageRect(pane.editor(), QStringLiteral("Ship on Friday")).center());
        QVERIFY(context.log.isEmpty());
        QVERIFY(seen().empty());
        QVERIFY(!pane.commentsSlot()->column());
        // Direct too: opening a thread of an unpublished plan does nothing.
        pane.openComment(QStringLiteral("t2"));
        QVERIFY(context.log.isEmpty());
    }
};

QTEST_MAIN(TestPlanViews)
#include "test_plan_views.moc"
