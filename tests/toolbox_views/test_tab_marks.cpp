// A tool tab's published mark and new-comment badge over "published" lists written as this
// computer's service sends them: where each sits, the tooltip each carries under the pointer
// (and the tab's own elsewhere), none of it while compact, and the pictures in both appearances.

#include "App/AppHosts.h"
#include "App/Application.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "App/AppToolboxContext.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/WireCoding.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "tests/support/PictureProbe.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace quorvel;

namespace {

const QString G = u"g1"_s;
const ToolTab kCanvas {Tool::canvas, u"canvas-1"_s};
const ToolTab kBrowser {Tool::browser, u"B"_s};

// The service's "published" payload: the canvas of `folder` published, with its counts of open
// threads and unread comments when given.
PublishedList published(const QString &folder, std::optional<int> unread)
{
    QByteArray json = test::jq(
        "{'id':'pub_1','links':[{'token':'t0k3n','kind':'canvas','cwd':'/p','folder':'FOLDER','title':'p',"
        "'url':'https://share.example/c/t0k3n','scope':'newest','expiry':'never','boards':1,"
        "'created':'2026-01-01T10:00:00.000Z','updated':'2026-01-01T10:00:05.000Z','state':'live'COMMENTS}]}");
    json.replace("FOLDER", folder.toUtf8());
    json.replace("COMMENTS", unread ? ",\"comments\":{\"open\":1,\"unread\":" + QByteArray::number(*unread) + "}" : QByteArray());
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    wire::Path root;
    return PublishedList::decode(wire::ObjectReader(o, root));
}

} // namespace

class TestTabMarks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    std::unique_ptr<QWidget> m_host;
    QPointer<MacLink> m_link;

    QString canvasRoot() const { return m_dir.filePath(u"project/.quorvel/canvas"_s); }
    QString canvasFolder() const { return canvasRoot() + u'/' + G + u"/canvas-1"_s; }

    ToolboxTabs *strip(int width = 700, const ToolTab &front = kCanvas)
    {
        m_app->browsers()->setLayout(G, [&](ToolboxLayout &layout) { layout.main = {ToolBox {u"main"_s, {kBrowser, kCanvas}, front, {}}}; });
        m_host = std::make_unique<QWidget>();
        m_host->resize(width, 44);
        auto *s = new ToolboxTabs(m_hosts->toolbox, G, BoxRef {ToolPlace::main(), u"main"_s}, 0, false, m_host.get());
        s->setGeometry(0, 0, width, 44);
        m_host->show();
        m_host->activateWindow();
        if (!QTest::qWaitForWindowActive(m_host.get()))
            qWarning("The strip's window did not become active");
        return s;
    }

    // Where the person rests the pointer: the tip that comes up there, through the
    // application's own tooltip timer.
    static QString tipAfterHovering(QWidget *tab, QPoint at)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
            return u"(the last tip stayed)"_s;
        QTest::mouseMove(tab, at - QPoint(0, 6));
        QTest::mouseMove(tab, at);
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
            return {};
        return QToolTip::text();
    }

private slots:
    void initTestCase() { ui::loadFonts(); }
    void init()
    {
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir.path();
        environment.underTest = true;
        m_app = std::make_unique<Application>(environment);
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        PairedDaemon here;
        here.id = u"here"_s;
        here.name = u"Here"_s;
        here.host = u"127.0.0.1"_s;
        here.port = 1;
        here.token = u"t"_s;
        m_link = makeLink(here, LinkClock::system(), m_app.get());
        m_app->links().setLocalLink(m_link);
        QDir().mkpath(canvasFolder());
        m_app->browsers()->setCanvasFolder(canvasRoot(), G);
    }
    void cleanup()
    {
        QToolTip::hideText();
        m_host.reset();
        m_hosts.reset();
        m_app.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    void eachMarkCarriesItsTip_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badgeTip");
        QTest::newRow("one") << 1 << u"1 new comment on the share link"_s;
        QTest::newRow("three") << 3 << u"3 new comments on the share link"_s;
        QTest::newRow("twelve") << 12 << u"12 new comments on the share link"_s;
    }
    void eachMarkCarriesItsTip()
    {
        QFETCH(int, unread);
        QFETCH(QString, badgeTip);
        m_link->client<MacPublishing>()->received(published(canvasFolder(), unread));
        ToolboxTabs *s = strip();
        QPointer<ToolTabView> tab = s->tabView(kCanvas);
        QTRY_VERIFY(tab && tab->content().published && tab->content().comments == unread);
        const ToolTabView::Marks marks = tab->marks();
        QVERIFY(marks.published && marks.comments);
        QVERIFY(marks.published->right() <= marks.comments->left());
        QVERIFY(marks.comments->right() <= tab->width());
        QCOMPARE(tab->toolTipAt(marks.published->center()), u"Published to a secret link"_s);
        QCOMPARE(tab->toolTipAt(marks.comments->center()), badgeTip);
        // Elsewhere on the tab there is no tip: outside compact the tab has none.
        QCOMPARE(tab->toolTipAt(QPointF(14, 16)), QString());
        // Under the pointer, through the application's tooltip timer.
        QCOMPARE(tipAfterHovering(tab, marks.published->center().toPoint()), u"Published to a secret link"_s);
        QCOMPARE(tipAfterHovering(tab, marks.comments->center().toPoint()), badgeTip);
        // The browser tab is never published and has no badge.
        QVERIFY(!s->tabView(kBrowser)->marks().published && !s->tabView(kBrowser)->marks().comments);
    }

    // A tab placed narrower than its content gives up its marks before its title, then cuts
    // its title at its end, keeping its head; what it keeps stays inside the tab.
    void narrowTabElidesItsTitle()
    {
        m_link->client<MacPublishing>()->received(published(canvasFolder(), 3));
        ToolboxTabs *s = strip();
        QPointer<ToolTabView> tab = s->tabView(kCanvas);
        QTRY_VERIFY(tab && tab->content().comments == 3);
        QCOMPARE(tab->shownTitle(), tab->content().title);
        const int full = tab->sizeHint().width();
        tab->resize(full - 24, ToolTabView::height);
        QCOMPARE(tab->shownTitle(), tab->content().title);
        QVERIFY(!tab->marks().comments);
        if (const auto published = tab->marks().published)
            QVERIFY(published->right() <= tab->width());
        tab->resize(tab->leastWidth(), ToolTabView::height);
        const QString shown = tab->shownTitle();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() >= 3 && tab->content().title.startsWith(shown.chopped(1)), qPrintable(shown));
        QVERIFY(!tab->marks().published && !tab->marks().comments);
        tab->resize(full, ToolTabView::height);
        QCOMPARE(tab->shownTitle(), tab->content().title);
        QVERIFY(tab->marks().published && tab->marks().comments && tab->marks().comments->right() <= tab->width());
    }

    // A local page's tab keeps its port whole however narrow it is placed: the end of its
    // title goes first, down to its head, and a strip too narrow for both keeps the port.
    void aLocalPageKeepsItsPort()
    {
        m_app->browsers()->setURL(QUrl(u"http://localhost:3000/"_s), kBrowser.id, G);
        ToolboxTabs *s = strip(700, kBrowser);
        QPointer<ToolTabView> tab = s->tabView(kBrowser);
        QTRY_VERIFY(tab && tab->content().secondary == std::optional<QString>(u":3000"_s));
        QCOMPARE(tab->content().title, u"localhost"_s);
        const int full = tab->sizeHint().width();
        for (int width = full; width >= tab->leastWidth(); width -= 4) {
            tab->resize(width, ToolTabView::height);
            QCOMPARE(tab->shownSecondary(), std::optional<QString>(u":3000"_s));
            const QString title = tab->shownTitle();
            QVERIFY2(title == tab->content().title || (title.endsWith(QChar(0x2026)) && title.size() >= 4), qPrintable(title));
        }
        // In a strip narrower than the tabs want, it is given at least what keeps the port.
        s->setGeometry(0, 0, 140, 44);
        QTest::qWait(50);
        QTRY_VERIFY(tab->width() >= tab->leastWidth());
        QVERIFY2(tab->shownSecondary() == std::optional<QString>(u":3000"_s),
                 qPrintable(u"%1 px of %2 (least %3), compact %4, shows \"%5\" \"%6\""_s.arg(tab->width()).arg(tab->sizeHint().width())
                                .arg(tab->leastWidth()).arg(tab->isCompact()).arg(tab->shownTitle(), tab->shownSecondary().value_or(u"(none)"_s))));
    }

    void noBadgeWithoutUnreadComments()
    {
        m_link->client<MacPublishing>()->received(published(canvasFolder(), 0));
        ToolboxTabs *s = strip();
        QPointer<ToolTabView> tab = s->tabView(kCanvas);
        QTRY_VERIFY(tab && tab->content().published);
        QVERIFY(tab->marks().published);
        QVERIFY(!tab->marks().comments);
        QVERIFY(!tab->toolTipAt(tab->marks().published->center() + QPointF(20, 0)).contains(u"comment"_s));
    }

    // Compact, a tab behind the front one shows its icon only: no marks, and its tip is its
    // title.
    void aCompactTabShowsNoMarks()
    {
        m_link->client<MacPublishing>()->received(published(canvasFolder(), 2));
        ToolboxTabs *s = strip(150, kBrowser);
        QPointer<ToolTabView> tab = s->tabView(kCanvas);
        QTRY_VERIFY(tab && tab->isCompact() && tab->content().published);
        QVERIFY(!tab->marks().published && !tab->marks().comments);
        QCOMPARE(tab->toolTipAt(QPointF(tab->width() / 2.0, 16)), tab->content().title);
    }

    // The mark in green and the badge in blue, in both appearances.
    void pictures()
    {
        m_link->client<MacPublishing>()->received(published(canvasFolder(), 2));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            ToolboxTabs *s = strip();
            QPointer<ToolTabView> tab = s->tabView(kCanvas);
            QTRY_VERIFY(tab && tab->content().comments == 2);
            QTest::qWait(50);
            const QImage shot = test::picture(m_host.get());
            const ToolTabView::Marks marks = tab->marks();
            QVERIFY(test::inkedPixels(shot, m_host.get(), tab, ui::Palette::green.color(), marks.published->toAlignedRect()) > 8);
            // The badge's pill is blue (its left end, clear of the digits), the digits drawn on it.
            const QPointF pill(marks.comments->left() + 2.5, marks.comments->center().y());
            QVERIFY(test::colourDistance(test::colourAt(shot, m_host.get(), tab, pill), ui::Palette::blue.color()) < 30);
            QVERIFY(test::inkedPixels(shot, m_host.get(), tab, ui::Palette::nearBlack.color(), marks.comments->toAlignedRect()) > 8);
            test::saveArtifact(m_host.get(), scheme == ui::ColorScheme::light ? u"tool-tab-marks-light"_s : u"tool-tab-marks-dark"_s);
        }
    }
};

QTEST_MAIN(TestTabMarks)
#include "test_tab_marks.moc"
