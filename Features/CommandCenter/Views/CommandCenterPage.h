#pragma once

// The command center page in the main window: the spoken transcript and the shown computer's
// typed thread as one bottom-anchored list, the prompt a session there has open, the talk
// circle and its words, and the typed composer. It reads everything from its context and keeps
// only the draft; rows are keyed by their row id, so a change rebuilds only its own rows.

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Views/CommandCenterAttaching.h"
#include "Features/CommandCenter/Views/CommandCenterRows.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/Highlights/Views/HighlightViewer.h"
#include "Features/Pairing/Model/ComputerTile.h"
#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"
#include "Link/MacLink.h"
#include "Protocol/Required.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QDialog;
class QScrollArea;
class QVBoxLayout;
class QLabel;

namespace quorvel {

class CommandCenterAttachButton;
class CommandCenterAttachmentCards;
class CommandCenterController;
class CommandCenterDropZone;
class CommandCenterTypedComposer;
class CommandCenterButton;
class CommandCenterMenu;
class CommandCenterMuteButton;
class Dictation;
class MacCommandCenterThread;
class SettingsStore;
class Watcher;

namespace views {
class PanePromptCard;
class ToneText;
} // namespace views

// What the page reads and asks of the application. Every hook is required: a context that
// leaves one out does not compile.
struct CommandCenterPageContext {
    CommandCenterController *controller = nullptr;
    Dictation *dictation = nullptr;
    SettingsStore *settings = nullptr;
    Required<MacLink *()> shownLink;
    // This computer's link first, then the paired ones.
    Required<std::vector<MacLink *>()> allLinks;
    Required<void(const QString &macId, const QString &sessionId)> openSession;
    // nullptr: there is no settings sheet, and what would open it is disabled.
    Required<void()> openSettings;
    // The project the empty thread's suggestion names, for the shown computer.
    Required<std::optional<QString>(MacLink *)> projectWord;
    // How the shown computer is called in texts.
    Required<ComputerWord(MacLink *)> computerWord;
    Required<bool()> showsCommandCenter;
    Required<void(bool)> setShowsCommandCenter;
    // The highlight viewer's board and changes actions.
    Required<void(const QString &group, const QString &canvas)> openBoard;
    Required<void(const Session &)> toggleChanges;
    // A clock, for the rows' day labels: tests set a fixed time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class CommandCenterPage : public QWidget, public CommandCenterRowHost {
    Q_OBJECT
public:
    explicit CommandCenterPage(CommandCenterPageContext context, QWidget *parent = nullptr);
    ~CommandCenterPage() override;

    // Works the page out again now (it also does so once per event-loop turn after a change).
    void refresh();
    // A source outside the page changed (the shown computer, the settings).
    void scheduleRefresh();

    MacCommandCenterThread *typedThread() const;
    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    void useSuggestion(const CommandCenterTypedWords::Suggestion &suggestion);
    void choose(const QString &text) override;
    bool stillWaiting(const CommandCenterLine &line) const;
    std::optional<Session> spokenSession(const VoiceEntry &entry) const;
    std::optional<Session> typedSession(const SessionRoute &route) const override;
    // The linked computer with this id, this computer's first.
    MacLink *link(const QString &macId) const override;
    void openSpokenSession(const std::optional<QString> &macId, const std::optional<QString> &sessionId) override;
    void openTypedSession(const SessionRoute &route) override;

    // The highlight reel being viewed: the viewer sheet shows while it is set.
    void openHighlights(const CommandCenterLine &line, const std::optional<QString> &tileId) override;
    const std::optional<HighlightOpening> &highlightOpening() const { return m_highlightOpening; }
    void setHighlightOpening(std::optional<HighlightOpening> opening);
    QDialog *highlightSheet() const { return m_highlightSheet; }

    // The parts, for the tests.
    QScrollArea *transcript() const { return m_scroll; }
    std::vector<QString> rowIds() const { return m_order; }
    QWidget *rowWidget(const QString &rowId) const;
    // Row views made since the page was built.
    int rowsBuilt() const { return m_rowsBuilt; }
    QWidget *emptyState() const { return m_empty; }
    views::PanePromptCard *promptCard() const { return m_promptCard; }
    QWidget *talkControls() const { return m_controls; }
    CommandCenterButton *circle() const { return m_circle; }
    CommandCenterMenu *menu() const { return m_menu; }
    QString statusLine() const;
    CommandCenterTypedComposer *composer() const { return m_composer; }

    // Attaching to the spoken conversation's next prompt. Each read ends in `take`.
    void chooseFiles();
    void choosePhotos();
    void paste();
    void loadPhoto(const QString &path);
    void attachDropped(const PendingAttachment &item);
    void take(const CommandCenterAttaching::Result &result);
    void dismissProblem(const QString &id);
    const std::vector<CommandCenterAttaching::Problem> &problems() const { return m_problems; }
    CommandCenterAttachButton *attachButton() const { return m_attach; }
    CommandCenterMuteButton *muteButton() const { return m_mute; }
    CommandCenterAttachmentCards *attachmentCards() const { return m_cards; }
    CommandCenterDropZone *dropZone() const { return m_dropZone; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct BuiltRow {
        VoiceTranscriptRows::Row row;
        QString inputs;
        QWidget *view = nullptr;
    };
    void rewatchLink();
    void refreshRows(MacLink *link, MacCommandCenterThread *thread);
    void refreshEmpty(MacLink *link, MacCommandCenterThread *thread, bool hasRows);
    void refreshPrompt(MacLink *link);
    void refreshControls(MacCommandCenterThread *thread);
    void refreshComposer(MacLink *link, MacCommandCenterThread *thread);
    void placeFade();
    void fitPromptBlock();
    void buildAttaching(QWidget *background);
    void refreshAttaching(bool controlsShown);
    void addProblem(const QString &name, const QString &message);
    void takeLater(QCoro::Task<CommandCenterAttaching::Result> reading);
    QDialog *makeHighlightSheet(const HighlightOpening &opening);

    CommandCenterPageContext m_context;
    Watcher *m_watcher;
    Watcher *m_linkWatcher;
    QPointer<MacLink> m_watchedLink;
    QPointer<MacCommandCenterThread> m_watchedThread;
    QString m_draft;

    QScrollArea *m_scroll;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rows;
    QWidget *m_fade;
    QWidget *m_thinking = nullptr;
    QWidget *m_empty = nullptr;
    QString m_emptyKey;
    std::map<QString, BuiltRow> m_built;
    std::vector<QString> m_order;
    int m_rowsBuilt = 0;

    QWidget *m_promptHost;
    // Block 2 itself: the card's column, scrolled when the card is taller than its room.
    QScrollArea *m_promptBlock;
    views::PanePromptCard *m_promptCard = nullptr;
    QPointer<views::ToneText> m_promptWho;
    QWidget *m_controls;
    CommandCenterButton *m_circle;
    CommandCenterMenu *m_menu;
    QLabel *m_word;
    views::ToneText *m_line;
    QWidget *m_composerHost;
    CommandCenterTypedComposer *m_composer = nullptr;

    std::vector<CommandCenterAttaching::Problem> m_problems;
    bool m_wasLive = false;
    CommandCenterAttachButton *m_attach = nullptr;
    CommandCenterAttachmentCards *m_cards = nullptr;
    CommandCenterDropZone *m_dropZone = nullptr;
    CommandCenterMuteButton *m_mute = nullptr;

    std::optional<HighlightOpening> m_highlightOpening;
    QDialog *m_highlightSheet = nullptr;
};

} // namespace quorvel
