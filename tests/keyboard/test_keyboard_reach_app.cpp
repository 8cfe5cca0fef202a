// Tab through the whole application against the stand-in service, with real key events: the
// buttons of a pane's permission card are reached in the order they stand and answer to Space
// and Return, and no Tab stop is a widget the person cannot see (hidden, or with no height).

#include "../shell/RunningApp.h"
#include "App/Selection.h"

#include "Features/Composer/Views/PromptCard.h"
#include "Features/Sidebar/Views/SidebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject permissionSession()
{
    const QJsonObject prompt {{QStringLiteral("promptId"), QStringLiteral("p1")}, {QStringLiteral("since"), QStringLiteral("2026-01-01T10:00:00.000Z")},
                              {QStringLiteral("kind"), QStringLiteral("permission")}, {QStringLiteral("tool"), QStringLiteral("Bash")},
                              {QStringLiteral("detail"), QStringLiteral("rm -rf build")}};
    return {{QStringLiteral("session"), standinSession(QStringLiteral("s1"), QStringLiteral("waiting"), QStringLiteral("g"))},
            {QStringLiteral("prompts"), QJsonArray {prompt}}};
}

QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    QString text = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    return text + QStringLiteral(" %1x%2").arg(w->width()).arg(w->height());
}

// Where the person can see the widget: shown, with some of it on screen inside its window.
bool seen(QWidget *w)
{
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w->visibleRegion().isEmpty())
        return false;
    const QRect inWindow(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return inWindow.intersects(w->window()->rect());
}

} // namespace

class TestKeyboardReachApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    bool startWithACard()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        if (!m_running->start({permissionSession(), standinSession(QStringLiteral("s2"), QStringLiteral("idle"), QStringLiteral("h"))}))
            return false;
        MainWindow *window = m_running->window();
        window->resize(1400, 900);
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        m_running->state()->selection().setSelection(QStringLiteral("s1"));
        return QTest::qWaitFor([&] { return card() && card()->height() >= card()->minimumSizeHint().height(); }, 15000);
    }

    views::PanePromptCard *card() const
    {
        for (auto *c : m_running->window()->findChildren<views::PanePromptCard *>())
            if (c->isVisible())
                return c;
        return nullptr;
    }

    QAbstractButton *button(const QString &text) const
    {
        for (auto *b : card()->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }

    // Presses Tab where the focus is, as the keyboard would, and answers the new focus.
    static QWidget *tab()
    {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : QApplication::activeWindow(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    // The pane's composer takes the focus from a click, as the person gives it.
    bool clickComposer()
    {
        auto *composer = m_running->window()->findChild<QWidget *>(QStringLiteral("composer-s1"));
        if (!composer || !composer->isVisible())
            return false;
        QTest::mouseClick(composer, Qt::LeftButton, {}, QPoint(20, composer->height() / 2));
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == composer; }, 5000);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_running.reset(); }

    void cardButtonsAreReachedInOrder_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("allow");
        QTest::newRow("Allow once with Space") << QStringLiteral("Allow once") << int(Qt::Key_Space) << true;
        QTest::newRow("Deny with Return") << QStringLiteral("Deny") << int(Qt::Key_Return) << false;
    }
    void cardButtonsAreReachedInOrder()
    {
        QFETCH(QString, pressed);
        QFETCH(int, key);
        QFETCH(bool, allow);
        QVERIFY(startWithACard());
        QAbstractButton *note = button(QStringLiteral("Deny and say what to do instead"));
        QAbstractButton *deny = button(QStringLiteral("Deny"));
        QAbstractButton *once = button(QStringLiteral("Allow once"));
        QVERIFY(note && deny && once);
        QVERIFY(clickComposer());

        // Tab round the window: the note link, Deny, then Allow once, one after the other.
        QList<QWidget *> stops;
        QStringList seenStops;
        for (int i = 0; i < 60; ++i) {
            stops << tab();
            seenStops << describe(stops.last());
        }
        const qsizetype at = stops.indexOf(note);
        QVERIFY2(at >= 0, qPrintable(seenStops.join(QStringLiteral(" | "))));
        QVERIFY2(stops.value(at + 1) == deny && stops.value(at + 2) == once, qPrintable(seenStops.join(QStringLiteral(" | "))));

        // Back to the chosen button, and its key answers the prompt so.
        QAbstractButton *target = pressed == QStringLiteral("Deny") ? deny : once;
        QVERIFY(clickComposer());
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            tab();
        QCOMPARE(QApplication::focusWidget(), target);
        m_running->forgetFrames();
        QTest::keyClick(target, Qt::Key(key));
        QJsonObject answer;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (const QJsonValue &v : m_running->receivedFrames())
                if (v.toObject().value(QLatin1String("type")) == QLatin1String("prompt.answer"))
                    answer = v.toObject();
            return !answer.isEmpty();
        }()), 10000);
        QCOMPARE(answer.value(QLatin1String("promptId")).toString(), QStringLiteral("p1"));
        QCOMPARE(answer.value(QLatin1String("allow")).toBool(!allow), allow);
    }

    // A walk of Tab round the window from the sidebar stops only where the person sees a control.
    void everyTabStopIsSeen()
    {
        QVERIFY(startWithACard());
        auto *sidebar = m_running->window()->findChild<SidebarView *>();
        QVERIFY(sidebar && sidebar->isVisible());
        QVERIFY(clickComposer());
        QStringList unseen;
        QStringList walk;
        int inSidebar = 0;
        for (int i = 0; i < 120; ++i) {
            QWidget *w = tab();
            if (!w) {
                walk << describe(w);
                continue;
            }
            walk << describe(w);
            inSidebar += sidebar->isAncestorOf(w);
            if (!seen(w))
                unseen << describe(w) + (sidebar->isAncestorOf(w) ? QStringLiteral(" (sidebar)") : QString());
        }
        QVERIFY2(inSidebar > 0, qPrintable(walk.join(QStringLiteral(" | "))));
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestKeyboardReachApp)
#include "test_keyboard_reach_app.moc"
