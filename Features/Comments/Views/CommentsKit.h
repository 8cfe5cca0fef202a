#pragma once

// Small pieces the comment views share: a label in a palette colour that follows the
// appearance, a round badge of initials, a painted icon button, and a plain text button.

#include "Features/Comments/Views/CommentsContext.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>

namespace quorvel::views::commentskit {

class ThemedLabel : public QLabel {
public:
    ThemedLabel(const QString &text, const ui::FontSpec &font, ui::ThemedColor colour, QWidget *parent = nullptr);
    void setColour(ui::ThemedColor colour);
    const ui::ThemedColor &colour() const { return m_colour; }

private:
    void apply();
    ui::ThemedColor m_colour;
};

// Initials centred on a filled circle.
class InitialsBadge : public QWidget {
public:
    InitialsBadge(const QString &text, int side, ui::ThemedColor ink, ui::ThemedColor fill, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    int m_side;
    ui::ThemedColor m_ink;
    ui::ThemedColor m_fill;
};

// An icon in a box that takes clicks over its whole area; an optional circle behind it.
class IconButton : public QAbstractButton {
public:
    IconButton(ui::Iconoir icon, int box, ui::ThemedColor ink, QWidget *parent = nullptr);
    void setColours(ui::ThemedColor ink, std::optional<ui::ThemedColor> circle);
    ui::Iconoir icon() const { return m_icon; }
    QSize sizeHint() const override { return {m_box, m_box}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::Iconoir m_icon;
    int m_box;
    ui::ThemedColor m_ink;
    std::optional<ui::ThemedColor> m_circle;
};

// A plain text button in one font and colour.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString &text, const ui::FontSpec &font, ui::ThemedColor colour, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::FontSpec m_font;
    ui::ThemedColor m_colour;
};

// The side of an icon drawn "by the system font of 10 points, semibold".
constexpr int smallIcon = 11;

// Asks the link's comments client to reopen a thread; a failure's sentence goes to the
// application's comment problem, which outlives the view that asked.
void reopen(CommentsContext *context, MacComments *comments, const QString &token, const QString &thread);

// Runs `f` after every appearance switch while `owner` lives.
void onAppearance(QObject *owner, std::function<void()> f);

} // namespace quorvel::views::commentskit
