#pragma once

// A keyboard shortcut drawn as a row of key caps, one cap per symbol, in the order given.
// Symbols are shown with their Linux key names: the modifier symbols of the keymap become
// "Ctrl", "Alt", "Shift" and "Super", and the named keys "Enter", "Tab", "Esc" and
// "Backspace"; every other symbol (letters, arrows, "Space", F1 to F12, "1–9") stays.

#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace quorvel::ui {

class Keycaps : public QWidget {
    Q_OBJECT
public:
    enum class Style { normal, changed, fixed };

    Keycaps(QStringList glyphs, Style style = Style::normal, QWidget *parent = nullptr);

    QStringList glyphs() const { return m_glyphs; }
    void setGlyphs(QStringList glyphs);
    Style style() const { return m_style; }
    void setStyle(Style style);

    // The text a cap shows for a symbol.
    static QString linuxName(const QString &glyph);
    // What the row reads as: the key names joined the Linux way ("Ctrl+Shift+K").
    static QString accessibleLabel(const QStringList &glyphs);

    // The caps' rectangles, left to right.
    QList<QRectF> capRects() const;

    static constexpr qreal spacing = 2;
    static constexpr qreal sideInset = 4;
    static constexpr qreal minimumSide = 20;
    static constexpr qreal cornerRadius = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QFont capFont() const;

    QStringList m_glyphs;
    Style m_style;
};

} // namespace quorvel::ui
