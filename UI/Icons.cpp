/*
 * Maps icon cases and platform symbol names to SVG resources and paints them in a single colour.
 * Enum values double as row numbers in the name table, which compile-time checks enforce, so a
 * case leads straight to its file. Drawing ends in icons::paint, which renders the SVG into a
 * pixel mask, colours the mask and draws it; the QIcon engine, image() and the IconImage widget
 * get there through paintTinted. Nothing rendered is kept here between paints, so a change of
 * colour, font or scale shows at the next drawing, and each drawing reads and parses the file
 * again.
 */
#include "UI/Icons.h"

#include "UI/Palette.h"

#include <QEvent>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <array>
#include <cmath>

namespace quorvel::ui {

namespace {

// The raw name is both the value exchanged through rawValue and fromRawValue and the file name
// without its extension.
struct IconName {
    Iconoir icon;
    const char *raw;
};

// Case order. The resource build reads this table to pick the icon files it packs.
constexpr std::array<IconName, 78> kIcons{{
    {Iconoir::alignLeft, "align-left"},
    {Iconoir::arrowDown, "arrow-down"},
    {Iconoir::arrowUp, "arrow-up"},
    {Iconoir::attachment, "attachment"},
    {Iconoir::bug, "bug"},
    {Iconoir::chatBubble, "chat-bubble"},
    {Iconoir::chatBubbleQuestion, "chat-bubble-question-solid"},
    {Iconoir::check, "check"},
    {Iconoir::checkCircle, "check-circle-solid"},
    {Iconoir::circle, "circle"},
    {Iconoir::clipboardCheck, "clipboard-check"},
    {Iconoir::clock, "clock"},
    {Iconoir::coffeeCup, "coffee-cup"},
    {Iconoir::collapse, "collapse"},
    {Iconoir::copy, "copy"},
    {Iconoir::compressLines, "compress-lines"},
    {Iconoir::computer, "computer"},
    {Iconoir::cursorPointer, "cursor-pointer"},
    {Iconoir::designNib, "design-nib"},
    {Iconoir::designPencil, "design-pencil"},
    {Iconoir::download, "download"},
    {Iconoir::dragHandGesture, "drag-hand-gesture"},
    {Iconoir::downloadCircle, "download-circle"},
    {Iconoir::editPencil, "edit-pencil"},
    {Iconoir::expand, "expand"},
    {Iconoir::expandLines, "expand-lines"},
    {Iconoir::flash, "flash"},
    {Iconoir::folder, "folder"},
    {Iconoir::folderPlus, "folder-plus"},
    {Iconoir::frameSelect, "frame-select"},
    {Iconoir::gitFork, "git-fork"},
    {Iconoir::globe, "globe"},
    {Iconoir::halfMoon, "half-moon"},
    {Iconoir::keyCommand, "key-command"},
    {Iconoir::lock, "lock"},
    {Iconoir::messageText, "message-text"},
    {Iconoir::microphone, "microphone-solid"},
    {Iconoir::microphoneLine, "microphone"},
    {Iconoir::microphoneMute, "microphone-mute"},
    {Iconoir::minus, "minus"},
    {Iconoir::moonZzz, "moon-zzz"},
    {Iconoir::moreHoriz, "more-horiz"},
    {Iconoir::moreVert, "more-vert"},
    {Iconoir::multiplePagesPlus, "multiple-pages-plus"},
    {Iconoir::navArrowDown, "nav-arrow-down"},
    {Iconoir::navArrowLeft, "nav-arrow-left"},
    {Iconoir::navArrowRight, "nav-arrow-right"},
    {Iconoir::navArrowUp, "nav-arrow-up"},
    {Iconoir::notes, "notes"},
    {Iconoir::openNewWindow, "open-new-window"},
    {Iconoir::page, "page"},
    {Iconoir::pin, "pin-solid"},
    {Iconoir::play, "play-solid"},
    {Iconoir::plus, "plus"},
    {Iconoir::plusSquare, "plus-square"},
    {Iconoir::puzzle, "puzzle"},
    {Iconoir::qrCode, "qr-code"},
    {Iconoir::refresh, "refresh"},
    {Iconoir::search, "search"},
    {Iconoir::server, "server"},
    {Iconoir::sidebarCollapse, "sidebar-collapse"},
    {Iconoir::sidebarExpand, "sidebar-expand"},
    {Iconoir::smartphone, "smartphone-device"},
    {Iconoir::sunLight, "sun-light"},
    {Iconoir::terminal, "terminal"},
    {Iconoir::tools, "tools"},
    {Iconoir::trash, "trash"},
    {Iconoir::undo, "undo"},
    {Iconoir::undoCircle, "undo-circle-solid"},
    {Iconoir::viewColumns2, "view-columns-2"},
    {Iconoir::viewGrid, "view-grid"},
    {Iconoir::voice, "voice"},
    {Iconoir::warningCircle, "warning-circle"},
    {Iconoir::warningCircleSolid, "warning-circle-solid"},
    {Iconoir::warningTriangle, "warning-triangle"},
    {Iconoir::warningTriangleSolid, "warning-triangle-solid"},
    {Iconoir::xmark, "xmark"},
    {Iconoir::xmarkCircle, "xmark-circle-solid"},
}};

// Row type of both symbol tables. Several symbols may share an icon, so the mapping cannot be
// reversed.
struct SymbolName {
    const char *symbol;
    Iconoir icon;
};

// Searched by fromSymbol, and by standInForSymbol after its own table. Names match exactly, so
// "terminal.fill" needs a row beside "terminal".
constexpr std::array<SymbolName, 18> kSymbols{{
    {"terminal", Iconoir::terminal},
    {"terminal.fill", Iconoir::terminal},
    {"apple.terminal", Iconoir::terminal},
    {"text.alignleft", Iconoir::alignLeft},
    {"questionmark.bubble.fill", Iconoir::chatBubbleQuestion},
    {"list.bullet.clipboard.fill", Iconoir::clipboardCheck},
    {"pencil", Iconoir::editPencil},
    {"doc.text.fill", Iconoir::page},
    {"globe", Iconoir::globe},
    {"puzzlepiece.extension.fill", Iconoir::puzzle},
    {"wrench.and.screwdriver.fill", Iconoir::tools},
    {"checkmark.circle.fill", Iconoir::checkCircle},
    {"arrow.uturn.backward.circle.fill", Iconoir::undoCircle},
    {"xmark.circle.fill", Iconoir::xmarkCircle},
    {"iphone", Iconoir::smartphone},
    {"desktopcomputer", Iconoir::computer},
    {"clock", Iconoir::clock},
    {"moon.zzz.fill", Iconoir::moonZzz},
}};

// Common platform symbols and the line icons that look like them.
constexpr SymbolName kStandIns[] = {
    {"chevron.left", Iconoir::navArrowLeft},
    {"chevron.right", Iconoir::navArrowRight},
    {"chevron.up", Iconoir::navArrowUp},
    {"chevron.down", Iconoir::navArrowDown},
    {"arrow.up", Iconoir::arrowUp},
    {"arrow.down", Iconoir::arrowDown},
    {"arrow.clockwise", Iconoir::refresh},
    {"arrow.counterclockwise", Iconoir::undo},
    {"arrow.uturn.backward", Iconoir::undo},
    {"xmark", Iconoir::xmark},
    {"plus", Iconoir::plus},
    {"minus", Iconoir::minus},
    {"checkmark", Iconoir::check},
    {"checkmark.circle", Iconoir::checkCircle},
    {"magnifyingglass", Iconoir::search},
    {"trash", Iconoir::trash},
    {"trash.fill", Iconoir::trash},
    {"doc.on.doc", Iconoir::copy},
    {"doc.on.clipboard", Iconoir::copy},
    {"folder", Iconoir::folder},
    {"folder.fill", Iconoir::folder},
    {"folder.badge.plus", Iconoir::folderPlus},
    {"mic", Iconoir::microphoneLine},
    {"mic.fill", Iconoir::microphone},
    {"mic.slash", Iconoir::microphoneMute},
    {"mic.slash.fill", Iconoir::microphoneMute},
    {"play.fill", Iconoir::play},
    {"ellipsis", Iconoir::moreHoriz},
    {"ellipsis.circle", Iconoir::moreHoriz},
    {"lock", Iconoir::lock},
    {"lock.fill", Iconoir::lock},
    {"pin", Iconoir::pin},
    {"pin.fill", Iconoir::pin},
    {"exclamationmark.triangle", Iconoir::warningTriangle},
    {"exclamationmark.triangle.fill", Iconoir::warningTriangleSolid},
    {"exclamationmark.circle", Iconoir::warningCircle},
    {"exclamationmark.circle.fill", Iconoir::warningCircleSolid},
    {"square.and.arrow.down", Iconoir::download},
    {"sun.max", Iconoir::sunLight},
    {"moon", Iconoir::halfMoon},
    {"sidebar.left", Iconoir::sidebarCollapse},
    {"qrcode", Iconoir::qrCode},
    {"server.rack", Iconoir::server},
    {"bolt", Iconoir::flash},
    {"bolt.fill", Iconoir::flash},
    {"command", Iconoir::keyCommand},
    {"paperclip", Iconoir::attachment},
    {"ant", Iconoir::bug},
    {"bubble.left", Iconoir::chatBubble},
    {"macwindow", Iconoir::openNewWindow},
    {"square.grid.2x2", Iconoir::viewGrid},
    {"rectangle.split.2x1", Iconoir::viewColumns2},
    {"waveform", Iconoir::voice},
    {"note.text", Iconoir::notes},
    {"cup.and.saucer", Iconoir::coffeeCup},
};

constexpr std::array<Iconoir, 78> makeAllCases()
{
    std::array<Iconoir, 78> all{};
    for (size_t i = 0; i < kIcons.size(); ++i)
        all[i] = kIcons[i].icon;
    return all;
}

// Has static storage, so the span returned by allCases stays valid for the whole run.
constexpr std::array<Iconoir, 78> kAllCases = makeAllCases();

// The table is in case order, so an icon's value is its row.
constexpr bool tableInCaseOrder()
{
    // Catches a missing row as well as a swapped one: the array length is fixed at 78, so leaving
    // a row out shifts the later ones and zero-fills the end.
    for (size_t i = 0; i < kIcons.size(); ++i) {
        if (size_t(kIcons[i].icon) != i)
            return false;
    }
    return true;
}
static_assert(tableInCaseOrder());
// Ties the table to the last case: xmarkCircle has the value 77, which makes 78 rows. When a case
// is added after it, this line, the table and the array sizes change together.
static_assert(size_t(Iconoir::xmarkCircle) + 1 == kIcons.size());

// Passes no stroke width, so icons drawn through here keep the strokes of their artwork.
void paintTinted(QPainter &painter, Iconoir icon, const QRectF &target, const QColor &color)
{
    icons::paint(painter, icon, target, color);
}

// A template icon: the colour is chosen from the palette when painted, so menus and tabs
// follow appearance switches.
class TemplateIconEngine : public QIconEngine {
public:
    // The size bounds what actualSize reports; paint fills whatever rectangle it is given.
    TemplateIconEngine(Iconoir icon, int size) : m_icon(icon), m_size(size) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Keeps the icon square and centred: a 30 by 20 rectangle gives a side of 20, starting 5
        // from the left.
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0,
                            rect.y() + (rect.height() - side) / 2.0, side, side);
        paintTinted(*painter, m_icon, square, colorFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // Treats size as logical: 16 by 16 at scale 2 allocates 32 by 32 pixels, while the painter
        // below still works in 16 by 16 because the ratio is set first.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // With an icon size of 16, a request for 24 by 24 gives 16 by 16 and one for 12 by 30
        // gives 12 by 16. An empty request, such as 0 by 10, falls back to the full 16 by 16.
        return size.boundedTo(QSize(m_size, m_size)).isEmpty() ? QSize(m_size, m_size)
                                                               : size.boundedTo(QSize(m_size, m_size));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(m_size, m_size)};
    }

    // QIcon calls this when it detaches from a shared copy, and owns the result. Case and size are
    // the engine's entire state.
    QIconEngine *clone() const override { return new TemplateIconEngine(m_icon, m_size); }
    QString key() const override { return QStringLiteral("quorvel-template"); }
    // Holds even when the SVG is missing: such an icon paints nothing but does not count as null.
    bool isNull() override { return false; }

private:
    static QColor colorFor(QIcon::Mode mode)
    {
        switch (mode) {
        case QIcon::Disabled:
            return Palette::inkDisabled;
        case QIcon::Selected:
            return QGuiApplication::palette().color(QPalette::HighlightedText);
        // Normal and Active both end here.
        default:
            return Palette::ink;
        }
    }

    Iconoir m_icon;
    int m_size;
};

} // namespace

namespace icons {

std::span<const Iconoir> allCases()
{
    return kAllCases;
}

QString rawValue(Iconoir icon)
{
    // Direct indexing relies on the case-order check above, and on the argument being a declared
    // case.
    return QString::fromLatin1(kIcons[size_t(icon)].raw);
}

std::optional<Iconoir> fromRawValue(QStringView raw)
{
    // The comparison is exact and case-sensitive; an unknown name gives nullopt rather than a
    // fallback icon.
    for (const IconName &row : kIcons) {
        if (raw == QLatin1StringView(row.raw))
            return row.icon;
    }
    return std::nullopt;
}

Iconoir fromSymbol(QStringView symbolName)
{
    for (const SymbolName &row : kSymbols) {
        if (symbolName == QLatin1StringView(row.symbol))
            return row.icon;
    }
    // No row in either symbol table maps to circle, so this result marks a name that was not
    // found.
    return Iconoir::circle;
}

Iconoir standInForSymbol(QStringView symbolName)
{
    for (const SymbolName &row : kStandIns) {
        if (symbolName == QLatin1StringView(row.symbol))
            return row.icon;
    }
    // Other names get a second search in kSymbols: "chevron.left" is found above, "pencil" in
    // fromSymbol, and a name in neither table becomes circle.
    return fromSymbol(symbolName);
}

QString resourcePath(Iconoir icon)
{
    // The case name and the file name can differ: Iconoir::pin gives ":/Icons/pin-solid.svg".
    return QStringLiteral(":/Icons/") + rawValue(icon) + QStringLiteral(".svg");
}

bool hasImage(Iconoir icon)
{
    return QFile::exists(resourcePath(icon));
}

QImage image(Iconoir icon, qreal side, const QColor &color, qreal devicePixelRatio)
{
    // Rounds up to whole pixels, and to at least one: a side of 15 at ratio 1.5 is 22.5, so 23.
    const int px = std::max(1, int(std::ceil(side * devicePixelRatio)));
    QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The target is the pixel size divided back, not side, so the drawing reaches the rounded-up
    // edge: 23 pixels at ratio 1.5 are about 15.33 units.
    paintTinted(p, icon, QRectF(0, 0, px / devicePixelRatio, px / devicePixelRatio), color);
    return out;
}

QIcon icon(Iconoir icon, int size)
{
    // QIcon takes ownership of the engine. The minimum of 1 keeps the size non-empty, which the
    // fallback in actualSize depends on.
    return QIcon(new TemplateIconEngine(icon, std::max(1, size)));
}

void paint(QPainter &painter, Iconoir icon, const QRectF &target, const QColor &color,
           std::optional<qreal> strokeWidth)
{
    // Leaves before the file is read or a mask is allocated.
    if (target.isEmpty())
        return;
    QFile file(resourcePath(icon));
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing image draws nothing
    QByteArray svg = file.readAll();
    if (strokeWidth) {
        // A plain text replacement: attributes spelled exactly like this change, and strokes of
        // another width stay as they are. A width of 1.75 is written as 1.75, and 2.0 as 2.
        svg.replace("stroke-width=\"1.5\"",
                    "stroke-width=\"" + QByteArray::number(*strokeWidth, 'g', 4) + '"');
    }
    QSvgRenderer renderer(svg);
    // Malformed SVG draws nothing, like a missing file.
    if (!renderer.isValid())
        return;
    // The artwork's coverage, filled with one colour.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // One mask pixel per device pixel, rounded up: a target 15.2 wide at ratio 2 needs 30.4, so
    // the mask is 31 wide.
    const QSize px(std::max(1, int(std::ceil(target.width() * dpr))),
                   std::max(1, int(std::ceil(target.height() * dpr))));
    QImage mask(px, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The scope ends this painter before the mask's ratio changes and the mask is drawn.
        // Inside it one unit is one mask pixel, as the ratio is still 1.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
        // SourceIn uses the alpha already in the mask as a stencil, so the artwork's own colours
        // vanish. Coverage 0.5 filled with a colour of alpha 0.8 gives alpha 0.4.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    mask.setDevicePixelRatio(dpr);
    painter.save();
    // Rounding up can make the mask slightly larger than the target, so drawImage has to scale it:
    // 31 pixels go into 30.4 in the example above.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mask);
    painter.restore();
}

// Bounds are inclusive, and a weight between two of them takes the upper one's width: 350 is
// treated as Normal. Normal gives 1.5, the width paint looks for in the artwork, so that weight
// leaves the strokes unchanged.
qreal strokeWidthForWeight(int weight)
{
    if (weight <= QFont::Thin)
        return 1.0;
    if (weight <= QFont::Light)
        return 1.25;
    if (weight <= QFont::Normal)
        return 1.5;
    if (weight <= QFont::Medium)
        return 1.75;
    if (weight <= QFont::DemiBold)
        return 2.0;
    if (weight <= QFont::Bold)
        return 2.25;
    return 2.5;
}

qreal sideForFont(const QFont &font)
{
    // Sizes are logical pixels; a font given in points counts its points as pixels.
    const qreal size = font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
    // A font size of 12 gives a side of 16, and 15 gives 20. A font set in points reports a pixel
    // size of -1, which is how the line above tells the two apart.
    return size * 4.0 / 3.0;
}

} // namespace icons

// ---- IconImage -----------------------------------------------------------------------------

IconImage::IconImage(Iconoir icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    // Fixed both ways, so layouts keep to sizeHint, and a change of side has to be announced with
    // updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IconImage::IconImage(Iconoir icon, qreal size, QWidget *parent) : IconImage(icon, parent)
{
    m_size = size;
}

void IconImage::setIcon(Iconoir icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    // The side does not depend on the icon, so a repaint is enough.
    update();
}

void IconImage::setSize(std::optional<qreal> size)
{
    if (m_size == size)
        return;
    m_size = size;
    // The hint depends on the size, so the layout must ask again; the repaint alone would leave
    // the old geometry.
    updateGeometry();
    update();
}

void IconImage::setColor(std::optional<ThemedColor> color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

qreal IconImage::side() const
{
    // Without an explicit size the side follows the font at each call, so it is never stale.
    return m_size ? *m_size : icons::sideForFont(font());
}

QSize IconImage::sizeHint() const
{
    // The small subtraction absorbs floating-point error: a side computed a hair above 20 stays 20
    // instead of becoming 21, while 17.33 still rounds up to 18.
    const int s = int(std::ceil(side() - 1e-9));
    return {s, s};
}

void IconImage::paintEvent(QPaintEvent *)
{
    const qreal s = side();
    // Centred on the unrounded side, so a hint rounded up from 17.33 to 18 leaves an equal margin
    // on both sides.
    const QRectF square((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    QPainter p(this);
    // Without a colour of its own the icon takes the widget's foreground from the palette, as text
    // would.
    paintTinted(p, m_icon, square, m_color ? m_color->current() : palette().color(foregroundRole()));
}

void IconImage::changeEvent(QEvent *event)
{
    // An explicit size makes the side independent of the font, so the layout has nothing to redo
    // then.
    if (event->type() == QEvent::FontChange && !m_size)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace quorvel::ui
