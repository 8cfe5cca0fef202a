#pragma once

// The highlight viewer: one frame of a line's highlights at a time (a word, a picture or the
// shipped work), always in the dark appearance, with where it stands, the line's session and a
// close button, the frame, its caption and three actions (board or changes, session, share).
// In reel mode it steps through the whole reel and a click on either half steps; in picture
// mode it shows the pictures only. A horizontal two-finger scroll or a mouse drag of 40 px or
// more steps in both modes.

#include "Features/Highlights/Model/HighlightLayout.h"
#include "Protocol/Session.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QTimer;

namespace quorvel {

class MacHighlights;

// The request to open the viewer: a line and the tile clicked.
struct HighlightOpening {
    CommandCenterLine line;
    std::optional<QString> tileId;
    QString id() const { return line.id + QLatin1Char('|') + tileId.value_or(QString()); }
    bool operator==(const HighlightOpening &) const = default;
};

class HighlightViewerView : public QWidget {
    Q_OBJECT
public:
    HighlightViewerView(CommandCenterLine line, MacHighlights *highlights, std::optional<QString> startTile, std::optional<Session> sessionNow,
                        QWidget *parent = nullptr);

    // The line again, as the page receives it anew; the position follows its frames.
    void setLine(CommandCenterLine line);
    void setSessionNow(std::optional<Session> session);

    bool isReel() const;
    std::vector<HighlightFrame> frames() const;
    std::optional<HighlightFrame> current() const;
    int index() const { return m_index; }
    void previous();
    void next();

    static QString shareText(const HighlightFrame &frame);
    static QString sourceLine(const HighlightTile &tile);
    // "Board · 2 of 5" before upper-casing.
    QString heading() const;
    // The share menu for the current frame: Copy, Save As… and Open for a loaded picture, else Copy.
    QMenu *shareMenu();
    QMenu *contextMenu();

    static constexpr int swipeStart = 20;
    static constexpr int swipeTravel = 40;

signals:
    // The action row's buttons, and Escape or the close button.
    void sessionAsked();
    void boardAsked(const HighlightTile &tile);
    void changesAsked();
    void closeAsked();

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    void rebuild();
    void place();
    void swipe(qreal travel);
    HighlightLayout layout() const;

    CommandCenterLine m_line;
    QPointer<MacHighlights> m_highlights;
    std::optional<QString> m_startTile;
    std::optional<Session> m_sessionNow;
    int m_index = 0;
    bool m_started = false;
    int m_lastCount = 0;

    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    qreal m_wheelTravel = 0;
    QTimer *m_wheelEnd = nullptr;

    QWidget *m_progress = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_stage = nullptr;
    QWidget *m_caption = nullptr;
    QWidget *m_actionsRow = nullptr;
};

} // namespace quorvel
