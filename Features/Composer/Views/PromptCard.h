#pragma once

// The card that answers an agent's open prompt: a permission request, questions with
// options, or a plan. It owns no connection; it reports the person's decision through its
// answer callback and its host turns that into the link's answer.

#include "Features/Composer/Model/PromptDraft.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Protocol/Prompt.h"
#include "Protocol/Session.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QVBoxLayout;

namespace quorvel {
class FeedClock;
}

namespace quorvel::ui {
class CapsuleButton;
}

namespace quorvel::views {

class OptionDescription;

// One option of a question: its mark, label and description, on glass. The description shows
// its first lines, each elided at the row's edge; the row's tip and its accessible description
// hold the whole.
class PromptOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    PromptOptionRow(Prompt::Option option, bool isMultiple, QWidget *parent = nullptr);
    const Prompt::Option &option() const { return m_option; }
    // Shows another option of the same question (a list hands its rows on as it scrolls).
    void setOption(Prompt::Option option);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool isMultiple() const { return m_multiple; }
    // The description's lines as drawn at the row's width, and whether that is all of it.
    QStringList shownDescription() const;
    bool showsWholeDescription() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Prompt::Option m_option;
    bool m_multiple;
    bool m_chosen = false;
    bool m_hover = false;
    ToneLabel *m_label;
    OptionDescription *m_description;
};

// The options of one question in a column that scrolls within the card once they are taller
// than it gives them. Rows are made only for the options in view: a few rows, made in order
// (so Tab meets them in order), are handed from option to option as the column scrolls, and
// the heights of options not yet seen are estimated and corrected as they come into view.
// Up and Down move the keyboard from option to option, scrolling the next one into view.
class OptionList : public QWidget {
    Q_OBJECT
public:
    // `choose` is called with the index of the option pressed.
    OptionList(const std::vector<Prompt::Option> &options, bool isMultiple, std::function<void(int)> choose,
               QWidget *parent = nullptr);

    // The most the column takes before it scrolls: six rows of the least height, so that the
    // card with its question, field and buttons stays within a pane of an ordinary window.
    static constexpr int kMaximumHeight = 6 * 44 + 5 * 8;

    int count() const { return int(m_options.size()); }
    // The row that shows the option at `index` or labelled `label`, when one does.
    PromptOptionRow *rowAt(int index) const;
    PromptOptionRow *rowFor(const QString &label) const;
    // The index of the option a row shows (-1 for none of this column's).
    int indexOf(const QAbstractButton *row) const;
    QScrollBar *scrollBar() const { return m_bar; }
    // Marks the rows chosen as `isChosen` answers for each label.
    void refresh(const std::function<bool(const QString &)> &isChosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowWidth(int width, bool scrolls) const;
    int measure(int index, int width) const;
    int estimate(int index) const;
    // Whether the whole column is taller than `height` at `width`.
    bool scrollsAt(int width, int height) const;
    void computeTops();
    // Binds the rows to the options in view and places them.
    void place();
    void scrollTo(int index);

    const std::vector<Prompt::Option> &m_options;
    bool m_multiple;
    std::function<void(int)> m_choose;
    std::function<bool(const QString &)> m_isChosen;
    QScrollBar *m_bar;
    std::vector<PromptOptionRow *> m_rows; // in the order they stand
    std::vector<int> m_bound;              // the option each row shows, -1 when hidden
    PromptOptionRow *m_measurer;           // never shown: measures an option at a width
    mutable std::vector<int> m_heights;    // measured at m_heightsWidth, -1 when not yet
    mutable int m_heightsWidth = -1;
    std::vector<int> m_tops;               // each option's top, and the whole height last
    std::vector<quint8> m_descriptionLines;
    mutable std::optional<std::pair<int, int>> m_heightForWidth;
    bool m_placing = false;
};

// The questions of a prompt, editing the card's draft.
class QuestionPromptView : public QWidget {
    Q_OBJECT
public:
    QuestionPromptView(std::vector<Prompt::Question> questions, PromptDraft *draft, QWidget *parent = nullptr);
    // Redraws the marks and the typed answers from the draft.
    void refresh();
    // The row that shows the option so labelled, while one does (the options in view have one).
    PromptOptionRow *optionRow(int question, const QString &label) const;
    OptionList *optionList(int question) const;
    QLineEdit *typedField(int question) const;

signals:
    void draftChanged();

private:
    std::vector<Prompt::Question> m_questions;
    PromptDraft *m_draft;
    std::vector<OptionList *> m_lists;
    std::vector<QLineEdit *> m_fields;
};

// A permission request: the agent's note, the detail in a selectable block, the tool name.
class PermissionPromptView : public QWidget {
    Q_OBJECT
public:
    explicit PermissionPromptView(const Prompt &prompt, QWidget *parent = nullptr);
};

// A plan in agent markdown, selectable, headings large.
class PlanPromptView : public QWidget {
    Q_OBJECT
public:
    PlanPromptView(const QString &plan, bool large, QWidget *parent = nullptr);
};

// The square mark of an agent kind.
class ProviderMark : public QWidget {
    Q_OBJECT
public:
    explicit ProviderMark(AgentKind agent, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AgentKind m_agent;
};

class PanePromptCard : public RoundedFrame {
    Q_OBJECT
public:
    // In characters (grapheme clusters).
    static constexpr qsizetype kNoteLimit = 2000;

    // A plan card that views the plan outside itself offers "View Plan" and "Build".
    PanePromptCard(Prompt prompt, bool isSending, int waiting, bool viewsPlan = false, QWidget *parent = nullptr);

    const Prompt &prompt() const { return m_prompt; }
    bool isSending() const { return m_sending; }
    void setSending(bool sending);
    // While its computer is not connected the card keeps its form, greyed, and says so; an
    // answer held until the computer is back keeps the buttons down.
    void setOffline(bool offline, bool answerHeld);
    bool isOffline() const { return m_offline; }
    int waiting() const { return m_waiting; }
    void setWaiting(int waiting);
    // The moment the waiting line is written at (tests freeze it).
    void setClock(std::function<QDateTime()> now);

    const PromptDraft &draft() const { return m_draft; }
    bool showsNote() const { return m_showsNote; }
    QString note() const;
    bool canSubmit() const;

    void deny();
    void allow();
    void openNote();
    // Escape in the note: the note goes, with what was typed, and the card keeps the keyboard.
    void closeNote();

    // The parts, for the hosts and the tests.
    ui::CapsuleButton *primaryButton() const { return m_primary; }
    ui::CapsuleButton *secondaryButton() const { return m_secondary; }
    QAbstractButton *linkButton() const { return m_link; }
    QPlainTextEdit *noteField() const { return m_noteField; }
    QuestionPromptView *questionView() const { return m_questions; }
    QString waitingText() const;

Q_SIGNALS:
    // allow, the answers (one list per question) or none, the trimmed note or none.
    void answered(bool allow, std::optional<std::vector<QStringList>> answers, std::optional<QString> note);
    void viewPlanClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildButtons(QWidget *row);
    void updateButtons();
    void updateWaiting();
    void fitNote();

    Prompt m_prompt;
    bool m_sending;
    int m_waiting;
    bool m_viewsPlan;
    bool m_offline = false;
    bool m_held = false;
    // Read on each tick of the waiting line. A callback because it is a clock the owner may set.
    std::function<QDateTime()> m_now;

    PromptDraft m_draft;
    bool m_showsNote = false;

    ToneLabel *m_kind = nullptr;
    ToneLabel *m_more = nullptr;
    ToneLabel *m_age = nullptr;
    QuestionPromptView *m_questions = nullptr;
    RoundedFrame *m_noteFrame = nullptr;
    QPlainTextEdit *m_noteField = nullptr;
    QAbstractButton *m_link = nullptr;
    ui::CapsuleButton *m_secondary = nullptr;
    ui::CapsuleButton *m_primary = nullptr;
    FeedClock *m_clock = nullptr;
};

} // namespace quorvel::views
