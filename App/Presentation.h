#pragma once

// Presentation: what the window shows over and beside the sessions. The sheets, palettes and
// popovers that are open, the full-screen browser and its focus, the sidebar's collapsed state,
// the one-shot requests views answer (the Add menu, the address bar, the composer's focus) and
// the failure the person's window shows.
//
// Observation: each property has its own change signal. A write of a value equal to the stored
// one stores it and notifies nobody; the write effects of `showsCommandCenter` and
// `isSidebarCollapsed` run on every write; requests always notify. Everything runs on the main
// thread.

#include "Features/Pairing/Model/ComputerStore.h"
#include "Protocol/Observation.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class Links;

class Presentation final : public QObject {
    Q_OBJECT

public:
    // The sidebar's stored state is read here; the shown computer's emptiness from the links.
    explicit Presentation(const Links &links, QObject *parent = nullptr);

    bool isAddingComputer() const { return m_isAddingComputer; }
    void setAddingComputer(bool value) { setIfChanged(m_isAddingComputer, value, this, &Presentation::isAddingComputerChanged); }
    const std::optional<QString> &restylingComputer() const { return m_restylingComputer; }
    void setRestylingComputer(const std::optional<QString> &value) { setIfChanged(m_restylingComputer, value, this, &Presentation::restylingComputerChanged); }
    bool showsCommandCenter() const { return m_showsCommandCenter; }
    void setShowsCommandCenter(bool value);
    bool isCommandCenterSettingsOpen() const { return m_isCommandCenterSettingsOpen; }
    void setCommandCenterSettingsOpen(bool value) { setIfChanged(m_isCommandCenterSettingsOpen, value, this, &Presentation::isCommandCenterSettingsOpenChanged); }
    bool showsGallery() const { return m_showsGallery; }
    void setShowsGallery(bool value) { setIfChanged(m_showsGallery, value, this, &Presentation::showsGalleryChanged); }
    bool isDebugMode() const { return m_isDebugMode; }
    void setDebugMode(bool value) { setIfChanged(m_isDebugMode, value, this, &Presentation::isDebugModeChanged); }
    // Shows the gallery (hiding the command center) or hides it; nothing without debug features.
    void toggleGallery();
    bool isCreatingSession() const { return m_isCreatingSession; }
    void setCreatingSession(bool value) { setIfChanged(m_isCreatingSession, value, this, &Presentation::isCreatingSessionChanged); }
    bool isCreatingGroup() const { return m_isCreatingGroup; }
    void setCreatingGroup(bool value) { setIfChanged(m_isCreatingGroup, value, this, &Presentation::isCreatingGroupChanged); }
    // The new-session sheet, for a new group.
    void startNewGroup();
    bool isPairingPhone() const { return m_isPairingPhone; }
    void setPairingPhone(bool value) { setIfChanged(m_isPairingPhone, value, this, &Presentation::isPairingPhoneChanged); }
    const std::optional<PairPhoneSheetDemo> &demoPairing() const { return m_demoPairing; }
    void setDemoPairing(const std::optional<PairPhoneSheetDemo> &value) { setIfChanged(m_demoPairing, value, this, &Presentation::demoPairingChanged); }
    bool isShowingPublishedLinks() const { return m_isShowingPublishedLinks; }
    void setShowingPublishedLinks(bool value) { setIfChanged(m_isShowingPublishedLinks, value, this, &Presentation::isShowingPublishedLinksChanged); }
    const std::optional<QString> &publishPopoverGroup() const { return m_publishPopoverGroup; }
    void setPublishPopoverGroup(const std::optional<QString> &value) { setIfChanged(m_publishPopoverGroup, value, this, &Presentation::publishPopoverGroupChanged); }
    bool isSearching() const { return m_isSearching; }
    void setSearching(bool value) { setIfChanged(m_isSearching, value, this, &Presentation::isSearchingChanged); }
    // Opens the search palette, or closes it when it is open. The search is offered only once the
    // start-up phase is ready, which the menu and the sidebar that offer it know.
    void toggleSearch() { setSearching(!m_isSearching); }
    bool isShowingShortcuts() const { return m_isShowingShortcuts; }
    void setShowingShortcuts(bool value) { setIfChanged(m_isShowingShortcuts, value, this, &Presentation::isShowingShortcutsChanged); }
    bool isShowingKeyboardDemo() const { return m_isShowingKeyboardDemo; }
    void setShowingKeyboardDemo(bool value) { setIfChanged(m_isShowingKeyboardDemo, value, this, &Presentation::isShowingKeyboardDemoChanged); }
    bool isBrowserFullScreen() const { return m_isBrowserFullScreen; }
    void setBrowserFullScreen(bool value) { setIfChanged(m_isBrowserFullScreen, value, this, &Presentation::isBrowserFullScreenChanged); }
    bool isBrowserFocused() const { return m_isBrowserFocused; }
    void setBrowserFocused(bool value) { setIfChanged(m_isBrowserFocused, value, this, &Presentation::isBrowserFocusedChanged); }

    // ---- the sidebar ------------------------------------------------------------------------------
    bool isSidebarCollapsed() const { return m_isSidebarCollapsed; }
    // Stored, so the next start opens as this one ends.
    void setSidebarCollapsed(bool value);
    bool showsEmptySidebar() const { return m_showsEmptySidebar; }
    void setShowsEmptySidebar(bool value) { setIfChanged(m_showsEmptySidebar, value, this, &Presentation::showsEmptySidebarChanged); }
    // The sidebar reads collapsed when the person collapsed it, or the shown computer is empty
    // and the empty sidebar was not asked for.
    bool looksSidebarCollapsed() const;
    // Hide Sidebar / Show Sidebar: on an empty computer only the empty sidebar is hidden.
    void setSidebarCollapsedByPerson(bool collapse);

    // ---- requests: counters a view answers when they move ----------------------------------------
    int addMenuRequest() const { return m_addMenuRequest; }
    void bumpAddMenuRequest() { ++m_addMenuRequest; Q_EMIT addMenuRequestChanged(); }
    int addressBarRequest() const { return m_addressBarRequest; }
    void bumpAddressBarRequest() { ++m_addressBarRequest; Q_EMIT addressBarRequestChanged(); }
    // The last address-bar request a browser pane answered.
    int addressBarAnswered = 0;
    int composerFocusRequest() const { return m_composerFocusRequest; }
    void bumpComposerFocusRequest() { ++m_composerFocusRequest; Q_EMIT composerFocusRequestChanged(); }

    // Something the person asked for that did not happen (a terminal its computer did not
    // start, a canvas its computer did not list, an answer or End Session its computer
    // refused), in the computer's words; the window the person is in shows it.
    struct ToolProblem {
        QString title;
        QString text;
        bool operator==(const ToolProblem &) const = default;
    };
    const std::optional<ToolProblem> &toolProblem() const { return m_toolProblem; }
    void setToolProblem(const std::optional<ToolProblem> &value) { setIfChanged(m_toolProblem, value, this, &Presentation::toolProblemChanged); }

    // Debug features (the debug menu items, the gallery) exist only in stamped builds.
    bool hasDebugFeatures;

Q_SIGNALS:
    void isAddingComputerChanged();
    void restylingComputerChanged();
    void showsCommandCenterChanged();
    void isCommandCenterSettingsOpenChanged();
    void showsGalleryChanged();
    void isDebugModeChanged();
    void isCreatingSessionChanged();
    void isCreatingGroupChanged();
    void isPairingPhoneChanged();
    void demoPairingChanged();
    void isShowingPublishedLinksChanged();
    void publishPopoverGroupChanged();
    void isSearchingChanged();
    void isShowingShortcutsChanged();
    void isShowingKeyboardDemoChanged();
    void isBrowserFullScreenChanged();
    void isBrowserFocusedChanged();
    void isSidebarCollapsedChanged();
    void showsEmptySidebarChanged();
    void addMenuRequestChanged();
    void addressBarRequestChanged();
    void composerFocusRequestChanged();
    void toolProblemChanged();

private:
    const Links &m_links;
    bool m_isAddingComputer = false;
    std::optional<QString> m_restylingComputer;
    bool m_showsCommandCenter = false;
    bool m_isCommandCenterSettingsOpen = false;
    bool m_showsGallery = false;
    bool m_isDebugMode = false;
    bool m_isCreatingSession = false;
    bool m_isCreatingGroup = false;
    bool m_isPairingPhone = false;
    std::optional<PairPhoneSheetDemo> m_demoPairing;
    bool m_isShowingPublishedLinks = false;
    std::optional<QString> m_publishPopoverGroup;
    bool m_isSearching = false;
    bool m_isShowingShortcuts = false;
    bool m_isShowingKeyboardDemo = false;
    bool m_isBrowserFullScreen = false;
    bool m_isBrowserFocused = false;
    bool m_isSidebarCollapsed = false;
    bool m_showsEmptySidebar = false;
    int m_addMenuRequest = 0;
    int m_addressBarRequest = 0;
    int m_composerFocusRequest = 0;
    std::optional<ToolProblem> m_toolProblem;
};

} // namespace quorvel
