// Long agent answers in the real window, pushed by the stand-in service: every block of an
// answer is in the feed once scrolled to (tables, code blocks with their copy button, links
// that open), a selection copies whole over blocks not laid out and outlives the gesture that
// made it, and scrolling a very long answer from top to bottom keeps the window answering.

#include "tests/support/ServedWindow.h"
#include "App/Application.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Link/LinkBudget.h"
#include "Link/MacLink.h"
#include "TestApplication.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Selection/TextSelectionGroup.h"
#include "UI/Typography.h"

#include "StallWatch.h"
#include "Standin.h"
#include "UrlsOpened.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

using quorvel::test::wireDate;

QJsonObject sessionRecord(const QString &id)
{
    return quorvel::test::servedSession(id, QStringLiteral("long"), QStringLiteral("idle"), QStringLiteral("Done"));
}

QJsonObject entry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return quorvel::test::activityEntry(kind, text, secondsAgo);
}

QString paragraph(int i)
{
    return QStringLiteral("Paragraph %1 says what the agent did in that step.").arg(i);
}

const QString kCode = QStringLiteral("export const total = (lines) =>\n  round(sum(lines));");
const QString kLink = QStringLiteral("https://example.org/guide-44");

// An ordinary answer of 46 blocks: 41 paragraphs, then a table, a paragraph, a code block, a
// paragraph that is one link, and a last paragraph.
QString answerOf46()
{
    QStringList blocks;
    for (int i = 0; i < 41; ++i)
        blocks << paragraph(i);
    blocks << QStringLiteral("| Item | Price |\n|---|--:|\n| Tea | 3.35 |\n| Cake | 4.10 |");
    blocks << paragraph(42);
    blocks << QStringLiteral("```ts\n") + kCode + QStringLiteral("\n```");
    blocks << QStringLiteral("[Open the guide](") + kLink + u')';
    blocks << QStringLiteral("The end.");
    return blocks.join(QStringLiteral("\n\n"));
}

// An answer of `count` blocks of about `size` characters each: mostly paragraphs, a heading
// every tenth, a table and a code block every fiftieth.
QString longAnswer(int count, int size)
{
    QString out;
    out.reserve(qsizetype(count) * (size + 2));
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QStringLiteral("\n\n");
        if (i % 50 == 20) {
            out += QStringLiteral("| step | rows |\n|---|--:|\n");
            for (int r = 0; r < std::max(1, size / 24); ++r)
                out += QStringLiteral("| s%1 | %2 |\n").arg(r).arg(r * 7);
            out.chop(1);
        } else if (i % 50 == 45) {
            out += QStringLiteral("```\n");
            for (int r = 0; r < std::max(1, size / 20); ++r)
                out += QStringLiteral("let v%1 = f(%1);\n").arg(r);
            out += QStringLiteral("```");
        } else if (i % 10 == 0) {
            out += QStringLiteral("## Step %1").arg(i);
        } else {
            QString p = QStringLiteral("Block %1: ").arg(i);
            while (p.size() < size)
                p += QStringLiteral("the agent read the file, changed a line and ran the tests again. ");
            out += p.left(size);
        }
    }
    return out;
}

// The peak and current resident size of this process, in KiB.
std::pair<qint64, qint64> memoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = 0;
    qint64 now = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    return {peak, now};
}

void settle(int ms = 30)
{
    QCoreApplication::processEvents();
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

} // namespace

class TestLongAnswerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
    int m_served = 0;

    MacLink *link() const { return m_state->links().localLink(); }
    int post(const QString &path, const QByteArray &body) const { return m_service->controlText("POST", path, body).status; }

    PaneView *shownPane(const QString &id) const { return quorvel::test::shownPane(m_app->mainWindow(), id); }

    // Serves one session whose answer is `answer`, shows it, and gives back its answer's view.
    ActivityText *serveAnswer(const QString &answer)
    {
        const QString id = QStringLiteral("answer-%1").arg(++m_served);
        const QJsonObject record = sessionRecord(id);
        const QJsonArray activity {entry(QStringLiteral("asked"), QStringLiteral("Show it"), 300),
                                   entry(QStringLiteral("said"), answer, 240)};
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}},
                                 {QStringLiteral("activity"), QJsonObject {{id, activity}}},
                                 {QStringLiteral("prompts"), QJsonArray {}}};
        const QJsonObject frames {{QStringLiteral("frames"),
                                   QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                            {QStringLiteral("sessions"), QJsonArray {record}}}}}};
        if (post(QStringLiteral("/test/state"), QJsonDocument(state).toJson(QJsonDocument::Compact)) != 200)
            return nullptr;
        if (post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)) != 200)
            return nullptr;
        if (!QTest::qWaitFor([&] { return link()->session(id).has_value(); }, 20000))
            return nullptr;
        m_state->selection().setSelection(id);
        QString kept = answer;
        LinkBudget::capText(kept);
        ActivityText *found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            if (PaneView *pane = shownPane(id))
                for (ActivityText *text : pane->findChildren<ActivityText *>())
                    if (text->isVisible() && text->markdown() == kept && !text->findChildren<QWidget *>().isEmpty())
                        found = text;
            return found != nullptr;
        }, 20000);
        if (!shown) {
            const auto it = link()->activity().find(id);
            qWarning("the answer of %lld characters (%lld kept) is not shown; the link holds %lld entries", qlonglong(answer.size()),
                     qlonglong(kept.size()), it == link()->activity().end() ? -1LL : qlonglong(it->second.entries.size()));
            if (it != link()->activity().end() && !it->second.entries.empty())
                qWarning("its last entry holds %lld characters", qlonglong(it->second.entries.back().text.size()));
        }
        settle(300);
        return found;
    }

    QScrollBar *feedBar(const QWidget *inPane) const
    {
        for (const QWidget *w = inPane; w; w = w->parentWidget())
            if (auto *pane = qobject_cast<const PaneView *>(w))
                return pane->feedScroller()->verticalScrollBar();
        return nullptr;
    }

    static QWidget *viewport(const QWidget *inPane)
    {
        for (const QWidget *w = inPane; w; w = w->parentWidget())
            if (auto *pane = qobject_cast<const PaneView *>(w))
                return pane->feedScroller()->viewport();
        return nullptr;
    }

    // Whether a widget lies wholly within the feed's viewport.
    static bool onScreen(const QWidget *w)
    {
        QWidget *port = viewport(w);
        if (!port || !w->isVisible())
            return false;
        const QRect r(w->mapTo(port, QPoint(0, 0)), w->size());
        return port->rect().contains(r);
    }

    // Scrolls the feed until `found` gives a widget wholly on screen; steps a third of the
    // viewport from the top.
    template <class Find>
    QWidget *scrollTo(QScrollBar *bar, Find found)
    {
        bar->setValue(0);
        settle();
        for (int guard = 0; guard < 400; ++guard) {
            if (QWidget *w = found(); w && onScreen(w))
                return w;
            if (bar->value() >= bar->maximum())
                break;
            bar->setValue(bar->value() + std::max(1, bar->pageStep() / 3));
            settle(5);
        }
        QWidget *w = found();
        return w && onScreen(w) ? w : nullptr;
    }

    // The visible piece of `text` whose string starts with `start`.
    static ui::SelectablePieceView *pieceStarting(const ActivityText *text, const QString &start)
    {
        for (ui::SelectablePieceView *piece : text->findChildren<ui::SelectablePieceView *>())
            if (piece->isVisible() && piece->string().startsWith(start))
                return piece;
        return nullptr;
    }

    // A real click of the feed's selection surface at a point of a piece.
    static void clickOn(ui::SelectablePieceView *piece, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        PaneView *pane = nullptr;
        for (QWidget *w = piece; w && !pane; w = w->parentWidget())
            pane = qobject_cast<PaneView *>(w);
        ui::SelectionSurfaceView *surface = pane->activity()->surface();
        const QPoint inSurface = surface->mapFrom(piece->window(), piece->mapTo(piece->window(), at));
        QTest::mouseClick(surface, Qt::LeftButton, modifiers, inSurface);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")}}},
                                  {QStringLiteral("sessions"), QJsonArray {}}};
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script, {QStringLiteral("--version"), QStringLiteral("0.1.10")}, QSize(1200, 800)));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    // Every block of a 46-block answer is in the feed once scrolled to; the code block past
    // the 40th copies its code by its button, and the link past the 40th opens.
    void everyBlockShows()
    {
        quorvel::test::UrlsOpened opened;
        ActivityText *text = serveAnswer(answerOf46());
        QVERIFY(text);
        QScrollBar *bar = feedBar(text);
        QVERIFY(bar);

        // Each paragraph, the table and the code block come on screen in turn.
        for (int i : {0, 20, 39, 40, 42}) {
            const QString start = paragraph(i);
            QVERIFY2(scrollTo(bar, [&]() -> QWidget * { return pieceStarting(text, start); }),
                     qPrintable(QStringLiteral("paragraph %1 never shows").arg(i)));
        }
        QVERIFY2(scrollTo(bar, [&]() -> QWidget * { return text->findChild<AgentTableView *>(); }), "the table never shows");
        QCOMPARE(text->findChild<AgentTableView *>()->table().rows.size(), 2);
        QVERIFY2(scrollTo(bar, [&]() -> QWidget * { return pieceStarting(text, QStringLiteral("The end.")); }), "the last block never shows");

        // The code block's copy button, drawn over the feed, copies its code.
        QWidget *shown = scrollTo(bar, [&]() -> QWidget * {
            for (CodeBlockView *block : text->findChildren<CodeBlockView *>())
                if (block->isVisible() && block->code() == kCode)
                    return block;
            return nullptr;
        });
        QVERIFY2(shown, "the code block never shows");
        settle(100);
        CodeCopyButton *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (CodeCopyButton *b : m_app->mainWindow()->findChildren<CodeCopyButton *>())
                if (b->isVisible() && b->code() == kCode)
                    button = b;
            return button != nullptr;
        }(), 3000);
        const QRect blockRect(shown->mapTo(m_app->mainWindow(), QPoint(0, 0)), shown->size());
        QVERIFY(blockRect.contains(button->mapTo(m_app->mainWindow(), button->rect().center())));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(QGuiApplication::clipboard()->text(), kCode);

        // The link opens with a plain click on it.
        auto *linked = qobject_cast<ui::SelectablePieceView *>(
            scrollTo(bar, [&]() -> QWidget * { return pieceStarting(text, QStringLiteral("Open the guide")); }));
        QVERIFY2(linked, "the link's paragraph never shows");
        clickOn(linked, QPoint(8, linked->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(opened.urls.size(), size_t(1), 3000);
        QCOMPARE(opened.urls.front(), QUrl(kLink));
    }

    void copiesAcrossBlocksNotLaidOut_data()
    {
        QTest::addColumn<bool>("all"); // Select All then Copy, else a click and a shift-click
        QTest::newRow("select all") << true;
        QTest::newRow("second to last block") << false;
    }

    // A selection over blocks the feed has not laid out copies all of them.
    void copiesAcrossBlocksNotLaidOut()
    {
        QFETCH(bool, all);
        QStringList blocks;
        for (int i = 0; i < 300; ++i)
            blocks << paragraph(i);
        ActivityText *text = serveAnswer(blocks.join(QStringLiteral("\n\n")));
        QVERIFY(text);
        QScrollBar *bar = feedBar(text);
        QVERIFY(bar);
        MainWindow *window = m_app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        PaneView *pane = shownPane(QStringLiteral("answer-%1").arg(m_served));
        ui::SelectionSurfaceView *surface = pane->activity()->surface();
        QVERIFY(text->column()->madeBlocks().size() < 150);
        QGuiApplication::clipboard()->clear();
        if (all) {
            bar->setValue(bar->maximum() / 2);
            settle(100);
            QVERIFY(!text->column()->view(0));
            QVERIFY(!text->column()->view(299));
            surface->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(surface, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier);
            QVERIFY2(QGuiApplication::clipboard()->text().contains(blocks.join(u'\n')),
                     qPrintable(QGuiApplication::clipboard()->text().left(300)));
        } else {
            ui::SelectablePieceView *second = qobject_cast<ui::SelectablePieceView *>(
                scrollTo(bar, [&]() -> QWidget * { return pieceStarting(text, paragraph(1)); }));
            QVERIFY(second);
            // Pressed at its start and dragged, the button held, over the scrolled feed to the
            // end of the last block; released, then copied with the keyboard's Copy.
            const QPoint from = surface->mapFrom(window, second->mapTo(window, QPoint(1, second->height() / 2)));
            QTest::mousePress(surface, Qt::LeftButton, {}, from);
            QTest::mouseMove(surface, from + QPoint(40, 0));
            QVERIFY(pane->activity()->selectionGroup()->selection());
            bar->setValue(bar->maximum());
            settle(100);
            QVERIFY(!text->column()->view(150));
            QVERIFY2(pane->activity()->selectionGroup()->selection(), "scrolling ended the selection");
            ui::SelectablePieceView *last = pieceStarting(text, paragraph(299));
            QVERIFY(last && onScreen(last));
            const QPoint to = surface->mapFrom(window, last->mapTo(window, QPoint(last->width() - 1, last->height() / 2)));
            QTest::mouseMove(surface, to);
            QVERIFY(pane->activity()->selectionGroup()->selection());
            QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
            settle(100);
            QVERIFY2(pane->activity()->selectionGroup()->selection(), "the release ended the selection");
            QCOMPARE(QApplication::focusWidget(), surface);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text(), blocks.mid(1).join(u'\n'));
        }
    }

    void selectionOutlivesItsGesture_data()
    {
        QTest::addColumn<bool>("drag"); // a drag over blocks, else a double click on a word
        QTest::addColumn<bool>("byMenu"); // the context menu's Copy, else the keyboard's
        QTest::addColumn<QString>("copied");
        const QString dragged = QStringList {paragraph(2), paragraph(3), paragraph(4), paragraph(5)}.join(u'\n');
        QTest::newRow("drag, Ctrl+C") << true << false << dragged;
        QTest::newRow("drag, menu's Copy") << true << true << dragged;
        QTest::newRow("double click, Ctrl+C") << false << false << QStringLiteral("Paragraph");
        QTest::newRow("double click, menu's Copy") << false << true << QStringLiteral("Paragraph");
    }

    // What a gesture in the feed selected is still selected once the button is up, and is
    // what Copy puts on the clipboard; the keyboard stays with the feed.
    void selectionOutlivesItsGesture()
    {
        QFETCH(bool, drag);
        QFETCH(bool, byMenu);
        QFETCH(QString, copied);
        QStringList blocks;
        for (int i = 0; i < 12; ++i)
            blocks << paragraph(i);
        ActivityText *text = serveAnswer(blocks.join(QStringLiteral("\n\n")));
        QVERIFY(text);
        QScrollBar *bar = feedBar(text);
        QVERIFY(bar);
        MainWindow *window = m_app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        PaneView *pane = shownPane(QStringLiteral("answer-%1").arg(m_served));
        QVERIFY(pane);
        ui::SelectionSurfaceView *surface = pane->activity()->surface();
        ui::TextSelectionGroup *group = pane->activity()->selectionGroup();
        auto *first = qobject_cast<ui::SelectablePieceView *>(
            scrollTo(bar, [&]() -> QWidget * { return pieceStarting(text, paragraph(2)); }));
        QVERIFY(first);
        ui::SelectablePieceView *last = pieceStarting(text, paragraph(5));
        QVERIFY(last && onScreen(last));
        const QPoint from = surface->mapFrom(window, first->mapTo(window, QPoint(1, first->height() / 2)));
        const QPoint to = surface->mapFrom(window, last->mapTo(window, QPoint(last->width() - 1, last->height() / 2)));
        QGuiApplication::clipboard()->clear();

        if (drag) {
            QTest::mousePress(surface, Qt::LeftButton, {}, from);
            QTest::mouseMove(surface, from + QPoint(40, 0));
            QTest::mouseMove(surface, to);
            QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
        } else {
            // A double click as the mouse gives it: a click, then a second press Qt reports as
            // a double click, then its release.
            const QPoint word = from + QPoint(3, 0);
            QTest::mouseClick(surface, Qt::LeftButton, {}, word);
            settle();
            QTest::mouseDClick(surface, Qt::LeftButton, {}, word);
            QTest::mouseRelease(surface, Qt::LeftButton, {}, word);
        }
        settle(100);
        QVERIFY2(group->selection(), "the release ended the selection");
        QCOMPARE(group->selectedText(), copied);
        QCOMPARE(QApplication::focusWidget(), surface);

        if (byMenu) {
            // A right click keeps the selection and opens the menu; its Copy copies.
            QTest::mouseClick(surface, Qt::RightButton, {}, to);
            QContextMenuEvent ask(QContextMenuEvent::Mouse, to, surface->mapToGlobal(to));
            QCoreApplication::sendEvent(surface, &ask);
            QMenu *menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 3000);
            QAction *copy = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Copy"))
                    copy = a;
            QVERIFY(copy);
            QVERIFY(copy->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 3000);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QVERIFY(group->selection());

        // A plain click still clears it and hands the keyboard to the composer.
        QTest::mouseClick(surface, Qt::LeftButton, {}, to);
        settle(100);
        QVERIFY(!group->selection());
        // The window's own focus: the offscreen platform may take the window's activation away
        // once a menu has closed.
        QVERIFY(window->focusWidget());
        QVERIFY2(pane->composerSlot()->isAncestorOf(window->focusWidget()), qPrintable(window->focusWidget()->objectName()));
    }

    void longAnswerScrolls_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("size"); // characters a block
        QTest::newRow("3 MiB answer of 2,600 blocks") << 2600 << 1200;
        QTest::newRow("2,600 blocks within what the link keeps") << 2600 << 44;
    }

    // Scrolled from top to bottom a viewport at a time, a long answer keeps the window
    // answering and makes every block it shows.
    void longAnswerScrolls()
    {
        QFETCH(int, blocks);
        QFETCH(int, size);
        const QString answer = longAnswer(blocks, size);
        const auto [peakBefore, rssBefore] = memoryKiB();
        ActivityText *text = serveAnswer(answer);
        QVERIFY(text);
        QVERIFY(QTest::qWaitFor([&] { return text->blockCount() > 0; }, 20000));
        QScrollBar *bar = feedBar(text);
        QVERIFY(bar);
        bar->setValue(0);
        settle(300);
        QSet<int> made;
        connect(text->column(), &ui::LazyColumn::blockMade, this, [&made](int index) { made.insert(index); });
        for (int i : text->column()->madeBlocks())
            made.insert(i);

        ::test::StallWatch watch;
        watch.start();
        int steps = 0;
        for (; steps < 100000 && bar->value() < bar->maximum(); ++steps) {
            bar->setValue(bar->value() + bar->pageStep());
            // One turn of the event loop, deferred deletes included, as between two wheel
            // events.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        settle(300);
        watch.stop();
        const auto [peakAfter, rssAfter] = memoryKiB();
        qInfo("%d blocks kept of %d (%lld characters), scrolled in %d steps: main loop at most %.1f ms late "
              "(%.1f ms busy); peak RSS grew %lld KiB, RSS %lld KiB more",
              text->blockCount(), blocks, qlonglong(text->markdown().size()), steps, watch.longestMs(), watch.longestBusyMs(),
              qlonglong(peakAfter - peakBefore), qlonglong(rssAfter - rssBefore));
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(100) == 0, qPrintable(watch.busyWords()));
        // Every block was made on the way down, and few are made now.
        const int entries = text->column()->count();
        QCOMPARE(int(made.size()), entries);
        QVERIFY(text->column()->madeBlocks().size() < 200);
        // The answer's end shows: its last block a button does not follow hidden (a paragraph's
        // "Show more" when it shows whole), and where the link cut the answer, that block says
        // so with the length in all.
        int end = entries - 1;
        while (end > 0 && text->column()->view(end) && text->column()->view(end)->isHidden())
            --end;
        QWidget *last = text->column()->view(end);
        QVERIFY(last && last->isVisible());
        if (answer.size() > LinkBudget::kMaxTextChars) {
            QCOMPARE(LinkBudget::cutLength(text->markdown()), std::optional<qint64>(answer.size()));
            const QString marker = text->markdown().mid(text->markdown().lastIndexOf(u'\u2026'));
            QVERIFY(marker.endsWith(QStringLiteral(" characters in all)")));
            // Its last block says so: a paragraph, or the last row of a table cut short.
            QString said;
            if (auto *piece = qobject_cast<ui::SelectablePieceView *>(last))
                said = piece->string();
            else if (auto *table = qobject_cast<AgentTableView *>(last); table && !table->table().rows.isEmpty())
                for (const AttributedText &cell : table->table().rows.last())
                    said += cell.string();
            QVERIFY2(said.endsWith(marker), qPrintable(said.right(80)));
        }
    }
};

QTEST_MAIN(TestLongAnswerWindow)
#include "test_long_answer_window.moc"
