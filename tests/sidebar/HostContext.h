/*
 * Answers the sidebar's queries from plain public fields and writes the sidebar's requests back
 * into fields a test can read. Queries about the computer go through shownLink(), so the selected
 * group and the computer's name follow whichever link is in place at the time of the call.
 * Selecting a session or showing the command center also emits changed(); the other setters only
 * record, so a test that writes a field directly must emit the signal itself if a view has to
 * refresh. Some queries are passed to the base class, so its own logic runs there instead of a
 * fixed answer.
 */
#pragma once

// A sidebar host for tests that need no application state: it shows one link and keeps the
// selection and flags the sidebar sets, so a test can read what the views asked for. It has no
// toolboxes: their rows, drags and moves answer nothing.

#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Views/SidebarContext.h"
#include "Link/MacLink.h"

namespace quorvel::test {

class HostContext final : public SidebarContext {
public:
    // In the initialiser, link is the parameter, not the public field of the same name. The field
    // stays null until a test assigns it.
    explicit HostContext(MacLink *link = nullptr) : m_link(link), m_orders(new GroupOrderStore(nullptr, this)) {}

    MacLink *link = nullptr;
    MacLink *local = nullptr;
    std::optional<QString> selected;
    std::optional<QString> preview;
    bool toolFocused = false;
    bool creating = false;
    bool newGroup = false;
    bool commandCenter = false;
    VoicePhase phase;
    bool muted = false;
    double costToday = 0;
    bool settingsOpen = false;
    // Counts calls, so a test can tell one request to end the conversation from two.
    int ended = 0;
    bool pairing = false, adding = false;
    std::optional<QString> restyling;
    std::optional<QString> shown;
    // Needed beside shown: showComputer(std::nullopt) leaves shown empty, just as if it had not
    // been called, and only the count tells the two apart.
    int shownCalls = 0;

    // A link assigned to the public field wins over the constructor's. Setting that field back to
    // null brings the constructor's link back.
    MacLink *shownLink() const override { return link ? link : m_link; }
    MacLink *localLink() const override { return local; }
    std::optional<QString> selection() const override { return selected; }
    std::optional<QString> previewing() const override { return preview; }
    std::optional<QString> selectedGroup() const override
    {
        // A grouped session answers its group, an ungrouped one its own id: a session "b" in "g"
        // gives "g", a lone "solo" gives "solo". An id the link doesn't know gives nothing.
        MacLink *l = shownLink();
        if (!selected || !l)
            return std::nullopt;
        if (const auto s = l->session(*selected))
            return s->group ? *s->group : s->id;
        return std::nullopt;
    }
    // The id is ignored: one flag answers for whatever tool is asked about.
    bool isToolFocused(const QString &) const override { return toolFocused; }
    GroupOrderStore *groupOrders() const override { return m_orders; }
    KeymapSettings *keymap() const override { return nullptr; }
    // Nothing is filtered, so a terminal session put on the link stays in the list.
    std::vector<Session> withoutTerminalSessions(const std::vector<Session> &sessions) const override { return sessions; }
    bool showsCommandCenter() const override { return commandCenter; }
    VoicePhase commandCenterPhase() const override { return phase; }
    QString computerName(const QString &id) const override
    {
        MacLink *l = shownLink();
        // Only the shown link's own id gets its real name; another id, or no link at all, gives
        // the fixed word.
        return l && l->id() == id ? l->daemon().name : QStringLiteral("Computer");
    }
    bool isReady() const override { return true; }
    bool isSidebarShown() const override { return true; }
    bool isCommandCenterMuted() const override { return muted; }
    std::optional<QUrl> publishedLink(const QString &, const ToolTab &) const override { return std::nullopt; }
    int unreadCommentCount(const QString &, const ToolTab &) const override { return 0; }
    double commandCenterCostToday() const override { return costToday; }
    void setCommandCenterSettingsOpen(bool open) override { settingsOpen = open; }
    void endConversation() override { ++ended; }

    // Calls the base class's implementation explicitly, so a test sees its real wording.
    std::optional<QString> designWord(const Session &session) const override { return SidebarContext::designWord(session); }
    ToolboxStore *browsers() const override { return nullptr; }
    bool isToolRowSelected(const QString &, const ToolTab &) const override { return false; }
    std::optional<QString> livePageTitle(const QString &) const override { return std::nullopt; }
    QString canvasName(const QString &group, const ToolTab &tab) const override { return SidebarContext::canvasName(group, tab); }
    std::optional<int> canvasBoardCount(const QString &) const override { return std::nullopt; }
    bool isCanvasBusy(const QString &) const override { return false; }
    std::optional<QString> canvasFolder(const QString &, const ToolTab &) const override { return std::nullopt; }
    std::optional<Session> sessionNamed(const QString &id) const override { return SidebarContext::sessionNamed(id); }
    QString planTitle(const ToolTab &tab) const override { return SidebarContext::planTitle(tab); }
    std::optional<PlanFile> planFile(const ToolTab &) const override { return std::nullopt; }
    std::optional<QString> moveRefusal(const ToolTab &, const QString &) const override { return std::nullopt; }
    bool canOpenToolWindows() const override { return false; }
    std::optional<ToolDrag> toolDragOver(const QString &) const override { return std::nullopt; }
    bool moveTool(const ToolTab &, const QString &, const QString &, bool) override { return false; }
    void focusTool(const ToolTab &, const SessionGroup &) override {}
    void closeTab(const ToolTab &, const QString &) override {}
    void moveToolToNewWindow(const ToolTab &, const QString &) override {}
    void moveToolToMainWindow(const ToolTab &, const QString &) override {}
    void registerToolDropZone(const QString &, QWidget *) override {}

    // The field is set before the signal, so a view that reads selection() in its slot gets the
    // new value. The signal is sent even when the id is unchanged.
    void setSelection(const std::optional<QString> &id) override { selected = id; emit changed(); }
    void setCreatingSession(bool c) override { creating = c; }
    void startNewGroup() override { newGroup = true; }
    void setShowsCommandCenter(bool s) override { commandCenter = s; emit changed(); }
    void setPairingPhone(bool p) override { pairing = p; }
    void setAddingComputer(bool a) override { adding = a; }
    void setRestylingComputer(const std::optional<QString> &id) override { restyling = id; }
    // The id is kept as given, empty included, and the count rises even when the same computer is
    // asked for again.
    void showComputer(const std::optional<QString> &id) override { shown = id; ++shownCalls; }
    void setSidebarCollapsed(bool) override {}
    void toggleSearch() override {}

private:
    MacLink *m_link;
    GroupOrderStore *m_orders;
};

} // namespace quorvel::test
