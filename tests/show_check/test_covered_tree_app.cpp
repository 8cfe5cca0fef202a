// What the accessibility tree of the assembled application says is showing, against the
// stand-in: a control covered by another (a row under the sidebar's foot, a composer under the
// sidebar, a chooser under the toolbox) says it is off screen, and where a control is, it is
// given in the screen's own pixels at any scale.

#include "TestApplication.h"
#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "Features/Canvas/Views/CanvasPage.h"
#include "tests/support/ShowCheck.h"

#include <QAccessible>
#include <QPushButton>
#include <QScreen>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

// Runs the assembled application at one window size per data row and fails the row if hiddenCheck
// returns any finding. The flags of a row decide whether the toolbox or the recent conversations
// are opened on top of that size. Order matters in the test body: the session and conversation
// lists go into start, the window is sized and exposed before anything is selected or opened, and
// the check runs last. Every row gets a temporary directory of its own, whose path is handed to
// RunningApp.
class TestCoveredTreeApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

public:
    // Qt Test calls initMain before it constructs the application object, so the scheme is
    // registered ahead of QApplication.
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        quorvel::test::forgetSettings();
    }
    // RunningApp is a local of the test function, so it is gone before the directory it was given
    // is removed here.
    void cleanup() { m_dir.reset(); }

    void coveredSaysSo_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("toolbox");
        QTest::addColumn<bool>("recent");
        QTest::addColumn<int>("members");
        QTest::newRow("short, recent open") << QSize(1400, 480) << false << true << 2;
        QTest::newRow("narrow") << QSize(820, 700) << false << false << 2;
        QTest::newRow("narrow, toolbox") << QSize(1000, 700) << true << false << 2;
        QTest::newRow("a wide group, toolbox") << QSize(1400, 800) << true << false << 6;
        QTest::newRow("a wide group") << QSize(1100, 800) << false << false << 6;
    }
    void coveredSaysSo()
    {
        QFETCH(QSize, size);
        QFETCH(bool, toolbox);
        QFETCH(bool, recent);
        QFETCH(int, members);
        RunningApp running(m_dir->path());
        QJsonArray sessions;
        for (int i = 0; i < members; ++i)
            sessions.append(standinSession(u"m%1"_s.arg(i), u"idle"_s, u"g"_s));
        // Integer division pairs these twelve up: s0 and s1 share h0, and s10 and s11 share h5,
        // next to the one group g.
        for (int i = 0; i < 12; ++i)
            sessions.append(standinSession(u"s%1"_s.arg(i), u"idle"_s, u"h%1"_s.arg(i / 2)));
        QJsonArray conversations;
        for (int i = 0; i < 6; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s}, {u"cwd"_s, u"/home/ada/web-shop"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s}, {u"updatedAt"_s, u"now-5m"_s}});
        QVERIFY(running.start(sessions, std::nullopt, {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}}));
        Application *state = running.state();
        MainWindow *window = running.window();
        window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Selects the last member of group g, m5 when the row asks for six.
        state->selection().setSelection(u"m%1"_s.arg(members - 1));
        if (toolbox) {
            state->toolbox()->toggleToolbox();
            QTRY_VERIFY(state->toolbox()->isMainToolboxOpen());
        }
        if (recent) {
            // The header is looked up again on each try, since it may not exist yet when the
            // window is first exposed.
            QPushButton *header = nullptr;
            QTRY_VERIFY((header = window->findChild<QPushButton *>(u"RecentConversationsHeader"_s)) && header->isVisible());
            QTest::mouseClick(header, Qt::LeftButton);
        }
        QTest::qWait(800);
        const QStringList found = hiddenCheck(window, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(found.isEmpty(), qPrintable(QString::number(found.size()) + u" findings:\n"_s + found.join(u'\n')));
    }
};

QTEST_MAIN(TestCoveredTreeApp)
#include "test_covered_tree_app.moc"
