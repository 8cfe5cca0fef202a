/*
 * Ties a typed list of menu commands to the string ids the keymap knows them by. A command's
 * numeric value is its index into the id table, so the enum and the table work as one list and
 * must change together.
 */
#pragma once

// The commands that carry shortcuts, each named by its keymap action id.

#include <QString>

#include <array>

namespace quorvel {

// No enumerator sets its own value, so they count up from 0 in the order written; a new command
// needs its id at the same position in kMenuActionIds.
enum class MenuCommand {
    groupNew, sessionNew, sessionNewHere, addMenu, close, sessionNext, sessionPrevious,
    sessionNextWaiting, sessionInterrupt, phonePair, publishLinks, search, sidebarToggle,
    computerAdd, computerShow, talkToggle, keepAwakeToggle, shelfToggle, shortcutsSheet,
    toolboxAdd, toolboxToggle, toolBrowser, toolCanvas, browserNewTab, toolNext, toolPrevious,
    tabMoveLeft, tabMoveRight, designToggle, pagesScheme, canvasFit, toolboxFullScreen,
    browserLocation, browserReload, browserBack, browserForward, browserInspector, debugMode,
    debugGallery, settings, composerSend, composerNewline, composerPaste, searchResume,
    designLeave,
};

// The size is written out: one id too many fails to compile, but one too few leaves a null pointer
// at the end.
inline constexpr std::array<const char *, 45> kMenuActionIds{
    "group.new", "session.new", "session.newHere", "add.menu", "close", "session.next",
    "session.previous", "session.nextWaiting", "session.interrupt", "phone.pair",
    "publish.links", "search", "sidebar.toggle", "computer.add", "computer.show", "talk.toggle",
    "keepAwake.toggle", "shelf.toggle", "shortcuts.sheet", "toolbox.add", "toolbox.toggle",
    "tool.browser", "tool.canvas", "browser.newTab", "tool.next", "tool.previous",
    "tab.moveLeft", "tab.moveRight", "design.toggle", "pages.scheme", "canvas.fit",
    "toolbox.fullScreen", "browser.location", "browser.reload", "browser.back",
    "browser.forward", "browser.inspector", "debug.mode", "debug.gallery", "settings",
    "composer.send", "composer.newline", "composer.paste", "search.resume", "design.leave",
};

inline QString menuActionId(MenuCommand command)
{
    // The index is not checked: sessionNew is 1 and gives "session.new".
    return QString::fromLatin1(kMenuActionIds[static_cast<size_t>(command)]);
}

} // namespace quorvel
