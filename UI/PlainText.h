#pragma once

// Text the application did not write (from a service, a paired computer, a program's output)
// is shown as typed. Qt guesses the format of tool tips and, unless told, of labels and message
// boxes: text that looks like markup is rendered, and an image in it is read from disk on the
// spot. Labels are given Qt::PlainText where they are made; tips and message boxes go through
// these helpers.

#include <QMessageBox>
#include <QString>
#include <QStringView>

namespace quorvel::ui {

// Line breaks as a person reads them: LF, CR, CR LF (one break), VT, FF, NEL, U+2028 and
// U+2029. Qt's plain views break only at some of them and draw the others as boxes, so every
// view that counts, cuts or lays out lines finds them here.
bool isLineBreak(QChar c);
// The length of the line break that starts at `at` (2 for CR LF, else 1), or 0 when none does.
qsizetype lineBreakAt(QStringView text, qsizetype at);
// Where the first line break at or after `from` starts, or -1.
qsizetype nextLineBreak(QStringView text, qsizetype from = 0);
// The lines of `text`: none for an empty text, and a break that ends the text opens no line.
qsizetype lineCount(QStringView text);
// `text` with every line break written as LF, for a view to show; what is copied or sent is
// the text as it was.
QString withLineFeeds(QStringView text);

// `text` with each invisible control that can change how it reads (the bidirectional embeddings,
// overrides and isolates, U+202A to U+202E and U+2066 to U+2069, and the zero-width ones, U+200B to
// U+200F, U+2060 and U+FEFF) written out as a visible mark, "⟨U+202E⟩", for text a person is
// asked to approve: what they read is then what runs. Only what is shown is marked; what is sent
// stays the text itself.
QString showingControls(const QString &text);

// `text` as a tip that shows it literally. A text Qt would take for markup is escaped, in a
// paragraph that keeps its spaces and line breaks so that it looks as a plain tip does; any
// other text (an empty one too) comes back as it is.
QString plainTip(const QString &text);
// `text` as a tip that shows it literally and wraps, its line breaks as line breaks: for a
// text that may be longer than one line of the screen.
QString wrappedPlainTip(const QString &text);

// A message box whose text and informative text are plain and whose links never open, in the
// kit's alert look (`lookAsAlert`: the icon is not drawn); the arguments are QMessageBox's own.
// A title that says more than the application's name is the box's heading too (the window
// manager may cut or hide a title), with `text` as the informative text under it.
QMessageBox *plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                             QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget *parent = nullptr);

// The box's informative text, plain: Qt makes the informative label with a guessed format
// whatever the box's own text format is. Under a heading taken from the title it follows the
// box's text.
void setPlainInformativeText(QMessageBox *box, const QString &text);

} // namespace quorvel::ui
