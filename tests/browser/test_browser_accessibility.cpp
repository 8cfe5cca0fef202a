// A browser tab coming and going while an accessibility client reads the window: the whole
// application under a private X server, with the accessibility bus of a private session bus
// on, a loaded page in one browser tab, and a client of its own (atspi_reader.py) reading every
// node of the tree over and over while the person clicks another tab and the browser tab again.
// The application answers every question about its tree and the page shows again.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "PageServer.h"
#include "TestSupport.h"

#include "App/BrowserColumn.h"
#include "App/RootView.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"
#include "PrivateBus.h"
#include "Xvfb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

Xvfb &server()
{
    static Xvfb xvfb;
    return xvfb;
}

PrivateBus &bus()
{
    static PrivateBus b;
    return b;
}

QTemporaryDir &busFolder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

class TestBrowserAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<QProcess> m_reader;
    PageServer m_pages;
    const ToolTab m_web {Tool::browser, QStringLiteral("web")};
    const ToolTab m_other {Tool::browser, QStringLiteral("other")};
    int m_passes = 0;
    int m_nodes = 0;

    Application *state() { return m_running->state(); }
    QWidget *window() { return m_running->window(); }
    ToolboxView *toolbox()
    {
        auto *root = window()->findChild<RootView *>();
        BrowserColumn *column = root ? root->findChild<BrowserColumn *>() : nullptr;
        return column ? column->toolbox() : nullptr;
    }
    BrowserPane *pane(const ToolTab &tab)
    {
        for (BrowserPane *p : window()->findChildren<BrowserPane *>())
            if (p->tab() == tab)
                return p;
        return nullptr;
    }
    // The web page drawn on screen in the browser tab.
    bool showsPage()
    {
        BrowserPane *p = pane(m_web);
        if (!p || !p->isVisible())
            return false;
        for (OnePlaceWebView *view : p->findChildren<OnePlaceWebView *>())
            if (view->isVisible() && view->holds() && view->webView() && view->webView()->isVisible())
                return qobject_cast<QWebEngineView *>(view->webView())->page()->url() == QUrl(m_pages.url("/a"));
        return false;
    }
    void clickTab(const ToolTab &tab)
    {
        ToolboxTabs *strip = toolbox()->boxViews().at(0)->strip();
        ToolTabView *view = strip->tabView(tab);
        QVERIFY(view && view->isVisible());
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, view->mapTo(window(), view->rect().center()));
    }
    void readLines()
    {
        static const QRegularExpression line(QStringLiteral("^pass (\\d+) nodes (\\d+)$"));
        while (m_reader->canReadLine()) {
            const auto match = line.match(QString::fromUtf8(m_reader->readLine()).trimmed());
            if (match.hasMatch()) {
                m_passes = match.captured(1).toInt();
                m_nodes = match.captured(2).toInt();
            }
        }
    }
    // Two whole readings of the tree from now: one at least began after this moment.
    bool readTwice()
    {
        readLines();
        const int target = m_passes + 2;
        return loopUntil([&] {
            readLines();
            return m_passes >= target || m_reader->state() == QProcess::NotRunning;
        }, 60000) && m_reader->state() == QProcess::Running;
    }

public:
    static void initMain()
    {
        if (server().start(QStringLiteral("1600x1000x24")))
            server().useInThisProcess();
        // The accessibility bus is found through the session bus, which starts its launcher.
        if (busFolder().isValid())
            bus().start(busFolder().path());
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!server().display().isEmpty());
        QVERIFY(bus().pid() > 0);
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_pages.page("/a", "<!doctype html><title>A</title><h1>Refunds</h1><p>a page with <a href=\"/a\">a link</a></p>"
                           "<button>Press</button><ul><li>one</li><li>two</li></ul>");
    }

    void cleanup()
    {
        if (m_reader) {
            m_reader->kill();
            m_reader->waitForFinished(5000);
            m_reader.reset();
        }
        deleteToolWindows();
        m_running.reset();
        m_dir.reset();
    }

    void browserTabHiddenAndShownWhileTheTreeIsRead()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g"))}));
        window()->resize(1500, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        state()->browsers()->setURL(QUrl(m_pages.url("/a")), m_web.id, "g");
        state()->browsers()->setLayout("g", [&](ToolboxLayout &l) {
            l.main = {ToolBox {QStringLiteral("main"), {m_web, m_other}, std::nullopt, std::nullopt}};
        });
        state()->browsers()->setWidth(900, "g");
        state()->browsers()->setOpen(true, "g");
        state()->selection().setSelection(QStringLiteral("a"));
        QTRY_VERIFY(toolbox() && toolbox()->boxViews().size() == 1);
        clickTab(m_web);
        QTRY_VERIFY_WITH_TIMEOUT(showsPage() && !pane(m_web)->page()->isLoading(), 20000);

        m_reader = std::make_unique<QProcess>();
        m_reader->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_reader->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_reader->start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUORVEL_SOURCE_DIR "/tests/browser/atspi_reader.py")});
        QVERIFY(m_reader->waitForStarted(5000));
        // The client reads the application's window and the page in it.
        QVERIFY(loopUntil([&] {
            readLines();
            return m_nodes > 40 || m_reader->state() == QProcess::NotRunning;
        }, 60000));
        QVERIFY2(m_reader->state() == QProcess::Running, "the accessibility client could not read the tree");

        for (int round = 0; round < 2; ++round) {
            clickTab(m_other);
            QTRY_VERIFY(pane(m_web) == nullptr || !pane(m_web)->isVisible());
            // The page is handed over while the client reads on.
            loopUntil([] { return false; }, 3 * OnePlaceWebView::handOver.count());
            QVERIFY(readTwice());
            clickTab(m_web);
            QTRY_VERIFY_WITH_TIMEOUT(showsPage(), 10000);
            QVERIFY(readTwice());
        }
        QVERIFY(showsPage());
    }
};

QTEST_MAIN(TestBrowserAccessibility)
#include "test_browser_accessibility.moc"
