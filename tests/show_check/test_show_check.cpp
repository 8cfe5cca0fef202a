// Each rule of the check of what shows, against a small window built to break it, and the same
// window built right, which it passes.

#include "tests/support/PictureProbe.h"
#include "tests/support/ShowCheck.h"

#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MenuButton.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Appearance.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Build = std::function<void(QWidget *window, bool broken)>;

// A button of the kit's kind: it paints nothing itself, the widgets inside it show.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is needed even to draw
    // nothing. Child widgets still paint themselves afterwards.
    void paintEvent(QPaintEvent *) override {}
};

// Words given a palette colour by name, as views give them.
QLabel *themedLabel(QWidget *parent, const QString &text)
{
    // The text colour is given only through setThemedColor, with no palette written by hand. That
    // keeps the label tied to the name inkMuted, and the cases that break this tie do so after the
    // label is made.
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(14);
    l->setFont(f);
    ui::setThemedColor(l, QPalette::WindowText, ui::Palette::inkMuted);
    return l;
}

// Builds a label whose ink and ground are both fixed by the caller. It fills its own background,
// so the contrast measured on it comes from these two colours and not from the window or card it
// sits in. The size is in pixels, which keeps the text the same size whatever the screen's
// points-to-pixels ratio.
QLabel *label(QWidget *parent, const QString &text, const QString &ink, const QString &ground, int px = 14, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(ink));
    p.setColor(QPalette::Window, QColor(ground));
    l->setPalette(p);
    l->setAutoFillBackground(true);
    return l;
}

// Maps a case's name to the function that fills a window with it, broken or right. The table is
// built on the first call and then shared. Tests look names up with at(), which throws on an
// unknown name, so a name changed here must be changed in the data rows too.
const std::map<QString, Build> &builds()
{
    static const std::map<QString, Build> table {
        {QStringLiteral("grey on grey"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             // The broken pair comes to about 2.1:1, and the darker ink on the same ground to
             // about 6.8:1.
             box->addWidget(label(w, QStringLiteral("Waiting for input"), broken ? QStringLiteral("#8a8a8a") : QStringLiteral("#3a3a3a"), QStringLiteral("#c8c8c8")));
         }},
        // 3.5:1 is enough for large text and not for small.
        {QStringLiteral("small text at a large text's contrast"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             // The colours are the same in both builds, about 3.9:1. Only size and weight change:
             // 14 pixels regular is small text and falls short of 4.5:1, while 26 pixels bold
             // counts as large and passes.
             box->addWidget(label(w, QStringLiteral("Heading"), QStringLiteral("#7a7a7a"), QStringLiteral("#f4f4f4"), broken ? 14 : 26, !broken));
         }},
        {QStringLiteral("dark on dark"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             // Near-black on near-black gives about 1.06:1, and the light ink about 15:1. The
             // label brings its own dark ground, so the white window around it plays no part.
             box->addWidget(label(w, QStringLiteral("Couldn't connect"), broken ? QStringLiteral("#16181b") : QStringLiteral("#e8e8e8"), QStringLiteral("#0f1113")));
         }},
        {QStringLiteral("text drawn in its ground"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             // Ink and ground are the same white when broken, so the picture holds no trace of the
             // glyphs. This is a rule of its own, apart from low contrast, where some ink can
             // still be found.
             box->addWidget(label(w, QStringLiteral("Common"), broken ? QStringLiteral("#ffffff") : QStringLiteral("#202020"), QStringLiteral("#ffffff")));
         }},
        {QStringLiteral("a line wider than its room"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             const QString words = QStringLiteral("Deny and say what to do instead");
             // Both builds hold the same words in the same 90 pixels. A QLabel without word wrap
             // just clips what doesn't fit, while the elided label shortens its text with an
             // ellipsis, which the check must accept as fitting.
             if (broken) {
                 QLabel *l = label(w, words, QStringLiteral("#202020"), QStringLiteral("#ffffff"));
                 l->setFixedWidth(90);
                 box->addWidget(l);
             } else {
                 auto *l = new ui::ElidedLabel(words, w);
                 l->setElideMode(Qt::ElideRight);
                 l->setFixedWidth(90);
                 box->addWidget(l);
             }
             box->addStretch();
         }},
        {QStringLiteral("a paragraph taller than its room"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             QLabel *l = label(w, QStringLiteral("The refund goes back to the card it came from, in part or whole, and the order keeps a line for each."),
                               QStringLiteral("#202020"), QStringLiteral("#ffffff"));
             l->setWordWrap(true);
             l->setFixedWidth(160);
             // At 160 pixels wide the sentence wraps onto several lines, and a height of 20 has
             // room for about one. Without the fixed height the layout gives the label the height
             // its wrapped text needs.
             if (broken)
                 l->setFixedHeight(20);
             box->addWidget(l);
             box->addStretch();
         }},
        {QStringLiteral("a button past the window's edge"), [](QWidget *w, bool broken) {
             auto *b = new QPushButton(QStringLiteral("Allow once"), w);
             b->resize(100, 28);
             // The button has no layout, so it stays where it is put. In a window 480 wide the
             // broken one starts at 440 and ends at 540, 60 pixels past the edge. The window must
             // have its size before the build runs, as its width is read here.
             b->move(broken ? w->width() - 40 : 10, 10);
         }},
        {QStringLiteral("a row cut by its parent"), [](QWidget *w, bool broken) {
             auto *outer = new QVBoxLayout(w);
             auto *card = new QWidget(w);
             auto *row = new QHBoxLayout(card);
             for (const char *t : {"Open Link", "Allow once", "Always allow", "Deny"}) {
                 auto *b = new QPushButton(QString::fromLatin1(t), card);
                 // Four minimums of 110 come to 440 pixels before any spacing, against a card
                 // fixed at 200, so the last buttons fall outside it. The right build needs only
                 // 160 plus spacing as a minimum and has 440 to share out.
                 b->setMinimumWidth(broken ? 110 : 40);
                 row->addWidget(b);
             }
             card->setFixedWidth(broken ? 200 : 440);
             card->setMinimumHeight(50);
             outer->addWidget(card);
             outer->addStretch();
         }},
        {QStringLiteral("siblings drawn over each other"), [](QWidget *w, bool broken) {
             auto *grid = new QGridLayout(w);
             grid->addWidget(label(w, QStringLiteral("Studio"), QStringLiteral("#202020"), QStringLiteral("#ffffff")), 0, 0);
             // QGridLayout accepts two widgets in one cell and gives both the same place, so
             // column 0 puts Desk straight over Studio. Column 1 sets them side by side.
             grid->addWidget(label(w, QStringLiteral("Desk"), QStringLiteral("#202020"), QStringLiteral("#eeeeee")), 0, broken ? 0 : 1);
             grid->setRowStretch(1, 1);
         }},
        {QStringLiteral("a list with rows that shows none"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *list = new QListWidget(w);
             list->addItems({QStringLiteral("web-shop"), QStringLiteral("docs"), QStringLiteral("api")});
             list->setAccessibleName(QStringLiteral("Projects"));
             // The list has three rows in both builds. Two pixels of height, less the list's
             // frame, leave no row to see.
             list->setFixedHeight(broken ? 2 : 90);
             box->addWidget(list);
             box->addStretch();
         }},
        {QStringLiteral("rows in a scroll area no higher than nothing"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             box->addWidget(label(w, QStringLiteral("Recent Conversations"), QStringLiteral("#202020"), QStringLiteral("#ffffff")));
             auto *area = new QScrollArea(w);
             area->setFrameShape(QFrame::NoFrame);
             // Made without a parent because setWidget below hands it to the scroll area, which
             // then owns it.
             auto *rows = new QWidget;
             auto *column = new QVBoxLayout(rows);
             for (const char *t : {"Tidy up the cart", "Partial refunds"})
                 column->addWidget(label(rows, QString::fromLatin1(t), QStringLiteral("#202020"), QStringLiteral("#ffffff")));
             area->setWidget(rows);
             area->setWidgetResizable(true);
             area->setAccessibleName(QStringLiteral("Recent Conversations"));
             // Here the rows are ordinary labels in a scroll area, not items of a view, so the
             // check has to find an empty list by another way than in the case above. The heading
             // over it stays visible in both builds.
             area->setFixedHeight(broken ? 0 : 80);
             box->addWidget(area);
             box->addStretch();
         }},
        {QStringLiteral("a scroll area cutting its contents sideways"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *area = new QScrollArea(w);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto *feed = new QWidget;
             auto *column = new QVBoxLayout(feed);
             column->addWidget(label(feed, QStringLiteral("Permission"), QStringLiteral("#202020"), QStringLiteral("#ffffff")));
             // A resizable scroll area fits its widget to the viewport but never below the
             // widget's minimum. In a window 480 wide a feed of at least 600 therefore runs past
             // the viewport, and with the horizontal bar switched off nobody can scroll to the
             // rest.
             feed->setMinimumWidth(broken ? 600 : 100);
             area->setWidget(feed);
             area->setAccessibleName(QStringLiteral("Feed"));
             area->setWidgetResizable(true);
             box->addWidget(area);
         }},
        {QStringLiteral("a button without a name"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *b = new QToolButton(w);
             b->setIcon(w->style()->standardIcon(QStyle::SP_DialogCloseButton));
             // The button has an icon and no text, so there is nothing to take a name from unless
             // one is set.
             if (!broken)
                 b->setAccessibleName(QStringLiteral("Close"));
             box->addWidget(b);
             box->addStretch();
         }},
        // Semibold is not bold: at 20 pixels it is small text, which needs 4.5:1.
        {QStringLiteral("semibold text at a large text's contrast"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             QLabel *l = label(w, QStringLiteral("Needs you"), QStringLiteral("#7a7a7a"), QStringLiteral("#f4f4f4"), 20);
             QFont f = l->font();
             // Both builds use 20 pixels and the same colours, about 3.9:1. Bold at that size
             // counts as large text and passes, and DemiBold, one step lighter, has to be held to
             // the limit for small text.
             f.setWeight(broken ? QFont::DemiBold : QFont::Bold);
             l->setFont(f);
             box->addWidget(l);
         }},
        {QStringLiteral("a container Tab stops at without a name"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *card = new QFrame(w);
             card->setFocusPolicy(Qt::StrongFocus);
             card->setMinimumHeight(40);
             // A QFrame has no text that could serve as its name, so once its focus policy lets
             // Tab stop there, a screen reader would have nothing to say for it.
             if (!broken)
                 card->setAccessibleName(QStringLiteral("Question"));
             box->addWidget(card);
             box->addStretch();
         }},
        // A cover drawn over a row of words and a button: what lies under it must be hidden.
        {QStringLiteral("a cover over a row"), [](QWidget *w, bool broken) {
             auto *row = new QWidget(w);
             row->setGeometry(10, 10, 300, 40);
             auto *line = new QHBoxLayout(row);
             line->addWidget(label(row, QStringLiteral("Waiting for input"), QStringLiteral("#202020"), QStringLiteral("#ffffff")));
             line->addWidget(new QPushButton(QStringLiteral("Answer"), row));
             // Made after the row, so it is stacked above it, and it fills its whole rectangle
             // with an opaque colour. Siblings are drawn in the order they were created unless
             // raised or lowered.
             auto *cover = new QWidget(w);
             cover->setGeometry(0, 0, w->width(), w->height());
             QPalette p = cover->palette();
             p.setColor(QPalette::Window, QColor(QStringLiteral("#f7f6f3")));
             cover->setPalette(p);
             cover->setAutoFillBackground(true);
             // The row shows only in the broken build. Hiding it explicitly before the window is
             // shown matters: show() on the window makes its children visible except those that
             // were hidden by hand.
             row->setVisible(!broken ? false : true);
         }},
        // A panel over half a button: a click aimed at the button lands on the panel.
        {QStringLiteral("a panel over a button's middle"), [](QWidget *w, bool broken) {
             auto *button = new QPushButton(QStringLiteral("logs"), w);
             button->setGeometry(10, 10, 200, 30);
             auto *panel = new QWidget(w);
             // The button runs from x 10 to 210, so its middle is at 110. A panel starting at 60
             // covers that point yet leaves the button's left end in sight; one starting at 220
             // clears the button by 10 pixels. The case proves that being partly visible is not
             // enough.
             panel->setGeometry(broken ? 60 : 220, 0, 200, 100);
             panel->setAutoFillBackground(true);
         }},
        // A glyph of the ground's own shade reads as nothing.
        {QStringLiteral("an icon the ground swallows"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             QPixmap glyph(16, 16);
             glyph.fill(Qt::transparent);
             QPainter painter(&glyph);
             // On the white window the broken bar gives about 1.2:1 and the darker one about
             // 5.3:1. The rest of the pixmap stays transparent, so the ground behind the glyph is
             // the window's.
             painter.fillRect(QRect(2, 7, 12, 2), QColor(broken ? QStringLiteral("#e8e8e8") : QStringLiteral("#6b6b6b")));
             // Painting has to end before the pixmap is copied into the icon below.
             painter.end();
             auto *b = new QToolButton(w);
             b->setIcon(QIcon(glyph));
             // An auto-raised button draws no frame until the mouse is over it, so the glyph is
             // seen against the window itself.
             b->setAutoRaise(true);
             b->setAccessibleName(QStringLiteral("Hide Toolbox"));
             box->addWidget(b);
             box->addStretch();
         }},
        // Inside a button a label's words take the button's text role unless the kit keeps the
        // one named; here the role is forced back to the button's.
        {QStringLiteral("a themed label in a plain button"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *button = new PlainButton(w);
             button->setAccessibleName(QStringLiteral("Add a key"));
             auto *inside = new QHBoxLayout(button);
             QLabel *words = themedLabel(button, QStringLiteral("Want to talk out loud? Add a key"));
             inside->addWidget(words);
             // The palette still holds inkMuted under WindowText. Only the role the label paints
             // with is changed, so a check that looked at the palette entry alone would miss this.
             if (broken)
                 words->setForegroundRole(QPalette::ButtonText);
             box->addWidget(button);
             box->addStretch();
         }},
        // A colour's value copied over the one named.
        {QStringLiteral("a named colour copied over"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             QLabel *words = themedLabel(w, QStringLiteral("Pushed to origin/main"));
             if (broken) {
                 // Takes a copy of the label's palette and puts a plain value over the entry that
                 // was set by name. The words stay readable on white, so it is the colour rule
                 // that has to catch this and not the contrast one.
                 QPalette p = words->palette();
                 p.setColor(QPalette::WindowText, QColor(0x16181b));
                 words->setPalette(p);
             }
             box->addWidget(words);
             box->addStretch();
         }},
        {QStringLiteral("a button Tab passes by"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *b = new QPushButton(QStringLiteral("Add"), w);
             // With ClickFocus a mouse click still focuses the button but the Tab key skips it.
             // The policy is set in both builds because the default for buttons differs between
             // platforms.
             b->setFocusPolicy(broken ? Qt::ClickFocus : Qt::StrongFocus);
             box->addWidget(b);
             box->addStretch();
         }},
    };
    return table;
}

// A row whose accessibility state follows what of it is on screen, as the application's rows
// must report it.
class PlantedRow : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Reports a row to accessibility by its text and by whether any part of it is visible. The state
// is worked out anew on each question, so it follows scrolling without being told.
class PlantedRowAccessible : public QAccessibleWidget {
public:
    explicit PlantedRowAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // The name comes from the label's own text, so a row needs no separate accessible name.
        // Other kinds of text are left to the base class.
        return t == QAccessible::Name ? static_cast<QLabel *>(widget())->text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The visible region is clipped by the row's ancestors, the scroll area's viewport among
        // them. A row wholly scrolled away has an empty region and is off screen; one with a
        // single line of pixels still in the viewport is not.
        s.offscreen = widget()->visibleRegion().isEmpty();
        return s;
    }
};

// Qt offers objects of every kind to an installed factory. Returning null for anything but a
// PlantedRow lets Qt go on to its other factories, so ordinary widgets keep their usual
// interfaces. The cast relies on PlantedRow having Q_OBJECT.
QAccessibleInterface *plantedRowFactory(const QString &, QObject *object)
{
    if (auto *row = qobject_cast<PlantedRow *>(object))
        return new PlantedRowAccessible(row);
    return nullptr;
}

// A tab the project paints itself, no stock button: a click selects it, and accessibility
// knows it as a page tab that presses.
class PlantedTab : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Counts presses from the mouse and from accessibility alike.
    int pressed = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++pressed; }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(QStringLiteral("#e4e2dc")));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Plan"));
    }
};

// Gives the tab the role PageTab and a single action, press. These let something that knows only
// the accessibility tree tell that a plain QWidget can be operated.
class PlantedTabAccessible : public QAccessibleWidget {
public:
    explicit PlantedTabAccessible(PlantedTab *tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}
    QStringList actionNames() const override { return {pressAction()}; }
    // Does what a mouse press does, adding to the same counter. Any action name other than press
    // is ignored.
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            ++static_cast<PlantedTab *>(widget())->pressed;
    }
};

// Works as plantedRowFactory does, for tabs: null for any other object leaves it to the remaining
// factories.
QAccessibleInterface *plantedTabFactory(const QString &, QObject *object)
{
    if (auto *tab = qobject_cast<PlantedTab *>(object))
        return new PlantedTabAccessible(tab);
    return nullptr;
}

// Windows that break the rules of what is out of sight, and the same built right.
const std::map<QString, Build> &hiddenBuilds()
{
    static const std::map<QString, Build> table {
        // A feed's rows scrolled out of its viewport are not on screen, and must say so.
        {QStringLiteral("rows scrolled out of a feed"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *area = new QScrollArea(w);
             auto *rows = new QWidget;
             auto *column = new QVBoxLayout(rows);
             for (int i = 0; i < 12; ++i) {
                 const QString text = QStringLiteral("Edited file %1").arg(i);
                 // The two builds differ only in the row's type. A plain QLabel keeps Qt's own
                 // interface, while a PlantedRow gets the one above, provided plantedRowFactory
                 // was installed before the row is first asked for its interface. Twelve rows in a
                 // viewport of 80 pixels leave most of them out of sight.
                 column->addWidget(broken ? new QLabel(text, rows) : new PlantedRow(text, rows));
             }
             area->setWidget(rows);
             area->setWidgetResizable(true);
             area->setAccessibleName(QStringLiteral("Feed"));
             area->setFixedHeight(80);
             box->addWidget(area);
             box->addStretch();
         }},
        // A pane the row cuts part way: the button at its end is out of sight though the pane
        // is not, and says so itself.
        {QStringLiteral("a button at the end of a pane the row cuts"), [](QWidget *w, bool broken) {
             auto *box = new QVBoxLayout(w);
             auto *area = new QScrollArea(w);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             area->setAccessibleName(QStringLiteral("Panes"));
             auto *row = new QWidget;
             row->setFixedSize(700, 100);
             auto *pane = new QWidget(row);
             // The row is 700 wide and the area shows its first 420 at most. The pane spans 300 to
             // 700, so its left part is in view with the title, while the button inside it spans
             // 650 to 678 and is cut off entirely.
             pane->setGeometry(300, 0, 400, 100);
             pane->setAccessibleName(QStringLiteral("web-shop"));
             // The pane reports itself in both builds. What changes is whether the button does,
             // since a pane that is partly showing says nothing about a child at its far end.
             ui::reportOffscreen(pane, QAccessible::Pane);
             auto *title = new QLabel(QStringLiteral("web-shop"), pane);
             title->setGeometry(10, 10, 100, 20);
             auto *more = new QToolButton(pane);
             more->setGeometry(350, 10, 28, 28);
             more->setAccessibleName(QStringLiteral("More"));
             // Keeps the button from being a Tab stop, so the finding looked for can only be about
             // what it reports.
             more->setFocusPolicy(Qt::NoFocus);
             if (!broken)
                 ui::reportOffscreen(more, QAccessible::Button);
             area->setWidget(row);
             area->setFixedSize(420, 120);
             box->addWidget(area);
             box->addStretch();
         }},
        // A pane's button under the toolbox drawn over it: neither shown nor a Tab stop.
        {QStringLiteral("a button under a panel"), [](QWidget *w, bool broken) {
             auto *button = new QPushButton(QStringLiteral("Send"), w);
             button->setGeometry(10, 10, 100, 30);
             auto *panel = new QWidget(w);
             panel->setGeometry(0, 0, 240, 100);
             panel->setAutoFillBackground(true);
             // The panel spans 0 to 240 by 0 to 100 and so covers the whole button. Left visible,
             // the button breaks two rules at once, and two data rows use this one build to look
             // for each. Hidden, it breaks neither.
             button->setVisible(broken);
         }},
    };
    return table;
}

} // namespace

// Tests the checkers themselves. Most functions build a window twice, first broken and then right,
// and want the named finding from the first and an empty list from the second. The second half
// guards against a checker that complains about everything, the first against one that finds
// nothing. The cases come from builds() and hiddenBuilds() or are laid out in the test.
class TestShowCheck : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so every window built later is laid
    // out with the fonts loaded.
    void initTestCase() { ui::loadFonts(); }

    void plantedCases_data()
    {
        // The first value is a key of builds() and the second the rule's name as it appears in a
        // finding. Several builds may share a rule, as those for contrast do, each reaching it by
        // a different route.
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("rule");
        QTest::newRow("contrast") << "grey on grey" << "contrast";
        QTest::newRow("large text threshold") << "small text at a large text's contrast" << "contrast";
        QTest::newRow("dark appearance") << "dark on dark" << "contrast";
        QTest::newRow("no ink") << "text drawn in its ground" << "no ink";
        QTest::newRow("cut line") << "a line wider than its room" << "text cut";
        QTest::newRow("cut paragraph") << "a paragraph taller than its room" << "text cut";
        QTest::newRow("outside the window") << "a button past the window's edge" << "outside the window";
        QTest::newRow("cut by its parent") << "a row cut by its parent" << "cut by its parent";
        QTest::newRow("overlap") << "siblings drawn over each other" << "overlaps a sibling";
        QTest::newRow("item view without rows") << "a list with rows that shows none" << "list shows no row";
        QTest::newRow("widget list without rows") << "rows in a scroll area no higher than nothing" << "list shows no row";
        QTest::newRow("wider than viewport") << "a scroll area cutting its contents sideways" << "wider than its viewport";
        QTest::newRow("accessible name") << "a button without a name" << "no accessible name";
        QTest::newRow("tab") << "a button Tab passes by" << "not reached with Tab";
        QTest::newRow("semibold is not bold") << "semibold text at a large text's contrast" << "contrast";
        QTest::newRow("nameless Tab stop") << "a container Tab stops at without a name" << "no accessible name";
        QTest::newRow("covered row") << "a cover over a row" << "covered yet showing";
        QTest::newRow("covered middle") << "a panel over a button's middle" << "covered yet showing";
        QTest::newRow("icon contrast") << "an icon the ground swallows" << "icon contrast";
        QTest::newRow("themed label in a plain button") << "a themed label in a plain button" << "colour not as named";
        QTest::newRow("copied colour") << "a named colour copied over" << "colour not as named";
    }
    // Built to break the rule, the window gives a finding of that rule naming the screen;
    // built right, it gives none at all.
    void plantedCases()
    {
        QFETCH(QString, build);
        QFETCH(QString, rule);
        for (const bool broken : {true, false}) {
            QWidget window;
            window.resize(480, 200);
            QPalette p = window.palette();
            // Pins the ground to white instead of the system's window colour, so the contrast of
            // labels and icons that draw straight on the window comes out the same in a dark
            // desktop theme.
            p.setColor(QPalette::Window, Qt::white);
            window.setPalette(p);
            window.setAutoFillBackground(true);
            // The window already has its size here, and some builds place widgets by its width and
            // height.
            builds().at(build)(&window, broken);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Handles events still queued after the window is exposed, such as layout and paint,
            // before the check looks at it.
            QApplication::processEvents();
            const QStringList found = showCheck(&window, QStringLiteral("planted"));
            if (broken) {
                // The colons on both sides make the match cover the whole rule name. Looking for
                // contrast gives ": contrast: ", which a finding of "planted: icon contrast: "
                // does not contain.
                const QStringList ofRule = found.filter(QStringLiteral(": ") + rule + QStringLiteral(": "));
                QVERIFY2(!ofRule.isEmpty(), qPrintable(QStringLiteral("no \"%1\" finding; found:\n").arg(rule) + found.join(u'\n')));
                QVERIFY2(ofRule.first().startsWith(QStringLiteral("planted: ")), qPrintable(ofRule.first()));
            } else {
                // The whole list must be empty, not just the rule under test, so a right build has
                // to satisfy every other rule of showCheck as well.
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
            }
        }
    }

    // Tab walked with real keys stops at a nameless container and at a button under a cover;
    // named, and with the covered row hidden, it stops at neither.
    void tabWalkFindsNamelessAndCoveredStops()
    {
        for (const bool broken : {true, false}) {
            QWidget window;
            window.resize(480, 200);
            auto *first = new QPushButton(QStringLiteral("Start"), &window);
            first->setGeometry(10, 150, 100, 30);
            auto *card = new QFrame(&window);
            card->setFocusPolicy(Qt::StrongFocus);
            card->setGeometry(10, 10, 200, 40);
            if (!broken)
                card->setAccessibleName(QStringLiteral("Question"));
            auto *covered = new QPushButton(QStringLiteral("Dismiss"), &window);
            covered->setGeometry(250, 10, 100, 30);
            auto *cover = new QWidget(&window);
            // Covers x 240 to 480 and y 0 to 140, which takes in the Dismiss button entirely and
            // leaves the card, ending at 210, and Start, beginning at y 150, in the clear.
            cover->setGeometry(240, 0, 240, 140);
            cover->setAutoFillBackground(true);
            covered->setVisible(broken);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            // Keyboard focus goes to a widget only in the active window, so the walk must not
            // begin before this.
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // Gives the walk a known starting point, one with no fault of its own in either build.
            first->setFocus();
            QStringList stops;
            const QStringList found = tabWalk(&window, QStringLiteral("planted"), 6, &stops);
            if (broken) {
                QVERIFY2(!found.filter(QStringLiteral(": no accessible name: QFrame")).isEmpty(), qPrintable(found.join(u'\n') + u'\n' + stops.join(u'\n')));
                QVERIFY2(!found.filter(QStringLiteral(": covered yet showing: QPushButton '' \"Dismiss\"")).isEmpty(), qPrintable(found.join(u'\n')));
            } else {
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
                // The named card must still be among the stops. Without this, a walk that never
                // reached the card would also give no findings and pass.
                QVERIFY2(stops.filter(QStringLiteral("QFrame")).size() > 0, qPrintable(stops.join(u'\n')));
            }
        }
    }

    // Out of sight, a widget says so to a screen reader and takes no Tab; built right, the
    // window gives no finding of what is out of sight.
    void outOfSightRules_data()
    {
        // A button under a panel appears in two rows because one broken window has to give
        // findings under both rules. Each row looks for one of them and lets the other pass.
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("rule");
        QTest::newRow("scrolled out yet reported showing") << "rows scrolled out of a feed" << "reported showing";
        QTest::newRow("covered yet reported showing") << "a button under a panel" << "reported showing";
        QTest::newRow("covered yet a Tab stop") << "a button under a panel" << "hidden Tab stop";
        QTest::newRow("cut from a pane shown in part") << "a button at the end of a pane the row cuts" << "reported showing";
    }
    void outOfSightRules()
    {
        QFETCH(QString, build);
        QFETCH(QString, rule);
        // The function runs once per data row, and the static makes the factory go in on the first
        // run only. It has to be in place before a window is built, because Qt keeps the interface
        // it first made for an object.
        static const bool installed = [] {
            QAccessible::installFactory(plantedRowFactory);
            return true;
        }();
        Q_UNUSED(installed);
        for (const bool broken : {true, false}) {
            QWidget window;
            window.resize(480, 200);
            hiddenBuilds().at(build)(&window, broken);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QApplication::processEvents();
            const QStringList found = hiddenCheck(&window, QStringLiteral("planted"));
            if (broken)
                QVERIFY2(!found.filter(QStringLiteral("planted: ") + rule + QStringLiteral(": ")).isEmpty(),
                         qPrintable(QStringLiteral("no \"%1\" finding; found:\n").arg(rule) + found.join(u'\n')));
            else
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

    // An open "···" menu is met walking the tree down from the application, under its button;
    // Qt's own tool button leaves it out.
    void popupsAreInTheTree()
    {
        for (const bool broken : {true, false}) {
            QWidget window;
            window.resize(300, 200);
            // The only difference between the builds is the button's class. Name, place, popup
            // mode and menu are the same, so a finding can only come from how the button presents
            // its menu.
            QToolButton *button = broken ? new QToolButton(&window) : new ui::MenuButton(&window);
            button->setAccessibleName(QStringLiteral("More"));
            button->setGeometry(10, 10, 28, 28);
            button->setPopupMode(QToolButton::InstantPopup);
            // The button is the menu's parent and deletes it, which is needed because setMenu does
            // not take ownership.
            auto *menu = new QMenu(button);
            menu->addAction(QStringLiteral("Copy Link"));
            button->setMenu(menu);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // popup() returns at once where exec() would block until the menu closed, so the check
            // can run while the menu is open.
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            const QStringList found = popupCheck(QStringLiteral("planted"));
            // Closed after the check has read it and before either verdict, since a failing
            // verdict leaves the function at once.
            menu->close();
            if (broken)
                QVERIFY2(!found.filter(QStringLiteral("planted: popup not in the tree: QMenu")).isEmpty(), qPrintable(found.join(u'\n')));
            else
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
    }

    // Tab that goes back up its column, or up to the column's top and down again, is out of
    // reading order, and a button Tab never meets once round is passed by; in reading order and
    // all met, no finding.
    void tabFollowsReadingOrder_data()
    {
        // The fault is read in the test to choose an order or a focus policy, and the rule is the
        // finding expected. The first three change the order of stops and the last two take one
        // stop away.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("rule");
        QTest::newRow("back up the column") << "back up" << "Tab out of reading order";
        QTest::newRow("the column's top between the rows under it") << "top between" << "Tab out of reading order";
        QTest::newRow("the next column before the first ends") << "column early" << "Tab out of reading order";
        QTest::newRow("a button passed by") << "passed by" << "Tab passes by";
        QTest::newRow("a tab the project paints, passed by") << "tab passed by" << "Tab passes by";
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(QString, fault);
        QFETCH(QString, rule);
        static const bool installed = [] {
            QAccessible::installFactory(plantedTabFactory);
            return true;
        }();
        Q_UNUSED(installed);
        for (const bool broken : {true, false}) {
            QWidget window;
            window.resize(300, 240);
            auto *talk = new QPushButton(QStringLiteral("Start talking"), &window);
            talk->setGeometry(10, 10, 120, 30);
            auto *first = new QPushButton(QStringLiteral("New session in web-shop"), &window);
            first->setGeometry(10, 90, 120, 30);
            auto *second = new QPushButton(QStringLiteral("New session in docs"), &window);
            second->setGeometry(10, 170, 120, 30);
            auto *side = new QPushButton(QStringLiteral("Show Toolbox"), &window);
            side->setGeometry(160, 10, 120, 30);
            // The right order goes down the left column, at y 10, 90 and 170, and then to the top
            // of the right one at x 160.
            QList<QWidget *> order {talk, first, second, side};
            // Under Show Toolbox, a tab of the toolbox's row: no stock button, yet clicked.
            if (fault == u"tab passed by") {
                auto *tab = new PlantedTab(&window);
                tab->setGeometry(160, 90, 120, 30);
                tab->setAccessibleName(QStringLiteral("Plan"));
                // Without a focus policy Tab never reaches the tab, and it is left out of the
                // order as well. In the right build it comes last, below Show Toolbox in the same
                // column.
                tab->setFocusPolicy(broken ? Qt::NoFocus : Qt::TabFocus);
                if (!broken)
                    order << tab;
            }
            // Each order breaks reading in one way: back up goes from y 170 to y 90 before moving
            // on, top between visits the top button after the one below it, and column early
            // crosses to the right column with the left one unfinished.
            if (broken && fault == u"back up")
                order = {talk, second, first, side};
            else if (broken && fault == u"top between")
                order = {first, talk, second, side};
            else if (broken && fault == u"column early")
                order = {talk, first, side, second};
            // setTabOrder places the second widget right after the first, so the pairs must be
            // given from the front: with four widgets these are 0 and 1, 1 and 2, 2 and 3.
            for (qsizetype i = 0; i + 1 < order.size(); ++i)
                QWidget::setTabOrder(order.at(i), order.at(i + 1));
            // The button keeps its place in the chain, but Tab skips a widget that takes focus by
            // click only.
            if (broken && fault == u"passed by")
                side->setFocusPolicy(Qt::ClickFocus);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // Starts from the first stop of the order under test, which is not Start talking when
            // the fault is top between.
            order.first()->setFocus();
            QStringList stops;
            const QStringList found = tabOrderCheck(&window, QStringLiteral("planted"), 10, &stops);
            if (broken)
                QVERIFY2(!found.filter(QStringLiteral("planted: ") + rule + QStringLiteral(": ")).isEmpty(),
                         qPrintable(found.join(u'\n') + u'\n' + stops.join(u'\n')));
            else
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n') + u'\n' + stops.join(u'\n')));
        }
    }

    // Words and a ground given palette colours by name draw in them whatever holds them, a
    // button too, in the light appearance, the dark one and back: read from the picture (the
    // glyphs' ink, the card's fill) and from the role the label paints with.
    void namedColoursHoldInAnyContainer_data()
    {
        // The container decides which widget holds the card. Buttons are there because labels
        // inside them take on a different text role, and the list because its row widget is handed
        // over to the view.
        QTest::addColumn<QString>("container");
        QTest::newRow("a plain widget") << "widget";
        QTest::newRow("a plain QAbstractButton") << "abstract button";
        QTest::newRow("a push button") << "push button";
        QTest::newRow("a tool button") << "tool button";
        QTest::newRow("a list's row") << "list row";
    }
    void namedColoursHoldInAnyContainer()
    {
        QFETCH(QString, container);
        ui::EffectiveAppearance &appearance = ui::EffectiveAppearance::instance();
        // The application palette is installed and light is chosen before any widget exists, so
        // the first reading doesn't depend on the desktop's own appearance.
        appearance.installApplicationPalette();
        appearance.setChosenScheme(ui::ColorScheme::light);
        QWidget window;
        window.resize(420, 160);
        auto *box = new QVBoxLayout(&window);
        QWidget *holder = nullptr;
        QListWidget *list = nullptr;
        if (container == u"widget")
            holder = new QWidget(&window);
        else if (container == u"abstract button")
            holder = new PlainButton(&window);
        else if (container == u"push button")
            holder = new QPushButton(&window);
        else if (container == u"tool button")
            holder = new QToolButton(&window);
        else {
            list = new QListWidget(&window);
            list->setAccessibleName(QStringLiteral("Commits"));
            // Has no parent yet. setItemWidget below gives it to the list, which then owns it.
            holder = new QWidget;
        }
        holder->setAccessibleName(QStringLiteral("Pushed"));
        holder->setMinimumSize(360, 60);
        // The card is made first and placed after, as views often do.
        auto *card = new QWidget;
        // The colour is named while the card has no parent. Placing it in the holder later changes
        // what palette it inherits, and the named colour has to survive that.
        card->setAutoFillBackground(true);
        ui::setThemedColor(card, QPalette::Window, ui::Palette::surface);
        auto *cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(12, 8, 12, 8);
        QLabel *words = themedLabel(card, QStringLiteral("Fix the header"));
        cardRow->addWidget(words);
        cardRow->addStretch();
        auto *holderRow = new QHBoxLayout(holder);
        holderRow->setContentsMargins(4, 4, 4, 4);
        holderRow->addWidget(card);
        if (list) {
            auto *item = new QListWidgetItem(list);
            // A list sizes its row by the item and not by the widget set on it, so the hint must
            // leave room for the holder's minimum height of 60.
            item->setSizeHint(QSize(360, 70));
            list->setItemWidget(item, holder);
            box->addWidget(list);
        } else {
            box->addWidget(holder);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QStringList faults;
        // Takes one reading in the current appearance and adds to faults instead of asserting. A
        // QVERIFY here would only leave the lambda and let the test run on, and collecting shows
        // every appearance that fails in one run.
        const auto read = [&](const QString &when) {
            QApplication::processEvents();
            const QColor ink = ui::Palette::inkMuted.current();
            const QColor ground = ui::Palette::surface.current();
            const QImage shot = picture(&window);
            // The point 3 pixels in from the card's corner lies within its margins of 12 and 8, so
            // it is fill and never part of a glyph.
            const QColor fill = colourAt(shot, &window, card, QPointF(3, 3));
            // Colours read from the picture are allowed a small distance from the named one. The
            // label's palette below is compared exactly, as no drawing stands in between.
            if (colourDistance(fill, ground) > 3)
                faults << QStringLiteral("%1: the card is filled %2 where surface is %3").arg(when, fill.name(), ground.name());
            const QColor paints = words->palette().color(words->foregroundRole());
            if (paints != ink)
                faults << QStringLiteral("%1: the label paints in %2 where inkMuted is %3").arg(when, paints.name(), ink.name());
            // The palette can be right while the pixels are not, so the words are also judged by
            // the ink found in the picture, taken together with the ground under them.
            const auto [drawn, under] = drawnInkAndGround(shot, &window, words);
            if (!drawnIn(drawn, ink, under))
                faults << QStringLiteral("%1: the words are drawn in %2 where inkMuted is %3").arg(when, drawn.name(), ink.name());
            // Keeps only the findings about named colours. The other rules are not what these
            // containers are built to satisfy.
            faults << showCheck(&window, container + QStringLiteral(", ") + when).filter(QStringLiteral(": colour not as named: "));
        };
        read(QStringLiteral("light"));
        // The same widgets are kept through both switches, so a colour copied once when the label
        // was made would show up here as the old appearance's value.
        appearance.setChosenScheme(ui::ColorScheme::dark);
        read(QStringLiteral("switched to dark"));
        appearance.setChosenScheme(ui::ColorScheme::light);
        read(QStringLiteral("switched back to light"));
        // The appearance is one instance shared by the whole process. The choice is taken back
        // before the verdict, because a failing QVERIFY2 returns at once and would leave it set
        // for the tests that follow.
        appearance.setChosenScheme(std::nullopt);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The ratio is the one the checkers use.
    void contrastRatios()
    {
        // Ratios are compared as whole hundredths to avoid comparing floating-point values: black
        // on white is 21.00, the highest there is, and a colour on itself 1.00, the lowest. Grey
        // 0x76 on white gives 4.54, just above the 4.5 that small text needs, so a small error in
        // the formula would show there.
        QCOMPARE(qRound(contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)) * 100), 2100);
        QCOMPARE(qRound(contrastRatio(qRgb(255, 255, 255), qRgb(255, 255, 255)) * 100), 100);
        QCOMPARE(qRound(contrastRatio(qRgb(0x76, 0x76, 0x76), qRgb(255, 255, 255)) * 100), 454);
    }
};

QTEST_MAIN(TestShowCheck)
#include "test_show_check.moc"
