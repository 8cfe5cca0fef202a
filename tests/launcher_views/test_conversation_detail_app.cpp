// A past conversation opened in the assembled application against the stand-in: a click on its
// row in the sidebar's recent conversations shows the detail in the sessions area, drawn with
// the session feed's rows from the history the service keeps, and Resume, clicked, starts a
// copy of it in a new session, which closes the detail. Pictures of the window in both
// appearances. From the keyboard, Tab reaches the row, which wears the focus ring, and Return or
// Space opens it.

#include "tests/shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"

#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/ShownText.h"
#include "tests/support/TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
namespace P = ui::Palette;

namespace {

QJsonObject entry(const QString &kind, const QString &text, const QString &at)
{
    return {{"kind", kind}, {"text", text}, {"at", at}};
}

QJsonObject launcherScript()
{
    const QJsonArray history {
        entry("asked", "Make the search **faster**", "now-3h"),
        entry("said", "The index is rebuilt on every keystroke; caching it.", "now-3h"),
        entry("said", "Done: lookups take 2 ms, down from 40 ms.", "now-170m"),
    };
    const QJsonObject conversation {{"id", "conv-search"}, {"cwd", "/home/ada/shop"}, {"title", "Make the search faster"},
                                    {"updatedAt", "now-170m"}, {"agent", "claude"}};
    return {{"conversations", QJsonArray {conversation}}, {"previews", QJsonObject {{"conv-search", history}}}};
}

QWidget *conversationRow(QWidget *window, const QString &id)
{
    for (QWidget *row : window->findChildren<QWidget *>(u"RecentConversationRow"_s))
        if (row->property("conversationId").toString() == id && row->isVisible())
            return row;
    return nullptr;
}

// The relative luminance of a colour, as contrast ratios are worked out.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The highest contrast ratio between a pixel of the part and the colour most of it has.
double strongestContrast(const QImage &shot, QWidget *window, QWidget *part)
{
    const QPoint at = pictured(shot, window, part, QPointF(0, 0));
    const QRect r = QRect(at, (QSizeF(part->size()) * shot.devicePixelRatio()).toSize()).intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), ground = it.key();
    const double g = luminance(QColor::fromRgb(ground));
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = luminance(QColor::fromRgb(it.key()));
        best = std::max(best, (std::max(l, g) + 0.05) / (std::min(l, g) + 0.05));
    }
    return best;
}

} // namespace

class TestConversationDetailApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void openFromTheSidebarAndResume()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(u"web"_s, u"idle"_s)}, std::nullopt, {{"launcher", launcherScript()}}));
        MainWindow *window = running.window();
        window->resize(1300, 860);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = conversationRow(window, u"conv-search"_s)), 10000);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(running.state()->selection().previewing(), std::optional<QString>(u"conv-search"_s));
        ConversationDetail *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = window->findChild<ConversationDetail *>()) && detail->isVisible()
                                     && detail->entries().has_value(), 10000);
        PaneActivity *feed = detail->feed();
        QStringList kinds;
        for (const QString &id : feed->rowIds())
            kinds << id.section(u'-', 0, 0);
        QCOMPARE(kinds, (QStringList {"asked", "past", "now"}));
        // The person's words as typed; the last reply on the finished now card.
        QVERIFY(shownWords(feed->row(feed->rowIds().front())).contains(u"Make the search **faster**"_s));
        auto *now = qobject_cast<NowCard *>(feed->row(u"now"_s));
        QVERIFY(now);
        QCOMPARE(now->kind(), ActivityTimeline::Now::finished);
        QVERIFY(shownWords(now).contains(u"Done: lookups take 2 ms, down from 40 ms."_s));

        for (const bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            QTest::qWait(50);
            const QImage shot = picture(window);
            saveArtifact(shot, u"conversation-detail-app-"_s + (dark ? u"dark"_s : u"light"_s));
            auto *bubble = feed->row(feed->rowIds().front())->findChild<RoundedCard *>();
            QVERIFY(colourDistance(colourAt(shot, window, bubble, QPointF(5, bubble->height() / 2.0)), P::sunken.current()) <= 24);
            QVERIFY(colourDistance(colourAt(shot, window, detail, QPointF(detail->width() - 3, detail->height() - 3)), P::background.current()) <= 24);
            QVERIFY(inkedPixels(shot, window, now, P::ink.current()) >= 40);
            // The title and the person's own words are drawn in this appearance's colours,
            // readable on its ground.
            QWidget *title = detail->findChild<QWidget *>(u"ConversationTitle"_s);
            QVERIFY(title);
            QVERIFY(inkedPixels(shot, window, title, P::ink.current()) >= 40);
            QVERIFY2(strongestContrast(shot, window, title) >= 4.5, qPrintable(QString::number(strongestContrast(shot, window, title))));
            QVERIFY(inkedPixels(shot, window, bubble, P::inkSecondary.current()) >= 40);
            QVERIFY2(strongestContrast(shot, window, bubble) >= 4.5, qPrintable(QString::number(strongestContrast(shot, window, bubble))));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);

        // Resume, clicked: a new session that resumes the conversation, selected, and the detail gone.
        running.forgetFrames();
        QPushButton *resume = detail->resumeButton();
        QVERIFY(resume->isEnabled());
        QPointer<ConversationDetail> guard(detail);
        QTest::mouseClick(resume, Qt::LeftButton, {}, resume->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!running.state()->selection().previewing(), 10000);
        QJsonObject created;
        for (const QJsonValue &v : running.receivedFrames())
            if (v.toObject().value("type") == u"session.create"_s)
                created = v.toObject();
        QCOMPARE(created.value("resume").toString(), u"conv-search"_s);
        QTRY_VERIFY(!guard);
        QVERIFY(running.state()->selection().selection().has_value());
    }

    // With the Command Center shown, a click on a past conversation opens it as from a
    // session: its history is asked for and the detail takes the Command Center's place.
    void openFromTheCommandCenter()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(u"web"_s, u"idle"_s)}, std::nullopt, {{"launcher", launcherScript()}}));
        MainWindow *window = running.window();
        window->resize(1300, 860);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget *talk = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((talk = window->findChild<QWidget *>(u"sidebar-talk"_s)) && talk->isVisible(), 10000);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, talk->mapTo(window, QPoint(40, talk->height() / 2)));
        QTRY_VERIFY(running.state()->presentation().showsCommandCenter());
        QTRY_VERIFY(window->findChild<CommandCenterPage *>() && window->findChild<CommandCenterPage *>()->isVisible());

        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = conversationRow(window, u"conv-search"_s)), 10000);
        running.forgetFrames();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, row->mapTo(window, row->rect().center()));
        const auto asked = [&running] {
            for (const QJsonValue &v : running.receivedFrames())
                if (v.toObject().value("type") == u"conversation.preview"_s && v.toObject().value("conversationId") == u"conv-search"_s)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(asked(), 10000);
        ConversationDetail *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = window->findChild<ConversationDetail *>()) && detail->isVisible()
                                     && detail->entries().has_value(), 10000);
        QVERIFY(!running.state()->presentation().showsCommandCenter());
        QVERIFY(!window->findChild<CommandCenterPage *>() || !window->findChild<CommandCenterPage *>()->isVisible());
    }

    void openFromTheSidebarByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void openFromTheSidebarByKeyboard()
    {
        QFETCH(int, key);
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(u"web"_s, u"idle"_s)}, std::nullopt, {{"launcher", launcherScript()}}));
        MainWindow *window = running.window();
        window->resize(1300, 860);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = conversationRow(window, u"conv-search"_s)), 10000);
        // Read out as one button that says what it is.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::PushButton);
        QVERIFY2(face->text(QAccessible::Name).startsWith(u"Conversation Make the search faster, "_s), qPrintable(face->text(QAccessible::Name)));
        const QRect around(-4, -4, row->width() + 8, row->height() + 8);
        QCOMPARE(inkedPixels(picture(window), window, row, P::gold.color(), around), 0);

        // Tab from the section's header, with real keys, down to the row.
        auto *header = window->findChild<QPushButton *>(u"RecentConversationsHeader"_s);
        QVERIFY(header);
        header->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 4 && QApplication::focusWidget() != row; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row);
        QTest::qWait(50);
        QVERIFY2(inkedPixels(picture(window), window, row, P::gold.color(), around) >= 40,
                 qPrintable(QString::number(inkedPixels(picture(window), window, row, P::gold.color(), around))));

        const QPointer<QWidget> focusedRow(row);
        QTest::keyClick(row, Qt::Key(key));
        QCOMPARE(running.state()->selection().previewing(), std::optional<QString>(u"conv-search"_s));
        ConversationDetail *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = window->findChild<ConversationDetail *>()) && detail->isVisible()
                                     && detail->entries().has_value(), 10000);
        PaneActivity *feed = detail->feed();
        QTRY_VERIFY(!feed->rowIds().isEmpty());
        QVERIFY(shownWords(feed->row(feed->rowIds().front())).contains(u"Make the search **faster**"_s));
        // The row is not made afresh under the keyboard: the same row, now the selected one,
        // keeps the keyboard and its ring, and stays in the accessibility tree as selected.
        QTest::qWait(300);
        QVERIFY(focusedRow);
        QCOMPARE(QApplication::focusWidget(), focusedRow.data());
        QCOMPARE(conversationRow(window, u"conv-search"_s), focusedRow.data());
        QAccessibleInterface *selected = QAccessible::queryAccessibleInterface(focusedRow);
        QVERIFY(selected && selected->isValid() && selected->state().selected && selected->state().focused);
        QTest::qWait(50);
        QVERIFY(inkedPixels(picture(window), window, focusedRow, P::gold.color(), around) >= 40);
    }
};

QTEST_MAIN(TestConversationDetailApp)
#include "test_conversation_detail_app.moc"
