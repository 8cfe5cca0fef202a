// What a person is asked to approve reads as what runs: a permission whose command, tool name or
// note holds bidirectional or zero-width controls shows each as a visible mark in the assembled
// window, and the answer the service receives is the one the person gave, unmarked.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "Features/Composer/Views/PromptCard.h"
#include "tests/support/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// "echo done" written with a right-to-left override, so that it would read "echo enod" and hide
// the "; rm" behind it; a zero-width space splits "rm".
const QString kCommand = u"echo \u202Eenod\u202C; r\u200Bm -rf ~/shop"_s;

QJsonObject permissionSession()
{
    const QJsonObject prompt {{u"promptId"_s, u"p1"_s},
                              {u"since"_s, u"2026-01-01T10:00:00.000Z"_s},
                              {u"kind"_s, u"permission"_s},
                              {u"tool"_s, u"Bash"_s},
                              {u"detail"_s, kCommand},
                              {u"note"_s, u"Cleans \u2066the\u2069 shop"_s}};
    return {{u"session"_s, standinSession(u"s1"_s, u"waiting"_s, u"g"_s)}, {u"prompts"_s, QJsonArray {prompt}}};
}

bool holdsControls(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || (u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF;
    });
}

} // namespace

class TestPromptMarksApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void controlsShowAsMarksAndTheAnswerIsUnchanged_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::newRow("Allow once") << true;
        QTest::newRow("Deny and say what to do instead") << false;
    }
    void controlsShowAsMarksAndTheAnswerIsUnchanged()
    {
        QFETCH(bool, allow);
        RunningApp running(m_dir->path());
        QVERIFY(running.start({permissionSession()}));
        MainWindow *window = running.window();
        window->resize(1200, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        running.state()->selection().setSelection(u"s1"_s);
        views::PanePromptCard *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (auto *c : window->findChildren<views::PanePromptCard *>())
                if (c->isVisible())
                    card = c;
            return card && card->height() >= card->minimumSizeHint().height();
        }()), 15000);

        // What the card shows: every control as its mark, none of them left in.
        const QString shown = shownWords(card);
        for (const QString &mark : {u"\u27E8U+202E\u27E9"_s, u"\u27E8U+202C\u27E9"_s, u"\u27E8U+200B\u27E9"_s, u"\u27E8U+2066\u27E9"_s, u"\u27E8U+2069\u27E9"_s})
            QVERIFY2(shown.contains(mark), qPrintable(mark + u" not in: "_s + shown));
        QVERIFY2(shown.contains(u"echo \u27E8U+202E\u27E9enod\u27E8U+202C\u27E9; r\u27E8U+200B\u27E9m -rf ~/shop"_s), qPrintable(shown));
        QVERIFY2(!holdsControls(shown), qPrintable(shown));
        QWidget *detail = card->findChild<QWidget *>(u"prompt-detail"_s);
        QVERIFY(detail);
        QVERIFY(!holdsControls(detail->accessibleName()));

        // The answer, given with the mouse, is the person's, unmarked.
        running.forgetFrames();
        const auto button = [&](const QString &text) -> QAbstractButton * {
            for (auto *b : card->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == text)
                    return b;
            return nullptr;
        };
        const QString note = u"Keep the \u202Ebuild\u202C folder"_s;
        if (allow) {
            QAbstractButton *once = button(u"Allow once"_s);
            QVERIFY(once);
            QTest::mouseClick(once, Qt::LeftButton);
        } else {
            QAbstractButton *instead = button(u"Deny and say what to do instead"_s);
            QVERIFY(instead);
            QTest::mouseClick(instead, Qt::LeftButton);
            QPlainTextEdit *field = nullptr;
            QTRY_VERIFY((field = card->findChild<QPlainTextEdit *>()) && field->isVisible());
            field->setFocus();
            // Typed key by key; the controls come as the text of a key no key code names.
            for (const QChar c : note) {
                if (c.unicode() < 0x80) {
                    QTest::keyClick(field, c.toLatin1());
                } else {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(field->focusProxy() ? field->focusProxy() : field, &press);
                    QApplication::sendEvent(field->focusProxy() ? field->focusProxy() : field, &release);
                }
            }
            QCOMPARE(field->toPlainText(), note);
            QAbstractButton *send = nullptr;
            QTRY_VERIFY(send = button(u"Deny with note"_s));
            QTRY_VERIFY(send->isEnabled());
            QTest::mouseClick(send, Qt::LeftButton);
        }
        QJsonObject answer;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (const QJsonValue &v : running.receivedFrames())
                if (v.toObject().value("type"_L1) == "prompt.answer"_L1)
                    answer = v.toObject();
            return !answer.isEmpty();
        }()), 10000);
        QCOMPARE(answer.value("sessionId"_L1).toString(), u"s1"_s);
        QCOMPARE(answer.value("promptId"_L1).toString(), u"p1"_s);
        QCOMPARE(answer.value("allow"_L1).toBool(!allow), allow);
        if (allow)
            QVERIFY2(!answer.contains("feedback"_L1), qPrintable(QJsonDocument(answer).toJson()));
        else
            QCOMPARE(answer.value("feedback"_L1).toString(), note);
    }
};

QTEST_MAIN(TestPromptMarksApp)
#include "test_prompt_marks_app.moc"
