#pragma once

// The model chip of a pane's header and the popover it opens: the models the session's agent
// offers with the one it runs marked, the efforts of the marked model, and why a choice is
// not possible now or why the last one failed.

#include "Features/Models/Views/ModelSwitcher.h"
#include "Features/Models/Views/UsageViews.h"
#include "Link/MacLink.h"

#include <QWidget>

namespace quorvel {

class Watcher;
namespace ui {
class IconImage;
class MiniSpinner;
}

// The chip's look: the text and a chevron, ink while open or hovered.
class ModelLabel : public QWidget {
    Q_OBJECT
public:
    explicit ModelLabel(QWidget *parent = nullptr);
    void setState(const QString &text, bool isOpen, bool isHovering);
    const QString &text() const { return m_text; }
    QColor inkColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ui::IconImage *m_chevron;
    QString m_text;
    bool m_open = false;
    bool m_hovering = false;
};

class ModelPopover : public QWidget {
    Q_OBJECT
public:
    ModelPopover(MacLink *link, QString sessionId, QWidget *parent = nullptr);
    ModelSwitcher *switcher() const { return m_switcher; }
    bool hasOpenPrompt() const;
    const std::optional<QString> &hovered() const { return m_hovered; }

    // Rows and segments by their model and effort, for tests and the outline.
    QWidget *row(const QString &model) const;
    QWidget *segment(const QString &effort) const;
    ui::MiniSpinner *spinner() const { return m_spinner; }
    QStringList messages() const;

    // The clicks of a row and a segment: choose, apply, and clear the draft when it failed.
    void clickModel(const QString &model);
    void clickEffort(const QString &effort);
    void setHovered(std::optional<QString> model);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QPointer<MacLink> m_link;
    QString m_sessionId;
    ModelSwitcher *m_switcher;
    Watcher *m_watcher;
    QWidget *m_content = nullptr;
    ui::MiniSpinner *m_spinner = nullptr;
    std::optional<QString> m_hovered;
    bool m_hadPrompt = false;
};

class ModelButton : public HeaderChip {
    Q_OBJECT
public:
    ModelButton(MacLink *link, Session session, bool isSelected, QWidget *parent = nullptr);
    void setSession(const Session &session, bool isSelected);
    ModelLabel *label() const { return m_label; }
    ModelPopover *modelPopover() const;
    // The model the session reports, else its agent's built-in name.
    static QString text(const Session &session);
    static QString accessibleLabel(const Session &session);

protected:
    QWidget *makePopover() override;
    // A stop of the Tab chain: Return or Space opens the chooser, and the focus wears its ring.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MacLink> m_link;
    Session m_session;
    bool m_selected = false;
    ModelLabel *m_label;
};

} // namespace quorvel
