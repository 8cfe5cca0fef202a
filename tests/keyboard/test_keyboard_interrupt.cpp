// The interrupt key on the whole application against the stand-in service: it stops the
// selected session from its composer and leaves keys to terminal panes, popups, dialogs and
// the search palette.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/TerminalPaneMark.h"

#include <QPointer>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QWebEngineView>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Counts the Escape presses that reach a widget.
class EscapeCounter : public QObject {
public:
    // The counter holds no pointer to the widget, so the widget may be deleted first, as the
    // terminal and web view below are. Qt drops the filter by itself when the counter goes out of
    // scope.
    explicit EscapeCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter runs before the widget's own handler, so a press counts even when the widget
        // ignores it. Qt's ShortcutOverride event has a type of its own and adds nothing here.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++count;
        // Returning false passes the event on. Popup and dialog must still get Escape, since the
        // test waits for them to close by it.
        return false;
    }
};

} // namespace

// Both tests drive a complete RunningApp and look at the outcome from two sides: which widget
// received a press, and which frames the service received.
class TestKeyboardInterrupt : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Reduces the received frames to "session=key" strings in arrival order and skips other types.
    // A frame of type "key" with sessionId "work" and key "escape" becomes "work=escape".
    static QStringList keyFrames(const RunningApp &running)
    {
        QStringList out;
        for (const QJsonValue &v : running.receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) == QLatin1String("key"))
                out << f.value(QLatin1String("sessionId")).toString() + QLatin1Char('=') + f.value(QLatin1String("key")).toString();
        }
        return out;
    }

    // Selects the session, polls up to 10 seconds for its composer and gives it the focus. A
    // non-null result holds the keyboard focus, so callers can send keys to it at once.
    static QWidget *focusComposer(RunningApp &running, const QString &sessionId)
    {
        running.state()->selection().setSelection(sessionId);
        QWidget *composer = nullptr;
        QTest::qWaitFor([&] {
            composer = running.window()->findChild<QWidget *>(QStringLiteral("composer-") + sessionId);
            return composer && composer->isVisible();
        }, 10000);
        // A composer that was found but is still hidden gets here too; the wait for the focus then
        // decides, and a failure returns null.
        if (composer) {
            composer->setFocus();
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == composer; }, 5000))
                return nullptr;
        }
        return composer;
    }

private slots:
    // Qt Test calls this before each test function, so neither test finds settings or state that
    // the other left on disk.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void escapeStopsTheSelectedSession()
    {
        RunningApp running(m_dir->path());
        // This session is idle but its agent is "shell". At the end it still gets a stop key,
        // while the idle "calm" session gets none.
        QJsonObject shell = standinSession(QStringLiteral("sh"), QStringLiteral("idle"));
        shell.insert(QStringLiteral("agent"), QStringLiteral("shell"));
        QVERIFY(running.start({standinSession(QStringLiteral("work"), QStringLiteral("working")), shell,
                               standinSession(QStringLiteral("calm"), QStringLiteral("idle"))}));
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        KeymapSettings *keys = running.state()->keymap();
        keys->set(KeyCombo::fromText(QStringLiteral("escape")), QStringLiteral("session.interrupt"));

        QWidget *composer = focusComposer(running, QStringLiteral("work"));
        QVERIFY(composer);
        // This one counter serves the whole test, so its expected values build on each other: 0
        // after the palette, 1 after the press without a shortcut, and still 1 after the press
        // that stops "work".
        EscapeCounter composerSaw(composer);

        // The key passes while the search palette shows: the palette's field has it, and
        // Escape closes the palette rather than stopping the session.
        running.state()->presentation().setSearching(true);
        QWidget *field = nullptr;
        QTRY_VERIFY((field = running.window()->findChild<QWidget *>(QStringLiteral("SearchField"))) && field->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() == field);
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!running.state()->presentation().isSearching());
        QCOMPARE(composerSaw.count, 0);
        QVERIFY(composer->isVisible());
        composer->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == composer);

        // ... while a popup or a dialog is open.
        QMenu popup(running.window());
        popup.addAction(QStringLiteral("One"));
        popup.popup(running.window()->mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &popup);
        // The popup and later the dialog are stack objects with the window as parent. They are
        // declared after the running application, so they are destroyed before it and leave the
        // parent's child list in time.
        EscapeCounter popupSaw(&popup);
        QTest::keyClick(&popup, Qt::Key_Escape);
        QCOMPARE(popupSaw.count, 1);
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QDialog dialog(running.window());
        dialog.open();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        EscapeCounter dialogSaw(&dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialogSaw.count, 1);
        QTRY_VERIFY(!dialog.isVisible());

        // ... inside a terminal pane.
        auto *terminal = new QPlainTextEdit(composer->parentWidget());
        // The widget is an ordinary text edit, so the mark is what sets it apart as a terminal
        // pane.
        markTerminalPane(terminal);
        terminal->show();
        terminal->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == terminal);
        EscapeCounter terminalSaw(terminal);
        QTest::keyClick(terminal, Qt::Key_Escape);
        QCOMPARE(terminalSaw.count, 1);
        delete terminal;

        // ... and inside a web view.
        auto *web = new QWebEngineView(composer->parentWidget());
        // The spy must exist before setHtml, or a load that finishes early would be missed and the
        // wait would time out.
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        web->setHtml(QStringLiteral("<p>page</p>"));
        web->resize(200, 100);
        web->show();
        QVERIFY(loaded.wait(30000));
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        web->setFocus();
        // The focus may land on the view itself or on a child inside it. Either is accepted, and
        // the key goes to the widget that really has it. On failure the message gives that
        // widget's class name.
        QTRY_VERIFY2(QApplication::focusWidget() && (QApplication::focusWidget() == web || web->isAncestorOf(QApplication::focusWidget())), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QWidget *page = QApplication::focusWidget();
        EscapeCounter webSaw(page);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(webSaw.count, 1);
        delete web;

        // ... and always while "session.interrupt" has no shortcut.
        composer = focusComposer(running, QStringLiteral("work"));
        keys->set(std::nullopt, QStringLiteral("session.interrupt"));
        QTest::keyClick(composer, Qt::Key_Escape);
        // The count rises from 0 to 1 here, which also shows that the counter does see presses
        // when nothing takes them first.
        QCOMPARE(composerSaw.count, 1);
        keys->set(KeyCombo::fromText(QStringLiteral("escape")), QStringLiteral("session.interrupt"));

        // An idle agent has no stop key: the key goes on to the window.
        running.state()->selection().setSelection(QStringLiteral("calm"));
        QWidget *window = running.window();
        window->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == window);
        EscapeCounter windowSaw(window);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(windowSaw.count, 1);

        // A working agent gets "escape" and its composer never sees the key.
        composer = focusComposer(running, QStringLiteral("work"));
        QVERIFY(composer);
        QTest::keyClick(composer, Qt::Key_Escape);
        QCOMPARE(composerSaw.count, 1);
        // A shell session gets "ctrl-c", with the keyboard anywhere in the window.
        running.state()->selection().setSelection(QStringLiteral("sh"));
        window->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == window);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(windowSaw.count, 1);

        // Frames arrive asynchronously, hence the wait for two. The exact list then covers the
        // earlier steps as well: had the Escape in the palette or the terminal also stopped the
        // session, an extra "work=escape" would stand in it.
        QTRY_COMPARE(keyFrames(running).size(), 2);
        QCOMPARE(keyFrames(running), (QStringList{QStringLiteral("work=escape"), QStringLiteral("sh=ctrl-c")}));
    }

    // The keyboard settings page over the main window while the application asks for it;
    // closing the sheet clears the request.
    void keyboardDemoSheet()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("calm"), QStringLiteral("idle"))}));
        running.state()->presentation().setShowingKeyboardDemo(true);
        QWidget *page = nullptr;
        QTRY_VERIFY((page = running.window()->findChild<QWidget *>(QStringLiteral("KeyboardDemoSheet"))) && page->isVisible());
        QVERIFY(page->inherits("quorvel::KeyboardSettingsView"));
        auto *sheet = qobject_cast<QDialog *>(page->window());
        // The cast gives null if the page was embedded straight in a window that is not a dialog,
        // so this checks that it has a sheet of its own.
        QVERIFY(sheet && QPointer<QWidget>(sheet) != QPointer<QWidget>(running.window()));
        sheet->reject();
        QTRY_VERIFY(!running.state()->presentation().isShowingKeyboardDemo());
        // Polled, because the sheet may go some event loop turns after it was rejected.
        QTRY_VERIFY(!running.window()->findChild<QWidget *>(QStringLiteral("KeyboardDemoSheet")));
    }
};

// Written out by hand because QTEST_MAIN creates the application itself and leaves no place to set
// an attribute before it.
int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // web views need it before the application
    QApplication app(argc, argv);
    TestKeyboardInterrupt test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keyboard_interrupt.moc"
