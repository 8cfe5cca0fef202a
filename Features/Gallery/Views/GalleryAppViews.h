#pragma once

// The application's views that some gallery samples show but that live in App/ (they read the
// application's state there, as on the real shelf and window). App/GalleryViews.cpp gives every
// maker for the running state; without the whole set those samples are left out.

#include "Features/Shelf/Model/ShelfStatus.h"
#include "Features/System/Model/DockCounts.h"
#include "Protocol/Required.h"
#include "Protocol/Session.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quorvel {

struct GalleryAppViews {
    // The open shelf's pieces. Every action they offer does nothing.
    Required<QWidget *(const Session &, const std::optional<QString> &group, DockCounts::Kind, QWidget *parent)> shelfSessionRow;
    Required<QWidget *(const std::vector<DockComputer> &, const DockComputer &chosen, bool isOpen, QWidget *parent)> shelfHead;
    Required<QWidget *(const QString &title, const std::optional<QString> &detail, QWidget *parent)> shelfEmpty;
    Required<QWidget *(const ShelfStatus::Line &, std::function<std::optional<Session>(const QString &)> live, QWidget *parent)>
        shelfStatusLine;
    // The canvas's designing shimmer, switched on.
    Required<QWidget *(QWidget *parent)> designingShimmer;
    // The window's top row pieces, as they stand when made; they follow no later change.
    Required<QWidget *(QWidget *parent)> sidebarTopRow;
    Required<QWidget *(bool togglesOnly, QWidget *parent)> windowLeadButtons;
    Required<QWidget *(const QString &title, const QString &subtitle, QWidget *parent)> sessionsTopRow;
};

} // namespace quorvel
