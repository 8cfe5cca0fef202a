#pragma once

// A session's git state in one line under its pane's header: a glyph, the lead words, the
// line counts, the rest and a chevron. A click shows or hides the session's changes tab.

#include "Features/Changes/Model/ChangesWords.h"

#include <QWidget>

#include <functional>

namespace quorvel::ui {
class MiniSpinner;
}

namespace quorvel::views {

class ChangesLineButton : public QWidget {
    Q_OBJECT
public:
    ChangesLineButton(const ChangesWords::Line &line, bool isOpen, std::function<void()> action, QWidget *parent = nullptr);
    void set(const ChangesWords::Line &line, bool isOpen);
    const ChangesWords::Line &line() const { return m_line; }
    bool isOpen() const { return m_open; }
    bool isHovering() const { return m_hovering; }
    // The texts drawn after the glyph, in order (lead, counts, rest).
    QStringList shownTexts() const;
    QColor fill() const;
    QColor outline() const;
    static QString accessibleLabel(const ChangesWords::Line &line);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void placeSpinner();

    ChangesWords::Line m_line;
    bool m_open;
    // A callback because the action may rebuild what holds the button, which a signal's
    // sender must not see happen while it emits.
    std::function<void()> m_action;
    bool m_hovering = false;
    ui::MiniSpinner *m_spinner;
};

} // namespace quorvel::views
