// The small controls of the view kit, built and driven as real widgets offscreen.

#include "UI/Appearance.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ColumnFitting.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/FieldFocusRing.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/FrameReporting.h"
#include "UI/Controls/Keycaps.h"
#include "UI/Controls/MenuPicker.h"
#include "UI/Controls/MouseDownTracker.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace quorvel;
using namespace quorvel::ui;
using namespace Qt::StringLiterals;

// Lets the nested enum travel through a QVariant, which is how QTest stores the "kind" column of
// capsuleColours_data and hands it back to QFETCH.
Q_DECLARE_METATYPE(CapsuleButtonStyle::Kind)

namespace {

// Renders the widget into an image, so it also works on widgets that were never shown, as in
// capsuleColours and keycapSizesAndOrder. The point is in the widget's own coordinates and is used
// directly as an image pixel; the two match one to one at a device pixel ratio of 1.
QColor pixel(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 200 matches
// 203 but not 204. Callers pass a wider tolerance for edge pixels, where antialiasing blends the
// colour with what lies next to it.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Hands back a sized window that is still hidden. Tests that need real events or layout add their
// children first and then call show() themselves. The caller owns the window, and the widgets
// parented to it are deleted along with it.
std::unique_ptr<QWidget> shownWindow(QSize size = {400, 300})
{
    auto w = std::make_unique<QWidget>();
    w->resize(size);
    return w;
}

} // namespace

// QTest runs the private slots in the order of declaration, initTestCase before the others. A slot
// ending in _data fills the table for the slot of the same name without the suffix, which then
// runs once per row, so the two names must stay in step.
class TestViewControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void columnWidths_data();
    void columnWidths();

    void keycapNames_data();
    void keycapNames();
    void keycapSizesAndOrder();

    void capsuleColours_data();
    void capsuleColours();
    void capsuleSizesAndHitArea();

    void elidedPaths_data();
    void elidedPaths();
    void menuPicker();

    void switchRow();
    void switchAnimatesAndDraws();

    void segmentSwitch();

    void fieldFocusRing();

    void resizeLine();

    void mouseDownTracker();
    void mouseDownTrackerInScrollArea();

    void frameReporting();

    void dots();

    void agentGlyph_data();
    void agentGlyph();
};

void TestViewControls::initTestCase()
{
    // Has to come before any test measures text: expected widths are computed from the Typography
    // fonts and compared exactly with what the controls report.
    loadFonts();
    // Pins the scheme for the whole run, because the colour checks compare drawn pixels with
    // Palette values and should not depend on the desktop's own light or dark setting.
    EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
}

// ---- column widths -----------------------------------------------------------------------

void TestViewControls::columnWidths_data()
{
    QTest::addColumn<QList<qreal>>("natural");
    QTest::addColumn<qreal>("room");
    QTest::addColumn<QList<qreal>>("expected");
    // No columns must give an empty list back, not a division by a column count of zero.
    QTest::newRow("empty") << QList<qreal>{} << 100.0 << QList<qreal>{};
    QTest::newRow("fits exactly") << QList<qreal>{100, 200} << 300.0 << QList<qreal>{100, 200};
    QTest::newRow("room to spare") << QList<qreal>{100, 200} << 900.0 << QList<qreal>{100, 200};
    // A NaN room counts as no limit: the natural widths come back unchanged. NaN fails every
    // ordered comparison, so a plain "does it fit" test would not catch this case by itself.
    QTest::newRow("not a number") << QList<qreal>{100, 200} << qreal(std::nan("")) << QList<qreal>{100, 200};
    // An equal share is 200 / 2 = 100. The first column fits in it and stays whole, and the second
    // gets the remaining 100. Plain scaling by natural width would have given 50 and 150 instead.
    QTest::newRow("100 and 300 into 200") << QList<qreal>{100, 300} << 200.0 << QList<qreal>{100, 100};
    // The equal share is 150, so the 50 stays whole and leaves 400. Neither 300 nor 400 fits in
    // half of that, so they split it in the ratio of their natural widths: about 171.4 and 228.6,
    // which with the 50 adds up to 450 again.
    QTest::newRow("50, 300, 400 into 450")
        << QList<qreal>{50, 300, 400} << 450.0 << QList<qreal>{50, 400.0 * 300 / 700, 400.0 * 400 / 700};
    // The 10 and the 40 come through whole and leave 250 for the wide pair, split 500 to 600:
    // about 113.6 and 136.4.
    QTest::newRow("two rounds of narrow columns")
        << QList<qreal>{10, 40, 500, 600} << 300.0 << QList<qreal>{10, 40, 250.0 * 500 / 1100, 250.0 * 600 / 1100};
    // Room below zero gives the same result as no room: every width is 0 and none turns negative.
    QTest::newRow("negative room") << QList<qreal>{0, 30, 0, 80} << -20.0 << QList<qreal>{0, 0, 0, 0};
    QTest::newRow("zero room") << QList<qreal>{30, 80} << 0.0 << QList<qreal>{0, 0};
}

void TestViewControls::columnWidths()
{
    QFETCH(QList<qreal>, natural);
    QFETCH(qreal, room);
    QFETCH(QList<qreal>, expected);
    const QList<qreal> got = fitColumnWidths(natural, room);
    QCOMPARE(got.size(), expected.size());
    // The sizes were compared just above, so indexing expected is in range here. The tolerance
    // absorbs rounding in the proportional shares.
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(std::abs(got[i] - expected[i]) < 1e-9,
                 qPrintable(QStringLiteral("column %1: %2 vs %3").arg(i).arg(got[i]).arg(expected[i])));
}

// ---- key caps ----------------------------------------------------------------------------

void TestViewControls::keycapNames_data()
{
    QTest::addColumn<QStringList>("glyphs");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("label");
    // Symbols are translated one by one and keep the order they were given in, so Shift stays
    // ahead of Ctrl here. The command symbol becomes Ctrl, while the control symbol in the row of
    // four modifiers becomes Super.
    QTest::newRow("ctrl shift k") << QStringList{"⇧", "⌘", "K"} << QStringList{"Shift", "Ctrl", "K"}
                                  << QStringLiteral("Shift+Ctrl+K");
    // Text that is already a Linux key name passes through unchanged, so translating twice does no
    // harm.
    QTest::newRow("already Linux names") << QStringList{"Ctrl", "Shift", "K"}
                                         << QStringList{"Ctrl", "Shift", "K"} << QStringLiteral("Ctrl+Shift+K");
    QTest::newRow("all four modifiers") << QStringList{"⌃", "⌥", "⇧", "⌘", "K"}
                                        << QStringList{"Super", "Alt", "Shift", "Ctrl", "K"}
                                        << QStringLiteral("Super+Alt+Shift+Ctrl+K");
    QTest::newRow("named keys") << QStringList{"⏎", "⇥", "⎋", "⌫", "Space"}
                                << QStringList{"Enter", "Tab", "Esc", "Backspace", "Space"}
                                << QStringLiteral("Enter+Tab+Esc+Backspace+Space");
    // The label joins the names with "+", so a plus key gives three in a row: separator, key,
    // separator.
    QTest::newRow("arrows, plus, F keys, digits") << QStringList{"↑", "+", "F12", "1–9"}
                                                  << QStringList{"↑", "+", "F12", "1–9"}
                                                  << QStringLiteral("↑+++F12+1–9");
    // With no caps the accessible name is empty too, without a stray separator.
    QTest::newRow("empty") << QStringList{} << QStringList{} << QString();
}

void TestViewControls::keycapNames()
{
    QFETCH(QStringList, glyphs);
    QFETCH(QStringList, shown);
    QFETCH(QString, label);
    QStringList names;
    // Checks the translation of single symbols first, then the widget built from the same list, so
    // a failure shows whether the mapping or the joining went wrong.
    for (const QString &g : glyphs)
        names.append(Keycaps::linuxName(g));
    QCOMPARE(names, shown);
    Keycaps caps(glyphs);
    QCOMPARE(caps.accessibleName(), label);
    QCOMPARE(caps.capRects().size(), glyphs.size());
    QCOMPARE(componentName(&caps), QStringLiteral("Keycaps"));
}

void TestViewControls::keycapSizesAndOrder()
{
    Keycaps one({"K"});
    // A single letter gets a square cap of 20 by 20, and a row of one is exactly as big as its
    // cap.
    QCOMPARE(one.capRects().first().size(), QSizeF(20, 20));
    QCOMPARE(one.sizeHint(), QSize(20, 20));

    Keycaps space({"Space"});
    const QFontMetricsF metrics(Typography::mono.font());
    // A longer name widens its cap: the text width rounded up plus 8, while the height stays 20.
    QCOMPARE(space.capRects().first().width(), std::ceil(metrics.horizontalAdvance("Space")) + 8);
    QCOMPARE(space.capRects().first().height(), 20.0);

    Keycaps row({"⌘", "K", "K"});
    const QList<QRectF> rects = row.capRects();
    QCOMPARE(rects.size(), 3);  // the same symbol twice gives two caps
    // QRectF::right() is left plus width, unlike QRect::right(), so the gap of 2 needs no
    // correction by one. With a first cap of width w the second starts at w + 2 and the third at w
    // + 24.
    QCOMPARE(rects[1].left(), rects[0].right() + 2);
    QCOMPARE(rects[2].left(), rects[1].right() + 2);
    // The row ends with its last cap; no gap trails behind it.
    QCOMPARE(row.sizeHint().width(), int(rects[2].right()));

    // An empty row takes no space at all, not the height of one cap.
    Keycaps empty({});
    QCOMPARE(empty.sizeHint(), QSize(0, 0));

    // Every cap of a row wears the row's look.
    Keycaps changed({"⇧", "K"}, Keycaps::Style::changed);
    // A widget outside a layout does not take its size hint by itself, and the grab below covers
    // just the widget's current size.
    changed.resize(changed.sizeHint());
    for (const QRectF &r : changed.capRects()) {
        // Two in from the left and six below the middle is inside the cap but away from its text,
        // so the sample reads the fill.
        QVERIFY(near(pixel(&changed, QPoint(int(r.left()) + 2, int(r.center().y()) + 6)), Palette::blueWash));
        // The leftmost column of the cap is its border. The wide tolerance leaves room for the
        // blend at the edge.
        QVERIFY(near(pixel(&changed, QPoint(int(r.left()), int(r.center().y()))), Palette::blue, 40));
    }
}

// ---- capsule button ----------------------------------------------------------------------

void TestViewControls::capsuleColours_data()
{
    QTest::addColumn<CapsuleButtonStyle::Kind>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border");
    using K = CapsuleButtonStyle::Kind;
    // Stands for "no border" in the table: its alpha is 0, and the test looks at that rather than
    // at its colour channels.
    const QColor clear(Qt::transparent);
    QTest::newRow("primary") << K::primary << true << QColor(Palette::nearBlack) << QColor(Palette::gold) << clear;
    QTest::newRow("secondary") << K::secondary << true << QColor(Palette::ink) << QColor(Palette::line)
                               << QColor(Palette::lineStrong);
    QTest::newRow("destructive") << K::destructive << true << QColor(Palette::red) << QColor(Palette::line)
                                 << QColor(Palette::lineStrong);
    // Disabled, a primary button takes the line fill of the other kinds but still has no border;
    // the text colour is the same for all three kinds.
    QTest::newRow("primary disabled") << K::primary << false << QColor(Palette::inkDisabled)
                                      << QColor(Palette::line) << clear;
    QTest::newRow("secondary disabled") << K::secondary << false << QColor(Palette::inkDisabled)
                                        << QColor(Palette::line) << QColor(Palette::lineStrong);
    QTest::newRow("destructive disabled") << K::destructive << false << QColor(Palette::inkDisabled)
                                          << QColor(Palette::line) << QColor(Palette::lineStrong);
}

void TestViewControls::capsuleColours()
{
    QFETCH(CapsuleButtonStyle::Kind, kind);
    QFETCH(bool, enabled);
    QFETCH(QColor, text);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    const auto colors = CapsuleButtonStyle{kind, false}.colors(enabled);
    QCOMPARE(colors.text, text);
    QCOMPARE(colors.fill, fill);
    // Compares just whether each border is invisible, since two fully transparent colours can
    // differ in red, green and blue and still draw the same. A visible border must then match
    // exactly.
    QCOMPARE(colors.border.alpha() == 0, border.alpha() == 0);
    if (border.alpha() > 0)
        QCOMPARE(colors.border, border);

    // Drawn: the fill in the middle of the capsule, away from the label.
    auto container = shownWindow();
    auto *button = new CapsuleButton("Go", CapsuleButtonStyle{kind, false}, container.get());
    // Qt passes the disabled state down to children, so the button has to draw from its effective
    // state, not from a flag set on it directly.
    container->setEnabled(enabled);  // disabled by its container, not by itself
    button->resize(button->sizeHint());
    // On a button 30 high the left end is a half circle around (15, 15) with radius 15. The point
    // (12, 4) is about 11.4 from that centre, so it is on the fill, and it is above and to the
    // left of the label.
    QVERIFY(near(pixel(button, QPoint(12, 4)), fill));
}

void TestViewControls::capsuleSizesAndHitArea()
{
    auto window = shownWindow({500, 200});
    auto *column = new QVBoxLayout(window.get());
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    // The second member of the style decides about stretching: false here keeps the button at its
    // natural width, true on "Continue" below fills the column.
    auto *a = new CapsuleButton("Allow", {CapsuleButtonStyle::Kind::primary, false});
    auto *b = new CapsuleButton("Deny once more", {CapsuleButtonStyle::Kind::secondary, false});
    row->addWidget(a);
    row->addWidget(b);
    // Takes up the spare width of the row, so the widths measured below are the buttons' own.
    row->addStretch();
    auto *wide = new CapsuleButton("Continue", {CapsuleButtonStyle::Kind::primary, true});
    column->addWidget(wide);
    auto *tall = new CapsuleButton("First line\nSecond line\nThird line", {});
    column->addWidget(tall);
    column->addStretch();
    window->show();
    // The layout has given the widgets their final geometry once the window is up; sizes read
    // earlier could be provisional.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const QFontMetricsF metrics(CapsuleButtonStyle::labelFont());
    QCOMPARE(a->height(), 30);
    // The label's width rounded up plus 32 for both sides together, with the height fixed at 30
    // while the label is a single line.
    QCOMPARE(a->width(), int(std::ceil(metrics.horizontalAdvance("Allow"))) + 32);
    QCOMPARE(b->width(), int(std::ceil(metrics.horizontalAdvance("Deny once more"))) + 32);
    // What the layout has to give: the window's width less the left and right margins.
    QCOMPARE(wide->width(), window->contentsRect().width() - column->contentsMargins().left()
                                - column->contentsMargins().right());
    QVERIFY(tall->height() > 30);
    // The huge rectangle keeps the text from wrapping, so its three lines come from the line
    // breaks alone. Once the text is taller than 30, the button is exactly as high as the text.
    QCOMPARE(tall->height(), int(std::ceil(metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, tall->text()).height())));

    // The rounded ends count; the corners of the bounding rectangle do not.
    QSignalSpy clicked(a, &QPushButton::clicked);
    // Four in from the left at half height is 11 from the centre of the round end at (15, 15),
    // within its radius of 15.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(4, 15));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() - 4, 15));
    QCOMPARE(clicked.count(), 2);
    // The point (1, 1) is about 19.8 from the centre of the left end, outside the radius of 15.
    // The click on the opposite corner is about 18.4 from its own centre, so both fall on the
    // cut-off corners and the count stays at 2.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() - 2, a->height() - 2));
    QCOMPARE(clicked.count(), 2);

    // Pressed, the whole button dims to 0.7.
    const QColor rest = pixel(a, QPoint(14, 4));
    // setDown changes the look without sending a click, so the button can be grabbed while
    // pressed.
    a->setDown(true);
    const QColor down = pixel(a, QPoint(14, 4));
    a->setDown(false);
    const QColor background = window->palette().color(QPalette::Window);
    // Opacity 0.7 mixes the resting colour with the window behind it: a channel of 200 over a
    // background of 240 becomes 0.7 * 200 + 0.3 * 240 = 212.
    QVERIFY(std::abs(down.red() - (0.7 * rest.red() + 0.3 * background.red())) <= 3);
    QVERIFY(std::abs(down.blue() - (0.7 * rest.blue() + 0.3 * background.blue())) <= 3);
}

// ---- switch ------------------------------------------------------------------------------

// ---- paths and the picker ----------------------------------------------------------------

void TestViewControls::elidedPaths_data()
{
    QTest::addColumn<QString>("path");
    // The room, as the width of this text in the font.
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");
    // With just enough room the path comes back whole, without an ellipsis.
    QTest::newRow("fits") << u"plans/refunds.md"_s << u"plans/refunds.md"_s << u"plans/"_s << u"refunds.md"_s;
    // The file name and the folder next to it survive; the ellipsis replaces the front of the
    // path.
    QTest::newRow("the folder gives way") << u"/home/ada/web-shop/plans/refunds.md"_s << u"\u2026/plans/refunds.md"_s << u"\u2026"_s
                                          << u"/refunds.md"_s;
    QTest::newRow("the folder goes whole first") << u"/home/ada/web-shop/canvas-1"_s << u"\u2026/canvas-1"_s << u"\u2026"_s << u"/canvas-1"_s;
    // The room is narrower than the file name itself, so even the name is cut, from its front,
    // which keeps the extension readable.
    QTest::newRow("a name too long alone keeps its end") << u"/srv/refunds-through-the-provider.md"_s << u"provider.md"_s << u"\u2026"_s
                                                         << u"der.md"_s;
    QTest::newRow("a bare name keeps its end") << u"refunds-through-the-provider.md"_s << u"provider.md"_s << u"\u2026"_s << u"der.md"_s;
}

void TestViewControls::elidedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, room);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    const QFont font = Typography::mono.font();
    // Expressing the room as a text width keeps the rows valid for whatever font is loaded. The
    // extra 1 stops rounding from cutting a text that should just fit.
    const qreal width = QFontMetricsF(font).horizontalAdvance(room) + 1;
    const QString shown = elidedPath(path, font, width);
    QVERIFY2(shown.startsWith(starts) && shown.endsWith(ends), qPrintable(shown));
    // The ellipsis counts as part of the width: the result as a whole has to fit, not just the
    // kept part of the path.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(shown) <= width);
    // The label draws the same.
    ElidedLabel label(path);
    label.setFont(font);
    label.setElidesPath(true);
    label.setContentsMargins(0, 0, 0, 0);
    // Widget sizes are whole numbers, so the label may get up to one pixel more than elidedPath
    // was given. That is why its text is checked by its start and end and not for equality with
    // shown.
    label.resize(int(std::ceil(width)), 20);
    QVERIFY2(label.shownText().startsWith(starts) && label.shownText().endsWith(ends), qPrintable(label.shownText()));
}

// The kit's picker: as wide as its longest entry, Up and Down choose the entry beside the chosen
// one, a click opens the menu of entries with the chosen one marked, and only the person's
// choice is announced.
void TestViewControls::menuPicker()
{
    QWidget host;
    auto *picker = new MenuPicker(&host);
    picker->setAccessibleName(u"Answered by"_s);
    picker->addItem(u"Claude"_s, u"claude"_s);
    picker->addItem(u"Codex with a long name"_s, u"codex"_s);
    // The first entry added becomes the chosen one without a call to setCurrentIndex.
    QCOMPARE(picker->currentIndex(), 0);
    QCOMPARE(picker->text(), u"Claude"_s);
    const int wide = picker->sizeHint().width();
    picker->setCurrentIndex(1);
    // The hint follows the longest entry, not the chosen one, so a picker in a layout does not
    // change width when the choice changes.
    QCOMPARE(picker->sizeHint().width(), wide);
    QVERIFY(wide > int(QFontMetricsF(CapsuleButtonStyle::labelFont()).horizontalAdvance(u"Codex with a long name"_s)));
    QSignalSpy chosen(picker, &MenuPicker::activated);
    QCOMPARE(chosen.count(), 0);
    host.resize(300, 80);
    picker->resize(picker->sizeHint());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    picker->setFocus(Qt::TabFocusReason);
    // Entry 1 was chosen in code above, so Up moves to entry 0, and this counts as a choice by the
    // person and is announced.
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->currentData().toString(), u"claude"_s);
    QCOMPARE(chosen.count(), 1);
    // Entry 0 has nothing above it: Up does not wrap round to the last entry, and no signal is
    // sent for a choice that did not change.
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(chosen.count(), 1);
    QTest::mouseClick(picker, Qt::LeftButton);
    QMenu *menu = nullptr;
    // Polls while events run, since the menu need not be up when the click returns. The assignment
    // inside the condition refreshes the pointer on each try, and the visibility test keeps the
    // next click from landing on a menu without geometry.
    QTRY_VERIFY((menu = picker->openMenu()) && menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QVERIFY(menu->actions().at(0)->isChecked());
    // The click goes to the menu widget, so the entry's rectangle is taken from the menu in its
    // own coordinates.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    QTRY_COMPARE(picker->currentData().toString(), u"codex"_s);
    QCOMPARE(chosen.count(), 2);
    // The signal's argument is the index of the new entry, not its data.
    QCOMPARE(chosen.last().at(0).toInt(), 1);
    // openMenu() goes back to null after the choice, so a pointer kept from earlier must not be
    // used past this point.
    QTRY_VERIFY(!picker->openMenu());
    QCOMPARE(picker->accessibleName(), u"Answered by"_s);
    // The name stays what the owner set, and the chosen entry goes into the description, so a
    // screen reader can tell both the question and the answer.
    QCOMPARE(picker->accessibleDescription(), u"Codex with a long name"_s);
}

void TestViewControls::switchRow()
{
    auto window = shownWindow({420, 60});
    auto *layout = new QVBoxLayout(window.get());
    auto *toggle = new MacSwitchToggle("Reach this computer from anywhere");
    layout->addWidget(toggle);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // On the label, in the gap before the switch, on the switch: each click flips.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, toggle->height() / 2));
    QVERIFY(toggle->isChecked());
    // Six to the left of the switch lies between label and switch; the whole row takes clicks, not
    // just its two visible parts.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(int(toggle->switchRect().left()) - 6, toggle->height() / 2));
    QVERIFY(!toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->switchRect().center().toPoint());
    QVERIFY(toggle->isChecked());
    // The switch sits flush with the right edge of the row, however wide the row is.
    QCOMPARE(toggle->switchRect().right(), qreal(toggle->width()));

    // Disabled: half opacity, and clicks change nothing.
    const QColor enabledKnobTrack = pixel(toggle, toggle->switchRect().topLeft().toPoint() + QPoint(8, 11));
    // Disabling the window reaches the toggle through its parent. The click that follows uses the
    // same point that flipped the switch at the start.
    window->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, toggle->height() / 2));
    QVERIFY(toggle->isChecked());
    const QColor disabledTrack = pixel(toggle, toggle->switchRect().topLeft().toPoint() + QPoint(4, 11));
    QVERIFY(!near(enabledKnobTrack, disabledTrack));

    // One standard toggle for assistive technologies, named by its label.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(toggle);
    QVERIFY(iface);
    // Reported as a check box whose checked state follows the toggle. With no child interfaces,
    // assistive technology meets one control and not a separate label and switch.
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Reach this computer from anywhere"));
    QVERIFY(iface->state().checked);
    QCOMPARE(iface->childCount(), 0);
}

void TestViewControls::switchAnimatesAndDraws()
{
    auto window = shownWindow({100, 60});
    auto *sw = new MacSwitch(false, window.get());
    sw->move(10, 10);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(sw->size(), QSize(38, 22));
    const QRectF track(0, 0, 38, 22);
    // The knob is 18 wide and keeps 2 clear on every side, so it travels 38 - 18 - 2 - 2 = 16,
    // from left 2 at progress 0 to left 18 at progress 1.
    QCOMPARE(MacSwitch::knobRect(track, 0), QRectF(2, 2, 18, 18));
    QCOMPARE(MacSwitch::knobRect(track, 1), QRectF(18, 2, 18, 18));

    // Off: line with a lineStrong border; the knob at the left.
    QVERIFY(near(pixel(sw, QPoint(30, 11)), Palette::line));
    QVERIFY(near(pixel(sw, QPoint(11, 11)), Qt::white));

    QElapsedTimer timer;
    timer.start();
    sw->setOn(true);
    // The change is animated: right after setOn the event loop has not run the animation to its
    // end. The next line runs events until it has.
    QVERIFY(sw->progress() < 1);
    QTRY_COMPARE_WITH_TIMEOUT(sw->progress(), 1.0, 1000);
    // The bound is a little under the 180 of the duration, which leaves slack for timer
    // granularity while still failing for a jump.
    QVERIFY(timer.elapsed() >= 150);
    QCOMPARE(sw->animation()->duration(), 180);
    QCOMPARE(sw->animation()->easingCurve().type(), QEasingCurve::InOutQuad);
    // The knob now covers x from 18 to 36, so x = 8 has become bare track and x = 27 is the knob's
    // middle.
    QVERIFY(near(pixel(sw, QPoint(8, 11)), Palette::gold));
    QVERIFY(near(pixel(sw, QPoint(27, 11)), Qt::white));
    // This pixel lies on the top edge, where the track's round end starts to curve away, so it is
    // partly background; hence the tolerance of 60.
    QVERIFY(near(pixel(sw, QPoint(8, 0)), Palette::gold, 60));  // no border when on
    QCOMPARE(componentName(sw), QStringLiteral("MacSwitch"));
}

// ---- segmented switch --------------------------------------------------------------------

void TestViewControls::segmentSwitch()
{
    enum class Provider { openAI, gemini, notNow };
    auto window = shownWindow({400, 100});
    auto *control = new SegmentSwitch("Voice provider",
                                      {SegmentOption::of(int(Provider::openAI), "OpenAI"),
                                       SegmentOption::of(int(Provider::gemini), "Gemini")},
                                      window.get());
    // A value that matches no option is allowed and leaves every segment unselected, as checked
    // further down.
    control->setSelection(int(Provider::notNow));  // not among the options
    QList<QVariant> written;
    // Plays the owner's part: it records each announced value and writes it back as the selection.
    // The lambda holds references to locals of this test, so it must not run after the test
    // returns.
    connect(control, &SegmentSwitch::chosen, [&](const QVariant &v) {
        written.append(v);
        control->setSelection(v);
    });
    auto *images = new SegmentSwitch("View", {SegmentOption::of(0, "Terminal", QStringLiteral("terminal")),
                                              SegmentOption::of(1, "Activity", QStringLiteral("text.alignleft"))},
                                     window.get());
    images->move(0, 50);
    images->setSelection(1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const auto segs = control->segments();
    QCOMPARE(control->height(), 32);
    const QFontMetricsF metrics(Typography::captionStrong.font());
    // Each segment is its title plus 20, rounded up after adding: a title of 41.3 gives 62.
    QCOMPARE(segs[0]->width(), int(std::ceil(metrics.horizontalAdvance("OpenAI") + 20)));
    QCOMPARE(segs[1]->width(), int(std::ceil(metrics.horizontalAdvance("Gemini") + 20)));
    QVERIFY(segs[0]->width() != segs[1]->width());
    // QRect::right() is the last pixel inside, so 1 is added to reach the true edge and then 2 for
    // the gap.
    QCOMPARE(segs[1]->x(), segs[0]->geometry().right() + 1 + 2);
    QCOMPARE(segs[0]->geometry().topLeft(), QPoint(2, 2));
    // Both segments, the gap of 2 between them, and a margin of 2 at each end. The same margin
    // above and below a segment makes up the height of 32.
    QCOMPARE(control->width(), segs[0]->width() + 2 + segs[1]->width() + 4);
    QVERIFY(!segs[0]->isSelected() && !segs[1]->isSelected());
    QCOMPARE(segs[0]->glassOpacity(), 0.0);

    QTest::mouseClick(segs[1], Qt::LeftButton);
    QCOMPARE(written, QList<QVariant>{int(Provider::gemini)});
    QVERIFY(segs[1]->isSelected() && !segs[0]->isSelected());
    // After a click the glass may take time to appear, so the test waits for full opacity;
    // selection itself is already settled on the line above.
    QTRY_COMPARE(segs[1]->glassOpacity(), 1.0);
    // The already chosen one writes again and stays chosen.
    QTest::mouseClick(segs[1], Qt::LeftButton);
    QCOMPARE(written.size(), 2);
    QVERIFY(segs[1]->isSelected());
    QVERIFY(segs[1]->isChecked());

    // Image segments: 36 wide, still announced by their titles.
    const auto imgs = images->segments();
    // The width of an image segment is fixed and does not depend on the length of its title, which
    // is still passed in for the accessible name.
    QCOMPARE(imgs[0]->width(), 36);
    QCOMPARE(imgs[1]->width(), 36);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(imgs[0]);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Terminal"));
    QVERIFY(QAccessible::queryAccessibleInterface(imgs[1])->state().checked);
    QCOMPARE(QAccessible::queryAccessibleInterface(images)->text(QAccessible::Name), QStringLiteral("View"));

    // A change made by the owner shows at once.
    images->setSelection(0);
    // Compared without waiting and without running events, unlike after the click: a selection set
    // from outside must not fade in or out.
    QCOMPARE(imgs[0]->glassOpacity(), 1.0);
    QCOMPARE(imgs[1]->glassOpacity(), 0.0);
}

// ---- field focus ring --------------------------------------------------------------------

void TestViewControls::fieldFocusRing()
{
    // The helper returns an empty value without focus and a ring carrying the given radius with
    // it, so callers must test the result before reading cornerRadius.
    QVERIFY(!ui::fieldFocusRing(false, 16));
    QCOMPARE(ui::fieldFocusRing(true, 12)->cornerRadius, 12.0);

    auto window = shownWindow({300, 120});
    // A field that draws no focus frame of its own, so only the ring shows focus.
    auto *field = new QWidget(window.get());
    field->setFocusPolicy(Qt::StrongFocus);
    field->setGeometry(20, 20, 200, 32);
    auto *other = new QLineEdit(window.get());
    other->setGeometry(20, 70, 200, 32);
    auto *ring = new FieldFocusRingView(field, 0);
    window->show();
    window->activateWindow();
    // Focus changes are delivered to widgets of the active window, so being visible is not enough
    // for this test.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Puts the focus in a known place first, since activating the window may already have given it
    // to the field.
    other->setFocus();
    QVERIFY(!ring->isShowingRing());
    QVERIFY(!ring->isVisible());

    field->setFocus();
    QVERIFY(ring->isShowingRing());
    QVERIFY(ring->isVisible());
    // The ring reaches one past the field on each side, 19, 19, 202 by 34 here, in the coordinates
    // of the field's parent. It does not change the field's own geometry.
    QCOMPARE(ring->geometry(), field->geometry().adjusted(-1, -1, 1, 1));
    // With radius 0 the outline is a plain rectangle centred on the field's edge.
    // Half a point each side of the edge: the two pixels across it are half gold.
    const QImage img = window->grab().toImage();
    // Accepts gold mixed half and half with a light background, where an exact colour match would
    // fail: red stays high while blue drops below the window's own.
    auto goldish = [&](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() > 220 && c.blue() < 200;
    };
    // The field's left edge runs between pixels 19 and 20, and the line straddles it, so both are
    // coloured. Pixel 17 is outside the ring and (40, 40) is in the field's interior, and both
    // must stay free of it.
    QVERIFY(goldish(20, 40));
    QVERIFY(goldish(19, 40));
    QVERIFY(goldish(20, 20));  // a square corner
    QVERIFY(!goldish(40, 40));
    QVERIFY(!goldish(17, 40));

    other->setFocus();
    QVERIFY(!ring->isShowingRing());
    QVERIFY(!ring->isVisible());
}

// ---- resize line -------------------------------------------------------------------------

void TestViewControls::resizeLine()
{
    auto window = shownWindow({400, 600});
    auto *row = new QHBoxLayout(window.get());
    // Without margins and spacing the line touches both neighbours, which the later look at the
    // pixel just left of it depends on.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QPushButton("left");
    left->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *line = new ResizeLine(Qt::Vertical);
    auto *right = new QWidget;
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(left);
    row->addWidget(line);
    row->addWidget(right);
    auto *horizontal = new ResizeLine(Qt::Horizontal, false, right);
    horizontal->setGeometry(0, 100, 199, 1);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(line->size(), QSize(1, 600));
    QCOMPARE(horizontal->size(), QSize(199, 1));
    QCOMPARE(line->litOpacity(), 0.0);
    const int x = line->x();
    QVERIFY(near(window->grab().toImage().pixelColor(x, 300), Palette::well));

    line->setLit(true);
    // Lighting up fades in, and going dark at the end fades out; both are waited for.
    QTRY_COMPARE(line->litOpacity(), 1.0);
    QCOMPARE(line->litThickness(), 2.0);
    QCOMPARE(line->litRect().width(), 2.0);
    // For a line one pixel wide QRect::center() gives its left pixel, and 0.5 more is the true
    // middle. With the line at x = 200 the lit bar runs from 199.5 to 201.5, half a point over
    // each neighbour.
    QCOMPARE(line->litRect().center().x(), line->geometry().center().x() + 0.5);
    QVERIFY(near(window->grab().toImage().pixelColor(x, 300), Palette::lineBold));
    QCOMPARE(line->width(), 1);  // the layout still gives it one point

    // Clicks over the line go to what is behind it.
    QCOMPARE(window->childAt(x, 300), nullptr);  // neither the line nor its glow
    // The lit bar also overlaps this column by half a point, yet the button below it is what the
    // mouse finds.
    QCOMPARE(window->childAt(x - 1, 300), left);
    QCOMPARE(componentName(line), QStringLiteral("ResizeLine"));

    line->setLit(false);
    QTRY_COMPARE(line->litOpacity(), 0.0);
}

// ---- mouse-down tracker ------------------------------------------------------------------

void TestViewControls::mouseDownTracker()
{
    auto window = shownWindow({400, 300});
    auto *pane = new QWidget(window.get());
    pane->setGeometry(0, 0, 200, 300);
    auto *button = new QPushButton("Send", pane);
    button->setGeometry(20, 20, 100, 30);
    auto *field = new QLineEdit(pane);
    field->setGeometry(20, 80, 150, 30);
    int presses = 0;
    // The action keeps a reference to presses, so the tracker must not fire after this test has
    // returned.
    auto *tracker = MouseDownTracker{[&] { ++presses; }}.install(pane);
    auto otherWindow = shownWindow({100, 100});
    window->show();
    otherWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(tracker->isMonitoring());
    // The tracker covers the whole pane, which makes the button check below meaningful: it must
    // notice presses without taking them.
    QCOMPARE(tracker->size(), pane->size());
    // Clicks sent to the window's handle go through Qt's own lookup of the widget under the point,
    // as real input does. Sent to a widget, they would reach it directly and skip the tracker's
    // surroundings.
    QWindow *handle = window->windowHandle();

    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 35));
    QCOMPARE(clicked.count(), 1);  // the button still gets its click
    QCOMPARE(presses, 1);
    // A press on a child widget of the pane counts like one on the pane itself.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 95));
    QCOMPARE(presses, 2);

    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(300, 100));  // outside the pane
    QTest::mouseClick(handle, Qt::RightButton, {}, QPoint(50, 200));
    // The point (50, 50) would be inside the pane if positions alone were compared, so the tracker
    // has to check which window the press belongs to.
    QTest::mouseClick(otherWindow->windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(presses, 2);

    // A hidden tracker stops counting but keeps its action, and showing it again is enough to
    // resume.
    tracker->hide();
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 200));
    QCOMPARE(presses, 2);
    tracker->show();
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 200));
    QCOMPARE(presses, 3);

    // The latest action is the one that runs; a dismantled tracker watches no more.
    int other = 0;
    // Replaces the action on the installed tracker: the new one runs and the old one does not, as
    // the unchanged presses shows.
    MouseDownTracker{[&] { ++other; }}.update(tracker);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 200));
    QCOMPARE(other, 1);
    QCOMPARE(presses, 3);
    MouseDownTracker::dismantle(tracker);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 200));
    QCOMPARE(other, 1);
}

void TestViewControls::mouseDownTrackerInScrollArea()
{
    auto window = shownWindow({300, 300});
    auto *area = new QScrollArea(window.get());
    area->setGeometry(0, 0, 300, 200);
    area->setFrameShape(QFrame::NoFrame);
    auto *pane = new QWidget;
    pane->resize(280, 600);
    area->setWidget(pane);
    // A child of the window and so a sibling of the scroll area, not part of the pane whose
    // presses are counted.
    auto *overlay = new QPushButton("over", window.get());  // laid over the scroll area
    overlay->setGeometry(200, 150, 80, 40);
    overlay->raise();
    int presses = 0;
    MouseDownTracker{[&] { ++presses; }}.install(pane);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWindow *handle = window->windowHandle();

    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(presses, 1);
    // This point lies inside the pane's visible part, but the overlay is on top there. A test of
    // the rectangle alone would count it.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(220, 160));  // on the overlay
    QCOMPARE(presses, 1);
    // The pane is 600 high, so y = 250 is within its own rectangle, but the viewport ends at 200.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(50, 250));  // below the viewport: clipped
    QCOMPARE(presses, 1);
}

// ---- frame reporting ---------------------------------------------------------------------

namespace {
// The target of reportFrame, which writes each view's rectangle into frames under its key. Two
// views with the same key share one entry.
struct DragState {
    QHash<QString, QRectF> frames;
};
} // namespace

void TestViewControls::frameReporting()
{
    auto window = shownWindow({400, 400});
    auto *holder = new QWidget(window.get());
    holder->setGeometry(10, 10, 300, 300);
    auto *a = new QWidget(holder);
    a->setGeometry(5, 5, 50, 20);
    auto *b = new QWidget(holder);
    b->setGeometry(5, 100, 50, 20);
    DragState state;
    int writes = 0;
    // Counts the reports for this view alone; b reports through reportFrame and does not touch
    // writes.
    new FrameReporter(a, "row", [&](const QString &k, const QRectF &f) {
        ++writes;
        state.frames[k] = f;
    });
    reportFrame(b, "other", &state);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Frames are in window coordinates: the holder's 10, 10 plus the view's 5, 5 gives 15, 15.
    QCOMPARE(state.frames.value("row"), QRectF(15, 15, 50, 20));
    QCOMPARE(state.frames.value("other"), QRectF(15, 110, 50, 20));
    // Showing and laying out may send any number of reports, so later counts are taken relative to
    // this one.
    const int before = writes;

    holder->move(30, 10);  // an ancestor moves the view
    // Read with no event processing in between: the store is already up to date when move()
    // returns. The view kept its place in the holder, but its place in the window went from 15 to
    // 35.
    QCOMPARE(state.frames.value("row"), QRectF(35, 15, 50, 20));
    a->resize(60, 20);
    QCOMPARE(state.frames.value("row"), QRectF(35, 15, 60, 20));
    b->move(5, 101);  // b moves; a does not report again for it
    // One write for the holder's move and one for the resize, so a single change does not report
    // twice.
    QCOMPARE(writes, before + 2);

    // Two views under one key: the last change wins; a removed view reports no more.
    reportFrame(b, "row", &state);
    QCOMPARE(state.frames.value("row"), QRectF(35, 111, 50, 20));
    a->move(6, 5);
    QCOMPARE(state.frames.value("row"), QRectF(36, 15, 60, 20));
    // From here on b alone writes "row". The holder's move then places it at 5, 101, with nothing
    // from the deleted view overwriting it.
    delete a;
    holder->move(0, 0);
    QCOMPARE(state.frames.value("row"), QRectF(5, 101, 50, 20));
    QVERIFY(state.frames.contains("other"));
}

// ---- dots --------------------------------------------------------------------------------

void TestViewControls::dots()
{
    Dot ring(Palette::green, 8, true);
    QCOMPARE(ring.sizeHint(), QSize(8, 8));
    ring.resize(8, 8);
    const QImage img = ring.grab().toImage();
    // The edge pixel is partly background because of the curve, so the tolerance is wide; the
    // middle pixel of the hollow dot must show the plain window colour.
    QVERIFY(near(img.pixelColor(0, 4), Palette::green, 120));  // the ring at its left edge
    QVERIFY(near(img.pixelColor(4, 4), ring.palette().color(QPalette::Window)));  // hollow middle

    Dot filled(Palette::green, 8);
    filled.resize(8, 8);
    QVERIFY(near(filled.grab().toImage().pixelColor(4, 4), Palette::green));

    PulseDot pulse(Palette::gold, 6);
    // Leaves room for the ring at its largest: 6 * 2.4 = 14.4, rounded up to 15.
    QCOMPARE(pulse.sizeHint(), QSize(15, 15));
    const auto start = PulseDot::ringAt(0);
    QCOMPARE(start.scale, 1.0);
    QCOMPARE(start.opacity, 0.8);
    // One cycle lasts 1.6 seconds. Just past it the ring is back at scale 1, while just before it,
    // at 1.599, it is near its full 2.4 and almost invisible.
    const auto again = PulseDot::ringAt(1.6 + 1e-9);
    QVERIFY(std::abs(again.scale - 1.0) < 1e-6);
    const auto end = PulseDot::ringAt(1.599);
    QVERIFY(std::abs(end.scale - 2.4) < 0.001);
    QVERIFY(end.opacity < 0.001);
    const auto half = PulseDot::ringAt(0.8);
    // Halfway in time the growth is eased out: 1 - 0.5 * 0.5 = 0.75 of the way, so the scale is 1
    // + 1.4 * 0.75 = 2.05. The opacity has fallen by the same share, from 0.8 to 0.2.
    QCOMPARE(half.scale, 1 + 1.4 * 0.75);
    QVERIFY(std::abs(half.opacity - 0.2) < 1e-9);
    // The phase comes from the clock: two dots agree.
    const double t = PulseDot::now();
    // The bound is 9131 days of 86400 seconds: 25 years of 365 days and 6 leap days. It fails on a
    // machine whose clock is set earlier, and for a time counted from start-up.
    QVERIFY(t > 788918400);  // after 2026-01-01 counted from 2001
}

// ---- agent glyph -------------------------------------------------------------------------

void TestViewControls::agentGlyph_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("mark");
    QTest::addColumn<qreal>("fontSize");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("label");
    using M = AgentGlyph::Mark;
    // The font sizes belong to a glyph of size 20, the size the test asks for: the asterisk uses
    // all of it, the openAI mark 0.9 of it, and the others 0.83, which gives 16.6.
    QTest::newRow("claude") << "claude" << int(M::asterisk) << 20.0 << QColor(Palette::orange) << "Claude";
    QTest::newRow("codex") << "codex" << int(M::openAI) << 18.0 << QColor(Palette::inkSecondary) << "Codex";
    QTest::newRow("shell") << "shell" << int(M::chevron) << 16.6 << QColor(Palette::inkSecondary) << "Shell";
    // Names are matched with case. This one falls through to the sparkle of unknown agents,
    // although its label reads the same as that of the known one.
    QTest::newRow("Claude is not claude") << "Claude" << int(M::sparkle) << 16.6
                                          << QColor(Palette::inkSecondary) << "Claude";
    // An empty name is accepted and takes the look of an unknown agent, with an empty label.
    QTest::newRow("empty name") << "" << int(M::sparkle) << 16.6 << QColor(Palette::inkSecondary) << "";
    // An unknown agent is announced by its own name with the first letter raised.
    QTest::newRow("other agent") << "gemini" << int(M::sparkle) << 16.6 << QColor(Palette::inkSecondary)
                                 << "Gemini";
}

void TestViewControls::agentGlyph()
{
    QFETCH(QString, raw);
    QFETCH(int, mark);
    QFETCH(qreal, fontSize);
    QFETCH(QColor, color);
    QFETCH(QString, label);
    const auto look = AgentGlyph::lookFor(AgentKind{raw}, 20);
    QCOMPARE(int(look.mark), mark);
    QVERIFY(std::abs(look.fontSize - fontSize) < 1e-9);
    QCOMPARE(look.color, color);
    AgentGlyph glyph(AgentKind{raw}, 20);
    QCOMPARE(glyph.accessibleName(), label);
    if (look.mark == AgentGlyph::Mark::openAI) {
        // This mark is an image rather than a character, so the widget's size is the look's size
        // of 18 and not a text measure.
        QCOMPARE(glyph.sizeHint(), QSize(18, 18));
        glyph.resize(glyph.sizeHint());
        // The template image is tinted: some pixels carry the colour.
        const QImage img = glyph.grab().toImage();
        int tinted = 0;
        // Counts matching pixels instead of checking one point, so the test does not depend on the
        // mark's shape. More than 10 of the 324 have to be close to the colour.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                tinted += near(img.pixelColor(x, y), color, 10);
        QVERIFY(tinted > 10);
    } else {
        // The text marks are measured in the font, so their exact size is left open and just has
        // to be non-empty.
        QVERIFY(!glyph.sizeHint().isEmpty());
    }
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code for the class, which is needed here because Q_OBJECT is used in a source
// file and not in a header.
QTEST_MAIN(TestViewControls)
#include "test_view_controls.moc"
