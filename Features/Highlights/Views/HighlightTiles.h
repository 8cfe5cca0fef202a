#pragma once

// One highlight tile drawn at whatever size its container gives it (a picture, a board, or the
// commits card), and the two marks that count what a block leaves out. Tiles are passive: they
// take no clicks, so a click lands on whatever holds them, and they show no error text: a
// picture that cannot be had keeps its placeholder, a board its name.
//
// A board is laid out at its own size in a board still, drawn once into a picture, and that
// picture is scaled into the tile (cover: it fills the tile from the top-left corner and the
// right or bottom is cut; whole: all of it, centred), so a small tile shows the same
// composition as the full board. The still goes once drawn; the picture is kept in memory for
// every tile that shows the same board.

#include "Protocol/HighlightRecords.h"
#include "UI/Palette.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quorvel {

class BoardStillView;
class MacHighlights;
namespace ui {
struct FontSpec;
}

// A plain-text label in a font and a resolved colour; one line is cut, more wrap.
QLabel *highlightLabel(const QString &text, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent, int lines = 1);

class HighlightShippedCard : public QWidget {
    Q_OBJECT
public:
    HighlightShippedCard(HighlightTile tile, bool compact, QWidget *parent = nullptr);
    // "Pushed" when the caption is empty.
    static QString title(const HighlightTile &tile);
    // Shown commit rows, and the "+n more" line (empty when none).
    static int shownCommits(const HighlightTile &tile, bool compact);
    static QString overflow(const HighlightTile &tile, bool compact);
};

class HighlightTileView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, whole };
    // A light tile follows the appearance; the viewer asks for the dark one.
    HighlightTileView(HighlightTile tile, MacHighlights *highlights, Fit fit, QWidget *parent = nullptr,
                      std::optional<ui::ColorScheme> scheme = std::nullopt);

    const HighlightTile &tile() const { return m_tile; }
    void setTile(HighlightTile tile);
    Fit fit() const { return m_fit; }

    // Whether a decoded picture is drawn (false: the placeholder, the board's name or a card).
    bool showsPicture() const { return !pixmap().isNull(); }
    bool isMissing() const { return m_missing; }
    // The pixmap held for the tile's current size; never the whole decode.
    const QPixmap &pixmap() const
    {
        const_cast<HighlightTileView *>(this)->ensureDecoded();
        return m_pixmap;
    }
    QString boardName() const;
    // A board tile: whether its picture is drawn, and where in the tile (empty while its name shows).
    bool showsBoard() const { return !m_board.isNull(); }
    QRectF boardFrame() const;
    // The board's own size, from its text (1280 by 800 when it states none); empty until loaded.
    QSizeF boardSize() const { return m_boardSize; }
    // The scale of the board in the tile: the larger of the two ratios in cover, the smaller in whole.
    static double boardScale(QSizeF tile, QSizeF board, Fit fit);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void load();
    // Draws the board's text in a still, off the tile's face, and keeps its picture.
    void drawBoard();
    void takeBoardPicture(bool last);
    void decode();
    void ensureDecoded();
    QColor color(const ui::AdaptiveColor &c) const;

    HighlightTile m_tile;
    QPointer<MacHighlights> m_highlights;
    Fit m_fit;
    std::optional<ui::ColorScheme> m_scheme;
    std::optional<QByteArray> m_data;
    bool m_missing = false;
    QPixmap m_pixmap;
    QSize m_pixmapFor;
    quint64 m_run = 0;
    HighlightShippedCard *m_card = nullptr;
    std::optional<QString> m_html;
    QSizeF m_boardSize;
    // The picture drawn and the size of the board it shows (the board before, while a new one draws).
    QImage m_board;
    QSizeF m_pictureOf;
    QPointer<BoardStillView> m_still;
    bool m_waitsForStill = false;
};

// "+n" on a dark capsule; nothing below 1.
class HighlightMoreBadge : public QWidget {
public:
    explicit HighlightMoreBadge(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count;
};

// A dark layer with "+n" over the last picture; nothing below 1.
class HighlightMoreVeil : public QWidget {
public:
    explicit HighlightMoreVeil(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_count;
};

} // namespace quorvel
