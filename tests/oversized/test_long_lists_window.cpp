// Long lists a peer makes, in the real window against the stand-in: 2,000 past conversations in
// the sidebar's recent conversations, shown all, and 2,000 folders in the launcher. Each makes
// rows only where the list shows, scrolls, keeps the main loop turning while it fills, and a row
// far down reached by the keyboard does what it does (opens the conversation, makes a session
// in the folder).

#include "tests/support/ServedWindow.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Launcher/Views/FolderLauncher.h"
#include "UI/Typography.h"

#include "../application/ApplicationPeers.h"
#include "Standin.h"
#include "StallWatch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace quorvel;

namespace {

constexpr int kConversations = 2000;
constexpr int kFolders = 2000;
// Half in each of two folders, the newest first: c0000 .. c0999 in the first.
QString conversationId(int i) { return QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')); }

QJsonArray conversations()
{
    QJsonArray out;
    for (int i = 0; i < kConversations; ++i)
        out.append(QJsonObject {{QStringLiteral("id"), conversationId(i)},
                                {QStringLiteral("cwd"), i < kConversations / 2 ? QStringLiteral("/home/ada/web") : QStringLiteral("/home/ada/shop")},
                                {QStringLiteral("title"), QStringLiteral("Conversation number %1").arg(i)},
                                {QStringLiteral("updatedAt"), quorvel::test::wireDate(60 + 60 * i)},
                                {QStringLiteral("agent"), QStringLiteral("claude")}});
    return out;
}

} // namespace

class TestLongListsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // What "~" lists to the launcher: a folder of 2,000 folders.
    QTemporaryDir m_home;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;

    MainWindow *window() const { return m_app->mainWindow(); }
    RecentConversations *recent() const { return window()->findChild<RecentConversations *>(); }
    QScrollArea *list() const { return qobject_cast<QScrollArea *>(recent()->list()); }
    QList<QWidget *> rows() const
    {
        QList<QWidget *> out;
        for (QWidget *w : recent()->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")))
            if (w->isVisible())
                out << w;
        return out;
    }
    QWidget *row(const QString &id) const
    {
        for (QWidget *w : rows())
            if (w->property("conversationId").toString() == id)
                return w;
        return nullptr;
    }
    // The rows that meet the list's view, top to bottom, by their ids.
    QStringList rowsInView() const
    {
        QWidget *viewport = list()->viewport();
        std::vector<std::pair<int, QString>> seen;
        for (QWidget *w : rows()) {
            const QRect at(w->mapTo(viewport, QPoint(0, 0)), w->size());
            if (at.height() > 0 && at.intersects(viewport->rect()))
                seen.emplace_back(at.top(), w->property("conversationId").toString());
        }
        std::sort(seen.begin(), seen.end());
        QStringList out;
        for (const auto &[top, id] : seen)
            out << id;
        return out;
    }
    // The rows in view are conversations listed one after another (a folder's header may stand
    // between two), and there are as many as the view holds.
    bool rowsInViewFollowOn(QString *why) const
    {
        const QStringList seen = rowsInView();
        *why = seen.join(u' ');
        if (seen.size() < list()->viewport()->height() / (rowHeight() + 2) - 2)
            return false;
        for (qsizetype i = 1; i < seen.size(); ++i)
            if (seen.at(i).mid(1).toInt() != seen.at(i - 1).mid(1).toInt() + 1)
                return false;
        return true;
    }
    int rowHeight() const
    {
        const QList<QWidget *> made = rows();
        return made.isEmpty() ? 20 : std::max(1, made.first()->height());
    }
    // The rows in the list's view and the column's reach: what is made within a viewport's height
    // (200 points at least) either side, let go of three times as far off.
    static int reachOf(int viewport, int rowHeight) { return (viewport + 6 * std::max(viewport, 200)) / rowHeight + 2; }
    int rowsAllowed() const { return reachOf(list()->viewport()->height(), rowHeight() + 2); }
    bool opened(const QString &id) const
    {
        const QJsonArray frames = m_service->controlText("GET", QStringLiteral("/test/received"), QByteArray()).body.value(QLatin1String("frames")).toArray();
        for (const QJsonValue &f : frames)
            if (f.toObject().value(QLatin1String("type")).toString() == QLatin1String("conversation.preview")
                && f.toObject().value(QLatin1String("conversationId")).toString() == id)
                return true;
        return false;
    }
    void wheelDown(int turns)
    {
        QWidget *viewport = list()->viewport();
        const QPoint middle = viewport->rect().center();
        for (int i = 0; i < turns; ++i) {
            QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QTest::qWait(5);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        const QJsonObject script {
            {QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")}}},
            {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), quorvel::test::servedSession(
                                                                     QStringLiteral("first"), QStringLiteral("web"), QStringLiteral("idle"), QStringLiteral("Done"))}}}},
            {QStringLiteral("launcher"), QJsonObject {{QStringLiteral("conversations"), conversations()}}}};
        QVERIFY(m_home.isValid());
        for (int i = 0; i < kFolders; ++i)
            QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("many/f%1").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script,
                                                 {QStringLiteral("--version"), QStringLiteral("0.1.10"), QStringLiteral("--folders-home"), m_home.path()},
                                                 QSize(1300, 800)));
        QTRY_VERIFY_WITH_TIMEOUT(recent() && recent()->isVisible() && recent()->visible().size() == size_t(kConversations), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(row(conversationId(0)) != nullptr, 10000);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    void twoThousandConversationsShownAll()
    {
        // The newest twelve, then "Show all 2000", pressed as a person does.
        QCOMPARE(rows().size(), int(RecentConversations::kNewest));
        QPushButton *more = nullptr;
        QTRY_VERIFY((more = recent()->findChild<QPushButton *>(QStringLiteral("RecentConversationsShowAll"))) && more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Show all %1").arg(kConversations));

        ::test::StallWatch watch;
        watch.start();
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(recent()->showsAll());
        QTest::qWait(300);
        QVERIFY2(rows().size() <= rowsAllowed(), qPrintable(QStringLiteral("%1 rows made of %2").arg(rows().size()).arg(rowsAllowed())));
        QString why;
        QTRY_VERIFY2(rowsInViewFollowOn(&why), qPrintable(why));
        QCOMPARE(rowsInView().value(0), conversationId(0));

        // The wheel scrolls the list, and what comes into view is the rows listed there.
        QScrollBar *bar = list()->verticalScrollBar();
        QVERIFY(bar->maximum() > 40 * rowHeight() * 10);
        wheelDown(30);
        QTRY_VERIFY(bar->value() > 0);
        QTRY_VERIFY2(rowsInViewFollowOn(&why), qPrintable(why));
        QVERIFY(rowsInView().value(0) != conversationId(0));
        QVERIFY2(rows().size() <= rowsAllowed(), qPrintable(QStringLiteral("%1 rows made").arg(rows().size())));
        bar->setValue(0);
        QTRY_COMPARE(rowsInView().value(0), conversationId(0));

        // The keyboard: Tab from the section's header to the folder and its first row, Down far
        // along the list, Tab to the next row, Return.
        auto *header = recent()->findChild<QPushButton *>(QStringLiteral("RecentConversationsHeader"));
        QVERIFY(header);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        header->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), header);
        QTest::keyClick(header, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("RecentConversationsFolder"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), row(conversationId(0)));
        constexpr int kDown = 400;
        for (int i = 0; i < kDown; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            if (i % 20 == 0)
                QTest::qWait(1);
        }
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->property("conversationId").toString() : QString(),
                     conversationId(kDown));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString far = conversationId(kDown + 1);
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->property("conversationId").toString() : QString(), far);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused->accessibleName().startsWith(QStringLiteral("Conversation Conversation number %1, ").arg(kDown + 1)));
        // In the list's view, and the rows around it are the ones listed there.
        QTRY_VERIFY(rowsInView().contains(far));
        QTRY_VERIFY2(rowsInViewFollowOn(&why), qPrintable(why));
        QVERIFY2(rows().size() <= rowsAllowed(), qPrintable(QStringLiteral("%1 rows made").arg(rows().size())));
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(opened(far), 10000);
        // The selection moves to it, and the row with the keyboard stays the same widget.
        QTest::qWait(200);
        QCOMPARE(QApplication::focusWidget(), focused);
        watch.stop();
        qInfo("2,000 conversations shown all: longest stall %.0f ms (busy %.0f ms), %d rows made",
              watch.longestMs(), watch.longestBusyMs(), int(rows().size()));
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(50) == 0, qPrintable(watch.busyWords()));
    }
    // "~/many/" typed into the launcher lists its 2,000 folders; Down in the field walks the
    // highlight far along, and Return makes a session there.
    void twoThousandFoldersInTheLauncher()
    {
        QAction *newSession = nullptr;
        for (QAction *a : window()->findChildren<QAction *>())
            if (a->text() == QStringLiteral("New Session\u2026") && a->isEnabled())
                newSession = a;
        QVERIFY(newSession);
        newSession->trigger();
        FolderLauncher *launcher = nullptr;
        const auto shownLauncher = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (FolderLauncher *l : top->findChildren<FolderLauncher *>())
                    if (l->isVisible())
                        return l;
            return static_cast<FolderLauncher *>(nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT((launcher = shownLauncher()), 10000);
        QTRY_VERIFY(launcher->searchField()->hasFocus());
        auto *scroll = launcher->findChild<QScrollArea *>(QStringLiteral("LauncherList"));
        QVERIFY(scroll);
        const auto rowsMade = [&] {
            int n = 0;
            for (QWidget *w : launcher->findChildren<QWidget *>(QStringLiteral("LauncherRow")))
                n += w->isVisible() ? 1 : 0;
            return n;
        };
        const auto rowInView = [&](const QString &name) {
            for (QWidget *w : launcher->findChildren<QWidget *>(QStringLiteral("LauncherRow")))
                if (w->isVisible() && w->accessibleName() == name) {
                    const QRect at(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
                    return scroll->viewport()->rect().contains(at);
                }
            return false;
        };
        const int allowed = reachOf(scroll->viewport()->height(), 48 + 2);

        ::test::StallWatch watch;
        watch.start();
        QTest::keyClicks(launcher->searchField(), QStringLiteral("~/many/"));
        QTRY_VERIFY_WITH_TIMEOUT(rowInView(QStringLiteral("Folder ~/many/f0000")), 10000);
        QTest::qWait(300);
        QVERIFY2(rowsMade() <= allowed, qPrintable(QStringLiteral("%1 rows made of %2").arg(rowsMade()).arg(allowed)));

        // The wheel scrolls the list, and the rows that come into view are made.
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 40 * 48 * 10);
        QWidget *viewport = scroll->viewport();
        const QPoint middle = viewport->rect().center();
        for (int i = 0; i < 20; ++i) {
            QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QTest::qWait(5);
        }
        QTRY_VERIFY(bar->value() > 0);
        QTRY_VERIFY(!rowInView(QStringLiteral("Folder ~/many/f0000")));
        QVERIFY2(rowsMade() <= allowed, qPrintable(QStringLiteral("%1 rows made").arg(rowsMade())));

        // The first row is the folder itself, so 300 presses of Down reach the 300th inside it.
        constexpr int kDown = 300;
        // Each press in a turn of its own, as a person's presses come.
        for (int i = 0; i < kDown; ++i) {
            QTest::keyClick(launcher->searchField(), Qt::Key_Down);
            QTest::qWait(1);
        }
        const QString far = QStringLiteral("f%1").arg(kDown - 1, 4, 10, QLatin1Char('0'));
        QTRY_VERIFY(rowInView(QStringLiteral("Folder ~/many/") + far));
        const int made = rowsMade();
        QVERIFY2(made <= allowed, qPrintable(QStringLiteral("%1 rows made").arg(made)));
        // The list's part ends here: what follows is the new session's pane.
        watch.stop();
        // The launcher goes once the session is asked for.
        QTest::keyClick(launcher->searchField(), Qt::Key_Return);
        const auto created = [&] {
            const QJsonArray frames = m_service->controlText("GET", QStringLiteral("/test/received"), QByteArray()).body.value(QLatin1String("frames")).toArray();
            for (const QJsonValue &f : frames)
                if (f.toObject().value(QLatin1String("type")).toString() == QLatin1String("session.create")
                    && QJsonDocument(f.toObject()).toJson().contains(("/many/" + far).toUtf8()))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(created(), 10000);
        qInfo("2,000 folders in the launcher: longest stall %.0f ms (busy %.0f ms), %d rows made",
              watch.longestMs(), watch.longestBusyMs(), made);
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(50) == 0, qPrintable(watch.busyWords()));
    }
};

QTEST_MAIN(TestLongListsWindow)
#include "test_long_lists_window.moc"
