#pragma once

// The small picture of a dragged tool tab that follows the pointer over every window: a
// frameless top-level that takes no input or focus and stays on top. It sits 8 px right of
// and below the pointer, so it is never the window under it. It decides nothing about the
// drag: the application state moves it and drops it.

#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "UI/Icons.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>

namespace quorvel {

// A tool's icon, in the ghost and on the strips' tabs.
ui::Iconoir toolIcon(Tool tool);

class ToolDragGhost : public QObject {
    Q_OBJECT

public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 196;

    // Made hidden, with its page shown and not refused.
    ToolDragGhost(const QString &title, Tool tool, QObject *parent = nullptr);
    ~ToolDragGhost() override;

    const QString &title() const { return m_title; }
    Tool tool() const { return m_tool; }
    bool grows() const { return m_grows; }
    bool refused() const { return m_refused; }

    // `point` is the pointer in Qt's global coordinates. `grows`: a release would open a new
    // place (a split or a window) or do nothing; `refused`: a release would be refused. Shows
    // the ghost when hidden, without activating it.
    void move(const QPointF &point, bool grows, bool refused);
    void hide();
    // Only the position, right of and below the pointer.
    void place(const QPointF &point);

    // The top-level that shows the ghost.
    QWidget *panel() const;
    // How far the page below the head shows, from 0 to 1, as it fades with `grows`.
    qreal pageShown() const;

Q_SIGNALS:
    // Only on a real change of the flag.
    void growsChanged();
    void refusedChanged();

private:
    QString m_title;
    Tool m_tool;
    bool m_grows = true;
    bool m_refused = false;
    std::unique_ptr<QWidget> m_panel;
};

} // namespace quorvel
