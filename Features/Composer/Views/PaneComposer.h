#pragma once

// The prompt composer at the foot of a session pane: the session's queued prompts, the tray
// of attachments, and a framed field holding the chips above the text with its attach and
// send buttons. Its state and send path are the composer model's; this is what shows it and
// takes the keys, the paste and the picked files.

#include "Features/Composer/Model/ComposerAttachments.h"
#include "UI/Controls/ElidedLabel.h"
#include "Features/Composer/Model/ComposerModel.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/LinkComposer.h"
#include "Link/MacLink.h"
#include "UI/Controls/AnimationTick.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace quorvel {
class PromptHistory;
}

namespace quorvel::views {

class PaneQueuedPrompts;
class ShareCommentChip;
class FlowLayout;
class PaneMicButton;
class ListeningWave;

// The composer's text: grows from 1 to 10 lines and draws its placeholder. Its owner takes
// the keys it handles itself (Return, the arrows on the edge lines, Ctrl+V) with an event
// filter.
class ComposerTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ComposerTextEdit(QWidget *parent = nullptr);
    void setPlaceholder(const QString &text);
    const QString &placeholder() const { return m_placeholder; }
    // The placeholder as drawn: whole, wrapped over the lines it needs (up to three), and
    // cut at the end only beyond them.
    QString shownPlaceholder() const;
    // Whether the placeholder wraps (a pane's composer, whose line says why it waits) or keeps
    // to one line cut at its end (fields laid out for one line).
    void setWrapsPlaceholder(bool wraps);
    // The caret is on the first (or last) line and nothing is selected; an empty text counts.
    bool isCaretOnEdgeLine(bool first) const;
    void moveCaretToEnd();
    // The plain colour under the text, when its owner knows it: the text area then paints it
    // itself and counts as opaque, so the caret's blink repaints the text area alone and not
    // every widget under it.
    void setBackdrop(std::optional<ui::ThemedColor> color) { m_backdrop.set(viewport(), std::move(color)); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Files and images dragged over the field are left to the pane's drop zone, which makes
    // them attachments; only text drops into the field.
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void fit();
    // The lines the placeholder takes at the text area's width while the field is empty.
    int placeholderLines() const;
    // The placeholder measured at a width, kept until the width, text or font changes.
    struct PlaceholderFit {
        int width = -1;
        QString text;
        QFont font;
        bool wraps = false;
        int lines = 1;
        QString shown;
    };
    const PlaceholderFit &placeholderFit() const;
    QString m_placeholder;
    bool m_wrapsPlaceholder = false;
    mutable PlaceholderFit m_fit;
    ui::Backdrop m_backdrop;
};

// A chip of the composer's row: a capsule with a title and, when it can go, a remove button.
class AnnotationsChip;
class CanvasChip;
class PlanChip;
class ElementChip;

class ComposerChip : public RoundedFrame {
    Q_OBJECT
public:
    ComposerChip(ui::Iconoir icon, const QString &title, bool removable, QWidget *parent = nullptr);
    QString title() const;
    QAbstractButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeClicked();

private:
    ToneLabel *m_title;
    IconButton *m_remove = nullptr;
};

class PaneComposer : public QWidget {
    Q_OBJECT
public:
    // The host is required and outlives the composer.
    PaneComposer(MacLink *link, QString sessionId, PromptHistory *history, ComposerHost *host, QWidget *parent = nullptr);
    ~PaneComposer() override;

    ComposerModel *model() const { return m_model; }
    const QString &sessionId() const { return m_sessionId; }
    ComposerAttachments *attachments() const { return m_attachments; }
    ComposerTextEdit *textField() const { return m_edit; }
    ComposerSendButton *sendButton() const { return m_send; }
    ComposerAttachButton *attachButton() const { return m_attach; }
    AttachmentTray *tray() const { return m_tray; }
    ComposerField *field() const { return m_field; }
    PaneQueuedPrompts *queued() const { return m_queued; }
    // The plain chips (share comments); the plan, canvas, marks and elements have their own.
    std::vector<ComposerChip *> chips() const;
    PlanChip *planChip() const { return m_planChip; }
    CanvasChip *canvasChip() const { return m_canvasChip; }
    AnnotationsChip *annotationsChip() const { return m_annotationsChip; }
    std::vector<ElementChip *> elementChips() const { return m_elementChips; }
    // The chips of queued share-link comments.
    std::vector<ShareCommentChip *> shareChips() const { return m_shareChips; }
    // The microphone and the wave; none without the application's dictation.
    PaneMicButton *micButton() const { return m_mic; }
    ListeningWave *listeningWave() const { return m_wave; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The pane's prompt card: a field of it that has the keyboard (a note being written) keeps
    // it when the pane becomes the selected one.
    void setCard(QWidget *card) { m_card = card; }
    bool takesAttachments() const { return m_takes; }
    void setTakesAttachments(bool takes);

    void send();
    void stop();
    // Opens the file picker and adds what the person chose.
    void pickFiles();
    // Ctrl+V with files or an image on the clipboard; true when the composer took it.
    bool handlePaste();

public slots:
    // The inbox revision changed (or the composer appeared).
    void takeInbox();
    // Someone asked the selected pane's composer to take focus.
    void focusRequested();
    // Text handed over by another view; dictated text.
    void appendHandedDraft(const QString &text);
    void appendSpoken(const QString &text);
    // What the composer reads changed outside it (plan in front, comments, canvas marks).
    void refresh();

Q_SIGNALS:
    // The text field gained the keyboard focus, for this reason.
    void fieldFocused(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void syncText();
    void rebuildChips();
    void focusField();
    void wireDictation(Dictation *dictation, class QHBoxLayout *input);

    QPointer<MacLink> m_link;
    QPointer<QWidget> m_card;
    QString m_sessionId;
    QPointer<ComposerHost> m_host;
    std::shared_ptr<LinkComposerEnvironment> m_env;
    ComposerAttachments *m_attachments;
    ComposerModel *m_model;
    bool m_selected = false;
    bool m_takes = true;
    bool m_planShown = false;

    PaneQueuedPrompts *m_queued;
    ToneLabel *m_notice;
    AttachmentTray *m_tray;
    ComposerField *m_field;
    QWidget *m_chipRow;
    FlowLayout *m_chipLayout;
    ComposerAttachButton *m_attach;
    ComposerTextEdit *m_edit;
    ComposerSendButton *m_send;
    PaneMicButton *m_mic = nullptr;
    ListeningWave *m_wave = nullptr;
    ToneLabel *m_micNotice = nullptr;
    std::vector<ComposerChip *> m_chips;
    PlanChip *m_planChip = nullptr;
    CanvasChip *m_canvasChip = nullptr;
    AnnotationsChip *m_annotationsChip = nullptr;
    std::vector<ElementChip *> m_elementChips;
    std::vector<QWidget *> m_rowWidgets;
    std::vector<ShareCommentChip *> m_shareChips;
    QString m_chipKey;
};

} // namespace quorvel::views
