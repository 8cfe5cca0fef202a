#pragma once

// One highlight tile drawn at whatever size its container gives it (a picture, a board's name,
// or the commits card), and the two marks that count what a block leaves out. Tiles are
// passive: they take no clicks, so a click lands on whatever holds them, and they show no
// error text: a picture that cannot be had keeps its placeholder.

#include "Protocol/HighlightRecords.h"
#include "UI/Palette.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quorvel {

class MacHighlights;
namespace ui {
struct FontSpec;
}

// A plain-text label in a font and a resolved colour; one line is cut, more wrap.
QLabel *highlightLabel(const QString &text, const ui::FontSpec &font, const QColor &color, QWidget *parent, int lines = 1);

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

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void load();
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
