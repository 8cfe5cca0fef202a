#pragma once

// The application's line icons. Each icon is a single-colour image among the resources,
// found at ":/Icons/<raw value>.svg", and is drawn in the foreground colour of where it
// stands (a template image).

#include "UI/Palette.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QWidget>

class QPainter;

#include <optional>
#include <span>

namespace quorvel::ui {

enum class Iconoir {
    alignLeft, arrowDown, arrowUp, attachment, bug, chatBubble, chatBubbleQuestion, check,
    checkCircle, circle, clipboardCheck, clock, coffeeCup, collapse, copy, compressLines,
    computer, cursorPointer, designNib, designPencil, download, dragHandGesture,
    downloadCircle, editPencil, expand, expandLines, flash, folder, folderPlus, frameSelect,
    gitFork, globe, halfMoon, keyCommand, lock, messageText, microphone, microphoneLine,
    microphoneMute, minus, moonZzz, moreHoriz, moreVert, multiplePagesPlus, navArrowDown, navArrowLeft,
    navArrowRight, navArrowUp, notes, openNewWindow, page, pin, play, plus, plusSquare, puzzle,
    qrCode, refresh, search, server, sidebarCollapse, sidebarExpand, smartphone, sunLight,
    terminal, tools, trash, undo, undoCircle, viewColumns2, viewGrid, voice, warningCircle,
    warningCircleSolid, warningTriangle, warningTriangleSolid, xmark, xmarkCircle,
};

namespace icons {

// Every icon, in case order.
std::span<const Iconoir> allCases();
// The icon's asset name, e.g. "align-left", "microphone-solid".
QString rawValue(Iconoir icon);
// Exact raw value only; anything else gives nothing.
std::optional<Iconoir> fromRawValue(QStringView raw);
// The icon standing in for a platform symbol name (exact, case-sensitive); an unknown name
// gives the circle.
Iconoir fromSymbol(QStringView symbolName);
// What draws a platform symbol where a view names one to be drawn as such (round icon
// controls, divider captions): a wider set of common symbol names, then fromSymbol.
Iconoir standInForSymbol(QStringView symbolName);

// ":/Icons/<raw value>.svg".
QString resourcePath(Iconoir icon);
bool hasImage(Iconoir icon);

// The icon drawn in `color` on a transparent square of `side` logical pixels at the given
// device pixel ratio. A missing image gives a transparent image of that size, never a null
// one.
QImage image(Iconoir icon, qreal side, const QColor &color, qreal devicePixelRatio = 1.0);

// Draws the icon in `target` in one colour. A stroke width (in the artwork's 24-unit grid;
// the artwork's own is 1.5) makes line icons lighter or heavier; filled icons ignore it.
void paint(QPainter &painter, Iconoir icon, const QRectF &target, const QColor &color,
           std::optional<qreal> strokeWidth = std::nullopt);
// The stroke width that stands in for a font weight.
qreal strokeWidthForWeight(int weight);

// The icon for menus, tabs and buttons: a template icon of size x size that draws itself in
// the palette's ink (disabled ink when disabled, the highlighted text colour when selected),
// resolved when painted so it follows appearance switches. A missing image gives an empty
// icon of that size, not a null icon.
QIcon icon(Iconoir icon, int size = 16);

// The side of an icon that follows the text it stands in: the font's size x 4 / 3.
qreal sideForFont(const QFont &font);

} // namespace icons

// The icon view. Without a size it follows its font (sideForFont); it draws in its
// foreground colour (the palette's WindowText role unless a colour is set).
class IconImage : public QWidget {
    Q_OBJECT

public:
    explicit IconImage(Iconoir icon, QWidget *parent = nullptr);
    IconImage(Iconoir icon, qreal size, QWidget *parent = nullptr);

    Iconoir icon() const { return m_icon; }
    void setIcon(Iconoir icon);

    std::optional<qreal> size() const { return m_size; }
    void setSize(std::optional<qreal> size);

    // The colour to draw in, resolved when drawn (a palette colour follows the appearance);
    // nothing uses the widget's foreground role.
    std::optional<QColor> color() const { return m_color ? std::optional(m_color->current()) : std::nullopt; }
    void setColor(std::optional<ThemedColor> color);

    qreal side() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Iconoir m_icon;
    std::optional<qreal> m_size;
    std::optional<ThemedColor> m_color;
};

} // namespace quorvel::ui
