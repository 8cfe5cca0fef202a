// Publishing a canvas in the assembled application against the stand-in service, with the
// mouse: while the service holds its answer the popover works and the button shows no link;
// once it answers, the button shows its progress mark for as long as the stand-in keeps the
// upload going, and drops it when the link is live. The canvas tab then carries the published
// mark, and the badge of the comments a reviewer posts on the share port, each with its tip.
// A second canvas of the group gets its own link; a publish never answered says so; Open in
// the published links with no web browser says so.

#include "PublishedCanvasApp.h"
#include "App/Presentation.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"

#include "App/CanvasOverlays.h"
#include "App/CommentsController.h"
#include "App/CanvasController.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Publishing/Model/PublishWording.h"
#include "Features/Publishing/Views/PublishedLinksSheet.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Appearance.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString &kGroup = PublishedCanvasApp::kGroup;
const ToolTab &kCanvasTab = PublishedCanvasApp::kCanvas;

QWidget *tipWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestPublishingApp : public QObject {
    Q_OBJECT

    PublishedCanvasApp m_app;

    Application *state() const { return m_app.state(); }
    QString canvasFolder() const { return m_app.canvasFolder(); }
    void control(const QString &path, const QJsonObject &body) { m_app.running()->service()->standin().control("POST", path, body); }
    int received(const QString &type) const
    {
        int n = 0;
        for (const QJsonValue &v : m_app.running()->receivedFrames())
            n += v.toObject().value(QLatin1String("type")).toString() == type;
        return n;
    }
    CanvasPane *pane() const { return m_app.pane(); }
    ToolTabView *canvasTab() const { return m_app.tabView(kCanvasTab); }
    static ui::MiniSpinner *progressOf(QWidget *button)
    {
        return button->findChild<ui::MiniSpinner *>(u"PublishProgress"_s, Qt::FindDirectChildrenOnly);
    }
    static bool showsProgress(QWidget *button) { return progressOf(button) && progressOf(button)->isVisible(); }
    // The tip that comes up where the pointer rests, through the application's tooltip timer.
    static QString tipAfterHovering(QWidget *widget, QPoint at)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
            return u"(the last tip stayed)"_s;
        QTest::mouseMove(widget, at - QPoint(0, 6));
        QTest::mouseMove(widget, at);
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
            return {};
        return QToolTip::text();
    }
    QString shareUrlPosted(const QString &name, const QString &text)
    {
        const auto link = state()->links().localLink()->client<MacPublishing>()->link(canvasFolder());
        if (!link)
            return u"not published"_s;
        const Posted posted = postComment(link->url, reviewerComment(name, text, {{u"anchor"_s, QJsonObject {{u"kind"_s, u"board"_s},
                                                                                                            {u"file"_s, u"R1 A.html"_s},
                                                                                                            {u"x"_s, 0.4}, {u"y"_s, 0.3}}}}));
        return posted.status == 201 ? QString() : u"refused: "_s + QString::number(posted.status);
    }

    static ui::CapsuleButton *capsule(QWidget *root, const QString &text)
    {
        for (ui::CapsuleButton *b : root->findChildren<ui::CapsuleButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }
    static bool showsLine(QWidget *root, const QString &text)
    {
        for (QLabel *l : root->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == text)
                return true;
        return false;
    }
    // A new canvas of the group, in front, with its publish popover opened by a click.
    PublishPopover *openNewCanvasPopover(QString *folder)
    {
        const auto tab = state()->canvases()->addCanvas(kGroup);
        if (!tab || !tab->canvasId())
            return nullptr;
        *folder = canvasFolder() + u"/"_s + kGroup + u"/"_s + *tab->canvasId();
        PublishButton *button = nullptr;
        if (!QTest::qWaitFor([&] {
                CanvasPane *p = pane();
                button = p ? p->publishButton() : nullptr;
                return button && button->isEnabled() && button->text() == u"Publish"_s && p->isAncestorOf(button);
            }, 10000))
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return button->popover() && button->popover()->isVisible(); }, 5000))
            return nullptr;
        return button->popover();
    }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        CANVAS_STEP(m_app.open({.boards = {{u"R1 A.html"_s, u"A"_s}}, .size = QSize(1500, 950)}));
    }
    void cleanupTestCase()
    {
        QToolTip::hideText();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        m_app.stop();
    }

    void uploadingShowsTheProgressMark()
    {
        QPointer<PublishButton> button = pane()->publishButton();
        QCOMPARE(button->text(), u"Publish"_s);
        QVERIFY(!showsProgress(button));
        // The service keeps the upload going, and its answer back until the test lets it go.
        control(u"/test/publish"_s, {{u"uploads"_s, u"held"_s}});
        control(u"/test/hold"_s, {{u"types"_s, QJsonArray {u"publish.canvas"_s}}});

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        QPointer<PublishPopover> popover = button->popover();
        ui::CapsuleButton *publish = nullptr;
        for (ui::CapsuleButton *b : popover->findChildren<ui::CapsuleButton *>())
            if (b->text() == u"Publish"_s && b->isVisible())
                publish = b;
        QVERIFY(publish && publish->isEnabled());
        QTest::mouseClick(publish, Qt::LeftButton);
        QTRY_COMPARE(received(u"publish.canvas"_s), 1);
        // Asked, not answered: the popover works, the button knows of no link yet.
        QVERIFY(popover->isWorking());
        QVERIFY(!publish->isEnabled());
        QCOMPARE(button->text(), u"Publish"_s);
        QVERIFY(!showsProgress(button));

        // Answered: the link is uploading; the button says so with its mark after the word.
        control(u"/test/hold"_s, {{u"types"_s, QJsonArray {}}});
        QTRY_VERIFY_WITH_TIMEOUT(showsProgress(button), 10000);
        QCOMPARE(button->text(), u"Published"_s);
        QTRY_VERIFY(!popover->isWorking());
        bool uploadingWord = false;
        for (QLabel *l : popover->findChildren<QLabel *>())
            uploadingWord |= l->isVisible() && l->text() == u"Uploading\u2026"_s;
        QVERIFY(uploadingWord);
        QPointer<ui::MiniSpinner> mark = progressOf(button);
        // In the room the button keeps for it, once the bar has laid the wider button out.
        QTRY_VERIFY2(mark->geometry().left() > 26 && mark->geometry().right() < button->width() - 9,
                     qPrintable(QStringLiteral("mark %1..%2 in %3").arg(mark->geometry().left()).arg(mark->geometry().right()).arg(button->width())));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(100);
            QWidget *header = button->parentWidget();
            const QImage shot = picture(header);
            QVERIFY(inkedPixels(shot, header, mark, ui::Palette::inkMuted.current()) > 8);
            QVERIFY(inkedPixels(shot, header, button, ui::Palette::green.color(), QRect(26, 6, mark->x() - 32, 16)) > 30);
            saveArtifact(header, scheme == ui::ColorScheme::light ? u"canvas-publish-uploading-light"_s : u"canvas-publish-uploading-dark"_s);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        // Still uploading a while later: the mark stays as long as the link's state says so.
        QTest::qWait(1000);
        QVERIFY(showsProgress(button));

        // The upload done, the link is live and the mark goes.
        control(u"/test/publish"_s, {{u"uploads"_s, u"run"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(!showsProgress(button), 10000);
        QCOMPARE(button->text(), u"Published"_s);
        QCOMPARE(state()->links().localLink()->client<MacPublishing>()->link(canvasFolder())->state, PublishState::live);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
    }

    void theTabsMarksCarryTheirTips()
    {
        QTRY_VERIFY_WITH_TIMEOUT(canvasTab() && canvasTab()->content().published, 10000);
        QPointer<ToolTabView> tab = canvasTab();
        QVERIFY(tab->marks().published);
        QCOMPARE(tipAfterHovering(tab, tab->marks().published->center().toPoint()), u"Published to a secret link"_s);
        if (QWidget *tip = tipWindow())
            saveArtifact(tip, u"tool-tab-published-tip"_s);

        // A reviewer comments on the share page: one unread comment, then two.
        QCOMPARE(shareUrlPosted(u"Ann"_s, u"Make the logo bigger"_s), QString());
        QTRY_COMPARE_WITH_TIMEOUT(tab->content().comments, 1, 10000);
        QVERIFY(tab->marks().comments);
        QCOMPARE(tipAfterHovering(tab, tab->marks().comments->center().toPoint()), u"1 new comment on the share link"_s);
        QCOMPARE(shareUrlPosted(u"Bo"_s, u"And the footer darker"_s), QString());
        QTRY_COMPARE_WITH_TIMEOUT(tab->content().comments, 2, 10000);
        QCOMPARE(tipAfterHovering(tab, tab->marks().comments->center().toPoint()), u"2 new comments on the share link"_s);
        if (QWidget *tip = tipWindow())
            saveArtifact(tip, u"tool-tab-comments-tip"_s);
        // The published mark keeps its own tip beside the badge.
        QCOMPARE(tipAfterHovering(tab, tab->marks().published->center().toPoint()), u"Published to a secret link"_s);
        QToolTip::hideText();

        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(100);
            QWidget *strip = tab->parentWidget();
            const QImage shot = picture(strip);
            QVERIFY(inkedPixels(shot, strip, tab, ui::Palette::green.color(), tab->marks().published->toAlignedRect()) > 8);
            const QPointF pill(tab->marks().comments->left() + 2.5, tab->marks().comments->center().y());
            QVERIFY(colourDistance(colourAt(shot, strip, tab, pill), ui::Palette::blue.color()) < 30);
            saveArtifact(strip, scheme == ui::ColorScheme::light ? u"canvas-tab-marks-light"_s : u"canvas-tab-marks-dark"_s);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
    // A second canvas of the group gets a link of its own, and the first keeps its link.
    void eachCanvasGetsItsOwnLink()
    {
        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        const auto first = publishing->link(canvasFolder());
        QVERIFY(first);
        QString folder;
        QPointer<PublishPopover> popover = openNewCanvasPopover(&folder);
        QVERIFY(popover);
        QVERIFY(!publishing->link(folder));
        QVERIFY(capsule(popover, u"Publish"_s));
        QTest::mouseClick(capsule(popover, u"Publish"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(publishing->link(folder), 10000);
        const PublishedLink second = *publishing->link(folder);
        QVERIFY(second.token != first->token);
        QVERIFY(second.url != first->url);
        // The popover turns into the published form, showing the new link's address.
        QTRY_VERIFY(!popover->isWorking());
        QTRY_VERIFY(capsule(popover, u"Open"_s));
        QVERIFY(!popover->problem());
        QVERIFY([&] {
            for (auto *l : popover->findChildren<ui::ElidedLabel *>())
                if (l->isVisible() && l->text() == PublishWording::shownAddress(second.url))
                    return true;
            return false;
        }());
        const auto firstNow = publishing->link(canvasFolder());
        QVERIFY(firstNow);
        QCOMPARE(firstNow->token, first->token);
        QCOMPARE(firstNow->url, first->url);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
    }

    // File ▸ Published Links…: the two canvases of the group, published under its one name, each
    // say which canvas they are, and each row's ··· menu is in the accessibility tree with its
    // name, as a screen reader walks it from the sheet.
    void theSheetTellsCanvasesApartAndNamesItsMenus()
    {
        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        QTRY_VERIFY_WITH_TIMEOUT(publishing->links() && publishing->links()->size() >= 2, 10000);
        QAction *item = m_app.running()->menuItem(u"Published Links\u2026"_s);
        QVERIFY(item && item->isEnabled());
        item->trigger();
        PublishedLinksSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = m_app.running()->window()->findChild<PublishedLinksSheet *>()) && sheet->isVisible());
        QStringList titles;
        QTRY_VERIFY(([&] {
            titles.clear();
            for (auto *l : sheet->findChildren<ui::ElidedLabel *>(u"title"_s))
                if (l->isVisible())
                    titles << l->text();
            return titles.size() == int(publishing->links()->size());
        }()));
        QCOMPARE(titles.size(), QSet<QString>(titles.begin(), titles.end()).size());
        // The tree a screen reader walks, from the sheet's window down.
        QStringList menus;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
            if (!face)
                return;
            if (face->role() == QAccessible::ButtonMenu && !face->state().invisible)
                menus << face->text(QAccessible::Name);
            for (int i = 0; i < face->childCount(); ++i)
                walk(face->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(sheet->window()));
        QVERIFY2(menus.count(u"More"_s) >= int(publishing->links()->size()), qPrintable(menus.join(u", "_s)));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
    }

    // The comments column open in a toolbox too narrow for it and the page side by side: the
    // column floats over the page, which keeps the width of its boards; the annotate toolbar
    // never lies over the column (it gives way while the page's room beside the column is
    // narrower than it), and with the column closed it keeps every tool inside the pane, Hand
    // and Pen at its left included.
    void aNarrowPaneKeepsItsToolsAndItsBoards()
    {
        const auto link = state()->links().localLink()->client<MacPublishing>()->link(canvasFolder());
        QVERIFY(link);
        state()->browsers()->show(kCanvasTab, kGroup);
        CanvasPane *p = nullptr;
        QTRY_VERIFY((p = pane()));
        state()->comments()->toggleCommentsColumn(link->token);
        QTRY_VERIFY(p->commentsSlot()->isVisible() && p->commentsSlot()->sizeHint().width() > 0);
        const QSize was = m_app.running()->window()->size();
        m_app.running()->window()->resize(980, 620);
        QTRY_VERIFY(p->width() < 300 + leastPageWidth);
        QTest::qWait(200);
        AnnotateToolbar *bar = p->annotateToolbar();
        const QRect column = p->commentsSlot()->geometry();
        QVERIFY2(!bar->isVisible() || !bar->geometry().intersects(column),
                 qPrintable(QStringLiteral("bar at %1 width %2 over a column at %3").arg(bar->x()).arg(bar->width()).arg(column.x())));
        QCOMPARE(bar->isVisible(), column.left() - p->webView()->x() >= bar->width());
        QWidget *page = p->webView();
        QVERIFY(page);
        QVERIFY2(page->width() >= std::min(leastPageWidth, p->width()), qPrintable(QString::number(page->width())));
        QVERIFY(p->commentsSlot()->geometry().right() < p->width() + 1);
        state()->comments()->toggleCommentsColumn(link->token);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->x() >= 0 && bar->geometry().right() < p->width(), qPrintable(QStringLiteral("bar at %1 width %2 in a pane %3 wide").arg(bar->x()).arg(bar->width()).arg(p->width())));
        m_app.running()->window()->resize(was);
    }

    // A publish whose answer never comes says so in the popover once the answer time is up.
    void aPublishWithoutAnswerSaysSo()
    {
        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        const auto timeout = publishing->answerTimeout();
        publishing->setAnswerTimeout(std::chrono::milliseconds(1500));
        // The upload held too: no list of the service's own comes meanwhile.
        control(u"/test/publish"_s, {{u"uploads"_s, u"held"_s}});
        control(u"/test/hold"_s, {{u"types"_s, QJsonArray {u"publish.canvas"_s}}});
        QString folder;
        QPointer<PublishPopover> popover = openNewCanvasPopover(&folder);
        QVERIFY(popover);
        QTRY_VERIFY(capsule(popover, u"Publish"_s));
        QTest::mouseClick(capsule(popover, u"Publish"_s), Qt::LeftButton);
        QVERIFY(popover && popover->isWorking());
        const QString said = FeatureFailure::noAnswer(publishing->mac()).sentence();
        QTRY_COMPARE_WITH_TIMEOUT(popover->problem(), std::optional<QString>(said), 10000);
        QVERIFY(!popover->isWorking());
        QTRY_VERIFY(showsLine(popover, said));
        QVERIFY(capsule(popover, u"Publish"_s) && capsule(popover, u"Publish"_s)->isEnabled());
        // The late answer still brings the link.
        control(u"/test/hold"_s, {{u"types"_s, QJsonArray {}}});
        control(u"/test/publish"_s, {{u"uploads"_s, u"run"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(publishing->link(folder), 10000);
        publishing->setAnswerTimeout(timeout);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
    }
    // File ▸ Published Links…, a link's ▸ Open, on a computer with no web browser: the sheet
    // says so where the person asked, whether no opener is on the path or the desktop's opener
    // starts and finds no browser to hand the address to.
    void openWithoutABrowserSaysSo_data()
    {
        QTest::addColumn<bool>("withOpener");
        QTest::newRow("no opener on the path") << false;
        QTest::newRow("an opener and no browser") << true;
    }
    void openWithoutABrowserSaysSo()
    {
        QFETCH(bool, withOpener);
        const auto first = state()->links().localLink()->client<MacPublishing>()->link(canvasFolder());
        QVERIFY(first);
        QTRY_COMPARE_WITH_TIMEOUT(state()->links().localLink()->client<MacPublishing>()->link(canvasFolder())->state, PublishState::live, 10000);
        QAction *item = m_app.running()->menuItem(u"Published Links\u2026"_s);
        QVERIFY(item && item->isEnabled());
        item->trigger();
        PublishedLinksSheet *sheet = nullptr;
        QTRY_VERIFY([&] {
            for (PublishedLinksSheet *s : m_app.running()->window()->findChildren<PublishedLinksSheet *>())
                if (s->isVisible())
                    sheet = s;
            return sheet != nullptr;
        }());
        QWidget *row = nullptr;
        QTRY_VERIFY((row = sheet->findChild<QWidget *>(u"row-"_s + first->token)) && row->isVisible());
        auto *more = row->findChild<QToolButton *>(u"more"_s);
        QVERIFY(more);
        // No program on the path opens addresses, or xdg-open does and the desktop names no
        // program for web addresses; and no browser is named.
        QTemporaryDir emptyPath;
        QTemporaryDir noApplications;
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] : {std::pair {"PATH", path}, std::pair {"BROWSER", browser}, std::pair {"DISPLAY", display},
                                              std::pair {"XDG_DATA_DIRS", dataDirs}, std::pair {"XDG_CONFIG_DIRS", configDirs}})
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
        });
        if (withOpener) {
            QVERIFY(!QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty());
            qputenv("XDG_DATA_DIRS", noApplications.path().toUtf8());
            qputenv("XDG_CONFIG_DIRS", noApplications.path().toUtf8());
            qunsetenv("DISPLAY");
        } else {
            qputenv("PATH", emptyPath.path().toUtf8());
        }
        qunsetenv("BROWSER");
        QMenu *menu = more->menu();
        QVERIFY(menu);
        QTimer::singleShot(0, menu, [menu] {
            for (QAction *a : menu->actions())
                if (a->text() == u"Open"_s) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
        });
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(showsLine(sheet, u"No web browser could open the link. Copy it instead."_s), 10000);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QTRY_VERIFY(!state()->presentation().isShowingPublishedLinks());
    }
};

QTEST_MAIN(TestPublishingApp)
#include "test_publishing_app.moc"
