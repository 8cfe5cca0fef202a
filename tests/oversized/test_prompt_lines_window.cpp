// A prompt's lines and options as the real window shows them against the stand-in: every kind
// of line break starts a new line in a prompt's detail and an option's description, a detail of
// hundreds of line separators keeps its card to its first lines, a long description is elided
// with its whole in the row's tip, and a question of 20,000 options scrolls within its card,
// is answered by the keyboard and keeps the main thread answering.

#include "tests/support/ServedWindow.h"
#include "App/Application.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/PlainText.h"
#include "UI/Typography.h"

#include "Standin.h"
#include "StallWatch.h"
#include "TestApplication.h"
#include "TestArtifacts.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <memory>

using namespace quorvel;
using quorvel::views::OptionList;
using quorvel::views::PanePromptCard;
using quorvel::views::PromptOptionRow;

namespace {

using quorvel::test::wireDate;

QJsonObject sessionRecord(const QString &id)
{
    return quorvel::test::servedSession(id, QStringLiteral("lines"), QStringLiteral("waiting"), QStringLiteral("Asking"));
}

QJsonObject entry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return quorvel::test::activityEntry(kind, text, secondsAgo);
}

QJsonObject promptRecord(const QString &sessionId, const QString &kind)
{
    return QJsonObject {{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("promptId"), sessionId + QStringLiteral("-prompt")},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("since"), wireDate(30)}};
}

QJsonObject permission(const QString &sessionId, const QString &detail)
{
    QJsonObject prompt = promptRecord(sessionId, QStringLiteral("permission"));
    prompt.insert(QStringLiteral("tool"), QStringLiteral("Bash"));
    prompt.insert(QStringLiteral("detail"), detail);
    return prompt;
}

QJsonObject question(const QString &sessionId, const QJsonArray &options, bool multiple)
{
    QJsonObject prompt = promptRecord(sessionId, QStringLiteral("question"));
    prompt.insert(QStringLiteral("questions"), QJsonArray {QJsonObject {{QStringLiteral("question"), QStringLiteral("Which one?")},
                                                                        {QStringLiteral("options"), options},
                                                                        {QStringLiteral("multiSelect"), multiple}}});
    return prompt;
}

QJsonObject option(const QString &label, const QString &description = {})
{
    QJsonObject o {{QStringLiteral("label"), label}};
    if (!description.isEmpty())
        o.insert(QStringLiteral("description"), description);
    return o;
}

// The process's resident memory and its peak since the peak was last reset, in KiB.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

class TestPromptLinesWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quorvel::test::Standin> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
    int m_served = 0;

    MacLink *link() const { return m_state->links().localLink(); }
    int post(const QString &path, const QByteArray &body) const { return m_service->controlText("POST", path, body).status; }

    PaneView *shownPane(const QString &id) const { return quorvel::test::shownPane(m_app->mainWindow(), id); }

    PanePromptCard *shownPromptCard(const QString &id) const
    {
        for (PanePromptCard *card : m_app->mainWindow()->findChildren<PanePromptCard *>())
            if (card->prompt().sessionId == id && card->isVisible())
                return card;
        return nullptr;
    }

    // Serves one new session waiting on `prompt` in place of whatever was served before, and
    // shows its card.
    PanePromptCard *serve(const QString &id, const QJsonObject &prompt)
    {
        const QJsonObject record = sessionRecord(id);
        const QJsonArray activity {entry(QStringLiteral("asked"), QStringLiteral("Do it"), 300)};
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}},
                                 {QStringLiteral("activity"), QJsonObject {{id, activity}}},
                                 {QStringLiteral("prompts"), QJsonArray {prompt}}};
        const QJsonObject frames {{QStringLiteral("frames"),
                                   QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                            {QStringLiteral("sessions"), QJsonArray {record}}}}}};
        if (post(QStringLiteral("/test/state"), QJsonDocument(state).toJson(QJsonDocument::Compact)) != 200
            || post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)) != 200)
            return nullptr;
        if (!QTest::qWaitFor([&] { return link()->session(id).has_value(); }, 20000))
            return nullptr;
        m_state->selection().setSelection(id);
        if (!QTest::qWaitFor([&] { return shownPane(id) && shownPromptCard(id); }, 20000))
            return nullptr;
        QTest::qWait(200);
        return shownPromptCard(id);
    }

    // Closes the prompts earlier cases left open, as the service does when they are answered elsewhere.
    bool closeOpenPrompts()
    {
        QJsonArray frames;
        for (const Prompt &open : link()->prompts().all)
            frames.append(QJsonObject {{QStringLiteral("type"), QStringLiteral("prompt.closed")}, {QStringLiteral("sessionId"), open.sessionId},
                                       {QStringLiteral("promptId"), open.promptId}, {QStringLiteral("reason"), QStringLiteral("elsewhere")}});
        if (frames.isEmpty())
            return true;
        if (post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson(QJsonDocument::Compact)) != 200)
            return false;
        return QTest::qWaitFor([&] { return link()->prompts().all.empty(); }, 10000);
    }

    // The frames of that type the stand-in has received.
    QJsonArray received(const QString &type) const
    {
        QJsonArray out;
        for (const QJsonValue &v : m_service->control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")).toString() == type)
                out.append(v);
        return out;
    }

    static ui::TextExcerpt *detailOf(PanePromptCard *card)
    {
        return card->findChild<ui::TextExcerpt *>(QStringLiteral("prompt-detail"));
    }

    // Presses `key` where the keyboard is and lets the window answer it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *at = QApplication::focusWidget();
        QVERIFY(at);
        QTest::keyClick(at, key, modifiers);
        QTest::qWait(5);
    }

    static PromptOptionRow *focusedRow() { return qobject_cast<PromptOptionRow *>(QApplication::focusWidget()); }

    // Tab from the card until the keyboard is on an option row.
    void tabToOptions(PanePromptCard *card)
    {
        card->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 8 && !focusedRow(); ++i)
            press(Qt::Key_Tab);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")}}}};
        QVERIFY(quorvel::test::startServedWindow(m_dir, m_service, m_state, m_app, script, {QStringLiteral("--version"), QStringLiteral("0.1.10")}, QSize(1400, 800)));
        MainWindow *window = m_app->mainWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    void lineBreaksAreLineBreaks_data()
    {
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("LF") << QStringLiteral("\n");
        QTest::newRow("CR") << QStringLiteral("\r");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("VT") << QStringLiteral("\v");
        QTest::newRow("FF") << QStringLiteral("\f");
        QTest::newRow("NEL") << QString(QChar(0x0085));
        QTest::newRow("U+2028") << QString(QChar(0x2028));
        QTest::newRow("U+2029") << QString(QChar(0x2029));
    }

    // A detail of three lines shows three lines, and a description of two shows two, whichever
    // break the peer wrote; what is kept and copied is the text as it came.
    void lineBreaksAreLineBreaks()
    {
        QFETCH(QString, lineBreak);
        QVERIFY(closeOpenPrompts());
        const QString detail = QStringLiteral("echo one") + lineBreak + QStringLiteral("echo two") + lineBreak + QStringLiteral("echo three");
        const QString id = QStringLiteral("breaks-%1").arg(++m_served);
        QPointer<PanePromptCard> card = serve(id, permission(id, detail));
        QVERIFY(card);
        ui::TextExcerpt *excerpt = detailOf(card);
        QVERIFY(excerpt && excerpt->label());
        QCOMPARE(excerpt->text(), detail);
        QVERIFY(!excerpt->isCut());
        QLabel *label = excerpt->label();
        QCOMPARE(label->text(), QStringLiteral("echo one\necho two\necho three"));
        const int line = label->fontMetrics().lineSpacing();
        QVERIFY2(label->height() >= 3 * line - 2 && label->height() < 4 * line,
                 qPrintable(QStringLiteral("%1 high for lines of %2").arg(label->height()).arg(line)));

        QVERIFY(closeOpenPrompts());
        const QString description = QStringLiteral("Keeps the old table") + lineBreak + QStringLiteral("and copies its rows");
        const QString qid = QStringLiteral("breaks-%1").arg(++m_served);
        card = serve(qid, question(qid, QJsonArray {option(QStringLiteral("Keep"), description),
                                                    option(QStringLiteral("Mend"), QStringLiteral("Fixes the rows")), option(QStringLiteral("Drop"))},
                                   false));
        QVERIFY(card);
        PromptOptionRow *row = card->questionView()->optionRow(0, QStringLiteral("Keep"));
        QVERIFY(row && row->isVisible());
        QCOMPARE(row->accessibleDescription(), description);
        QCOMPARE(row->shownDescription(), (QStringList {QStringLiteral("Keeps the old table"), QStringLiteral("and copies its rows")}));
        // A line taller than the row of a one-line description.
        PromptOptionRow *oneLine = card->questionView()->optionRow(0, QStringLiteral("Mend"));
        QVERIFY(oneLine);
        const int caption = QFontMetrics(ui::Typography::caption.font()).lineSpacing();
        QVERIFY2(row->height() - oneLine->height() >= caption - 1,
                 qPrintable(QStringLiteral("the rows are %1 and %2 high").arg(row->height()).arg(oneLine->height())));
    }

    // 500 line separators in a command: the card shows its first twelve lines and a "Show all".
    void lineSeparatorsKeepTheCardToItsLines()
    {
        QVERIFY(closeOpenPrompts());
        QString detail = QStringLiteral("line");
        for (int i = 0; i < 500; ++i)
            detail += QChar(0x2028) + QStringLiteral("line");
        const QString id = QStringLiteral("separators-%1").arg(++m_served);
        const QPointer<PanePromptCard> card = serve(id, permission(id, detail));
        QVERIFY(card);
        ui::TextExcerpt *excerpt = detailOf(card);
        QVERIFY(excerpt && excerpt->isCut());
        QCOMPARE(excerpt->text(), detail);
        QVERIFY(excerpt->showAllButton() && excerpt->showAllButton()->isVisible());
        QCOMPARE(excerpt->showAllButton()->text(), QStringLiteral("Show all 501 lines"));
        const int line = excerpt->label()->fontMetrics().lineSpacing();
        const int stated = ui::cardExcerpt.lines * line;
        QVERIFY2(excerpt->firstLines()->height() <= stated + 2,
                 qPrintable(QStringLiteral("the first lines are %1 high, twelve lines %2").arg(excerpt->firstLines()->height()).arg(stated)));
        // The rest of the card is its header, the tool's name and the buttons.
        QVERIFY2(card->height() <= stated + 300, qPrintable(QStringLiteral("the card is %1 high").arg(card->height())));
        quorvel::test::saveArtifact(m_app->mainWindow(), QStringLiteral("prompt-line-separators"));
    }

    // A description wider than its row ends in an ellipsis at the row's edge; the row's tip
    // holds the whole, escaped.
    void longDescriptionIsElided()
    {
        QVERIFY(closeOpenPrompts());
        const QString description = QStringLiteral("<b>Rewrites</b> ") + QStringLiteral("every migration file in the folder and ").repeated(20)
            + QStringLiteral("then stops.");
        const QString id = QStringLiteral("described-%1").arg(++m_served);
        const QPointer<PanePromptCard> card = serve(id, question(id, QJsonArray {option(QStringLiteral("Rewrite"), description),
                                                                                 option(QStringLiteral("Keep"), QStringLiteral("Leaves them"))}, false));
        QVERIFY(card);
        PromptOptionRow *row = card->questionView()->optionRow(0, QStringLiteral("Rewrite"));
        QVERIFY(row && row->isVisible());
        const QStringList shown = row->shownDescription();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().endsWith(QChar(0x2026)));
        QVERIFY(description.startsWith(shown.first().chopped(1)));
        QVERIFY(!row->showsWholeDescription());
        QCOMPARE(row->accessibleDescription(), description);
        // The tip shows the whole.
        QHelpEvent help(QEvent::ToolTip, row->rect().center(), row->mapToGlobal(row->rect().center()));
        QApplication::sendEvent(row, &help);
        QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
        QCOMPARE(QToolTip::text(), ui::wrappedPlainTip(description));
        QToolTip::hideText();
        // A short one is whole in the row, without a tip.
        PromptOptionRow *keep = card->questionView()->optionRow(0, QStringLiteral("Keep"));
        QVERIFY(keep);
        QCOMPARE(keep->shownDescription(), QStringList {QStringLiteral("Leaves them")});
        QVERIFY(keep->showsWholeDescription());
    }

    // 20,000 options scroll within the card, which makes rows only for those in view; they are
    // reached with Tab, moved through with Up and Down, chosen with Space (several, as the
    // question allows) and answered with Return, and the service gets the options chosen.
    void twentyThousandOptions()
    {
        QVERIFY(closeOpenPrompts());
        constexpr int count = 20000;
        QJsonArray options;
        for (int i = 1; i <= count; ++i)
            options.append(option(QStringLiteral("Option %1").arg(i), i % 3 ? QStringLiteral("What option %1 does").arg(i) : QString()));
        const QString id = QStringLiteral("options-%1").arg(++m_served);
        const QJsonObject prompt = question(id, options, true);
        const qint64 before = statusKiB("VmRSS:");
        resetPeakRss();
        QPointer<PanePromptCard> card = serve(id, prompt);
        QVERIFY(card);
        MainWindow *window = m_app->mainWindow();
        // From the first frame on, the main loop keeps answering.
        ::test::StallWatch watch;
        watch.start();

        OptionList *list = card->questionView()->optionList(0);
        QVERIFY(list);
        QCOMPARE(list->count(), count);
        QVERIFY(list->scrollBar()->isVisible());
        QVERIFY(list->height() <= OptionList::kMaximumHeight);
        QVERIFY2(card->height() < window->height(), qPrintable(QStringLiteral("the card is %1 high").arg(card->height())));
        QVERIFY(card->findChildren<PromptOptionRow *>().size() < 20);

        // Tab reaches the first option; Down moves on, scrolling.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        tabToOptions(card);
        QVERIFY(focusedRow());
        QCOMPARE(focusedRow()->option().label, QStringLiteral("Option 1"));
        press(Qt::Key_Down);
        QCOMPARE(focusedRow()->option().label, QStringLiteral("Option 2"));
        press(Qt::Key_Space);
        QVERIFY(focusedRow()->isChosen());
        for (int i = 0; i < 40; ++i)
            press(Qt::Key_Down);
        PromptOptionRow *row = focusedRow();
        QVERIFY(row);
        QCOMPARE(row->option().label, QStringLiteral("Option 42"));
        QVERIFY(list->scrollBar()->value() > 0);
        QVERIFY(list->rect().contains(QRect(row->mapTo(list, QPoint(0, 0)), row->size())));
        // Up goes back, and the option chosen is still chosen when it comes back into view.
        for (int i = 0; i < 40; ++i)
            press(Qt::Key_Up);
        QCOMPARE(focusedRow()->option().label, QStringLiteral("Option 2"));
        QVERIFY(focusedRow()->isChosen());

        // The wheel scrolls the column, not the pane.
        const int atTop = list->scrollBar()->value();
        // (A row ignores the wheel, which the window passes on to the column, where it is sent here.)
        for (int i = 0; i < 5; ++i) {
            const QPoint at = list->rect().center();
            QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
            QTest::qWait(5);
        }
        QVERIFY(list->scrollBar()->value() > atTop);

        // The scroll bar dragged to its end shows the last options.
        QScrollBar *bar = list->scrollBar();
        QStyleOptionSlider handle;
        handle.initFrom(bar);
        handle.orientation = Qt::Vertical;
        handle.minimum = bar->minimum();
        handle.maximum = bar->maximum();
        handle.sliderPosition = bar->sliderPosition();
        handle.sliderValue = bar->value();
        handle.pageStep = bar->pageStep();
        handle.singleStep = bar->singleStep();
        const QRect grip = bar->style()->subControlRect(QStyle::CC_ScrollBar, &handle, QStyle::SC_ScrollBarSlider, bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip.center());
        for (int y = grip.center().y(); y <= bar->height() + 20; y += 40) {
            QTest::mouseMove(bar, QPoint(grip.center().x(), y));
            QTest::qWait(5);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grip.center().x(), bar->height() + 20));
        QTest::qWait(50);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(list->rowFor(QStringLiteral("Option 20000")) && list->rowFor(QStringLiteral("Option 20000"))->isVisible());

        // Tab comes to the first option in view; Down reaches the last, Up the one before it.
        tabToOptions(card);
        QVERIFY(focusedRow());
        QVERIFY(list->indexOf(focusedRow()) > count - 20);
        for (int i = 0; i < 20 && focusedRow() && focusedRow()->option().label != QLatin1String("Option 20000"); ++i)
            press(Qt::Key_Down);
        QCOMPARE(focusedRow()->option().label, QStringLiteral("Option 20000"));
        press(Qt::Key_Up);
        QCOMPARE(focusedRow()->option().label, QStringLiteral("Option 19999"));
        press(Qt::Key_Space);
        QVERIFY(focusedRow()->isChosen());
        QVERIFY(card->primaryButton()->isEnabled());
        quorvel::test::saveArtifact(window, QStringLiteral("prompt-20000-options"));

        // On to the answer button, and Return.
        for (int i = 0; i < 10 && QApplication::focusWidget() != card->primaryButton(); ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card->primaryButton());
        press(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !received(QStringLiteral("prompt.answer")).isEmpty(); }, 10000));
        watch.stop();
        const QJsonObject answer = received(QStringLiteral("prompt.answer")).last().toObject();
        QCOMPARE(answer.value(QLatin1String("promptId")).toString(), id + QStringLiteral("-prompt"));
        QCOMPARE(answer.value(QLatin1String("allow")).toBool(), true);
        QCOMPARE(answer.value(QLatin1String("answers")).toArray(),
                 (QJsonArray {QJsonArray {QStringLiteral("Option 2"), QStringLiteral("Option 19999")}}));

        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(100) == 0, qPrintable(watch.busyWords()));
        const qint64 peak = statusKiB("VmHWM:");
        qInfo("20,000 options: the main loop at most %.0f ms late; peak resident memory grew %lld KiB (%lld to %lld)",
              watch.longestMs(), peak - before, before, peak);
    }
};

QTEST_MAIN(TestPromptLinesWindow)
#include "test_prompt_lines_window.moc"
