// The main window at its smallest size against the stand-in service: the session pane keeps
// room to be read beside an open toolbox, and the sessions top row keeps every button inside
// the window with the toolbox hidden. Checked where the widgets lie on screen and in the
// picture of the window.

#include "RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "App/BrowserColumn.h"
#include "App/MainWindow.h"
#include "App/WindowTopRow.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "TestArtifacts.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QRect inWindow(QWidget *window, QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

} // namespace

class TestWindowRoom : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void smallestWindow_data()
    {
        QTest::addColumn<bool>("toolbox");
        QTest::newRow("toolbox open") << true;
        QTest::newRow("toolbox hidden") << false;
    }
    void smallestWindow()
    {
        QFETCH(bool, toolbox);
        RunningApp running(m_dir->path());
        // The group's name, which the service gives, is long.
        const QString name = QStringLiteral("checkout-and-payment-refunds-for-partial-orders");
        QJsonObject lead = standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g"));
        lead.insert(QStringLiteral("groupName"), name);
        QVERIFY(running.start({lead, standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("other"))}));
        Application *state = running.state();
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(980, 620);
        state->selection().setSelection(QStringLiteral("a"));
        if (state->toolbox()->isMainToolboxOpen() != toolbox)
            state->toolbox()->toggleToolbox();
        QTRY_COMPARE(state->toolbox()->isMainToolboxOpen(), toolbox);
        QTRY_COMPARE(window->size(), QSize(980, 620));
        PaneView *pane = nullptr;
        QTRY_VERIFY((pane = window->findChild<PaneView *>()) && pane->isVisible());
        QTest::qWait(100);
        const QImage picture = test::picture(window);
        saveArtifact(picture, toolbox ? QStringLiteral("window-smallest-toolbox") : QStringLiteral("window-smallest"));

        // The pane keeps about the room its column is given, beside the toolbox too.
        const QRect paneAt = inWindow(window, pane);
        QVERIFY2(paneAt.width() >= 350, qPrintable(QStringLiteral("the pane is %1 wide").arg(paneAt.width())));
        QVERIFY(window->rect().contains(paneAt));
        if (toolbox) {
            auto *column = window->findChild<BrowserColumn *>();
            QVERIFY(column && column->toolbox() && column->toolbox()->isVisible());
            QVERIFY(window->rect().contains(inWindow(window, column->toolbox())));
            QVERIFY(paneAt.right() < inWindow(window, column->toolbox()).left());
        }

        // Every button of the sessions top row lies inside the window and is drawn there.
        auto *row = window->findChild<SessionsTopRow *>();
        QVERIFY(row && row->isVisible());
        int buttons = 0;
        for (auto *button : row->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(window))
                continue;
            ++buttons;
            const QRect at = inWindow(window, button);
            QVERIFY2(window->rect().contains(at), qPrintable(QStringLiteral("%1 (%2) at %3..%4 in a window %5 wide")
                                                                 .arg(button->accessibleName(), QString::fromLatin1(button->metaObject()->className()))
                                                                 .arg(at.left()).arg(at.right()).arg(window->width())));
        }
        QVERIFY(buttons >= (toolbox ? 0 : 2));
        // The title gives way with an ellipsis rather than pushing the buttons out.
        auto *title = row->findChild<ui::ElidedLabel *>(QStringLiteral("SessionsTopRowTitle"));
        QVERIFY(title);
        QVERIFY2(title->text().startsWith(name), qPrintable(title->text()));
        QVERIFY(inkedPixels(picture, window, title, ui::Palette::ink.current()) > 20);
    }
};

QTEST_MAIN(TestWindowRoom)
#include "test_window_room.moc"
