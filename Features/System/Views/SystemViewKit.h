#pragma once

// Small pieces the recovery screen, the last-run bar and the two sheets share: a label in a
// palette colour and kit font that follows appearance and text-size switches, a rounded card
// and a 1-point rule.

#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QLabel>
#include <QWidget>

#include <optional>

namespace quorvel::systemviews {

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString &text, ui::FontSpec font, ui::ThemedColor color, bool wraps, QWidget *parent = nullptr);
    void setColor(ui::ThemedColor color);

    // A wrapping label asks for the height its text needs at the width it was given, so a
    // layout sized by hints (a sheet, a column) never cuts its last lines.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    ui::FontSpec m_font;
    ui::ThemedColor m_color;
};

// A rounded fill with a 1-point outline, resolved each time it paints.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(qreal radius, ui::ThemedColor fill, std::optional<ui::ThemedColor> line, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_radius;
    ui::ThemedColor m_fill;
    std::optional<ui::ThemedColor> m_line;
};

// A horizontal 1-point line.
class Rule : public QWidget {
    Q_OBJECT
public:
    explicit Rule(ui::ThemedColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ThemedColor m_color;
};

} // namespace quorvel::systemviews
