// Texts shown whole where there is room and, where there is none, cut so that what differs
// stays, in the assembled application at the window's smallest size (a second run does it at
// twice the scale): the command center's heading beside its "···" menu, the Keyboard Shortcuts
// sheet's action names, the address field's "Common" addresses in a narrow toolbox, the
// composer's line while its computer is away, the Published Links sheet's footer, and the
// ports of local pages' tabs side by side, and Add Computer's Wi-Fi way with nothing found.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/CommandCenter/Views/CommandCenterMenu.h"
#include "Features/Keyboard/Views/ShortcutSheet.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Typography.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

QRect inWindow(QWidget *w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

} // namespace

class TestWholeTextsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The application against a computer that offers its typed command center, at the window's
    // smallest size.
    std::unique_ptr<RunningApp> start()
    {
        auto running = std::make_unique<RunningApp>(m_dir->path());
        const QJsonObject daemon {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"voice"_s, 1}, {u"talk"_s, 1}};
        if (!running->start(QJsonArray {standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s)}, std::nullopt, {{u"daemon"_s, daemon}}))
            return nullptr;
        MainWindow *window = running->window();
        window->resize(980, 620);
        if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor([&] { return window->size() == QSize(980, 620); }))
            return nullptr;
        running->state()->selection().setSelection(u"alpha"_s);
        return running;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setReducesMotion(true);
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // The empty thread's heading never runs under the menu in the page's corner, and wraps whole.
    void theCommandCenterHeadingGivesWayToItsMenu()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        running->state()->presentation().setShowsCommandCenter(true);
        QWidget *empty = nullptr;
        CommandCenterMenu *menu = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            for (CommandCenterMenu *m : window->findChildren<CommandCenterMenu *>())
                if (m->isVisible())
                    menu = m;
            return (empty = window->findChild<QWidget *>(u"talk-empty"_s)) && empty->isVisible() && empty->height() > 0 && menu;
        }, 10000);
        QTest::qWait(100);
        saveArtifact(window, u"whole-texts-command-center"_s);
        QVERIFY2(shown, qPrintable(u"empty %1, menu %2"_s.arg(empty ? u"%1 %2x%3"_s.arg(empty->isVisible()).arg(empty->width()).arg(empty->height()) : u"none"_s,
                                                               menu ? QString::number(menu->isVisible()) : u"none"_s)));
        QLabel *heading = nullptr;
        for (QLabel *l : empty->findChildren<QLabel *>())
            if (l->text().startsWith(u"Say what you want done."_s))
                heading = l;
        QVERIFY(heading);
        QVERIFY2(!inWindow(heading).intersects(inWindow(menu)),
                 qPrintable(u"heading at %1,%2 %3x%4 under the menu at %5,%6 %7x%8"_s.arg(inWindow(heading).x()).arg(inWindow(heading).y())
                                .arg(heading->width()).arg(heading->height()).arg(inWindow(menu).x()).arg(inWindow(menu).y())
                                .arg(menu->width()).arg(menu->height())));
        QVERIFY2(heading->height() >= heading->heightForWidth(heading->width()),
                 qPrintable(u"%1 of %2 px"_s.arg(heading->height()).arg(heading->heightForWidth(heading->width()))));
        QVERIFY(window->rect().contains(inWindow(heading)));
    }

    // The sheet is wide enough for every action's name: none is cut.
    void theShortcutSheetShowsEveryNameWhole()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        running->state()->presentation().setShowingShortcuts(true);
        ShortcutSheet *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = window->findChild<ShortcutSheet *>()) && sheet->isVisible(), 10000);
        QTest::qWait(100);
        saveArtifact(window, u"whole-texts-shortcuts"_s);
        QStringList cut;
        int names = 0;
        for (ui::ElidedLabel *title : sheet->findChildren<ui::ElidedLabel *>()) {
            if (!title->isVisible())
                continue;
            ++names;
            if (title->shownText() != title->text())
                cut << u"\"%1\" shows \"%2\" (%3 px wide, asking %4)"_s.arg(title->text(), title->shownText()).arg(title->width()).arg(title->sizeHint().width());
        }
        QVERIFY(names > 10);
        QWidget *card = sheet->findChild<QWidget *>(u"shortcutSheetCard"_s);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n') + u"\ncard %1 wide, needing %2, in a window %3 wide"_s.arg(card->width())
                                                              .arg(card->layout()->sizeHint().width()).arg(window->width())));
    }

    // The four local addresses differ only by their port: in a narrow toolbox each keeps its host
    // and port, and the rows still tell them apart.
    void theCommonAddressesKeepTheirPorts()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        running->state()->toolbox()->showTool(Tool::browser);
        BrowserAddressBar *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = window->findChild<BrowserAddressBar *>()) && bar->isVisible(), 10000);
        QTest::mouseClick(bar->field(), Qt::LeftButton);
        BrowserSuggestionList *list = bar->list();
        QTRY_VERIFY(list->isVisible() && !list->rows().empty());
        // As narrow as the toolbox leaves it at this size, and a little wider.
        for (const int width : {list->width(), 260}) {
            list->resize(width, list->height());
            QStringList shown;
            QStringList lost;
            for (const BrowserSuggestionList::Row &row : list->rows()) {
                if (!row.suggestion.isCommon)
                    continue;
                const QString title = list->shownTitle(row);
                const QUrl url = row.suggestion.url;
                shown << title;
                // Host and port where they fit beside the row's icon; the port always.
                const QString kept = url.host() + u':' + QString::number(url.port());
                const bool fits = QFontMetricsF(ui::Typography::monoMedium.font()).horizontalAdvance(kept) <= row.rect.width() - 54;
                if (!title.endsWith(u':' + QString::number(url.port())) || (fits && !title.contains(kept)))
                    lost << u"\"%1\" for %2 at %3 px"_s.arg(title, url.toString()).arg(width);
            }
            QCOMPARE(shown.size(), 4);
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(u'\n')));
            QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), 4);
            saveArtifact(window, u"whole-texts-common-%1"_s.arg(width));
        }
    }

    // Two local pages' tabs side by side in the toolbox, as a page that opened another leaves
    // them: each keeps its port whole, so the two read apart.
    void theLocalPagesTabsKeepTheirPorts()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        Application *state = running->state();
        const QString group = u"web-shop"_s;
        const ToolTab first = state->toolbox()->newBrowser(group);
        const ToolTab second = state->toolbox()->newBrowser(group);
        state->browsers()->setURL(QUrl(u"http://localhost:3000/"_s), first.id, group);
        state->browsers()->setURL(QUrl(u"http://localhost:3010/"_s), second.id, group);
        const auto tabOf = [&](const ToolTab &tab) -> ToolTabView * {
            for (ToolTabView *v : window->findChildren<ToolTabView *>())
                if (v->isVisible() && v->tab() == tab)
                    return v;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tabOf(first) && tabOf(second), 10000);
        QTRY_VERIFY(tabOf(first)->content().secondary == std::optional<QString>(u":3000"_s));
        QTRY_VERIFY(tabOf(second)->content().secondary == std::optional<QString>(u":3010"_s));
        QTest::qWait(100);
        saveArtifact(window, u"whole-texts-local-tabs"_s);
        bool read = false;
        for (const auto &[tab, port] : {std::pair {first, u":3000"_s}, std::pair {second, u":3010"_s}}) {
            ToolTabView *v = tabOf(tab);
            if (v->isCompact())
                continue; // an icon alone; its tip holds the title
            read = true;
            QVERIFY2(v->shownSecondary() == std::optional<QString>(port),
                     qPrintable(u"\"%1\" \"%2\" at %3 px"_s.arg(v->shownTitle(), v->shownSecondary().value_or(u"(none)"_s)).arg(v->width())));
        }
        QVERIFY(read);
    }

    // Add Computer on this Wi-Fi with nothing found: the way's page is as tall as its lines,
    // each shown whole, with no empty room under them.
    void theWifiWayIsSizedToWhatItSays()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        running->state()->presentation().setAddingComputer(true);
        QWidget *spinner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == u"LookingSpinner"_s && w->window()->isVisible())
                    spinner = w;
            return spinner != nullptr;
        }(), 10000);
        QWidget *page = spinner->parentWidget();
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        QVERIFY(stack);
        QTest::qWait(150);
        saveArtifact(spinner->window(), u"whole-texts-wifi"_s);
        QLabel *last = nullptr;
        for (QLabel *l : page->findChildren<QLabel *>())
            if (l->isVisible() && l->text().startsWith(u"Not here?"_s))
                last = l;
        QVERIFY(last);
        QVERIFY2(last->height() >= last->heightForWidth(last->width()),
                 qPrintable(u"%1 of %2 px"_s.arg(last->height()).arg(last->heightForWidth(last->width()))));
        const int room = page->height() - (last->mapTo(page, QPoint(0, last->height())).y());
        QVERIFY2(room <= 8, qPrintable(u"%1 px empty under the last line of a %2 px page"_s.arg(room).arg(page->height())));
        Q_UNUSED(window);
    }

    // Away from its computer, the composer says so in the window's own words, whole: the
    // field takes the lines its sentence needs in a narrow pane.
    void theOfflineComposerLineIsWhole()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        views::ComposerTextEdit *field = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (views::PaneComposer *c : window->findChildren<views::PaneComposer *>())
                if (c->isVisible() && c->textField()->objectName() == u"composer-alpha"_s)
                    field = c->textField();
            return field != nullptr;
        }(), 10000);
        running->service()->stop();
        const QString words = u"Not connected \u00B7 sends when the computer is back"_s;
        QTRY_COMPARE_WITH_TIMEOUT(field->placeholder(), words, 15000);
        QTest::qWait(100);
        saveArtifact(window, u"whole-texts-offline-composer"_s);
        QCOMPARE(field->shownPlaceholder(), words);
        const QFontMetrics fm(field->font());
        const int needed = fm.boundingRect(QRect(0, 0, field->viewport()->width() - 2, 1 << 20), Qt::TextWordWrap, words).height();
        QVERIFY2(field->viewport()->height() >= needed,
                 qPrintable(u"%1 px tall for %2 px of words at %3 px wide"_s.arg(field->viewport()->height()).arg(needed).arg(field->viewport()->width())));
    }

    // The sheet's footer is a sentence: no markup characters, and every line of it shown.
    void thePublishedLinksFooterIsWhole()
    {
        auto running = start();
        QVERIFY(running);
        MainWindow *window = running->window();
        running->state()->presentation().setShowingPublishedLinks(true);
        QLabel *footer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QLabel *l : window->findChildren<QLabel *>(u"footer"_s))
                if (l->isVisible())
                    footer = l;
            return footer != nullptr;
        }(), 10000);
        QTest::qWait(100);
        saveArtifact(window, u"whole-texts-published-links"_s);
        QCOMPARE(footer->text(), u"Kept by Quorvel on this computer, so \u201Cquorvel publish\u201D in a terminal lists the same."_s);
        QVERIFY(!footer->text().contains(u'`'));
        QVERIFY2(footer->height() >= footer->heightForWidth(footer->width()),
                 qPrintable(u"%1 of %2 px"_s.arg(footer->height()).arg(footer->heightForWidth(footer->width()))));
        QVERIFY(window->rect().contains(inWindow(footer)));
    }
};

QTEST_MAIN(TestWholeTextsApp)
#include "test_whole_texts_app.moc"
