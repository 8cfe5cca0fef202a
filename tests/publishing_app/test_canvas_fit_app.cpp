// A published canvas with its comments open, beside a Changes tab, in the assembled application
// against the stand-in service, at the smallest window and maximised, light and dark: each tab
// keeps its title's head and is cut only where its strip has no room left; the canvas's tab
// names it as its header does; the annotate toolbar and the zoom bar sit in the canvas's own
// room and leave the comments column's Send All where a click reaches it; and the header holds
// every control whole, its ··· menu included.

#include "PublishedCanvasApp.h"
#include "TestArtifacts.h"

#include "App/CanvasBuildButton.h"
#include "App/CanvasOverlays.h"
#include "App/Presentation.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "UI/Appearance.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MenuButton.h"
#include "UI/Typography.h"

#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString &kGroup = PublishedCanvasApp::kGroup;
const ToolTab &kCanvas = PublishedCanvasApp::kCanvas;
constexpr QChar kEllipsis(0x2026);

QRect inWindow(const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

} // namespace

class TestCanvasFitApp : public QObject {
    Q_OBJECT

    PublishedCanvasApp m_app {u"web-shop"_s};

    Application *state() const { return m_app.state(); }
    QWidget *window() const { return m_app.window(); }
    CanvasPane *pane() const { return m_app.pane(); }
    ToolTabView *tabView(const ToolTab &tab) const { return m_app.tabView(tab); }
    ToolTab changesTab() const
    {
        for (const ToolTab &t : state()->browsers()->state(kGroup).layout().allTabs())
            if (t.tool == Tool::changes)
                return t;
        return ToolTab {Tool::changes, std::nullopt};
    }
    ToolboxTabs *stripOf(const ToolTabView *tab) const { return tab ? qobject_cast<ToolboxTabs *>(tab->parentWidget()) : nullptr; }
    std::optional<ToolTab> frontTab() const { return m_app.frontTab(); }
    void bringToFront(const ToolTab &tab)
    {
        QTRY_VERIFY(tabView(tab));
        ToolTabView *view = tabView(tab);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(14, static_cast<QWidget *>(view)->height() / 2));
        QTRY_VERIFY(frontTab() == tab);
        QTest::qWait(250);
    }

    // Every tab of the strip that shows its title keeps its head, and is cut only where the
    // strip has no room left beside its add button.
    void tabsKeepTheirTitles(const ToolTab &tab)
    {
        ToolTabView *view = tabView(tab);
        ToolboxTabs *strip = stripOf(view);
        QVERIFY(strip);
        const int room = strip->width() - toolboxRules::trailingRoom(strip->fullScreenButton(), strip->ref().place.isMain());
        const int spare = room - strip->addButton()->geometry().right() - 1;
        for (ToolTabView *v : strip->tabViews()) {
            if (!v->isVisible() || v->isCompact())
                continue;
            const QString title = v->content().title;
            const QString shown = v->shownTitle();
            const QString what = toolboxRules::toolTitle(v->tab().tool) + u" tab shows \""_s + shown + u"\" of \""_s + title + u"\""_s;
            if (shown == title)
                continue;
            QVERIFY2(shown.endsWith(kEllipsis) && shown.size() >= 2 && title.startsWith(shown.chopped(1).trimmed()), qPrintable(what));
            QVERIFY2(spare < 4, qPrintable(what + u" while its strip has "_s + QString::number(spare) + u" points to spare"_s));
            // The secondary text gave way first.
            const auto secondary = v->shown().secondary;
            QVERIFY2(!secondary || secondary != v->content().secondary, qPrintable(what + u" beside a whole \""_s + secondary.value_or(QString()) + u"\""_s));
        }
    }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        const QJsonObject changes {{u"ahead"_s, 0}, {u"behind"_s, 0}, {u"commits"_s, 0}, {u"files"_s, 2}, {u"added"_s, 2}, {u"removed"_s, 1}};
        CANVAS_STEP(m_app.open({.boards = {{u"R1 A.html"_s, u"Refund flow"_s}, {u"R1 B.html"_s, u"Refund flow, cards"_s}},
                                .fields = {{u"title"_s, u"Partial refunds"_s}, {u"changes"_s, changes}},
                                .beforeCanvas = [this] {
                                    m_app.running()->app()->setAppearance(Appearance::light);
                                    QTRY_VERIFY(state()->selection().selectedSession() && state()->selection().selectedSession()->changes);
                                    state()->toolbox()->showTool(Tool::changes);
                                    state()->toolbox()->showTool(Tool::browser);
                                }}));

        // Published with the mouse, and two reviewers' comments on its boards.
        CANVAS_STEP(m_app.publish());
        PublishButton *button = pane()->publishButton();
        // Closed with Escape while a list of links arrives, as the popover goes and before its
        // open flag follows: it stays closed, the flag cleared.
        QPointer<QWidget> popover = button->popover();
        connect(popover.data(), &QObject::destroyed, button, [button] { button->refresh(); });
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover);
        QTRY_VERIFY(!state()->presentation().publishPopoverGroup());
        QTest::qWait(100);
        QVERIFY(!button->popover() && !QApplication::activePopupWidget());
        CANVAS_STEP(m_app.postComments({{u"Ann"_s, u"Make the logo bigger"_s, u"R1 A.html"_s},
                                        {u"Ben"_s, u"The cards need more room"_s, u"R1 B.html"_s}}));
        // The column opened from its button.
        CANVAS_STEP(m_app.openComments(2));
    }
    void cleanupTestCase() { m_app.stop(); }

    void fits_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("dark");
        QTest::newRow("980x620 light") << false << false;
        QTest::newRow("980x620 dark") << false << true;
        QTest::newRow("maximised light") << true << false;
        QTest::newRow("maximised dark") << true << true;
    }
    void fits()
    {
        QFETCH(bool, maximised);
        QFETCH(bool, dark);
        // View > Appearance, as the person switches it.
        QAction *item = m_app.running()->menuItem(AppearanceSetting::menuLabel(dark ? Appearance::dark : Appearance::light));
        QVERIFY(item);
        item->trigger();
        QTRY_COMPARE(ui::EffectiveAppearance::current(), dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        if (maximised) {
            // Maximised on a full HD desktop (the offscreen screen is smaller than the window's
            // least size, so its own maximising says nothing).
            window()->resize(QGuiApplication::primaryScreen()->availableSize().expandedTo(QSize(1920, 1080)));
            QTRY_VERIFY(window()->width() >= 1920);
        } else {
            window()->resize(980, 620);
            QTRY_COMPARE(window()->size(), QSize(980, 620));
        }

        // The Changes tab in front: its title keeps its head.
        const ToolTab changes = changesTab();
        bringToFront(changes);
        QTRY_VERIFY(tabView(changes) && !tabView(changes)->isCompact());
        QCOMPARE(tabView(changes)->content().title, u"Partial refunds"_s);
        saveArtifact(window(), u"canvas-fit-changes-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        tabsKeepTheirTitles(changes);
        if (QTest::currentTestFailed())
            return;

        // The canvas in front, its comments open.
        bringToFront(kCanvas);
        QTRY_VERIFY(pane() && pane()->commentsSlot()->column() && pane()->commentsSlot()->column()->sendAllButton());
        QTest::qWait(300);
        CanvasPane *canvas = pane();
        saveArtifact(window(), u"canvas-fit-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        tabsKeepTheirTitles(kCanvas);
        if (QTest::currentTestFailed())
            return;

        // The tab names the canvas as its header does.
        ToolTabView *tab = tabView(kCanvas);
        const QString name = canvas->nameLabel()->text();
        QCOMPARE(name, u"Refund flow"_s);
        QCOMPARE(tab->content().title, toolboxRules::tabTitle(name));
        QVERIFY2(tab->shownTitle().startsWith(name.left(3)), qPrintable(tab->shownTitle()));

        // The bars in the canvas's own room, clear of the column and its Send All.
        views::CommentsColumn *column = canvas->commentsSlot()->column();
        QAbstractButton *sendAll = column->sendAllButton();
        QCOMPARE(sendAll->text(), u"Send All 2 to Chat"_s);
        const QRect columnRect = inWindow(column);
        QRect own = inWindow(canvas->webView());
        own.setRight(std::min(own.right(), columnRect.left() - 1));
        for (QWidget *bar : {static_cast<QWidget *>(canvas->annotateToolbar()), static_cast<QWidget *>(canvas->zoomBar())}) {
            if (!bar->isVisible())
                continue;
            const QRect r = inWindow(bar);
            QVERIFY2(!r.intersects(columnRect), qPrintable(bar->accessibleName() + u" bar covers the comments column"_s));
            QVERIFY2(own.contains(r), qPrintable(bar->accessibleName() + u" bar leaves the canvas's own room"_s));
        }
        // A bar gives way only where the canvas's own room is narrower than it.
        QCOMPARE(canvas->annotateToolbar()->isVisible(), own.width() >= canvas->annotateToolbar()->width());
        QCOMPARE(canvas->zoomBar()->isVisible(), own.width() >= canvas->zoomBar()->width() + 32);
        const QPoint at = sendAll->mapTo(window(), sendAll->rect().center());
        QWidget *hit = window()->childAt(at);
        QVERIFY2(hit == sendAll || sendAll->isAncestorOf(hit), qPrintable(hit ? QString::fromLatin1(hit->metaObject()->className()) : u"nothing"_s));

        // The header holds every control whole: none cut by its edge, none over another.
        QWidget *header = canvas->findChild<QWidget *>(u"CanvasHeader"_s);
        QVERIFY(header);
        ui::MenuButton *more = canvas->toolControls()->findChild<ui::MenuButton *>();
        QVERIFY(more && more->isVisible());
        const QRect headerRect = inWindow(header);
        QVERIFY2(headerRect.contains(inWindow(more)), qPrintable(u"··· at "_s + QString::number(inWindow(more).x()) + u" past the header's end "_s
                                                                 + QString::number(headerRect.right())));
        const std::vector<QWidget *> controls {static_cast<QWidget *>(canvas->publishButton()), static_cast<QWidget *>(canvas->commentsButton()),
                                              static_cast<QWidget *>(canvas->buildButton()), static_cast<QWidget *>(canvas->toolControls())};
        for (QWidget *c : canvas->toolControls()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                QVERIFY2(inWindow(canvas->toolControls()).contains(inWindow(c)), qPrintable(c->accessibleName()));
        for (size_t i = 0; i < controls.size(); ++i) {
            QVERIFY2(headerRect.contains(inWindow(controls[i])), qPrintable(QString::fromLatin1(controls[i]->metaObject()->className())));
            for (size_t j = i + 1; j < controls.size(); ++j)
                QVERIFY(!inWindow(controls[i]).intersects(inWindow(controls[j])));
        }
        // The publish button shows its word whole or gives it up whole, to its globe.
        PublishButton *publish = canvas->publishButton();
        QVERIFY2(publish->width() >= publish->sizeHint().width() || publish->width() == publish->minimumSizeHint().width(),
                 qPrintable(QString::number(publish->width())));
        // The ··· opens under a click, with every choice of the header's buttons that gave way.
        // The menu runs its own loop while it is open: read and closed from within it.
        QMenu *menu = canvas->toolControls()->moreMenu();
        QStringList items;
        bool opened = false;
        QTimer::singleShot(300, menu, [&] {
            opened = menu->isVisible();
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    items << a->text();
            menu->close();
        });
        // Through the window, as the pointer's: the press opens it, and its loop ends it.
        const QPoint moreAt = more->mapTo(window(), more->rect().center());
        QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, moreAt);
        QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, moreAt);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(opened);
        if (canvas->toolControls()->schemeButton()->isHidden())
            QVERIFY2(items.contains(u"Dark Page"_s) || items.contains(u"Light Page"_s), qPrintable(items.join(u", "_s)));
        if (canvas->toolControls()->commentButton()->isHidden())
            QVERIFY2(items.contains(u"Add Comment"_s) || items.contains(u"Stop Commenting"_s), qPrintable(items.join(u", "_s)));

        // A click on Send All, through the window as the pointer's, reaches it.
        QSignalSpy clicked(sendAll, &QAbstractButton::clicked);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);

        // The column closed from its button: both bars are back on the page, and come back off
        // it as the column opens again.
        views::CommentsButton *commentsButton = canvas->commentsButton();
        QTest::mouseClick(commentsButton, Qt::LeftButton, {}, commentsButton->rect().center());
        QTRY_VERIFY(!canvas->commentsSlot()->column() || !canvas->commentsSlot()->isVisible());
        QTRY_VERIFY(canvas->annotateToolbar()->isVisible() && canvas->zoomBar()->isVisible());
        const QRect page = inWindow(canvas->webView());
        for (QWidget *bar : {static_cast<QWidget *>(canvas->annotateToolbar()), static_cast<QWidget *>(canvas->zoomBar())})
            QVERIFY2(page.contains(inWindow(bar)), qPrintable(bar->accessibleName()));
        QVERIFY(!inWindow(canvas->annotateToolbar()).intersects(inWindow(canvas->zoomBar())));
        QTest::mouseClick(commentsButton, Qt::LeftButton, {}, commentsButton->rect().center());
        QTRY_VERIFY(canvas->commentsSlot()->column() && canvas->commentsSlot()->isVisible());
        QTRY_COMPARE(canvas->annotateToolbar()->isVisible(), false);
    }
};

QTEST_MAIN(TestCanvasFitApp)
#include "test_canvas_fit_app.moc"
