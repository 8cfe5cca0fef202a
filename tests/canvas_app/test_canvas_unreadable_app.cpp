// Board names an agent can point anywhere, in the assembled application against the stand-in
// service: a canvas whose folder holds a link to a FIFO and a link to /dev/zero among its
// boards. The canvas opens, its revision menu opens at a click on the revision's label and
// copies the revision to a new canvas, and all the while the main loop keeps turning (the
// FIFO's writer comes only much later, so a read that waited for it would hold the window that
// long); each of the two shows in its board's place that it cannot be read.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/CanvasController.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "LateFifoWriter.h"
#include "StallWatch.h"
#include "UI/Typography.h"
#include "tests/canvas/CanvasPanes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QUuid>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString good = QString::fromUtf8("R1 \u00B7 Good.html");
const QString fifo = QString::fromUtf8("R1 \u00B7 Fifo.html");
const QString zero = QString::fromUtf8("R1 \u00B7 Zero.html");
const QString unreadable = QString::fromUtf8("Couldn\u2019t read this board");

// A read that waited for the FIFO would hold the window until its writer comes: longer than
// any stall the window shows under load.
constexpr auto kWriterComes = std::chrono::milliseconds(8000);
constexpr double kLongestStallMs = 3000;

} // namespace

class TestCanvasUnreadableApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    QString m_group;
    const ToolTab m_tab {Tool::canvas, std::nullopt};

    QString folder() const { return m_dir->path() + QStringLiteral("/shop/.quorvel/canvas"); }
    Application *state() const { return m_running->state(); }
    CanvasPane *pane() const { return shownCanvasPane(m_running->window()); }
    QWidget *pageWidget() const { return canvasPageWidget(pane()); }
    QString shownIn(const QString &file) const
    {
        return js(pane()->page(), QStringLiteral("(function(){var b=document.querySelector('.board[data-file=\"%1\"]');"
                                                 "if(!b)return 'no board';var f=b.querySelector('iframe');"
                                                 "return f?'frame':b.querySelector('.frame').textContent;})()")
                                      .arg(file))
            .toString();
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/unreadable-XXXXXX"));
        QVERIFY(m_dir->isValid());
        writeFile(folder() + QLatin1Char('/') + good,
                  "<!doctype html><html><head><title>Good</title><meta name=\"board\" content=\"400x300\"></head><body>Good</body></html>");
        // The FIFO itself is hidden, so only the link names a board; both lie in the folder.
        QVERIFY(::mkfifo(QFile::encodeName(folder() + QStringLiteral("/.pipe")).constData(), 0600) == 0);
        QVERIFY(QFile::link(folder() + QStringLiteral("/.pipe"), folder() + QLatin1Char('/') + fifo));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder() + QLatin1Char('/') + zero));
        m_group = QStringLiteral("shop-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        QJsonObject a = standinSession(QStringLiteral("a"), QStringLiteral("idle"), m_group);
        a.insert(QStringLiteral("cwd"), m_dir->path() + QStringLiteral("/shop"));
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({a}));
        m_running->window()->resize(1400, 900);
        state()->selection().setSelection(QStringLiteral("a"));
    }

    void cleanupTestCase()
    {
        m_running.reset();
        m_dir.reset();
    }

    // Opening the canvas: the main loop turns, the good board is framed, the other two say why not.
    void theCanvasOpensAndSaysWhichBoardsCannotBeRead()
    {
        LateFifoWriter writer(folder() + QStringLiteral("/.pipe"), kWriterComes);
        ::test::StallWatch watch;
        watch.start();
        state()->browsers()->show(m_tab, m_group);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(pageWidget(), 20000);
        QCOMPARE(waitJs(pane()->page(), QStringLiteral("String(document.querySelectorAll('.board').length)"), QStringLiteral("3"), 30000),
                 QStringLiteral("3"));
        QCOMPARE(shownIn(good), QStringLiteral("frame"));
        QCOMPARE(shownIn(fifo), unreadable);
        QCOMPARE(shownIn(zero), unreadable);
        watch.stop();
        QVERIFY(watch.probes() > 10);
        QVERIFY2(watch.longestMs() < kLongestStallMs, qPrintable(QString::number(watch.longestMs())));
        qInfo("longest wait of a 10 ms probe: %.0f ms", watch.longestMs());
    }

    // A click on the revision's label opens its menu; Copy to New Canvas carries the readable
    // board and leaves the device behind, the loop turning all the while.
    void itsRevisionMenuAndCopyKeepTheLoopTurning()
    {
        QTRY_VERIFY_WITH_TIMEOUT(pageWidget(), 20000);
        LateFifoWriter writer(folder() + QStringLiteral("/.pipe"), kWriterComes);
        ::test::StallWatch watch;
        watch.start();
        const QPoint label = pagePoint(pane()->page(), QStringLiteral(".label[data-revision=\"1\"]"));
        QVERIFY(!label.isNull());
        QTest::mouseClick(pageWidget(), Qt::LeftButton, {}, label);
        QMenu *menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 10000);
        QCOMPARE(menu->actions().first()->text(), QString::fromUtf8("R1 \u00B7 3 boards"));
        QAction *copy = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Copy to New Canvas"))
                copy = a;
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        menu->close();
        const QString copied = folder() + QLatin1Char('/') + m_group + QStringLiteral("/canvas-1/");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copied + good), 10000);
        QVERIFY(!QFileInfo::exists(copied + zero) && !QFileInfo(copied + zero).isSymLink());
        // The source keeps its boards: a copy.
        QVERIFY(QFileInfo::exists(folder() + QLatin1Char('/') + good));
        QApplication::processEvents();
        watch.stop();
        QVERIFY(watch.probes() > 2);
        QVERIFY2(watch.longestMs() < kLongestStallMs, qPrintable(QString::number(watch.longestMs())));
        qInfo("longest wait of a 10 ms probe: %.0f ms", watch.longestMs());
    }
};

QTEST_MAIN(TestCanvasUnreadableApp)
#include "test_canvas_unreadable_app.moc"
