#pragma once

// The rail of computers: one tile per computer (this computer first, then the paired ones in
// their stored order) and a tile that adds a computer. A click shows that computer; each tile
// tells whether anything there needs the person, is done or works, and whether the computer
// can be reached. The tiles' context menus pair a phone, add, restyle, move and remove.

#include "Features/Pairing/Model/ComputerTile.h"
#include "Link/MacLink.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>


class QVariantAnimation;
class QVBoxLayout;

namespace quorvel {

class ComputersContext;

class ComputerTileButton : public QWidget {
    Q_OBJECT

public:
    ComputerTileButton(ComputersContext *context, MacLink *link, int index, QWidget *parent = nullptr);

    MacLink *link() const { return m_link; }
    int index() const { return m_index; }
    void setIndex(int index);
    // Everything the tile shows, read again.
    void refresh();

    QString name() const;
    ComputerTile::Mark mark() const;
    bool isShown() const;
    bool isThisComputer() const;
    bool isViaRelay() const;
    // The badge's text: the count up to 9, then "9+"; empty without a count.
    QString badgeText() const;
    qreal barHeight() const { return m_barHeight; }
    QString helpText() const;
    // The context menu as it would open now.
    QMenu *makeMenu();
    // The removal confirmation, open while it is shown.
    QMessageBox *confirmation() const { return m_confirm; }
    void confirmRemoval();

    QSize sizeHint() const override { return QSize(64, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    qreal targetBarHeight() const;

    ComputersContext *m_context;
    QPointer<MacLink> m_link;
    int m_index;
    bool m_hovered = false;
    qreal m_barHeight = 0;
    QVariantAnimation *m_bar;
    QPointer<QMessageBox> m_confirm;
};

class AddComputerTile : public QWidget {
    Q_OBJECT

public:
    AddComputerTile(ComputersContext *context, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(64, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ComputersContext *m_context;
    bool m_hovered = false;
};

class ComputerRail : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 64;

    explicit ComputerRail(ComputersContext *context, QWidget *parent = nullptr);

    // The computer tiles in rail order.
    std::vector<ComputerTileButton *> tiles() const;
    AddComputerTile *addTile() const { return m_add; }
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ComputersContext *m_context;
    QWidget *m_column;
    QVBoxLayout *m_tiles;
    AddComputerTile *m_add;
    std::vector<QPointer<ComputerTileButton>> m_tileWidgets;
    bool m_pending = false;
};

} // namespace quorvel
