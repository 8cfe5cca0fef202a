// The shelf's window traits on a real X server under openbox: where a strip window stands, that
// it stays above, on every desktop, out of the taskbar and without the focus; that a panel
// takes the keyboard with the user time it is given; and that a click on another client's
// window is seen as another application becoming active.

#include "Features/Shelf/Views/ShelfStripView.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Controls/Compositing.h"
#include "UI/Palette.h"

#include "FloatingTraits.h"
#include "WindowManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quorvel;

namespace {

test::WindowManager *desktop = nullptr;

quint32 idOf(QWidget *w) { return quint32(w->winId()); }

bool viewable(QWidget *w) { return desktop->xwininfo(idOf(w)).viewable; }

// A plain window of the given size carrying the strip's or the notice's traits.
std::unique_ptr<QWidget> floatingWindow(const QSize &size)
{
    auto w = std::make_unique<QWidget>();
    w->resize(size);
    ShelfWindow::apply(w.get(), ShelfWindow::Kind::floating);
    return w;
}

struct Panel {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPointer<QLineEdit> field;
    Panel()
    {
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        layout->addWidget(field);
        window->resize(400, 120);
        ShelfWindow::apply(window.get(), ShelfWindow::Kind::panel);
        window->setFocusProxy(field);
    }
};

// The panel's user time, on the window or on the window Qt keeps it on.
std::optional<quint32> userTime(quint32 window)
{
    if (const auto timeWindow = desktop->xpropNumber(window, QStringLiteral("_NET_WM_USER_TIME_WINDOW")); timeWindow && *timeWindow)
        if (const auto t = desktop->xpropNumber(*timeWindow, QStringLiteral("_NET_WM_USER_TIME")))
            return t;
    return desktop->xpropNumber(window, QStringLiteral("_NET_WM_USER_TIME"));
}

} // namespace

class TestShelfWindows : public QObject {
    Q_OBJECT

private slots:
    void conversion_data()
    {
        QTest::addColumn<QRectF>("up");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<QRectF>("qt");
        QTest::addColumn<QRect>("window");
        // The strip at the right edge of a 1440 × 900 screen whose menu bar takes 25 points.
        QTest::newRow("strip at the right edge") << QRectF(1406, 402.5, 28, 120) << qreal(900) << QRectF(1406, 377.5, 28, 120)
                                                 << QRect(1406, 378, 28, 120);
        QTest::newRow("at the bottom") << QRectF(0, 0, 100, 10) << qreal(1000) << QRectF(0, 990, 100, 10) << QRect(0, 990, 100, 10);
        QTest::newRow("under the top") << QRectF(318, 908, 60, 26) << qreal(1000) << QRectF(318, 66, 60, 26) << QRect(318, 66, 60, 26);
        QTest::newRow("a screen above the primary") << QRectF(0, 1000, 1600, 800) << qreal(1000) << QRectF(0, -800, 1600, 800) << QRect(0, -800, 1600, 800);
    }
    void conversion()
    {
        QFETCH(QRectF, up);
        QFETCH(qreal, bottom);
        QFETCH(QRectF, qt);
        QFETCH(QRect, window);
        QCOMPARE(ShelfWindow::toQtWindow(up, bottom), window);
        QCOMPARE(ShelfWindow::toQt(up, bottom), qt);
        QCOMPARE(ShelfWindow::fromQt(qt, bottom), up);
        QCOMPARE(ShelfWindow::pointFromQt(qt.bottomLeft(), bottom), up.topLeft());
    }

    void screenFrames()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // Xvfb's one screen of 1600 × 1000, with no panel reserving room under openbox.
        QCOMPARE(ShelfWindow::frame(screen), QRectF(0, 0, 1600, 1000));
        QCOMPARE(ShelfWindow::visibleFrame(screen), QRectF(0, 0, 1600, 1000));
    }

    void stripTraits()
    {
        auto strip = floatingWindow({28, 120});
        // y-up (1500, 400): 1000 − 400 − 120 = 480 from the top in X.
        ShelfWindow::setFrame(strip.get(), QRectF(1500, 400, 28, 120));
        ShelfWindow::show(strip.get());
        const quint32 id = idOf(strip.get());
        QVERIFY(test::waitUntil([&] { return viewable(strip.get()); }));
        QVERIFY(test::waitUntil([&] { return desktop->xwininfo(id).frame == QRect(1500, 480, 28, 120); }));
        checkFloating(id);
        if (QTest::currentTestFailed())
            return;

        // A click on it leaves the keyboard where it was.
        const quint32 focusBefore = desktop->inputFocus();
        QVERIFY(desktop->click({1514, 540}));
        QVERIFY(desktop->xdotool({QStringLiteral("sleep"), QStringLiteral("0.2")}));
        QCoreApplication::processEvents();
        QVERIFY(desktop->inputFocus() != id);
        QCOMPARE(desktop->inputFocus(), focusBefore);

        // The window manager drops the states when the window is withdrawn; showing again brings them back.
        strip->hide();
        QVERIFY(test::waitUntil([&] { return !viewable(strip.get()); }));
        ShelfWindow::show(strip.get());
        QVERIFY(test::waitUntil([&] { return viewable(strip.get()); }));
        checkFloating(id);
        if (QTest::currentTestFailed())
            return;

        // Hidden and shown again at once, before the window manager has read the withdrawal: it
        // erases the state written for the new mapping, whenever it comes to read it, and the
        // window asks for it again.
        for (int i = 0; i < 10; ++i) {
            strip->hide();
            ShelfWindow::show(strip.get());
            QVERIFY(test::waitUntil([&] { return viewable(strip.get()); }));
            checkFloating(id);
            if (QTest::currentTestFailed())
                return;
        }
        // However late a loaded window manager reads the withdrawal and the new mapping (here it
        // is held through both, past any while the window might keep its traits for), the
        // window has them once it is managed again.
        QVERIFY(desktop->holdWindowManager(true));
        const auto letGo = qScopeGuard([] { desktop->holdWindowManager(false); });
        strip->hide();
        ShelfWindow::show(strip.get());
        QTest::qWait(5000);
        QVERIFY(desktop->holdWindowManager(false));
        QVERIFY(test::waitUntil([&] { return viewable(strip.get()); }));
        checkFloating(id);
    }

    // Without a compositor the strip window takes its capsule's shape: over a red window its
    // corners show the red beneath, not black, and inside its edge the capsule's fill.
    void stripCornersShowWhatLiesUnder()
    {
        QVERIFY(!ui::compositingManagerRuns());
        QWidget under;
        under.setAutoFillBackground(true);
        QPalette ground = under.palette();
        ground.setColor(QPalette::Window, Qt::red);
        under.setPalette(ground);
        under.setGeometry(1300, 300, 200, 300);
        under.show();
        QVERIFY(test::waitUntil([&] { return viewable(&under); }));
        ShelfStripView strip(nullptr);
        DockCounts counts;
        counts.working = 2;
        counts.needsYou = 1;
        strip.set(counts, true);
        ShelfWindow::apply(&strip, ShelfWindow::Kind::floating);
        ShelfWindow::setFrame(&strip, QRectF(1380, 1000 - 400 - strip.height(), strip.width(), strip.height()));
        ShelfWindow::show(&strip);
        QVERIFY(test::waitUntil([&] { return viewable(&strip); }));
        QVERIFY(!strip.mask().isEmpty());
        QVERIFY(!strip.mask().contains(QPoint(0, 0)));
        QVERIFY(strip.mask().contains(QPoint(strip.width() / 2, strip.height() / 2)));
        QImage shot;
        const QPoint at = strip.mapToGlobal(QPoint(0, 0));
        QVERIFY(test::waitUntil([&] {
            QCoreApplication::processEvents();
            shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), strip.width(), strip.height()).toImage();
            return !shot.isNull() && shot.pixelColor(0, 0) == QColor(Qt::red);
        }));
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::red));
        QVERIFY2(shot.pixelColor(strip.width() - 1, strip.height() - 1) == QColor(Qt::red),
                 qPrintable(QStringLiteral("strip at %1,%2 %3x%4, mask %5").arg(at.x()).arg(at.y()).arg(strip.width()).arg(strip.height())
                                .arg(strip.mask().contains(QPoint(strip.width() - 1, strip.height() - 1)))));
        // Inside its edge the capsule's own fill.
        QCOMPARE(shot.pixelColor(strip.width() / 2, 3).rgb(), ui::Palette::raised.current().rgb());
    }

    void dragOnAFloatingWindow()
    {
        // A press on the strip and a drag away: the window sees the press, the moves and the
        // release at the pointer's screen places, although it never takes the focus.
        struct Recorder : QObject {
            std::optional<QPoint> pressed, released;
            int moves = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseButtonPress)
                    pressed = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
                else if (e->type() == QEvent::MouseMove)
                    ++moves;
                else if (e->type() == QEvent::MouseButtonRelease)
                    released = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
                return false;
            }
        } recorder;
        auto strip = floatingWindow({60, 26});
        strip->installEventFilter(&recorder);
        ShelfWindow::setFrame(strip.get(), QRectF(800, 474, 60, 26)); // X: (800, 500)
        ShelfWindow::show(strip.get());
        QVERIFY(test::waitUntil([&] { return viewable(strip.get()); }));
        QVERIFY(test::waitUntil([&] { return desktop->xwininfo(idOf(strip.get())).frame == QRect(800, 500, 60, 26); }));
        QVERIFY(desktop->drag({830, 513}, {900, 100}));
        QVERIFY(test::waitUntil([&] { return recorder.released.has_value(); }));
        QCOMPARE(recorder.pressed, std::optional<QPoint>(QPoint(830, 513)));
        QCOMPARE(recorder.released, std::optional<QPoint>(QPoint(900, 100)));
        QVERIFY(recorder.moves >= 1);
        QVERIFY(desktop->inputFocus() != idOf(strip.get()));
    }

    void panelTakesKeyboard()
    {
        Panel panel;
        ShelfWindow::setFrame(panel.window.get(), QRectF(1000, 400, 400, 120));
        ShelfWindow::show(panel.window.get());
        const quint32 id = idOf(panel.window.get());
        QVERIFY(test::waitUntil([&] { return viewable(panel.window.get()); }));
        const quint32 time = desktop->serverTime();
        QVERIFY(time != 0);
        ShelfWindow::takeKeyboard(panel.window.get(), time);
        QVERIFY(test::waitUntil([&] { return desktop->activeWindow() == id; }));
        QVERIFY(test::waitUntil([&] { return QApplication::focusWidget() == panel.field.data(); }));
        QCOMPARE(userTime(id), std::optional<quint32>(time));
        QVERIFY(sticky(id));
        const QStringList state = desktop->netWmState(id);
        QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

        // Typing reaches the panel's field.
        QVERIFY(desktop->key(QStringLiteral("h")));
        QVERIFY(test::waitUntil([&] { return panel.field->text() == QStringLiteral("h"); }));
        panel.window->hide();
    }

    void clickOnAnotherClient()
    {
        test::DisplayChild xmessage;
        QVERIFY(xmessage.start(desktop->display(), {QStringLiteral("xmessage"), QStringLiteral("-geometry"),
                                                   QStringLiteral("300x100+100+100"), QStringLiteral("another application")}));
        quint32 other = 0;
        QVERIFY(test::waitUntil([&] { return (other = desktop->clientWithClass(QStringLiteral("Xmessage"))) != 0; }));
        QVERIFY(test::waitUntil([&] { return desktop->xwininfo(other).viewable; }));

        Panel panel;
        ShelfWindow::setFrame(panel.window.get(), QRectF(1000, 400, 400, 120));
        ShelfWindow::show(panel.window.get());
        const quint32 id = idOf(panel.window.get());
        QVERIFY(test::waitUntil([&] { return viewable(panel.window.get()); }));
        ShelfWindow::takeKeyboard(panel.window.get(), desktop->serverTime());
        QVERIFY(test::waitUntil([&] { return desktop->activeWindow() == id; }));

        ForeignActivationWatch watch;
        QSignalSpy others(&watch, &ForeignActivationWatch::otherApplicationActivated);
        // A click inside the panel is ours.
        const QRect panelFrame = desktop->xwininfo(id).frame;
        QVERIFY(desktop->click(panelFrame.center()));
        QVERIFY(desktop->xdotool({QStringLiteral("sleep"), QStringLiteral("0.1")}));
        QCoreApplication::processEvents();
        QCOMPARE(others.count(), 0);

        const QRect otherFrame = desktop->xwininfo(other).frame;
        QVERIFY(desktop->click(otherFrame.center()));
        QVERIFY(test::waitUntil([&] { return !others.isEmpty(); }));
        QCOMPARE(others.first().first().value<quint32>(), other);

        // Back to ours: nothing more is reported.
        others.clear();
        ShelfWindow::takeKeyboard(panel.window.get(), desktop->serverTime());
        QVERIFY(test::waitUntil([&] { return desktop->activeWindow() == id; }));
        QCoreApplication::processEvents();
        QCOMPARE(others.count(), 0);
        xmessage.stop();
    }

private:
    bool sticky(quint32 id) const { return test::sticky(*desktop, id); }
    void checkFloating(quint32 id) { test::checkFloating(*desktop, id); }
};

int main(int argc, char **argv)
{
    return test::runOnDesktop<TestShelfWindows, QApplication>(argc, argv, desktop, false);
}

#include "test_shelf_windows.moc"
