#pragma once

// A peer's text in a card: its first lines, and the whole in a sheet on demand.
//
// A prompt's command, a note, a plan, a question or a comment can run to megabytes, and laying
// text out costs time in its length whatever the card shows. The card lays out only the first
// lines (a stated number of lines and of characters), as plain text; a "Show all" button under
// them opens the whole in a read-only plain text view, which lays out only the lines in its
// viewport. A text the caller renders (agent markdown) opens in the caller's own rendering
// instead, with a button that copies its source. The text as given stays whole: the sheet and
// the caller's copy see all of it.

#include "UI/Controls/LinkTextButton.h"
#include "UI/Controls/Sheet.h"
#include "UI/Palette.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvel::ui {

// How much of a text a card lays out: at most `lines` lines and `characters` UTF-16 units.
struct ExcerptLimits {
    int lines = 12;
    int characters = 2000;
};

// The limits of the kit's cards: a card's text, a longer body (a plan), a line of a list.
inline constexpr ExcerptLimits cardExcerpt {12, 2000};
inline constexpr ExcerptLimits bodyExcerpt {24, 4000};

struct Excerpt {
    QString shown;        // the first lines, never ending inside a surrogate pair
    bool cut = false;     // some of the text is not in `shown`
    qsizetype lines = 0;  // the whole text's lines (an empty text has none)
};

// The first lines of `text` within `limits`; reads the text once and copies only what is shown.
// Every kind of line break ends a line (`ui::nextLineBreak`), and `shown` writes each as a line feed.
Excerpt excerptOf(const QString &text, ExcerptLimits limits);

// The words of the button that shows a cut text whole: "Show all 12,400 lines", or, for a text
// of one long line, "Show all 1,048,576 characters".
QString showAllWords(const Excerpt &excerpt, const QString &text);

// The whole of a text in a window-modal sheet: a title, the text, and "Done" (Escape and Ctrl+W
// close it too).
// - A plain text shows in a read-only plain view that is selectable and copyable and lays out
//   only what it shows. The view lays out a block whole once any of it shows, so a very long
//   line is held in blocks of a few thousand characters that wrap as it would; a copy is taken
//   from the text itself.
// - A text the caller renders shows in the view its maker makes of the whole, in a scroll area,
//   with "Copy", which puts the whole source on the clipboard (the rendering's own selection
//   copies what it shows).
class FullTextSheet : public Sheet {
    Q_OBJECT
public:
    // A rendering of the whole text, made into `parent`; what it shows, links and all, is its own.
    using MakeWhole = std::function<QWidget *(const QString &text, QWidget *parent)>;

    // `title` says what the text is ("Command", "Plan"); `font` is the text's own.
    FullTextSheet(QWidget *window, const QString &title, const QString &text, const QFont &font, MakeWhole make = {});

    // The plain view; none when the caller renders the text.
    QPlainTextEdit *textView() const { return m_view; }
    // The caller's rendering, its scroll area and the button that copies the source; none for
    // a plain text.
    QWidget *renderedView() const { return m_rendered; }
    QScrollArea *renderedArea() const { return m_area; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *doneButton() const { return m_done; }

private:
    QPlainTextEdit *m_view = nullptr;
    QWidget *m_rendered = nullptr;
    QScrollArea *m_area = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_done;
};

// Opens the sheet of `text` over the window of `from`; it goes when it closes.
FullTextSheet *openFullText(QWidget *from, const QString &title, const QString &text, const QFont &font,
                            FullTextSheet::MakeWhole make = {});

// The "Show all" button under a view that shows the first lines of `text` itself: link-style
// caption text, reached with Tab, pressed with Space or Return or a click, named for assistive
// tools by what it shows. It opens the sheet of the whole text, rendered by `make` when given.
class ShowAllButton : public LinkTextButton {
    Q_OBJECT
public:
    ShowAllButton(const QString &text, const Excerpt &excerpt, const QString &title, const QFont &font,
                  QWidget *parent = nullptr, FullTextSheet::MakeWhole make = {});
    QSize minimumSizeHint() const override;
    void setTextFont(const QFont &font) { m_font = font; }

    // Opens the sheet (what a press does); the sheet shown, if any.
    void showAll();
    FullTextSheet *sheet() const { return m_sheet; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_text;
    QString m_title;
    QFont m_font;
    FullTextSheet::MakeWhole m_make;
    QPointer<FullTextSheet> m_sheet;
};

// A text's first lines and, when it is cut, the "Show all" button that opens the whole.
// The first lines are a plain, wrapped label by default; a view that renders them (agent
// markdown) gives a maker of its own, which is handed only the first lines, and a maker of the
// whole for the sheet, so that the whole reads as the first lines do.
class TextExcerpt : public QWidget {
    Q_OBJECT
public:
    using MakeFirstLines = std::function<QWidget *(const QString &shown, QWidget *parent)>;

    // `title` names the text in the sheet and in the button's accessible name ("Command").
    TextExcerpt(const QString &text, const QString &title, ExcerptLimits limits = cardExcerpt,
                QWidget *parent = nullptr, MakeFirstLines make = {}, FullTextSheet::MakeWhole whole = {});

    // The whole text, as given.
    const QString &text() const { return m_text; }
    // What the card lays out.
    const QString &shownText() const { return m_excerpt.shown; }
    bool isCut() const { return m_excerpt.cut; }

    // The default label's look: its font, its colour by palette role (applied again at every
    // appearance switch), and whether its words can be selected. Without effect on a view
    // made by a maker of its own, except the font of the sheet.
    void setTextFont(const QFont &font);
    void setTone(ThemedColor color);
    void setSelectable(bool selectable);
    // Words drawn before the first line in a colour of their own (the "$ " of a command); not
    // part of the text, its accessible name or the sheet.
    void setLead(const QString &lead, ThemedColor color);

    // The label of the first lines (none when a maker made them), and the view made.
    QLabel *label() const { return m_label; }
    QWidget *firstLines() const { return m_firstLines; }
    // The button, present only when the text is cut.
    ShowAllButton *showAllButton() const { return m_more; }

    // Opens the sheet with the whole text (what the button does); the sheet shown, if any.
    void showAll();
    FullTextSheet *sheet() const;

private:
    QString m_text;
    QString m_title;
    Excerpt m_excerpt;
    QFont m_font;
    QVBoxLayout *m_column;
    QLabel *m_lead = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_firstLines = nullptr;
    ShowAllButton *m_more = nullptr;
    FullTextSheet::MakeWhole m_whole;
    QPointer<FullTextSheet> m_sheet;
};

} // namespace quorvel::ui
