#pragma once

// The strip at the top of a session pane: the agent's mark, the title and folder, the status
// word with the session's glyph, the context and model chips, and the "More" menu. A double click expands
// the pane to fill its group or gives it back its default width.

#include "Protocol/Prompt.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QWidget>

#include <optional>

class QMenu;
class QMimeData;
class QToolButton;

namespace quorvel {

class ContextButton;
class MacLink;
class ModelButton;
class PaneHost;
class PaneLabel;
namespace pane {
class StatusGlyph;
}
namespace ui {
class AgentGlyph;
class Overline;
}

class PaneHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 54;

    PaneHeader(MacLink *link, PaneHost *host, QWidget *parent = nullptr);
    void setState(const Session &session, bool isSelected, std::optional<Prompt::Kind> asking);

    struct Status {
        std::optional<QString> word;
        ui::ThemedColor color = ui::Palette::inkMuted;
        SessionStatus glyphStatus = SessionStatus::idle;
        std::optional<WaitingFor> glyphWaitingFor;
        bool glyphInBackground = false;
    };
    // The status word, its colour and the glyph's inputs; the design word comes from the host.
    static Status status(const Session &session, std::optional<Prompt::Kind> asking, std::optional<QString> designWord);
    static QString title(const Session &session) { return session.title.value_or(session.name); }

    // The menu's items as they stand now (texts, in order, an empty text for a divider).
    QStringList menuItems() const;
    QMenu *menu() const { return m_menu; }
    void toggleExpanded();

    // What dragging the header carries: the session, for the sidebar and the other panes.
    static QMimeData *dragData(const QString &sessionId);
    // The picture under the pointer while the header is dragged: the title on a small card.
    QPixmap dragPicture() const;

    PaneLabel *titleLabel() const { return m_title; }
    PaneLabel *folderLabel() const { return m_folder; }
    ui::Overline *statusWord() const { return m_word; }
    const Session &session() const { return m_session; }
    pane::StatusGlyph *glyph() const { return m_glyph; }
    // Present only while the session has a context, and a model picker.
    ContextButton *contextChip() const;
    ModelButton *modelChip() const;
    // The model in plain text, present only while there is no model picker.
    PaneLabel *modelLabel() const;
    // The session's model, else its agent's name.
    static QString modelText(const Session &session);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildMenu();
    void elideFolder();
    void updateChips();

    MacLink *m_link;
    PaneHost *m_host;
    Session m_session;
    bool m_selected = false;
    std::optional<Prompt::Kind> m_asking;
    ui::AgentGlyph *m_agent;
    PaneLabel *m_title;
    PaneLabel *m_folder;
    ui::Overline *m_word;
    pane::StatusGlyph *m_glyph;
    QWidget *m_chips;
    ContextButton *m_context;
    PaneLabel *m_dot;
    ModelButton *m_modelChip;
    PaneLabel *m_modelText;
    QToolButton *m_more;
    QMenu *m_menu;
    std::optional<QPoint> m_pressAt;
};

} // namespace quorvel
