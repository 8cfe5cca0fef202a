#pragma once

// The kinds of tool a toolbox holds, each registered once: its stored name (what a tab's
// text starts with), its title, its icon and where the menus offer it. The five kinds the
// application brings are here from the start; a feature that brings another registers it with
// `add` when the application is assembled, and its pane maker beside it (`ToolMakers`). The
// Toolbox menu and the toolbox's Add menu list the kinds from here, so a registered kind opens
// from both with no change to either. A stored tab of a kind this build has not registered is
// kept as its text by the layout (`ToolBox::kept`), never shown.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct ToolKind {
    // The stored name: letters, digits and "-" only, never a colon.
    QString name;
    // As menus and tabs name it: "Browser".
    QString title;
    // The icon's raw name ("globe"), drawn by the views.
    QString icon;
    // The Toolbox menu's "Open <title>" item ("Close <title>" while a tab of the kind is in
    // front) under this command id, which a shortcut may be bound to; none leaves the kind out
    // of that menu.
    std::optional<QString> menuCommand = std::nullopt;
    // Whether the toolbox's Add menu offers "New <title>", a new tab of the kind in its box.
    bool inAddMenu = false;
};

namespace toolKinds {

// The kind of a registered tool; null for a value no kind was registered under.
const ToolKind *of(Tool tool);
// The tool registered under the stored name, exactly.
std::optional<Tool> named(const QString &name);
// Registers a kind and answers its tool; a name registered already answers that tool and
// changes nothing. Names that could not be stored (empty, or with other characters) are
// refused with none.
std::optional<Tool> add(const ToolKind &kind);
// Whether a kind could be stored under the name.
bool isStorableName(const QString &name);
// Every registered tool, in the order registered.
std::vector<Tool> all();

} // namespace toolKinds

} // namespace quorvel
