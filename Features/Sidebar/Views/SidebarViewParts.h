#pragma once

// The sidebar view's inner pieces that its sources share: a group's stack and block, and the
// drag's floating copy. SidebarView.cpp builds the list, SidebarView_Tools.cpp the groups' tool
// rows, SidebarView_Drag.cpp the press and the drag, SidebarView_Rename.cpp the rename dialog.

#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Captions.h"
#include "UI/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

namespace sidebar_view {

// A group's stack: header, cards and placeholder, shaded while its group is selected. Its
// margins are the reach of that shade beyond the content (8 left and right, 6 above, 14
// below), so the content sits where the column's padding puts it.
class GroupStack : public QWidget {
public:
    explicit GroupStack(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarGroup"));
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 14);
        layout->setSpacing(6);
    }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }
    // A tool-tab drag hovers the block: whether it is refused here.
    void setToolOver(std::optional<bool> refused)
    {
        if (refused == m_toolOver)
            return;
        m_toolOver = refused;
        update();
    }
    std::optional<bool> toolOver() const { return m_toolOver; }
    QVBoxLayout *layout;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_selected)
            p.fillRect(rect(), ui::Palette::line.opacity(0.55));
        if (m_toolOver) {
            p.setRenderHint(QPainter::Antialiasing);
            // The block's content, 4 points larger on every side.
            const QRectF area = QRectF(rect()).adjusted(4, 2, -4, -10);
            QPainterPath shape;
            shape.addRoundedRect(area, 10, 10);
            p.fillPath(shape, *m_toolOver ? ui::Palette::sunken.current() : ui::Palette::goldWash.current());
            p.setPen(QPen(*m_toolOver ? ui::Palette::inkMuted.current() : ui::Palette::gold.color(), 1.5));
            p.drawPath(shape);
        }
    }

private:
    bool m_selected = false;
    std::optional<bool> m_toolOver;
};

} // namespace sidebar_view

struct SidebarView::Block {
    QString id;
    QWidget *container = nullptr;
    sidebar_view::GroupStack *stack = nullptr;
    SidebarGroupHeader *header = nullptr;
    ui::Hairline *rule = nullptr;
    // What the stack shows, in order, to skip relaying when nothing moved.
    std::vector<QWidget *> shown;
    // The tool rows by tab, and the tabs as last listed.
    std::map<QString, SidebarToolRow *> tools;
    std::vector<ToolTab> tabs;
    // Members scrolled far from the list's view have no card: a run of them is one empty
    // stand-in as tall as their cards would be. Each stand-in with the members it holds the
    // place of, in order, and the height of each of their cards.
    struct Gap {
        QWidget *filler = nullptr;
        std::vector<QString> ids;
        std::vector<int> heights;
    };
    std::vector<Gap> gaps;
    // Whether the block has had a place in the column yet.
    bool placed = false;
};

// The floating copy of a dragged card or group, and the badge above it. It takes no mouse
// events and is hidden from assistive technologies.
class SidebarView::Overlay : public QWidget {
public:
    explicit Overlay(SidebarView *view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("SidebarDragCopy"));
        setAccessibleName(QString());
        hide();
    }
    QPixmap picture;
    bool tilted = false;
    std::optional<QString> badge;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    SidebarView *m_view;
};

} // namespace quorvel
