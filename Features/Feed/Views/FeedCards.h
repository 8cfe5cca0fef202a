#pragma once

// The cards of a session's feed and foot: the live card with its step line, the stopped-turn
// card, the empty-feed and trust-folder cards, the status card, the fallback card that
// answers a terminal question with a key, and the short-lived receipt of a settled prompt.

#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/Session/Model/TurnKind.h"
#include "Link/LinkRecords.h"
#include "Protocol/Durations.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class ActivityText;
class RoundedCard;
namespace pane {
class StatusGlyph;
}
namespace ui {
class CapsuleButton;
class MiniSpinner;
class IconImage;
class Overline;
class TextClocks;
}

// The time of day of a feed row, in the person's locale, without the date.
QString feedTimeText(const QDateTime &at);

// Keeps a widget's text in one of the palette's colours as the appearance changes.
class PaneTone : public QObject {
public:
    PaneTone(QWidget *widget, ui::ThemedColor color);
    void setColor(ui::ThemedColor color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    QWidget *m_widget;
    ui::ThemedColor m_color;
};

// A label of one line in one font and one of the palette's colours, following the
// appearance; wrapped where its card wraps it.
class PaneLabel : public ui::ElidedLabel {
    Q_OBJECT
public:
    PaneLabel(const QString &text, const QFont &font, ui::ThemedColor color, QWidget *parent = nullptr);
    void setColor(ui::ThemedColor color) { m_tone->setColor(std::move(color)); }

private:
    PaneTone *m_tone;
};

// Wrapped text of a card that the person can select: shown up to the wrapped display limit.
class PaneText : public QLabel {
    Q_OBJECT
public:
    PaneText(const QString &text, const QFont &font, ui::ThemedColor color, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

private:
    PaneTone *m_tone;
    QString m_full;
};

// A running clock of the feed ("Working · 3 min"): tells its owner to read its times again at
// the moment one of them next reads differently (elapsedText), not every second. The moments
// come from the text clocks around the owner (ui::TextClocks, one timer for all); while the
// feed's clock fixes the time, or the owner is hidden, it waits for nothing. A wake that finds
// the owner off screen (a minimised window, scrolled away) is kept until the owner is painted
// or shown again.
class FeedClock : public QObject {
    Q_OBJECT
public:
    explicit FeedClock(QWidget *owner);
    ~FeedClock() override;
    QDateTime now() const;
    // The running time (in seconds) at which a text of that running time next reads
    // differently: elapsedText's by default.
    using ChangesAt = double (*)(double seconds);
    // The moments the owner's running times count from; none: nothing it shows runs, and it is
    // never woken.
    void countFrom(std::vector<QDateTime> origins, ChangesAt changesAt = &elapsedTextChangesAt);
    void countFrom(std::optional<QDateTime> origin, ChangesAt changesAt = &elapsedTextChangesAt);
    // Waits for a moment at which a text changes.
    bool isTicking() const;
    // The moment it waits for.
    std::optional<QDateTime> nextTick() const { return m_next; }

Q_SIGNALS:
    // The owner's times should be read again.
    void ticked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arm();
    void woken();

    QWidget *m_owner;
    std::vector<QDateTime> m_origins;
    ChangesAt m_changesAt = &elapsedTextChangesAt;
    QPointer<ui::TextClocks> m_clocks;
    std::optional<QDateTime> m_next;
    // Woken while off screen: the owner reads its times at its next paint.
    bool m_missed = false;
};

class StepLine : public QWidget {
    Q_OBJECT
public:
    explicit StepLine(SessionStep step, QWidget *parent = nullptr);
    void setStep(SessionStep step);
    // The plain colour under the spinner (see ui::Backdrop).
    void setBackdrop(std::optional<ui::ThemedColor> color);
    const SessionStep &step() const { return m_step; }
    QString shownText() const;
    bool showsSpinner() const;

protected:

private:
    void refresh();
    void refreshText();
    SessionStep m_step;
    QString m_shown;
    ui::MiniSpinner *m_spinner;
    PaneLabel *m_label;
    FeedClock *m_clock;
};

class NowCard : public QWidget {
    Q_OBJECT
public:
    using Kind = ActivityTimeline::Now;
    NowCard(std::optional<QString> text, QDateTime since, Kind kind, TurnKind turn, std::optional<SessionStep> step,
            QWidget *parent = nullptr);
    void setContent(std::optional<QString> text, QDateTime since, Kind kind, TurnKind turn, std::optional<SessionStep> step);

    static QString statusWord(Kind kind, TurnKind turn);
    static ui::ThemedColor accent(Kind kind, TurnKind turn);
    // The word, " · " and the time since `since` (never below 0) for working and finished.
    static QString label(Kind kind, TurnKind turn, const QDateTime &since, const QDateTime &at);
    static std::optional<QString> placeholder(Kind kind, TurnKind turn);

    QString shownLabel() const;
    std::optional<QString> shownPlaceholder() const;
    StepLine *stepLine() const { return m_stepLine; }
    ActivityText *textView() const { return m_text; }
    RoundedCard *card() const { return m_card; }
    Kind kind() const { return m_kind; }
    TurnKind turn() const { return m_turn; }
    QDateTime since() const { return m_since; }

private:
    void rebuild();
    void refreshLabel();

    std::optional<QString> m_textValue;
    QDateTime m_since;
    Kind m_kind;
    TurnKind m_turn;
    std::optional<SessionStep> m_step;
    RoundedCard *m_card;
    QWidget *m_glyphSlot;
    ui::Overline *m_overline;
    ActivityText *m_text = nullptr;
    PaneLabel *m_placeholder = nullptr;
    StepLine *m_stepLine = nullptr;
    FeedClock *m_clock;
};

class StoppedTurnCard : public QWidget {
    Q_OBJECT
public:
    // `agent` is the session's agent, which the card names.
    StoppedTurnCard(std::optional<QString> text, ActivityTimeline::StoppedTurn turn, const AgentKind &agent,
                    bool isSending, QWidget *parent = nullptr);
    ui::CapsuleButton *continueButton() const { return m_continue; }
    ui::CapsuleButton *resendButton() const { return m_resend; }
    // Why Resend prompt is off, under the buttons; null when it is not.
    PaneText *resendUnavailableLine() const { return m_resendUnavailable; }
    const ActivityTimeline::StoppedTurn &turn() const { return m_turn; }

Q_SIGNALS:
    void continueClicked();
    // The person asked to send the stopped turn's prompt again.
    void resendClicked(const QString &text);

private:
    ActivityTimeline::StoppedTurn m_turn;
    ui::CapsuleButton *m_continue = nullptr;
    ui::CapsuleButton *m_resend = nullptr;
    PaneText *m_resendUnavailable = nullptr;
};

class EmptyActivity : public QWidget {
    Q_OBJECT
public:
    EmptyActivity(const Session &session, ClaudeStartup startup, QWidget *parent = nullptr);
    static QString overline(const Session &session, const ClaudeStartup &startup);
    static std::pair<QString, QString> sentences(const Session &session, const ClaudeStartup &startup);
};

class TrustFolderCard : public QWidget {
    Q_OBJECT
public:
    TrustFolderCard(QString folder, std::optional<std::vector<KeyName>> keys, QWidget *parent = nullptr);
    ui::CapsuleButton *exitButton() const { return m_exit; }
    ui::CapsuleButton *trustButton() const { return m_trust; }

Q_SIGNALS:
    // The keys that answer the agent's question as the person chose.
    void keysChosen(const std::vector<KeyName> &keys);

private:
    ui::CapsuleButton *m_exit;
    ui::CapsuleButton *m_trust;
};

// A session at a glance: status line, summary and the terminal's last line.
class PaneStatusCard : public QWidget {
    Q_OBJECT
public:
    PaneStatusCard(Session session, TurnKind turn, QWidget *parent = nullptr);
    static ui::ThemedColor statusColor(const Session &session);
    QString statusText(const QDateTime &at) const { return PaneStatusText::text(m_session, m_turn, at); }
    QString shownStatus() const;

private:
    Session m_session;
    TurnKind m_turn;
    ui::Overline *m_overline;
    FeedClock *m_clock;
};

class PaneFallbackCard : public QWidget {
    Q_OBJECT
public:
    explicit PaneFallbackCard(const Session &session, QWidget *parent = nullptr);
    static QString message(const Session &session);
    ui::CapsuleButton *cancelButton() const { return m_cancel; }
    ui::CapsuleButton *continueButton() const { return m_continue; }

Q_SIGNALS:
    // The key that answers the agent as the person chose.
    void keyChosen(KeyName key);

private:
    ui::CapsuleButton *m_cancel;
    ui::CapsuleButton *m_continue;
};

class PaneReceipt : public QWidget {
    Q_OBJECT
public:
    static constexpr int lifetimeMs = 2200;
    explicit PaneReceipt(PromptReceipt receipt, QWidget *parent = nullptr);
    ~PaneReceipt() override;
    // A newer receipt restarts the lifetime; the old one still ends.
    void setReceipt(PromptReceipt receipt);
    const PromptReceipt &receipt() const { return m_receipt; }
    static QString text(const PromptReceipt &receipt);
    static ui::ThemedColor iconColor(PromptReceipt::Tone tone);

Q_SIGNALS:
    // A receipt's lifetime ran out, a newer one took its place, or the view went first.
    void ended();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restart();
    void finish();
    PromptReceipt m_receipt;
    ui::IconImage *m_icon;
    PaneLabel *m_label;
    QTimer m_timer;
    bool m_pending = false;
};

} // namespace quorvel
