#pragma once

// The application's views that some gallery samples show but that live in App/ (they read the
// application's state there, as on the real shelf and window). App/GalleryViews.cpp fills these
// makers for the running state; a maker left empty leaves its sample out, with no placeholder.

#include "Features/Shelf/Model/ShelfStatus.h"
#include "Features/System/Model/DockCounts.h"
#include "Protocol/Session.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quorvel {

struct GalleryAppViews {
    // The open shelf's pieces. Every action they offer does nothing.
    std::function<QWidget *(const Session &, const std::optional<QString> &group, DockCounts::Kind, QWidget *parent)> shelfSessionRow;
    std::function<QWidget *(const std::vector<DockComputer> &, const DockComputer &chosen, bool isOpen, QWidget *parent)> shelfHead;
    std::function<QWidget *(const QString &title, const std::optional<QString> &detail, QWidget *parent)> shelfEmpty;
    std::function<QWidget *(const ShelfStatus::Line &, std::function<std::optional<Session>(const QString &)> live, QWidget *parent)>
        shelfStatusLine;
    // The canvas's designing shimmer, switched on.
    std::function<QWidget *(QWidget *parent)> designingShimmer;
    // The window's top row pieces, as they stand when made; they follow no later change.
    std::function<QWidget *(QWidget *parent)> sidebarTopRow;
    std::function<QWidget *(bool togglesOnly, QWidget *parent)> windowLeadButtons;
    std::function<QWidget *(const QString &title, const QString &subtitle, QWidget *parent)> sessionsTopRow;
};

} // namespace quorvel
