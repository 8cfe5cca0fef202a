#pragma once

// The plan editor: the plan's markdown as an editable text in two stylings, Preview
// (proportional type, markup hidden, table columns aligned) and Markdown (monospaced source,
// markup tinted). Styling lives in the text layout (a per-block highlighter that redoes only
// the blocks an edit touched and those whose line state changed), never in the document, so it
// never enters the undo stack and copying gives plain text. The change tint and the comment
// marks are extra selections. `PlanEditorCoordinator` keeps the text in step with the outside:
// it saves 0.4 s after the last keystroke and takes in outside text without overwriting typing:
// text that changes while the person types is merged line by line with their edit.

#include "Features/Plans/Model/PlanMarkdown.h"

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct CommentThread;

namespace views {

// A passage of the plan that an unresolved share-link comment thread points at.
struct PlanCommentPassage {
    QString id;
    QString quote;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
    std::optional<qint64> line;
    bool isOpen = false;
    bool operator==(const PlanCommentPassage &) const = default;

    static std::vector<PlanCommentPassage> passages(const std::vector<CommentThread> &threads, const std::optional<QString> &openThread);
};

// The styling of one mode, block by block.
class PlanHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit PlanHighlighter(QTextDocument *document);

    bool isMarkdown() const { return m_markdown; }
    // Restyles the whole text when the mode changes.
    void setMarkdownMode(bool markdown);
    // The formats of each kind in the current mode and appearance.
    QTextCharFormat base() const;
    QTextCharFormat formatOf(const PlanMarkdown::Kind &kind) const;
    // After an edit: the line before the change (a header depends on the line after it) and
    // the rows of every table whose column widths moved are styled again.
    void followEdit(int position);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct TableWidths {
        int revision = -1;
        std::vector<qreal> columns;
    };
    std::vector<QTextCharFormat> blockFormats(const QString &text, PlanMarkdown::LineState before, bool nextIsRule,
                                              PlanMarkdown::LineState *after) const;
    // The header block of the table row `block`, or an invalid block.
    QTextBlock tableHeader(const QTextBlock &block) const;
    std::vector<QTextBlock> tableRows(const QTextBlock &header) const;
    std::vector<qreal> cellWidths(const QTextBlock &row, PlanMarkdown::LineState before, bool nextIsRule) const;
    const std::vector<qreal> &columnWidths(const QTextBlock &header);

    bool m_markdown = false;
    std::map<int, TableWidths> m_widths;          // by header block number, this revision
    std::map<int, std::vector<qreal>> m_applied;   // widths last used, by header block number
    std::vector<int> m_moved;                      // headers whose widths moved in this pass
};

class PlanTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit PlanTextEdit(QWidget *parent = nullptr);

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked);
    struct CommentRange {
        QString id;
        PlanMarkdown::Range range;
    };
    const std::vector<CommentRange> &commentRanges() const { return m_commentRanges; }
    void setCommentRanges(std::vector<CommentRange> ranges) { m_commentRanges = std::move(ranges); }
    PlanHighlighter *highlighter() const { return m_highlighter; }
    // The horizontal inset the text column has at the current width.
    int horizontalInset() const { return m_inset; }
    // While the editor moves its text's margin to follow its width: the document then reports a
    // change and moves its revision, with its characters as they were.
    bool isSettingMargin() const { return m_settingMargin; }
    // A line of words over the text: why it cannot be edited now, or what a merge kept.
    void setNotice(const QString &words);
    QString notice() const;

signals:
    // A click (not a selection) on a commented passage.
    void commentOpened(const QString &threadId);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_locked = false;
    std::vector<CommentRange> m_commentRanges;
    std::optional<QString> m_pressedComment;
    PlanHighlighter *m_highlighter;
    int m_inset = -1;
    bool m_settingMargin = false;
    QLabel *m_notice;
    void placeNotice();
};

// Keeps the editor's text in step with the plan as the outside world has it.
class PlanEditorCoordinator : public QObject {
    Q_OBJECT
public:
    explicit PlanEditorCoordinator(PlanTextEdit *view, QObject *parent = nullptr);

    void setComments(const std::vector<PlanCommentPassage> &comments) { m_comments = comments; }
    const std::vector<PlanCommentPassage> &comments() const { return m_comments; }

    void sync(const QString &text, bool isLocked, bool markdown, const QString &sessionId, bool force);
    // The pane's redraw: a changed passage list restyles. A plan kept cut short (`isCut`) reads
    // as locked for good: an edit of it is never merged onto the cut text, it goes out as typed
    // for the plans client to refuse in words.
    void update(const QString &text, bool isWriting, bool isCut, bool markdown, const QString &sessionId,
                const std::vector<PlanCommentPassage> &comments);

    bool isTyping() const { return m_typing; }
    const std::optional<QString> &incoming() const { return m_incoming; }
    // The ranges tinted as changed by the last locked update, until the tint goes.
    const std::vector<PlanMarkdown::Range> &washed() const { return m_washed; }

    // Timings; tests shorten them.
    std::chrono::milliseconds saveDelay {400};
    std::chrono::milliseconds washDuration {2500};

signals:
    // The person's edit, once the save delay has passed: the text as it stood then, for the
    // session it was typed in.
    void edited(const QString &sessionId, const QString &text);

private:
    void textDidChange();
    void replaceText(const QString &text);
    void wash(const std::vector<PlanMarkdown::Range> &ranges);
    void restyle();
    void markComments();
    void applySelections();
    // A save waiting for its timer keeps the text it was typed in, whatever replaces it.
    void captureSaveText();
    // Outside text that came while the person's edit waits: their edit is merged onto it.
    void mergeOutside(const QString &current, const QString &text);
    void showNotice();

    QPointer<PlanTextEdit> m_view;
    std::vector<PlanCommentPassage> m_comments;
    QString m_sessionId;
    std::optional<QString> m_incoming;
    bool m_markdown = false;
    bool m_typing = false;
    bool m_replacing = false;
    int m_revision = 0;
    QTimer m_save;
    QTimer m_unwash;
    // The session the pending save was typed for.
    std::optional<QString> m_pendingSession;
    std::optional<QString> m_pendingText;
    // The outside text the view's text was last reconciled with: a pending edit starts from it.
    std::optional<QString> m_base;
    // A save that came due while the plan was being written goes out when the writing ends.
    bool m_saveAfterLock = false;
    // The last merge had to keep both sides of the same lines.
    bool m_keptBoth = false;
    std::vector<PlanMarkdown::Range> m_washed;
    QList<QTextEdit::ExtraSelection> m_commentSelections;
};

} // namespace views
} // namespace quorvel
