// A gallery of every control of the view kit in both appearances, grabbed offscreen and kept
// as artefacts (build/artifacts/view-kit-gallery-*.png) for people to look at.

#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/Dots.h"
#include "UI/Controls/FieldFocusRing.h"
#include "UI/Controls/Keycaps.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"
#include "UI/Glass.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"

#include "TestArtifacts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quorvel;
using namespace quorvel::ui;

namespace {

// The label is created without a parent, so the caller must put it in a layout, which hands it to
// a widget that deletes it.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(Typography::title.font());
    return label;
}

// Installing the layout on the new widget makes that widget the parent of the items, so they live
// and die with the row. The trailing stretch takes up the spare width, which keeps the items
// packed at the left. The row itself still needs a layout to adopt it.
QWidget *row(std::initializer_list<QWidget *> items, int spacing = 10)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    layout->addStretch();
    return w;
}

// One complete window per instance. The constructor builds the widget tree, and show() must run
// afterwards to lay it out and to set the selection and focus. The controls list does not own
// anything; the widgets belong to the window through their Qt parents.
struct Gallery {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TextSelectionGroup group;
    QList<QWidget *> controls;

    // Records a control for the size and bounds checks in gallery() and returns it with its own
    // type, so the call can be nested inside row() or addWidget(). A widget added without keep()
    // is drawn but not checked.
    template <class W>
    W *keep(W *w)
    {
        controls.append(w);
        return w;
    }

    // The colours are read with current() while the window is being built, so the wanted
    // appearance has to be chosen before a Gallery is constructed.
    Gallery()
    {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Palette::background.current());
        palette.setColor(QPalette::WindowText, Palette::ink.current());
        palette.setColor(QPalette::Base, Palette::surface.current());
        palette.setColor(QPalette::Text, Palette::ink.current());
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        window->setFont(Typography::body.font());

        auto *columns = new QHBoxLayout(window.get());
        // The margin also keeps controls away from the corner, where gallery() samples pixel (3,
        // 3) to read the bare background.
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(32);
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        left->setSpacing(12);
        right->setSpacing(12);
        // Equal stretch factors share the width evenly where the contents allow it: 1040 less two
        // margins of 24 and a gap of 32 leaves 960, or 480 per column.
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);

        // Buttons.
        left->addWidget(heading("Capsule buttons"));
        using K = CapsuleButtonStyle::Kind;
        left->addWidget(row({keep(new CapsuleButton("Allow", {K::primary, false})),
                             keep(new CapsuleButton("Not now", {K::secondary, false})),
                             keep(new CapsuleButton("Delete", {K::destructive, false}))}));
        auto *disabled = row({keep(new CapsuleButton("Allow", {K::primary, false})),
                              keep(new CapsuleButton("Not now", {K::secondary, false})),
                              keep(new CapsuleButton("Delete", {K::destructive, false}))});
        // Disabling the row disables the three buttons in it, since Qt passes the disabled state
        // down to child widgets.
        disabled->setEnabled(false);
        left->addWidget(disabled);
        auto *pressed = keep(new CapsuleButton("Pressed", {K::primary, false}));
        pressed->setDown(true);
        left->addWidget(row({pressed}));
        // Added straight to the column rather than through row(), so there is no stretch beside it
        // to take the spare width.
        left->addWidget(keep(new CapsuleButton("Continue", {K::primary, true})));

        // Switches.
        left->addWidget(new LabelDivider("Switches"));
        auto *off = keep(new MacSwitchToggle("The switch, off"));
        auto *on = keep(new MacSwitchToggle("The switch, on"));
        on->setChecked(true);
        auto *fixed = keep(new MacSwitchToggle("While it cannot be changed"));
        fixed->setChecked(true);
        fixed->setEnabled(false);
        left->addWidget(off);
        left->addWidget(on);
        left->addWidget(fixed);
        left->addWidget(row({keep(new MacSwitch(false)), keep(new MacSwitch(true))}));

        // Segmented switches.
        left->addWidget(new LabelDivider("Segments"));
        auto *voice = keep(new SegmentSwitch("Voice provider", {SegmentOption::of(0, "OpenAI"),
                                                                SegmentOption::of(1, "Gemini"),
                                                                SegmentOption::of(2, "Not now")}));
        // The options are numbered by their position, so 1 means "Gemini" whether it is taken as a
        // value or as an index. Keep the two in step if options are reordered.
        voice->setSelection(1);
        auto *mode = keep(new SegmentSwitch("View", {SegmentOption::of(0, "Terminal", QStringLiteral("terminal")),
                                                     SegmentOption::of(1, "Activity", QStringLiteral("text.alignleft"))}));
        mode->setSelection(0);
        left->addWidget(row({voice, mode}));

        // Key caps.
        left->addWidget(new LabelDivider("Key caps"));
        left->addWidget(row({keep(new Keycaps({"⇧", "⌘", "K"})),
                             keep(new Keycaps({"⌘", "Space"}, Keycaps::Style::changed)),
                             keep(new Keycaps({"⌥", "1–9"}, Keycaps::Style::fixed)),
                             keep(new Keycaps({"⎋"}))}));

        // Fields.
        left->addWidget(new LabelDivider("Field focus ring"));
        auto *field = new QLineEdit;
        field->setPlaceholderText("Or type your own");
        field->setFixedHeight(32);
        left->addWidget(field);
        keep(field);
        // Takes the spare height at the bottom, so the sections above are not spread apart.
        left->addStretch();

        // Captions and glass.
        right->addWidget(heading("Captions, badges, glass"));
        right->addWidget(row({keep(new Overline("Overline caption", Palette::inkMuted)),
                              keep(new Badge("3")), keep(new Badge("New"))}));
        right->addWidget(keep(new Hairline));
        // Built by hand because row() takes an initializer list, which cannot be filled from a
        // loop.
        auto *glassRow = new QWidget;
        auto *glassLayout = new QHBoxLayout(glassRow);
        glassLayout->setContentsMargins(0, 0, 0, 0);
        for (GlassTone tone : {GlassTone::plain, GlassTone::selected, GlassTone::accent,
                               GlassTone::danger, GlassTone::frosted}) {
            auto *surface = keep(new GlassSurface(tone, GlassShape::roundedRect(12), false));
            // The surface is given no content here, so the fixed size settles the area it shows
            // and keeps it from being empty in gallery()'s check.
            surface->setFixedSize(64, 40);
            glassLayout->addWidget(surface);
        }
        glassLayout->addStretch();
        right->addWidget(glassRow);
        right->addWidget(row({keep(new ControlIcon("xmark", Typography::IconSize::small, QFont::Medium,
                                                   Palette::inkSecondary, GlassTone::plain, 28)),
                              keep(new ControlIcon("mic.fill", Typography::IconSize::regular, QFont::Medium,
                                                   Palette::ink, GlassTone::accent, 36)),
                              keep(new ControlIcon("trash", Typography::IconSize::small, QFont::Medium,
                                                   Palette::red, std::nullopt, 28))}));

        // Dots and agents.
        right->addWidget(new LabelDivider("Dots and agents"));
        right->addWidget(row({keep(new Dot(Palette::green, 8)), keep(new Dot(Palette::gold, 8, true)),
                              keep(new PulseDot(Palette::blue, 6)),
                              keep(new AgentGlyph(AgentKind::claude(), 20)),
                              keep(new AgentGlyph(AgentKind::codex(), 20)),
                              keep(new AgentGlyph(AgentKind::shell(), 20)),
                              keep(new AgentGlyph(AgentKind{"gemini"}, 20))}));

        // Resize lines.
        auto *lines = new QWidget;
        lines->setFixedHeight(40);
        auto *linesLayout = new QHBoxLayout(lines);
        linesLayout->setContentsMargins(0, 0, 0, 0);
        linesLayout->addWidget(new QLabel("rest"));
        linesLayout->addWidget(keep(new ResizeLine(Qt::Vertical)));
        linesLayout->addWidget(new QLabel("lit"));
        linesLayout->addWidget(keep(new ResizeLine(Qt::Vertical, true)));
        linesLayout->addStretch();
        right->addWidget(lines);

        // Icons.
        right->addWidget(new LabelDivider("Icons"));
        auto *iconGrid = new QWidget;
        auto *grid = new QGridLayout(iconGrid);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(6);
        int i = 0;
        for (Iconoir icon : icons::allCases()) {
            auto *view = new IconImage(icon, 17);
            // Fills the grid sixteen to a row: icon 15 lands in row 0, column 15, icon 16 in row
            // 1, column 0, and icon 35 in row 2, column 3. New icons therefore add rows and leave
            // the width alone.
            grid->addWidget(view, i / 16, i % 16);
            ++i;
        }
        right->addWidget(iconGrid);

        // Selectable text with a selection across pieces and a hole.
        right->addWidget(new LabelDivider("Selectable text"));
        auto *feed = new QWidget;
        feed->setFixedHeight(110);
        // The group is a member and its address is passed on here and again below, so a Gallery
        // has to stay where it was constructed.
        setTextSelectionGroup(feed, &group);
        auto *feedLayout = new QVBoxLayout(feed);
        feedLayout->setContentsMargins(0, 0, 0, 0);
        StyledText first("The agent changed three files and ran the tests; ");
        first.appendLink("see the log", "https://example.org/log");
        first.append(".");
        auto *p1 = SelectableText{first, true}.make(feed);
        auto *stop = new CapsuleButton("Stop", {CapsuleButtonStyle::Kind::secondary, false});
        // The button sits between the two pieces of text, so the selection made in show() has to
        // pass across it.
        markSelectionSurfaceHole(stop);
        auto *p2 = SelectableText{"Every test passed on the second run.", true}.make(feed);
        feedLayout->addWidget(p1);
        feedLayout->addWidget(row({stop}));
        feedLayout->addWidget(p2);
        feedLayout->addStretch();
        right->addWidget(feed);
        right->addStretch();
        installSelectionSurface(feed, &group);
        feed->setObjectName("feed");
    }

    void show()
    {
        window->resize(1040, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Handles events still queued after the window is exposed, so the reading order below is
        // asked for once the pieces are in place.
        QCoreApplication::processEvents();
        // A selection from the middle of the first piece into the second.
        group.setOrder(group.readingOrder());
        // Each pair is a piece and an offset in it, so the order has to be set first. Offset 10 in
        // the first piece falls just before "changed", and offset 10 in the second just after
        // "Every test".
        group.setSelection(SpanSelection{{0, 10}, {1, 10}});
        group.refresh();
        // Focus the field so that its ring shows.
        auto *field = window->findChild<QLineEdit *>();
        new FieldFocusRingView(field, 0);
        // A widget receives keyboard focus only while its window is active, hence the activation
        // before setFocus().
        window->activateWindow();
        field->setFocus();
        // Let animations settle.
        QTest::qWait(300);
    }
};

// Samples every third pixel in both directions, which is enough to tell a drawn window from a
// blank one. A 1040 by 700 image gives 347 by 234 samples. An empty image gives 0.
int distinctColours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

} // namespace

class TestViewKitGallery : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first data row, so the fonts are loaded before any control is built.
    void initTestCase() { loadFonts(); }
    void gallery_data();
    void gallery();
};

void TestViewKitGallery::gallery_data()
{
    // The scheme travels as an int, a type Qt Test can store without registration, and gallery()
    // casts it back.
    QTest::addColumn<int>("scheme");
    QTest::newRow("light") << int(ColorScheme::light);
    QTest::newRow("dark") << int(ColorScheme::dark);
}

void TestViewKitGallery::gallery()
{
    QFETCH(int, scheme);
    // This setting lives in a shared instance and outlasts the row, so each row sets its own
    // before building its Gallery.
    EffectiveAppearance::instance().setChosenScheme(ColorScheme(scheme));
    Gallery gallery;
    gallery.show();

    // Every control has a size of its own and lies inside the window.
    for (QWidget *w : std::as_const(gallery.controls)) {
        QVERIFY2(!w->size().isEmpty(), w->metaObject()->className());
        // The control's corner is mapped to window coordinates first, because its own position is
        // relative to its parent. A control 64 wide at x 980 would end past the 1040 edge and
        // fail, with its class name in the message.
        QVERIFY2(gallery.window->rect().contains(QRect(w->mapTo(gallery.window.get(), QPoint()), w->size())),
                 w->metaObject()->className());
    }
    const QString name = QStringLiteral("view-kit-gallery-%1").arg(scheme == int(ColorScheme::light) ? "light" : "dark");
    const QString path = quorvel::test::saveArtifact(gallery.window.get(), name);
    // The picture is read back from the saved file, so the checks below cover the artefact itself
    // and not just the window.
    const QImage img(path);
    QVERIFY(!img.isNull());
    // The image is measured in device pixels: at a ratio of 2, a 1040 by 700 window gives 2080 by
    // 1400.
    QCOMPARE(img.size(), gallery.window->size() * gallery.window->devicePixelRatioF());
    QVERIFY(distinctColours(img) > 50);
    // The background is the palette's for this appearance.
    QCOMPARE(img.pixelColor(3, 3), Palette::background.resolve(ColorScheme(scheme)));
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestViewKitGallery)
#include "test_view_kit_gallery.moc"
