#pragma once

// The highlights block under a finished command-center line: a carousel, covers, a mosaic, a
// journey or a commits card, by the layout's shape. The block stores, loads and sends
// nothing; each picture is a tile view that loads itself, and a click asks the page to open
// the viewer at that picture (or the session's changes, for the commits card).

#include "Features/Highlights/Model/HighlightLayout.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace quorvel {

class HighlightTileView;
class MacHighlights;

// A tile that takes clicks, clipped to a rounded rectangle and outlined.
class HighlightTileButton : public QAbstractButton {
    Q_OBJECT
public:
    HighlightTileButton(const HighlightTile &tile, MacHighlights *highlights, qreal radius, QWidget *parent = nullptr);
    HighlightTileView *tileView() const { return m_view; }
    const HighlightTile &tile() const;
    // Lays a veil counting left-out pictures over the tile, or a badge at its top-trailing corner.
    void setVeil(int count);
    void setBadge(int count);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    HighlightTileView *m_view;
    QWidget *m_veil = nullptr;
    QWidget *m_badge = nullptr;
    QWidget *m_frame;
};

class HighlightCarousel : public QWidget {
    Q_OBJECT
public:
    HighlightCarousel(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent = nullptr);
    int index() const { return m_index; }
    int current() const { return std::min(int(m_pictures.size()) - 1, m_index); }
    QString counter() const;
    void previous();
    void next();

Q_SIGNALS:
    void tileClicked(const QString &tileId);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void showCurrent();
    std::vector<HighlightTile> m_pictures;
    QPointer<MacHighlights> m_highlights;
    int m_index = 0;
    HighlightTileButton *m_button = nullptr;
    QWidget *m_previous = nullptr;
    QWidget *m_next = nullptr;
    QWidget *m_overlay = nullptr;
};

class HighlightCovers : public QWidget {
    Q_OBJECT
public:
    HighlightCovers(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent = nullptr);

Q_SIGNALS:
    void tileClicked(const QString &tileId);
};

class HighlightMosaic : public QWidget {
    Q_OBJECT
public:
    HighlightMosaic(std::vector<HighlightTile> pictures, MacHighlights *highlights, QWidget *parent = nullptr);
    bool isWide() const { return m_wide; }
    QList<HighlightTileButton *> cells() const { return m_cells; }
    // The lead picture's share of the width, by how many pictures the rows hold.
    static double leadShare(int rest) { return rest < 4 ? 8.0 / 13.0 : 0.4444444444444445; }

Q_SIGNALS:
    void tileClicked(const QString &tileId);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void build();
    void place();
    std::vector<HighlightTile> m_pictures;
    QPointer<MacHighlights> m_highlights;
    bool m_wide = false;
    QWidget *m_box = nullptr;
    QList<HighlightTileButton *> m_cells;
    QWidget *m_caption = nullptr;
};

class HighlightJourney : public QWidget {
    Q_OBJECT
public:
    HighlightJourney(std::vector<HighlightJourneyStage> stages, std::vector<HighlightWord> words, MacHighlights *highlights,
                     QWidget *parent = nullptr);
    int stageWidth() const;
    bool scrolls() const;
    // "Built: login page, and 2 more".
    static QString coverLabel(const HighlightJourneyStage &stage);

Q_SIGNALS:
    void tileClicked(const QString &tileId);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    std::vector<HighlightJourneyStage> m_stages;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QList<QWidget *> m_columns;
};

class HighlightsBlock : public QWidget {
    Q_OBJECT
public:
    HighlightsBlock(const CommandCenterLine &line, const HighlightLayout &layout, MacHighlights *highlights, QWidget *parent = nullptr);
    // The shape's view, or nothing for a line.
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    // A picture was clicked: the viewer opens at it.
    void tileClicked(const QString &tileId);
    // The commits card was clicked: the session's changes open.
    void changesClicked();

private:
    QWidget *m_content = nullptr;
};

} // namespace quorvel
