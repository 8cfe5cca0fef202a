#pragma once

// A drop target's answer to a drag event: a copy when it takes the drag, else a refusal.

#include <QDropEvent>

namespace quorvel::ui {

// Enter and move events are drop events too.
inline void answerDrop(QDropEvent *event, bool takes)
{
    if (takes) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace quorvel::ui
