// The toolbox's split button as a real widget: which part reacts in which of its states, how
// it is dimmed, and that it keeps its own size.

#include "Features/Toolbox/Views/ToolComboButton.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quorvel;

// The buttons live on a host widget on each test's stack and are freed with it as its children.
// Clicks go to the lead and menu parts separately, and counters in the callbacks show which of
// them reacted.
class TestToolComboButton : public QObject {
    Q_OBJECT

private slots:
    // Fonts are loaded before any button exists because the button's width follows from its
    // measured title.
    void initTestCase() { ui::loadFonts(); }

    void partsReactByState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("leadEnabled");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("menuOpens");
        QTest::addColumn<qreal>("controlOpacity");
        QTest::addColumn<qreal>("leadOpacity");
        QTest::newRow("both on") << true << true << 1 << true << 1.0 << 1.0;
        QTest::newRow("lead off") << true << false << 0 << true << 1.0 << 0.38;
        // Only one of the two opacities drops at a time. With the whole control off, the label
        // keeps 1.0 even if the lead is off too; otherwise the two would multiply to about 0.14
        // and the label would nearly vanish.
        QTest::newRow("all off") << false << true << 0 << false << 0.38 << 1.0;
        QTest::newRow("all off, lead off") << false << false << 0 << false << 0.38 << 1.0;
    }

    void partsReactByState()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, leadEnabled);
        QFETCH(int, actions);
        QFETCH(bool, menuOpens);
        QFETCH(qreal, controlOpacity);
        QFETCH(qreal, leadOpacity);
        QWidget host;
        int ran = 0;
        int filled = 0;
        // The lead's flag comes before the control's. Both are bools, so swapping them would still
        // compile.
        auto *button = new ToolComboButton(QStringLiteral("Open"), QStringLiteral("Open it now"), leadEnabled, enabled,
                                           QStringLiteral("More ways to open"), [&] { ++ran; },
                                           [&](QMenu *menu) {
                                               // The menu is filled when it opens, so this count is
                                               // also the number of openings.
                                               ++filled;
                                               menu->addAction(QStringLiteral("In a new window"));
                                           },
                                           &host);
        host.resize(300, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTest::mouseClick(button->leadPart(), Qt::LeftButton);
        QCOMPARE(ran, actions);
        QTest::mouseClick(button->menuPart(), Qt::LeftButton);
        // Checked straight after the click with no wait, so the menu must open without blocking
        // the call that opened it.
        QCOMPARE(filled, menuOpens ? 1 : 0);
        QCOMPARE(bool(button->lastMenu()), menuOpens);
        if (button->lastMenu()) {
            QCOMPARE(button->lastMenu()->actions().size(), 1);
            // An open popup would take the mouse input, so it is closed before the test goes on.
            button->lastMenu()->close();
        }
        QCOMPARE(button->controlOpacity(), controlOpacity);
        QCOMPARE(button->leadLabelOpacity(), leadOpacity);
        QCOMPARE(button->leadPart()->toolTip(), QStringLiteral("Open it now"));
        QCOMPARE(button->menuPart()->accessibleName(), QStringLiteral("More ways to open"));
    }

    void switchingStatesLater()
    {
        QWidget host;
        int ran = 0;
        auto *button = new ToolComboButton(QStringLiteral("Run"), {}, true, true, QStringLiteral("Menu"), [&] { ++ran; }, {}, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Turning off the lead alone leaves the menu part usable.
        button->setLeadEnabled(false);
        QTest::mouseClick(button->leadPart(), Qt::LeftButton);
        QCOMPARE(ran, 0);
        QVERIFY(button->menuPart()->isEnabled());
        button->setLeadEnabled(true);
        // The lead was turned on again first, so the click that follows can be stopped only by the
        // control's own switch.
        button->setControlEnabled(false);
        QTest::mouseClick(button->leadPart(), Qt::LeftButton);
        QCOMPARE(ran, 0);
        QVERIFY(!button->menuPart()->isEnabled());
        button->setControlEnabled(true);
        QTest::mouseClick(button->leadPart(), Qt::LeftButton);
        // Exactly one run: the two clicks made while it was off were dropped, not kept for later.
        QCOMPARE(ran, 1);
    }

    void keepsItsIdealSize()
    {
        // A long title widens the control and a wide layout never stretches it.
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // No parent is passed here; adding the buttons to the host's layout makes the host their
        // owner.
        auto *shortOne = new ToolComboButton(QStringLiteral("Go"), {}, true, true, {}, {}, {});
        auto *longOne = new ToolComboButton(QStringLiteral("Open every page of this folder"), {}, true, true, {}, {}, {});
        layout->addWidget(shortOne);
        layout->addWidget(longOne);
        host.resize(900, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(longOne->width() > shortOne->width());
        // In a host 900 wide a stretching widget would fill the row, so matching the size hint
        // shows that the layout had no effect on it.
        QCOMPARE(longOne->size(), longOne->sizeHint());
        QCOMPARE(shortOne->height(), ToolComboButton::partHeight);
        QVERIFY(longOne->width() < 900);
        // The lead label's room is the title's width and 12 points on either side.
        const qreal title = QFontMetricsF(ui::Typography::captionStrong.font()).horizontalAdvance(QStringLiteral("Go"));
        // The text's advance is fractional and a widget's width is whole, hence the tolerance of
        // one.
        QVERIFY(std::abs(shortOne->leadPart()->width() - (title + 24)) <= 1);
    }

    void paintsGoldWithDivider()
    {
        QWidget host;
        auto *button = new ToolComboButton(QStringLiteral("Publish"), {}, true, true, {}, {}, {}, &host);
        button->move(10, 10);
        host.resize(200, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = button->grab().toImage();
        // Near the top edge, above the title's letters, so the sample is plain fill. The image is
        // the button's own, so its position in the host does not matter.
        const QColor fill = image.pixelColor(button->leadPart()->width() / 2, 3);
        // The mask drops the alpha byte and compares red, green and blue only.
        QCOMPARE(fill.rgb() & 0xFFFFFF, ui::Palette::gold.color().rgb() & 0xFFFFFF);
        // Pixels count from 0, so the x equal to the lead's width is the first one past it, where
        // the divider is drawn.
        const QColor divider = image.pixelColor(button->leadPart()->width(), ToolComboButton::partHeight / 2);
        QVERIFY(divider.red() < fill.red());
    }
};

QTEST_MAIN(TestToolComboButton)
#include "test_tool_combo_button.moc"
