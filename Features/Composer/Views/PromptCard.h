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
class QVBoxLayout;

namespace quorvel {
class FeedClock;
}

namespace quorvel::ui {
class CapsuleButton;
}

namespace quorvel::views {

// One option of a question: its mark, label and description, on glass.
class PromptOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    PromptOptionRow(Prompt::Option option, bool isMultiple, QWidget *parent = nullptr);
    const Prompt::Option &option() const { return m_option; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    bool isMultiple() const { return m_multiple; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Prompt::Option m_option;
    bool m_multiple;
    bool m_chosen = false;
    bool m_hover = false;
    ToneLabel *m_label;
    ToneLabel *m_description = nullptr;
};

// The questions of a prompt, editing the card's draft.
class QuestionPromptView : public QWidget {
    Q_OBJECT
public:
    QuestionPromptView(std::vector<Prompt::Question> questions, PromptDraft *draft, QWidget *parent = nullptr);
    // Redraws the marks and the typed answers from the draft.
    void refresh();
    PromptOptionRow *optionRow(int question, const QString &label) const;
    QLineEdit *typedField(int question) const;

signals:
    void draftChanged();

private:
    std::vector<Prompt::Question> m_questions;
    PromptDraft *m_draft;
    std::vector<std::vector<PromptOptionRow *>> m_rows;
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
    // Read on each tick of the waiting line. A callback because it is a clock the owner may set.
    std::function<QDateTime()> m_now;

    PromptDraft m_draft;
    bool m_showsNote = false;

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
