#include "UI/Controls/TextExcerpt.h"

#include "UI/Controls/CapsuleButton.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace quorvel::ui {

Excerpt excerptOf(const QString &text, ExcerptLimits limits)
{
    Excerpt out;
    if (text.isEmpty())
        return out;
    // Every kind of line break ends a line, as the person reads the text.
    out.lines = lineCount(text);
    // The end of the last line shown, then the character limit over it.
    qsizetype end = text.size();
    qsizetype at = -1;
    qsizetype after = 0;
    for (int i = 0; i < std::max(1, limits.lines); ++i) {
        at = nextLineBreak(text, after);
        if (at < 0)
            break;
        after = at + lineBreakAt(text, at);
    }
    if (at >= 0)
        end = at;
    bool insideLine = false;
    if (end > limits.characters) {
        end = std::max(0, limits.characters);
        if (end > 0 && text.at(end - 1).isHighSurrogate())
            --end;
        insideLine = lineBreakAt(text, end) == 0;
    }
    // What is left after the end is at most the line break that closes the last line.
    out.cut = end < text.size() && end + lineBreakAt(text, end) < text.size();
    // Shown with each break as a line feed: a plain label breaks at nothing else and draws
    // some of the others as boxes.
    out.shown = withLineFeeds(QStringView(text).left(end));
    if (insideLine)
        out.shown += QChar(0x2026);
    return out;
}

QString showAllWords(const Excerpt &excerpt, const QString &text)
{
    const QLocale locale;
    if (excerpt.lines > 1)
        return QStringLiteral("Show all %1 lines").arg(locale.toString(qlonglong(excerpt.lines)));
    return QStringLiteral("Show all %1 characters").arg(locale.toString(qlonglong(text.size())));
}

// ---- the sheet -----------------------------------------------------------------------

namespace {

// The longest line the view gives one block: a block is laid out whole when any of it shows,
// so a line of a megabyte is held in blocks of this size, which wrap as the line would.
constexpr qsizetype kBlockLimit = 4096;

// The whole text in blocks of at most kBlockLimit characters. What is selected is copied from
// the text itself, so the blocks a long line was held in add no line breaks to a copy.
class FullTextView final : public QPlainTextEdit {
public:
    FullTextView(const QString &text, QWidget *parent) : QPlainTextEdit(parent), m_text(text)
    {
        QString shown;
        shown.reserve(text.size() + text.size() / kBlockLimit + 1);
        qsizetype at = 0;
        const qsizetype n = text.size();
        while (true) {
            m_starts.push_back(at);
            qsizetype end = text.indexOf(u'\n', at);
            if (end < 0)
                end = n;
            if (end - at > kBlockLimit) {
                end = at + kBlockLimit;
                if (text.at(end - 1).isHighSurrogate())
                    --end;
                shown += QStringView(text).mid(at, end - at);
                shown += u'\n';
                at = end;
                continue;
            }
            shown += QStringView(text).mid(at, end - at);
            if (end >= n)
                break;
            shown += u'\n';
            at = end + 1;
        }
        setUndoRedoEnabled(false);
        setPlainText(shown);
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        if (!cursor.hasSelection())
            return QPlainTextEdit::createMimeDataFromSelection();
        const qsizetype from = original(cursor.selectionStart());
        const qsizetype to = original(cursor.selectionEnd());
        auto *data = new QMimeData;
        data->setText(m_text.mid(from, to - from));
        return data;
    }

private:
    // The offset in the text of a position in the document.
    qsizetype original(int position) const
    {
        const QTextBlock block = document()->findBlock(position);
        const int index = block.blockNumber();
        if (index < 0 || size_t(index) >= m_starts.size())
            return m_text.size();
        return std::min(m_text.size(), m_starts[size_t(index)] + (position - block.position()));
    }

    QString m_text;
    std::vector<qsizetype> m_starts;
};

} // namespace

FullTextSheet::FullTextSheet(QWidget *window, const QString &title, const QString &text, const QFont &font, MakeWhole make)
    : Sheet(window)
{
    setObjectName(QStringLiteral("full-text-sheet"));
    setWindowTitle(title);
    setAccessibleName(title);
    setThemedColor(this, QPalette::Window, Palette::raised);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Typography::bodyStrong.font());
    setThemedColor(heading, QPalette::WindowText, Palette::ink);
    column->addWidget(heading);

    QWidget *focus = nullptr;
    if (make) {
        // The caller's rendering of the whole, as wide as the sheet, scrolled up and down.
        m_area = new QScrollArea(this);
        m_area->setObjectName(QStringLiteral("full-text-rendered"));
        m_area->setAccessibleName(title);
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(true);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setFocusPolicy(Qt::StrongFocus);
        auto *page = new QWidget;
        page->setAutoFillBackground(true);
        setThemedColors(page, {{QPalette::Window, Palette::sunken}, {QPalette::WindowText, Palette::ink}});
        auto *inner = new QVBoxLayout(page);
        inner->setContentsMargins(12, 10, 12, 10);
        m_rendered = make(text, page);
        m_rendered->setFont(font);
        inner->addWidget(m_rendered);
        inner->addStretch(1);
        m_area->setWidget(page);
        column->addWidget(m_area, 1);
        focus = m_area;
    } else {
        auto *view = new FullTextView(text, this);
        m_view = view;
        m_view->setObjectName(QStringLiteral("full-text"));
        m_view->setAccessibleName(title);
        m_view->setFont(font);
        m_view->setReadOnly(true);
        m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_view->setUndoRedoEnabled(false);
        m_view->setFrameShape(QFrame::NoFrame);
        // Long lines wrap anywhere once no word boundary is left, so nothing needs a sideways scroll.
        m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setThemedColors(m_view, {{QPalette::Base, Palette::sunken}, {QPalette::Text, Palette::ink}});
        column->addWidget(m_view, 1);
        focus = m_view;
    }

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (make) {
        // The source as written, whatever part of the rendering is selected.
        auto *copy = new CapsuleButton(QStringLiteral("Copy"), {CapsuleButtonStyle::Kind::secondary, false}, this);
        copy->setObjectName(QStringLiteral("full-text-copy"));
        copy->setAccessibleName(QStringLiteral("Copy"));
        copy->setAutoDefault(false);
        connect(copy, &QAbstractButton::clicked, this, [copy, text] {
            QGuiApplication::clipboard()->setText(text);
            copy->setText(QStringLiteral("Copied"));
            QTimer::singleShot(1500, copy, [copy] { copy->setText(QStringLiteral("Copy")); });
        });
        row->addWidget(copy);
        m_copy = copy;
    }
    auto *done = new CapsuleButton(QStringLiteral("Done"), {CapsuleButtonStyle::Kind::primary, false}, this);
    done->setObjectName(QStringLiteral("full-text-done"));
    done->setAccessibleName(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    row->addWidget(done);
    column->addLayout(row);
    m_done = done;

    // Most of the window, never beyond its screen.
    QSize size(720, 560);
    if (QWidget *owner = parentWidget()) {
        size = owner->size() * 0.8;
        if (const QScreen *screen = owner->screen())
            size = size.boundedTo(screen->availableSize());
    }
    resize(size.expandedTo(QSize(420, 300)));
    // Closed as a window is closed, whatever inside it has the keyboard.
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QDialog::reject);
    focus->setFocus(Qt::OtherFocusReason);
}

// ---- the button ----------------------------------------------------------------------

FullTextSheet *openFullText(QWidget *from, const QString &title, const QString &text, const QFont &font,
                            FullTextSheet::MakeWhole make)
{
    auto *sheet = new FullTextSheet(from, title, text, font, std::move(make));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    return sheet;
}

namespace {

// The sheet already open for the text raised, else a new one opened over `from`.
void showWhole(QPointer<FullTextSheet> &sheet, QWidget *from, const QString &title, const QString &text, const QFont &font,
               const FullTextSheet::MakeWhole &make)
{
    if (sheet && sheet->isVisible())
        sheet->raise();
    else
        sheet = openFullText(from, title, text, font, make);
}

} // namespace

ShowAllButton::ShowAllButton(const QString &text, const Excerpt &excerpt, const QString &title, const QFont &font, QWidget *parent,
                             FullTextSheet::MakeWhole make)
    : LinkTextButton(showAllWords(excerpt, text), Palette::blueText, parent), m_text(text), m_title(title), m_font(font),
      m_make(std::move(make))
{
    setObjectName(QStringLiteral("show-all"));
    setAccessibleName(this->text());
    setAccessibleDescription(title);
    connect(this, &QAbstractButton::clicked, this, &ShowAllButton::showAll);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize ShowAllButton::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 40), sizeHint().height()};
}

void ShowAllButton::showAll()
{
    showWhole(m_sheet, this, m_title, m_text, m_font, m_make);
}

void ShowAllButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- the excerpt ---------------------------------------------------------------------

TextExcerpt::TextExcerpt(const QString &text, const QString &title, ExcerptLimits limits, QWidget *parent, MakeFirstLines make,
                         FullTextSheet::MakeWhole whole)
    : QWidget(parent), m_text(text), m_title(title), m_excerpt(excerptOf(text, limits)), m_font(font()), m_whole(std::move(whole))
{
    setObjectName(QStringLiteral("text-excerpt"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (make) {
        m_firstLines = make(m_excerpt.shown, this);
    } else {
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setText(m_excerpt.shown);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A word longer than the card is clipped at its edge, not allowed to widen the card;
        // the sheet shows it whole.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        m_label->setSizePolicy(policy);
        m_firstLines = m_label;
    }
    row->addWidget(m_firstLines, 1);
    m_column->addLayout(row);
    if (m_excerpt.cut) {
        m_more = new ShowAllButton(m_text, m_excerpt, m_title, m_font, this, m_whole);
        m_column->addWidget(m_more, 0, Qt::AlignLeft);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextExcerpt::setTextFont(const QFont &font)
{
    m_font = font;
    if (m_more)
        m_more->setTextFont(font);
    if (m_label)
        m_label->setFont(font);
    if (m_lead)
        m_lead->setFont(font);
}

void TextExcerpt::setTone(ThemedColor color)
{
    if (m_label)
        setThemedColor(m_label, QPalette::WindowText, std::move(color));
}

void TextExcerpt::setSelectable(bool selectable)
{
    if (!m_label)
        return;
    m_label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction);
    // Selectable by keyboard, it takes the focus: named by what it shows.
    if (selectable && m_label->accessibleName().isEmpty())
        m_label->setAccessibleName(m_excerpt.shown);
}

void TextExcerpt::setLead(const QString &lead, ThemedColor color)
{
    if (!m_lead) {
        m_lead = new QLabel(this);
        m_lead->setTextFormat(Qt::PlainText);
        m_lead->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_lead->setFont(m_font);
        if (auto *row = qobject_cast<QHBoxLayout *>(m_column->itemAt(0)->layout()))
            row->insertWidget(0, m_lead, 0, Qt::AlignTop);
    }
    m_lead->setText(lead);
    setThemedColor(m_lead, QPalette::WindowText, std::move(color));
}

void TextExcerpt::showAll()
{
    if (m_more)
        m_more->showAll();
    else
        showWhole(m_sheet, this, m_title, m_text, m_font, m_whole);
}

FullTextSheet *TextExcerpt::sheet() const
{
    return m_more ? m_more->sheet() : m_sheet.data();
}

} // namespace quorvel::ui
