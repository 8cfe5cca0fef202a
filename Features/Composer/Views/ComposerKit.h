#pragma once

// Small widgets the composer and the prompt views share: a label that keeps its palette
// colour across appearance switches, a rounded frame drawn from palette colours, an icon
// button, and the flow layout that wraps chips into rows.

#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel::views {

// A label in one palette colour, given again at every appearance switch.
class ToneLabel : public ui::ElidedLabel {
    Q_OBJECT
public:
    ToneLabel(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent = nullptr);
    void setTone(ui::ThemedColor color);
    ui::ThemedColor tone() const { return m_color; }
    // Cut in the middle or at the end to the label's width, on one line.
    void setElide(std::optional<Qt::TextElideMode> mode);
    void setFullText(const QString &text) { setText(text); }
    const QString &fullText() const { return text(); }

private:
    ui::ThemedColor m_color;
};

// Selectable or rich text in one palette colour: a plain label, for the popovers' details.
class ToneText : public QLabel {
    Q_OBJECT
public:
    ToneText(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent = nullptr);

private:
    ui::ThemedColor m_color;
};

// Overline text: upper-cased, semibold 10 points, letter spacing 0.5.
ToneLabel *overline(const QString &text, ui::ThemedColor color, QWidget *parent = nullptr);

// A rounded rectangle filled and outlined in palette colours, behind its children.
class RoundedFrame : public QWidget {
    Q_OBJECT
public:
    RoundedFrame(qreal radius, ui::ThemedColor fill, ui::ThemedColor outline, QWidget *parent = nullptr);
    void setFill(ui::ThemedColor fill);
    void setOutline(ui::ThemedColor outline, qreal width = 1);
    void setRadius(qreal radius);
    ui::ThemedColor fill() const { return m_fill; }
    ui::ThemedColor outline() const { return m_outline; }
    qreal outlineWidth() const { return m_width; }
    // A dashed outline: dash and gap lengths.
    void setDashes(std::optional<std::pair<qreal, qreal>> dashes);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    ui::ThemedColor m_fill;
    ui::ThemedColor m_outline;
    qreal m_width = 1;
    std::optional<std::pair<qreal, qreal>> m_dashes;
};

// A plain button that draws one icon centred in a fixed square, optionally on a disc.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(ui::Iconoir icon, qreal iconSize, qreal side, QWidget *parent = nullptr);
    void setIconColor(ui::ThemedColor color) { m_color = color; update(); }
    void setDisc(std::optional<ui::ThemedColor> fill, std::optional<ui::ThemedColor> border = std::nullopt);
    void setIconoir(ui::Iconoir icon) { m_icon = icon; update(); }
    ui::Iconoir iconoir() const { return m_icon; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::Iconoir m_icon;
    qreal m_iconSize;
    qreal m_side;
    ui::ThemedColor m_color;
    std::optional<ui::ThemedColor> m_disc;
    std::optional<ui::ThemedColor> m_discBorder;
};

// Children left to right, wrapped into rows; 8 points between neighbours and between rows.
// Each child keeps its ideal size; one wider than the row gets a row of its own.
class FlowLayout : public QLayout {
public:
    static constexpr int kGap = 8;
    explicit FlowLayout(QWidget *parent = nullptr, int gap = kGap);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The rows packed for a maximum width (none: one row), as lists of item indexes.
    struct Row {
        std::vector<int> indices;
        int width = 0;
        int height = 0;
    };
    static std::vector<Row> pack(const std::vector<QSize> &sizes, std::optional<int> maxWidth, int gap = kGap);
    void clear();

private:
    std::vector<QSize> sizes() const;
    int place(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_gap;
};

// The icon that stands for a symbol name of the platform.
ui::Iconoir symbolIcon(const QString &symbol);

// Deletes every item and widget of a layout.
void clearLayout(QLayout *layout);

} // namespace quorvel::views
