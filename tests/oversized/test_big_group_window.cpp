// One group of 2,000 sessions shown by the real window against the stand-in, then re-listed
// with 500 new ids again and again: the main thread keeps answering, the window holds widgets
// only for the panes and sidebar rows it can show, the selected pane stays shown and
// scrolling the panes sideways shows the sessions that belong there.

#include "tests/support/ServedWindow.h"
#include "App/ApplicationParts.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Selection.h"
#include "App/SessionPanesArea.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "App/PlansController.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include "../application/ApplicationPeers.h"
#include "Standin.h"
#include "StallWatch.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <set>

using namespace quorvel;

namespace {

// Dates counted from one moment, so that a session listed again is listed unchanged.
QString wireDate(qint64 secondsAgo)
{
    static const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

QJsonObject sessionRecord(const QString &id, int order)
{
    return QJsonObject {{QStringLiteral("id"), id},
                        {QStringLiteral("name"), id},
                        {QStringLiteral("agent"), QStringLiteral("claude")},
                        {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/big")},
                        {QStringLiteral("status"), QStringLiteral("idle")},
                        {QStringLiteral("statusSince"), wireDate(120)},
                        {QStringLiteral("lastLine"), QStringLiteral("Done")},
                        {QStringLiteral("title"), QStringLiteral("Session ") + id},
                        {QStringLiteral("createdAt"), wireDate(3600)},
                        {QStringLiteral("group"), QStringLiteral("big")},
                        {QStringLiteral("order"), order}};
}

// What the process holds now and the most it held since the peak was last cleared, in KiB.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak over from what the process holds now.
void clearPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

class TestBigGroupWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;

    MacLink *link() const { return m_state->links().localLink(); }
    int post(const QString &path, const QByteArray &body) const { return m_service->controlText("POST", path, body).status; }

    GroupPanesView *groupPanes() const
    {
        auto *area = m_app->mainWindow()->findChild<SessionPanesArea *>();
        return area ? area->groupPanes() : nullptr;
    }
    SidebarView *sidebar() const { return m_app->mainWindow()->findChild<SidebarView *>(); }
    int paneWidgets() const { return int(m_app->mainWindow()->findChildren<PaneView *>().size()); }
    int rowWidgets() const { return int(m_app->mainWindow()->findChildren<SidebarRowButton *>().size()); }

    // How many panes the row can show at once, with one to spare on each side and the panes
    // kept for what they hold (the selected one).
    int panesThatFit() const
    {
        return int(std::ceil(double(groupPanes()->width()) / GroupPanesView::minimumWidth)) + 1 + 2 + 2;
    }
    // How many session rows the sidebar's list can show at once, with a screen to spare.
    int rowsThatFit() const
    {
        QWidget *viewport = sidebar()->scrollArea()->viewport();
        const SidebarRowButton *any = m_app->mainWindow()->findChild<SidebarRowButton *>();
        const int rowHeight = any ? std::max(1, any->height()) : 40;
        return 3 * (viewport->height() / rowHeight + 2);
    }

    // The listing and the stand-in's state for these ids, written before any watch starts.
    static std::pair<QByteArray, QByteArray> listing(const QStringList &ids)
    {
        QJsonArray sessions;
        for (int i = 0; i < ids.size(); ++i)
            sessions.append(sessionRecord(ids.at(i), i));
        const QJsonObject state {{QStringLiteral("sessions"), sessions}};
        const QJsonObject frames {{QStringLiteral("frames"),
                                   QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                            {QStringLiteral("sessions"), sessions}}}}};
        return {QJsonDocument(state).toJson(QJsonDocument::Compact), QJsonDocument(frames).toJson(QJsonDocument::Compact)};
    }

    bool listIds(const std::pair<QByteArray, QByteArray> &texts)
    {
        return post(QStringLiteral("/test/state"), texts.first) == 200 && post(QStringLiteral("/test/push"), texts.second) == 200;
    }

    // The members whose panes meet the row's view, by what the window shows.
    QStringList panesInView() const
    {
        GroupPanesView *panes = groupPanes();
        QWidget *viewport = panes->scroller()->viewport();
        QList<PaneView *> shown;
        for (PaneView *pane : panes->panes()) {
            const QRect onScreen(pane->mapTo(viewport, QPoint(0, 0)), pane->size());
            if (pane->isVisible() && onScreen.intersects(viewport->rect()))
                shown << pane;
        }
        std::sort(shown.begin(), shown.end(), [](PaneView *a, PaneView *b) { return a->x() < b->x(); });
        QStringList out;
        for (PaneView *pane : shown)
            out << pane->session().id;
        return out;
    }

    // The members whose panes the row's scroll puts in view, by the layout's widths.
    // The panes the link counts as shown, in row order.
    QStringList shownOnLink() const
    {
        QStringList out;
        for (const Session &s : groupPanes()->members())
            if (link()->shownBy(MacLink::ShownPlace::panes).count(s.id))
                out << s.id;
        return out;
    }

    QStringList membersInView() const
    {
        GroupPanesView *panes = groupPanes();
        const std::vector<double> widths = panes->currentWidths();
        const int left = panes->scroller()->horizontalScrollBar()->value();
        const int right = left + panes->scroller()->viewport()->width();
        QStringList out;
        int x = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            const int w = int(std::round(widths[i]));
            if (x < right && x + w > left)
                out << panes->members()[i].id;
            x += w;
        }
        return out;
    }

    // The session cards that meet the sidebar list's view, top to bottom.
    QStringList cardsInView() const
    {
        QWidget *viewport = sidebar()->scrollArea()->viewport();
        std::vector<std::pair<int, QString>> shown;
        for (SidebarRowButton *card : m_app->mainWindow()->findChildren<SidebarRowButton *>()) {
            const QRect at(card->mapTo(viewport, QPoint(0, 0)), card->size());
            if (card->isVisible() && at.intersects(viewport->rect()))
                shown.emplace_back(at.top(), card->session().id);
        }
        std::sort(shown.begin(), shown.end());
        QStringList out;
        for (const auto &[top, id] : shown)
            out << id;
        return out;
    }

    // The cards in view are consecutive members of the group and fill the view.
    bool cardsInViewFollowOn() const
    {
        const QStringList shown = cardsInView();
        const SidebarRowButton *any = m_app->mainWindow()->findChild<SidebarRowButton *>();
        if (shown.isEmpty() || !any || shown.size() < sidebar()->scrollArea()->viewport()->height() / (any->height() + 6))
            return false;
        for (const SessionGroup &group : sidebar()->shownGroups()) {
            const auto first = std::find_if(group.members.begin(), group.members.end(), [&](const Session &s) { return s.id == shown.front(); });
            if (first == group.members.end())
                continue;
            for (qsizetype i = 0; i < shown.size(); ++i)
                if (first + i == group.members.end() || (first + i)->id != shown.at(i))
                    return false;
            return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")}}},
                                  {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), sessionRecord(QStringLiteral("first"), 0)}}}}};
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script, {QStringLiteral("--version"), QStringLiteral("0.1.10")}, QSize(1400, 800)));
        m_state->selection().setSelection(QStringLiteral("first"));
        QVERIFY(QTest::qWaitFor([&] { return groupPanes() && paneWidgets() == 1; }, 20000));
        QTest::qWait(500);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    // 2,000 sessions in one group, then 500 of them replaced by new ids each second for eight
    // rounds (the service lists its sessions as often as they change).
    void twoThousandSessionsInOneGroup()
    {
        constexpr int kMembers = 2000;
        constexpr int kNew = 500;
        constexpr int kRounds = 8;
        QStringList ids {QStringLiteral("first")};
        for (int i = 1; i < kMembers; ++i)
            ids << QStringLiteral("big-%1").arg(i, 4, 10, QLatin1Char('0'));
        // Every listing written out first, so that the watch measures the window and not the
        // test writing JSON. Each round the oldest 500 but the selected one give way to new ids.
        std::vector<std::pair<QByteArray, QByteArray>> rounds {listing(ids)};
        std::vector<QStringList> listed {ids};
        int next = kMembers;
        for (int r = 0; r < kRounds; ++r) {
            QStringList now = listed.back();
            for (int gone = 0, i = 0; gone < kNew;) {
                if (now.at(i) == QLatin1String("first") || now.at(i) == QLatin1String("big-0003")) {
                    ++i;
                    continue;
                }
                now.removeAt(i);
                ++gone;
            }
            for (int i = 0; i < kNew; ++i)
                now << QStringLiteral("new-%1").arg(next++, 5, 10, QLatin1Char('0'));
            rounds.push_back(listing(now));
            listed.push_back(now);
        }

        const qint64 before = statusKiB("VmRSS:");
        clearPeak();
        ::test::StallWatch watch;
        watch.start();
        QVERIFY(listIds(rounds.front()));
        QVERIFY(QTest::qWaitFor([&] { return link()->sessions().size() == size_t(kMembers); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return groupPanes() && groupPanes()->members().size() == size_t(kMembers); }, 20000));
        QTest::qWait(500);

        // Only what fits the window is made, and the selected pane is among it.
        QVERIFY2(paneWidgets() <= panesThatFit(), qPrintable(QStringLiteral("%1 panes").arg(paneWidgets())));
        QVERIFY2(rowWidgets() <= rowsThatFit(), qPrintable(QStringLiteral("%1 sidebar rows").arg(rowWidgets())));
        QCOMPARE(panesInView().value(0), QStringLiteral("first"));

        // Half a thought typed into the second pane's composer, which selects that pane.
        MainWindow *window = m_app->mainWindow();
        const auto composerOf = [&](const QString &id) -> views::PaneComposer * {
            for (PaneView *pane : groupPanes()->panes())
                if (pane->session().id == id)
                    return pane->findChild<views::PaneComposer *>();
            return nullptr;
        };
        QTRY_VERIFY(composerOf(QStringLiteral("big-0001")) && composerOf(QStringLiteral("big-0001"))->isVisible());
        QWidget *field = composerOf(QStringLiteral("big-0001"))->textField()->viewport();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, field->mapTo(window, field->rect().center()));
        QTRY_COMPARE(m_state->selection().selection(), std::optional<QString>(QStringLiteral("big-0001")));
        QTest::keyClicks(composerOf(QStringLiteral("big-0001"))->textField(), QStringLiteral("half a thought"));
        QCOMPARE(composerOf(QStringLiteral("big-0001"))->textField()->toPlainText(), QStringLiteral("half a thought"));

        // A press on a row further down the sidebar selects its session, whose pane scrolls
        // into view.
        SidebarRowButton *card = sidebar()->card(QStringLiteral("big-0003"));
        QVERIFY(card && card->isVisible());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window, QPoint(20, card->height() / 2)));
        QTRY_COMPARE(m_state->selection().selection(), std::optional<QString>(QStringLiteral("big-0003")));
        QTRY_VERIFY_WITH_TIMEOUT(panesInView().contains(QStringLiteral("big-0003")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(groupPanes()->scrollSpring()->state(), QAbstractAnimation::Stopped, 5000);

        // Sideways: a wheel turn, then the scroll bar pulled far along; the panes in view are
        // the members the row puts there.
        QScrollBar *bar = groupPanes()->scroller()->horizontalScrollBar();
        QWidget *viewport = groupPanes()->scroller()->viewport();
        const int was = bar->value();
        const QPoint middle = viewport->rect().center();
        QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(-240, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTRY_VERIFY(bar->value() > was);
        QTRY_COMPARE(panesInView(), membersInView());
        for (const double at : {0.5, 0.93, 0.2}) {
            bar->setValue(int(bar->maximum() * at));
            QTRY_COMPARE(panesInView(), membersInView());
            QVERIFY(!panesInView().isEmpty());
            // What the link counts shown is what the row has on screen, not every pane made.
            QTRY_COMPARE(shownOnLink(), panesInView());
            QVERIFY2(paneWidgets() <= panesThatFit(), qPrintable(QStringLiteral("%1 panes").arg(paneWidgets())));
        }
        // Back at the start, the half thought is where it was typed.
        bar->setValue(0);
        QTRY_VERIFY(panesInView().contains(QStringLiteral("big-0001")));
        QTRY_COMPARE(composerOf(QStringLiteral("big-0001"))->textField()->toPlainText(), QStringLiteral("half a thought"));

        // Down the sidebar: the cards in the list's view are the members listed there, one after
        // another, with no empty room between them.
        QScrollBar *list = sidebar()->scrollArea()->verticalScrollBar();
        for (const double at : {0.6, 0.98}) {
            list->setValue(int(list->maximum() * at));
            QTRY_VERIFY2(cardsInViewFollowOn(), qPrintable(cardsInView().join(u' ')));
            QVERIFY2(rowWidgets() <= rowsThatFit(), qPrintable(QStringLiteral("%1 sidebar rows").arg(rowWidgets())));
        }
        list->setValue(0);

        // The re-listings: only what changed is touched, and the selected pane stays.
        for (int r = 1; r <= kRounds; ++r) {
            QVERIFY(listIds(rounds[size_t(r)]));
            const QString newest = listed[size_t(r)].back();
            QVERIFY(QTest::qWaitFor([&] { return link()->session(newest).has_value(); }, 20000));
            QVERIFY(QTest::qWaitFor([&] { return groupPanes()->members().size() == size_t(kMembers)
                                                 && groupPanes()->members().back().id == newest; }, 20000));
            QTest::qWait(1000);
            QVERIFY2(paneWidgets() <= panesThatFit(), qPrintable(QStringLiteral("round %1: %2 panes").arg(r).arg(paneWidgets())));
            QVERIFY2(rowWidgets() <= rowsThatFit(), qPrintable(QStringLiteral("round %1: %2 sidebar rows").arg(r).arg(rowWidgets())));
            const QList<PaneView *> made = groupPanes()->panes();
            QVERIFY(std::any_of(made.begin(), made.end(), [](PaneView *p) { return p->session().id == QLatin1String("big-0003") && p->isVisible(); }));
            QCOMPARE(panesInView(), membersInView());
        }
        watch.stop();
        const qint64 peak = statusKiB("VmHWM:");
        qInfo("2,000 sessions in one group, 500 new ids a second for %d rounds: longest stall %.0f ms (busy %.0f ms), "
              "peak RSS growth %lld KiB, %d panes and %d sidebar rows made",
              kRounds, watch.longestMs(), watch.longestBusyMs(), peak - before, paneWidgets(), rowWidgets());
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(100) == 0, qPrintable(watch.busyWords()));
    }

    // The session of the front tool tab counts as shown on its link while the toolbox is open.
    void theFrontTabsSessionIsShown()
    {
        const QString id = m_state->selection().selection().value_or(QString());
        QVERIFY(link()->session(id));
        const Session session = *link()->session(id);
        QVERIFY(link()->shownBy(MacLink::ShownPlace::tab).empty());
        m_state->plans()->openPlan(session);
        QTRY_VERIFY(link()->shownBy(MacLink::ShownPlace::tab) == std::set<QString> {id});
        m_state->browsers()->setOpen(false, groupKey(session));
        QTRY_VERIFY(link()->shownBy(MacLink::ShownPlace::tab).empty());
    }
};

QTEST_MAIN(TestBigGroupWindow)
#include "test_big_group_window.moc"
