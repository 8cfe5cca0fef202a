#pragma once

// The pressable capsule that says in one word, with an elapsed time, what a session is doing:
// a status glyph, the word in the status colour, and an upward chevron. The word is redrawn
// once a second while the pill is on screen (or follows the feed's fixed clock).

#include "Features/Browser/Model/StatusPill.h"
#include "UI/Palette.h"

#include <QAbstractButton>

#include <functional>

namespace quorvel {

class FeedClock;
namespace pane {
class StatusGlyph;
}
namespace ui {
class IconImage;
class Overline;
}

class StatusPill : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 32;
    static constexpr int paddingBelow = 4;

    StatusPill(statusPill::Status status, bool planning, const QString &help, std::function<void()> open,
               QWidget *parent = nullptr);
    void setStatus(const statusPill::Status &status, bool planning);

    const statusPill::Status &status() const { return m_status; }
    bool planning() const { return m_planning; }
    QString shownWord() const;
    statusPill::Tint tint() const { return statusPill::tint(m_status, m_planning); }
    static ui::ThemedColor color(statusPill::Tint tint);
    // The glyph of a status: the session glyph, or the error icon of a live error row.
    pane::StatusGlyph *statusGlyph() const { return m_glyph; }
    ui::IconImage *errorIcon() const { return m_error; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildGlyph();
    void refreshWord();

    statusPill::Status m_status;
    bool m_planning;
    pane::StatusGlyph *m_glyph = nullptr;
    ui::IconImage *m_error = nullptr;
    ui::Overline *m_word;
    ui::IconImage *m_chevron;
    FeedClock *m_clock;
};

} // namespace quorvel
