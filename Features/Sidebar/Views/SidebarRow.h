#pragma once

// The content of one session's card: the agent's mark, the title, a short state word, the
// status glyph and a second line with the summary or the terminal's last line. Pure
// presentation of one Session and the kind of its open prompt; the card around it is
// SidebarRowButton.

#include "Protocol/Prompt.h"
#include "UI/Controls/ElidedLabel.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QWidget>

#include <optional>

namespace quorvel {

namespace ui {
class AgentGlyph;
}

namespace pane {
class StatusGlyph;
}

// What the row's status glyph is drawn as.
struct RowGlyphInputs {
    SessionStatus status = SessionStatus::idle;
    std::optional<WaitingFor> waitingFor;
    bool inBackground = false;
    bool operator==(const RowGlyphInputs &) const = default;
};

class SidebarRow : public QWidget {
    Q_OBJECT

public:
    explicit SidebarRow(const Session &session, std::optional<Prompt::Kind> asking = std::nullopt,
                        QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    std::optional<Prompt::Kind> asking() const { return m_asking; }
    // Repaints only when something shown changed.
    void set(const Session &session, std::optional<Prompt::Kind> asking);
    void setDesignWord(std::optional<QString> word);
    // The session's end was asked and its service has not answered: the row says it is ending.
    void setEnding(bool ending);
    bool isEnding() const { return m_ending; }
    // The state word the row shows now: its end, else its prompt, design or status word.
    std::optional<QString> shownWord() const;

    // ---- what the row shows --------------------------------------------------------------------
    static QString title(const Session &session);
    static std::optional<QString> stateWord(const Session &session, std::optional<Prompt::Kind> asking,
                                            const std::optional<QString> &designWord = std::nullopt);
    static ui::ThemedColor tint(const Session &session, std::optional<Prompt::Kind> asking);
    static RowGlyphInputs glyphInputs(const Session &session, std::optional<Prompt::Kind> asking);
    static QString accessibilityLabel(const Session &session, std::optional<Prompt::Kind> asking,
                                      const std::optional<QString> &designWord = std::nullopt);
    static QString accessibilityValue(const Session &session);
    static QString promptWord(Prompt::Kind kind);

    // Height of a card's content whose second line holds two lines of summary: every card is
    // at least this tall.
    static int cardContentHeight();
    // The height a row of that session takes, whatever its width.
    static int heightFor(const Session &session);
    // The detail line as shown: the summary (up to two lines) or the last line (one line; an
    // empty one is a single space).
    QStringList detailLines() const;
    QString shownTitle() const;
    // The state word as drawn (upper-cased): whole while the title fits whole beside it, else
    // cut at its end so that the title keeps half the line; nothing without a word.
    QString drawnWord() const;
    pane::StatusGlyph *statusGlyph() const { return m_status; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void refreshAccessibility();
    static int titleLineHeight();
    QStringList wrapSummary(int width) const;

    Session m_session;
    std::optional<Prompt::Kind> m_asking;
    std::optional<QString> m_designWord;
    bool m_ending = false;
    ui::AgentGlyph *m_glyph;
    pane::StatusGlyph *m_status;
    // The summary's words without its markdown, cut to the display limit of a line.
    QString m_plainSummary;
    mutable ui::ElidedText m_titleElision;
    mutable ui::ElidedText m_lineElision;
    // The state word as drawn and its advance, measured once per change of word, title or
    // width rather than at every paint.
    struct DrawnWord {
        std::optional<QString> word;
        QString title;
        int width = -1;
        QString drawn;
        qreal advance = 0;
    };
    mutable std::optional<DrawnWord> m_drawnWord;
    const DrawnWord &measuredWord() const;
};

} // namespace quorvel
