#pragma once

// The small mark of a session's agent: an asterisk for Claude Code, the OpenAI mark for
// Codex, a prompt chevron for a plain shell and a small star for any other agent. It reads
// as the agent's name to assistive technologies.
//
// Symbols are drawn as characters of the system font at the symbol's font size and weight,
// so they size with the font as symbols do; the OpenAI mark is an image resource
// (":/AgentGlyph/OpenAI.svg") tinted with the glyph's colour.

#include "Protocol/Session.h"

#include <QFont>
#include <QWidget>

namespace quorvel::ui {

class AgentGlyph : public QWidget {
    Q_OBJECT
public:
    AgentGlyph(AgentKind agent, qreal size, QWidget *parent = nullptr);

    AgentKind agent() const { return m_agent; }
    void setAgent(AgentKind agent);
    qreal glyphSize() const { return m_size; }

    enum class Mark { asterisk, openAI, chevron, sparkle };
    struct Look {
        Mark mark;
        QString symbolName;  // the platform symbol it stands for; empty for the image
        QString character;   // what is drawn for a symbol
        qreal fontSize;      // symbols: the font size; the image: its square side
        QFont::Weight weight;
        QColor color;
    };
    // The mark for an agent, chosen by its exact raw name.
    static Look lookFor(const AgentKind &agent, qreal size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QFont symbolFont(const Look &look) const;

    AgentKind m_agent;
    qreal m_size;
};

} // namespace quorvel::ui
