// The shelf's menu-bar item as a tray icon of its own, under trayer on a private Xvfb with
// openbox: its picture, its tooltip, that trayer embeds it, and what left, Ctrl- and right
// clicks do.

#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Palette.h"

#include "WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace quorvel;
using Kind = DockCounts::Kind;
using Dots = std::vector<ShelfMenuBarItem::Dot>;

namespace {

test::WindowManager *desktop = nullptr;

// The tray's own widget that Qt embeds into the tray.
QWidget *embeddedIcon()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys"))
            return w;
    return nullptr;
}

QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// The menu's host, and the verbs the item told.
struct Calls final : ShelfMenuHost {
    int toggles = 0, hides = 0, turnOffs = 0, moveHomes = 0, settings = 0;
    bool open = false;
    std::optional<QKeySequence> shortcut;

    bool shelfPanelIsOpen() const override { return open; }
    std::optional<QKeySequence> shelfToggleShortcut() const override { return shortcut; }
    void count(ShelfMenuVerb verb)
    {
        int *counters[] = {&toggles, &hides, &turnOffs, &moveHomes, &settings};
        ++*counters[int(verb)];
    }
};

QString text(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

QColor at(const QImage &image, qreal x, qreal y) { return image.pixelColor(QPoint(int(x), int(y))); }

} // namespace

Q_DECLARE_METATYPE(Dots)

class TestShelfMenuBar : public QObject {
    Q_OBJECT

private slots:
    void picture_data()
    {
        QTest::addColumn<Dots>("dots");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QList<QColor>>("colours"); // at the centres of the one-by-one dots
        // No session: one grey dot, 10 points, and 8 points each side.
        QTest::newRow("empty") << Dots {} << qreal(26) << QList<QColor> {ui::Palette::menuBarIcon.current()};
        QTest::newRow("three") << Dots {Kind::needsYou, Kind::finished, Kind::working} << qreal(16 + 3 * 10 + 2 * 7)
                               << QList<QColor> {ui::Palette::gold.color(), ui::Palette::green.color(), ui::Palette::blue.color()};
        QTest::newRow("five, idle last") << Dots {Kind::needsYou, Kind::needsYou, Kind::finished, Kind::working, std::nullopt}
                                         << qreal(16 + 5 * 10 + 4 * 7)
                                         << QList<QColor> {ui::Palette::gold.color(), ui::Palette::gold.color(),
                                                           ui::Palette::green.color(), ui::Palette::blue.color(),
                                                           ui::Palette::menuBarIcon.current()};
    }
    void picture()
    {
        QFETCH(Dots, dots);
        QFETCH(qreal, width);
        QFETCH(QList<QColor>, colours);
        const QImage image = ShelfMenuBarItem::picture(dots);
        QCOMPARE(image.width(), int(width));
        for (int i = 0; i < colours.size(); ++i)
            QCOMPARE(at(image, 8 + i * 17 + 5, 11).rgb(), colours[i].rgb());
    }

    void compactPastFive()
    {
        // Six dots: a gold dot with its number, then a blue one with its number, narrower than six dots.
        const Dots dots {Kind::needsYou, Kind::needsYou, Kind::needsYou, Kind::working, Kind::working, Kind::working};
        const QImage image = ShelfMenuBarItem::picture(dots);
        QVERIFY(image.width() < 16 + 6 * 10 + 5 * 7);
        QCOMPARE(at(image, 13, 11).rgb(), ui::Palette::gold.color().rgb());
        // The second dot stands after the first group's number: not where a second dot of the row would be.
        QVERIFY(at(image, 8 + 17 + 5, 11).rgb() != ui::Palette::gold.color().rgb());
        bool blue = false;
        for (int x = 30; x < image.width(); ++x)
            blue = blue || at(image, x, 11).rgb() == ui::Palette::blue.color().rgb();
        QVERIFY(blue);
    }

    void underTheTray()
    {
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        Calls calls;
        ShelfMenuBarItem item(&calls);
        QObject::connect(&item, &ShelfMenuBarItem::verbChosen, [&calls](ShelfMenuVerb verb) { calls.count(verb); });
        QVERIFY(!item.isInstalled());
        item.update({Kind::needsYou, Kind::working}, QStringLiteral("1 needs you · click to open"));
        QVERIFY(item.isInstalled());
        QCOMPARE(item.trayIcon()->toolTip(), QStringLiteral("1 needs you · click to open"));

        // trayer embeds the icon: its window's parent is no longer the root window.
        QPointer<QWidget> icon;
        QVERIFY(test::waitUntil([&] { return (icon = embeddedIcon()) && icon->isVisible(); }));
        const quint32 iconId = quint32(icon->winId());
        QVERIFY(test::waitUntil([&] { return desktop->isEmbedded(iconId); }));
        // The panel's anchor is where the tray put the icon, y-up.
        QRect geometry;
        QVERIFY(test::waitUntil([&] {
            geometry = desktop->xwininfo(iconId).frame;
            return !geometry.isEmpty() && item.anchor() == ShelfWindow::fromQt(QRectF(geometry));
        }));
        QVERIFY2(geometry.top() < 30, qPrintable(text(geometry))); // trayer stands at the top edge

        // A plain left click toggles.
        QVERIFY(desktop->click(geometry.center()));
        QVERIFY(test::waitUntil([&] { return calls.toggles == 1; }));

        // A right click shows the menu, worded for a closed panel.
        QVERIFY(desktop->click(geometry.center(), 3));
        // Mapped by the server too, before a click is sent to one of its entries.
        QVERIFY(test::waitUntil([&] {
            return item.shownMenu() && item.shownMenu()->isVisible() && desktop->xwininfo(quint32(item.shownMenu()->winId())).viewable;
        }));
        QCOMPARE(entryTexts(item.shownMenu()),
                 (QStringList {QStringLiteral("Open Shelf"), QStringLiteral("-"), QStringLiteral("Hide Until Something Needs You"),
                               QStringLiteral("Turn Off Session Shelf"), QStringLiteral("-"), QStringLiteral("Move to Screen Edge"),
                               QStringLiteral("Session Shelf Settings…")}));
        QVERIFY(item.shownMenu()->actions().first()->shortcut().isEmpty());
        // Choosing "Move to Screen Edge" runs its action.
        QMenu *menu = item.shownMenu();
        const QRect entry = menu->actionGeometry(menu->actions().at(5));
        QVERIFY(desktop->click(menu->mapToGlobal(entry.center())));
        QVERIFY(test::waitUntil([&] { return calls.moveHomes == 1; }));
        QVERIFY(test::waitUntil([&] { return !item.shownMenu(); }));
        QCOMPARE(calls.toggles, 1);

        // Ctrl with a left click shows the menu, not the panel; with the panel open it offers to close it.
        calls.open = true;
        calls.shortcut = QKeySequence(QStringLiteral("Ctrl+Shift+Space"));
        item.update({Kind::finished}, QStringLiteral("Nothing needs you · click to open"));
        QCOMPARE(item.trayIcon()->toolTip(), QStringLiteral("Nothing needs you · click to open"));
        QVERIFY(desktop->xdotool({QStringLiteral("mousemove"), QString::number(geometry.center().x()),
                                  QString::number(geometry.center().y()), QStringLiteral("keydown"), QStringLiteral("ctrl"),
                                  QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl")}));
        QVERIFY(test::waitUntil([&] { return item.shownMenu() && item.shownMenu()->isVisible(); }));
        QCOMPARE(item.shownMenu()->actions().first()->text(), QStringLiteral("Close Shelf"));
        QCOMPARE(item.shownMenu()->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Space")));
        QCOMPARE(calls.toggles, 1);
        // Its first entry toggles.
        item.shownMenu()->actions().first()->trigger();
        QCOMPARE(calls.toggles, 2);
        item.shownMenu()->close();
        QVERIFY(test::waitUntil([&] { return !item.shownMenu(); }));

        // Two quick clicks are two toggles, though the second one reaches the icon as a double click.
        QVERIFY(desktop->xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                                  QStringLiteral("20"), QStringLiteral("1")}));
        QVERIFY(test::waitUntil([&] { return calls.toggles == 4; }));

        // Removed, the icon leaves the tray; a later update installs a fresh one.
        item.remove();
        QVERIFY(!item.isInstalled());
        QVERIFY(test::waitUntil([&] { return !embeddedIcon() || !embeddedIcon()->isVisible(); }));
        item.showMenu();
        QVERIFY(!item.shownMenu());
        item.update({}, QStringLiteral("Nothing needs you · click to open"));
        QVERIFY(test::waitUntil([&] { return embeddedIcon() && embeddedIcon()->isVisible(); }));
    }

    void anchorAtThePointerWithoutATray()
    {
        // Without an icon the tray tells no geometry: the pointer stands in, y-up.
        ShelfMenuBarItem item(nullptr);
        QVERIFY(desktop->xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("300")}));
        QVERIFY(test::waitUntil([&] { return QCursor::pos() == QPoint(700, 300); }));
        QCOMPARE(item.anchor(), QRectF(700, 700, 0, 0));
    }
};

int main(int argc, char **argv)
{
    return test::runOnDesktop<TestShelfMenuBar, QApplication>(argc, argv, desktop, true);
}

#include "test_shelf_menubar.moc"
