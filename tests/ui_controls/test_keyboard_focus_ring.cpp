// The ring around the control the keyboard reached: Tab and Shift+Tab draw it around the
// focused button in the picture of the window, a click moves the focus without one, and a
// text field keeps its caret alone.

#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"
#include "TestArtifacts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Gold pixels in the band just outside the widget, where the ring lies.
int ringPixels(const QImage &picture, QWidget *window, QWidget *w)
{
    const QColor gold(ui::Palette::gold);
    int n = 0;
    for (const QRect band : {QRect(-4, -4, w->width() + 8, 4), QRect(-4, w->height(), w->width() + 8, 4)})
        n += inkedPixels(picture, window, w, gold, band);
    return n;
}

} // namespace

class TestKeyboardFocusRing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().installApplicationPalette();
        QVERIFY(ui::KeyboardFocusRing::install());
        QCOMPARE(ui::KeyboardFocusRing::install(), ui::KeyboardFocusRing::instance());
    }

    void ringFollowsTheKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void ringFollowsTheKeyboard()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(16);
        auto *field = new QLineEdit(&window);
        auto *deny = new ui::CapsuleButton(QStringLiteral("Deny"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        auto *allow = new ui::CapsuleButton(QStringLiteral("Allow once"), {ui::CapsuleButtonStyle::Kind::primary, false}, &window);
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(deny), static_cast<QWidget *>(allow)}) {
            w->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(w);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        auto *ring = ui::KeyboardFocusRing::instance();
        QVERIFY(!ring->isShowing());

        // Tab reaches Deny: the ring is drawn around it and nowhere else.
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(deny->hasFocus());
        QTRY_VERIFY(ring->isShowing());
        QCOMPARE(ring->target(), deny);
        QImage shot = picture(&window);
        saveArtifact(shot, dark ? QStringLiteral("keyboard-focus-ring-dark") : QStringLiteral("keyboard-focus-ring-light"));
        QVERIFY2(ringPixels(shot, &window, deny) > 40, qPrintable(QString::number(ringPixels(shot, &window, deny))));
        QCOMPARE(ringPixels(shot, &window, field), 0);

        // Tab again: the ring moves to Allow once; Shift+Tab brings it back.
        QTest::keyClick(deny, Qt::Key_Tab);
        QTRY_VERIFY(allow->hasFocus());
        QTRY_COMPARE(ring->target(), allow);
        shot = picture(&window);
        QVERIFY(ringPixels(shot, &window, allow) > 40);
        QCOMPARE(ringPixels(shot, &window, deny), 0);
        QTest::keyClick(allow, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(ring->target(), deny);

        // A click gives the focus without a ring.
        QTest::mouseClick(allow, Qt::LeftButton);
        QTRY_VERIFY(allow->hasFocus());
        QVERIFY(!ring->isShowing());
        shot = picture(&window);
        QCOMPARE(ringPixels(shot, &window, allow), 0);
        QCOMPARE(ringPixels(shot, &window, deny), 0);

        // Back to the field by the keyboard: it shows its caret, not the ring.
        QTest::keyClick(allow, Qt::Key_Tab);
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(!ring->isShowing());
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // Reached with Tab, then a click where nothing takes the focus: the control keeps the
    // keyboard, but the ring goes, in the picture too.
    void aClickElsewhereTakesTheRingAway()
    {
        QWidget window;
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        auto *first = new ui::CapsuleButton(QStringLiteral("Open"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        auto *folder = new ui::CapsuleButton(QStringLiteral("~/web-shop"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(folder)}) {
            w->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(w);
        }
        auto *empty = new QWidget(&window);
        empty->setMinimumSize(120, 40);
        row->addWidget(empty);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        first->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(folder->hasFocus());
        auto *ring = ui::KeyboardFocusRing::instance();
        QTRY_VERIFY(ring->isShowing());
        QTest::mouseClick(empty, Qt::LeftButton);
        QVERIFY(folder->hasFocus());
        QTRY_VERIFY(!ring->isShowing());
        QCOMPARE(ringPixels(picture(&window), &window, folder), 0);
    }

    // A click on a control that then hides (a column's Hide, a row that folds away) or is
    // disabled (a reply's field while the reply is sent): Qt hands the focus to the next control
    // in the chain, as Tab would, but no key was pressed, so no ring. Tab from there still draws it.
    void focusPassedOnByAHiddenControlHasNoRing_data()
    {
        QTest::addColumn<bool>("disables");
        QTest::newRow("hidden") << false;
        QTest::newRow("disabled") << true;
    }
    void focusPassedOnByAHiddenControlHasNoRing()
    {
        QFETCH(bool, disables);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(16);
        auto *hide = new ui::CapsuleButton(QStringLiteral("Hide"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        auto *folder = new ui::CapsuleButton(QStringLiteral("~/web-shop"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        auto *after = new ui::CapsuleButton(QStringLiteral("Open"), {ui::CapsuleButtonStyle::Kind::secondary, false}, &window);
        for (QWidget *w : {static_cast<QWidget *>(hide), static_cast<QWidget *>(folder), static_cast<QWidget *>(after)}) {
            w->setFocusPolicy(Qt::StrongFocus);
            row->addWidget(w);
        }
        if (disables)
            QObject::connect(hide, &QAbstractButton::clicked, hide, [hide] { hide->setEnabled(false); });
        else
            QObject::connect(hide, &QAbstractButton::clicked, hide, &QWidget::hide);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        auto *ring = ui::KeyboardFocusRing::instance();
        QTest::mouseClick(hide, Qt::LeftButton);
        QTRY_VERIFY(disables ? !hide->isEnabled() : hide->isHidden());
        QTRY_VERIFY(folder->hasFocus());
        QVERIFY(!ring->isShowing());
        QCOMPARE(ringPixels(picture(&window), &window, folder), 0);
        QTest::keyClick(folder, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
        QTRY_COMPARE(ring->target(), after);
    }
};

QTEST_MAIN(TestKeyboardFocusRing)
#include "test_keyboard_focus_ring.moc"
