#pragma once

// The shelf's windows, following its controller: the strip window (placed, gliding 0.2 s to
// where a drop snapped it, sliding away 0.15 s before a notice), the menu-bar item, and the
// notice window, kept 4 s and then for as long as the pointer rests on it. The panel window
// is another view's: it follows the controller's panel flag.

#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Shelf/Views/ShelfNoticeView.h"
#include "Features/Shelf/Views/ShelfStripView.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QPropertyAnimation;
class QTimer;
class QWidget;

namespace quorvel {


class ShelfWindows : public QObject {
    Q_OBJECT
public:
    // The menus' host outlives the windows. A click or the menus' first entry toggles the
    // panel here; the menus' other entries are told by the signals below.
    ShelfWindows(ShelfController *controller, const ShelfMenuHost *menuHost, QObject *parent = nullptr);
    ~ShelfWindows() override;

    // Shortened in tests; a notice's running time starts again with the new life.
    void setNoticeTimes(std::chrono::milliseconds life, std::chrono::milliseconds recheck);
    bool noticeHovered() const { return m_hovering; }

    ShelfStripView *strip() const { return m_strip.data(); }
    ShelfNoticeView *notice() const { return m_notice.data(); }
    ShelfMenuBarItem *menuBarItem() const { return m_menuBar; }
    // The strip glides or slides now.
    bool isAnimating() const;
    // The strip's glide or slide while it runs; none otherwise.
    QPropertyAnimation *animation() const;

signals:
    // "Hide Until Something Needs You".
    void hideRequested();
    // "Turn Off Session Shelf".
    void turnOffRequested();
    // "Move to Tray" or "Move to Screen Edge".
    void moveRequested();
    // "Session Shelf Settings…".
    void settingsRequested();

private:
    void sync();
    void syncStrip();
    void syncNotice();
    void syncMenuBar();
    void noticeTick();
    void menuVerbChosen(ShelfMenuVerb verb);

    QPointer<ShelfController> m_controller;
    const ShelfMenuHost *m_menuHost;
    QPointer<ShelfStripView> m_strip;
    QPointer<ShelfNoticeView> m_notice;
    QPointer<QPropertyAnimation> m_animation;
    ShelfMenuBarItem *m_menuBar = nullptr;
    QTimer *m_noticeTimer = nullptr;
    std::optional<ShelfController::Notice> m_shownNotice;
    bool m_hovering = false;
    std::chrono::milliseconds m_noticeLife {4000}, m_noticeRecheck {500};
};

} // namespace quorvel
