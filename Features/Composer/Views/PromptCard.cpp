/*
 * Builds the card that shows an agent's prompt and gathers the user's answer. PanePromptCard picks
 * a body by the prompt's kind; for questions, each option list and text field writes to a shared
 * PromptDraft and then redraws from it, and the draft decides whether the primary button is
 * enabled. OptionList makes a limited number of rows and hands them from option to option while it
 * scrolls, so an option's index and its row are tied only through m_bound. Clicks and keys end in
 * allow or deny, which emit `answered`.
 */
#include "Features/Composer/Views/PromptCard.h"

#include "Features/Plans/Model/PlanMarkdown.h"

#include "Features/Composer/Views/PromptTexts.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Protocol/Characters.h"
#include "Protocol/SessionTexts.h"
#include "UI/Appearance.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/CheckMark.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/FieldFocusRing.h"
#include "UI/Controls/LinkTextButton.h"
#include "UI/Controls/OffscreenReport.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Glass.h"
#include "UI/PlainText.h"
#include "UI/ScrollBarStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel::views {

using namespace ui;

namespace {

QString trimmed(const QString &s)
{
    return s.trimmed();
}

// The card's button row: the link on the left and the buttons at the right on one line while
// they fit; in a narrower card the link takes a line of its own above the buttons, so that
// no button ever lies outside the card.
class PromptButtonsLayout : public QLayout {
public:
    explicit PromptButtonsLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~PromptButtonsLayout() override
    {
        // A layout owns its items. takeAt gives null once the list is empty, which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    // The first item added is the link when `hasLink`.
    void setHasLink(bool hasLink) { m_hasLink = hasLink; }

    // Order matters: link() and buttons() tell the link from the buttons by position alone, so
    // with setHasLink(true) the link has to be added before any button.
    void addItem(QLayoutItem *item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same arithmetic that setGeometry uses, so the height promised and the
    // height used cannot drift apart.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        // Spacing is added only once a width has been summed, so n items get n - 1 gaps.
        for (QLayoutItem *item : visible()) {
            w += item->sizeHint().width() + (w ? spacing() : 0);
            h = qMax(h, item->sizeHint().height());
        }
        return {w, h};
    }
    // As narrow as the buttons; the height is the height for the width given.
    QSize minimumSize() const override
    {
        int w = 0;
        int h = 0;
        for (QLayoutItem *item : buttons()) {
            w += item->sizeHint().width() + (w ? spacing() : 0);
            h = qMax(h, item->sizeHint().height());
        }
        return {w, h};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    QLayoutItem *link() const
    {
        // A hidden widget's item counts as empty, so when the card hides the link, the row is laid
        // out as if there were none and the link's line closes up.
        QLayoutItem *item = m_hasLink ? m_items.value(0) : nullptr;
        return item && !item->isEmpty() ? item : nullptr;
    }
    QList<QLayoutItem *> buttons() const
    {
        QList<QLayoutItem *> out;
        for (int i = m_hasLink ? 1 : 0; i < m_items.size(); ++i)
            if (!m_items[i]->isEmpty())
                out << m_items[i];
        return out;
    }
    QList<QLayoutItem *> visible() const
    {
        QList<QLayoutItem *> out = buttons();
        if (QLayoutItem *l = link())
            out.prepend(l);
        return out;
    }
    // Places the items in `rect` when `place`; the height they take.
    int arrange(const QRect &rect, bool place) const
    {
        // With spacing 8, a link of 200 by 20 and buttons 60 and 90 wide, 32 high, the buttons
        // take 60 + 8 + 90 = 158 and one line needs 200 + 8 + 158 = 366. At 366 or wider the
        // height is 32; at 300 the link goes above and the height is 20 + 8 + 32 = 60.
        const QList<QLayoutItem *> row = buttons();
        int buttonsWidth = 0;
        int buttonsHeight = 0;
        for (QLayoutItem *item : row) {
            buttonsWidth += item->sizeHint().width() + (buttonsWidth ? spacing() : 0);
            buttonsHeight = qMax(buttonsHeight, item->sizeHint().height());
        }
        QLayoutItem *l = link();
        // Without a link this is Qt's invalid size, -1 by -1. It does no harm: `oneLine` tests for
        // the missing link first, and qMax drops the negative height.
        const QSize linkSize = l ? l->sizeHint() : QSize();
        const bool oneLine = !l || linkSize.width() + spacing() + buttonsWidth <= rect.width();
        const int lineHeight = oneLine ? qMax(buttonsHeight, linkSize.height()) : buttonsHeight;
        int top = rect.top();
        if (l) {
            const int h = oneLine ? lineHeight : linkSize.height();
            // On its own line the link is cut to the row's width; on a shared line it is known to
            // fit.
            const int w = oneLine ? linkSize.width() : qMin(linkSize.width(), rect.width());
            if (place)
                l->setGeometry(QRect(rect.left(), top + (h - linkSize.height()) / 2, w, linkSize.height()));
            if (!oneLine)
                top += h + spacing();
        }
        // The buttons are pushed to the right edge. If they are wider than the row, the offset
        // stops at 0, so the first button still starts at the left edge.
        int x = rect.left() + qMax(0, rect.width() - buttonsWidth);
        for (QLayoutItem *item : row) {
            const QSize s = item->sizeHint();
            if (place)
                item->setGeometry(QRect(x, top + (lineHeight - s.height()) / 2, s.width(), s.height()));
            x += s.width() + spacing();
        }
        return top - rect.top() + lineHeight;
    }

    QList<QLayoutItem *> m_items;
    bool m_hasLink = false;
};

// The icon of the card's header, on a small rounded tile.
class IconTile : public QWidget {
public:
    IconTile(Iconoir icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(path, QColor(Palette::line.current()));
        p.setPen(QPen(QColor(Palette::lineStrong.current()), 1));
        p.drawPath(path);
        // 13 * 4 / 3 is about 17.33, which leaves about 5.33 on each side of the 28 tile.
        const qreal side = 13.0 * 4 / 3;
        icons::paint(p, m_icon, QRectF((28 - side) / 2, (28 - side) / 2, side, side), Palette::gold.color(),
                     icons::strokeWidthForWeight(QFont::DemiBold));
    }

private:
    Iconoir m_icon;
};

// The one-line field of a question's own answer, on plain glass.
QWidget *typedAnswerField(QLineEdit **field, const QString &placeholder, QWidget *parent)
{
    // The glass surface is returned for the caller's layout, while the line edit inside it comes
    // back through `field`. Both belong to `parent` through the widget tree.
    auto *surface = new GlassSurface(GlassTone::plain, GlassShape::roundedRect(12), false, parent);
    auto *layout = new QHBoxLayout(surface);
    layout->setContentsMargins(14, 0, 14, 0);
    auto *edit = new QLineEdit(surface);
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setFont(Typography::body.font());
    // The system's focus ring is turned off because FieldFocusRingView draws one on the rounded
    // edge; the transparent base below lets the glass show through the field.
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(clear);
    layout->addWidget(edit);
    surface->setMinimumHeight(44);
    // The field's own gold outline while it has the keyboard, on its rounded edge.
    new FieldFocusRingView(surface, 12);
    *field = edit;
    return surface;
}

} // namespace

// ---- PromptOptionRow -------------------------------------------------------------------------

namespace {

// How much of an option's description its row shows: its first lines, each on one line.
constexpr ExcerptLimits kDescriptionExcerpt {3, 1000};

// How high `lines` lines of a description are, measured as a wrapped label measures them.
int descriptionHeight(const QFont &font, int lines)
{
    // No lines take no height, where the sample below would still measure one.
    if (lines <= 0)
        return 0;
    // For three lines the sample is "X\nX\nX": the text itself does not matter, just the number of
    // breaks, since each line is elided and does not wrap.
    QString sample = QStringLiteral("X");
    for (int i = 1; i < lines; ++i)
        sample += QStringLiteral("\nX");
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, sample).height();
}

} // namespace

// The first lines of an option's description, each elided at the row's edge.
class OptionDescription : public QWidget {
public:
    explicit OptionDescription(QWidget *parent) : QWidget(parent)
    {
        setFont(Typography::caption.font());
        setThemedColor(this, QPalette::WindowText, Palette::inkSecondary);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // As wide as the row gives it: a long line is elided, never widens the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Replaces the text and hides the widget when there is none, so an option without a
    // description takes no room in the row. The height may change with it, hence updateGeometry.
    void setDescription(const std::optional<QString> &description)
    {
        m_lines.clear();
        m_cut = false;
        if (description && !description->isEmpty()) {
            const Excerpt excerpt = excerptOf(*description, kDescriptionExcerpt);
            // Splitting gives at least one entry, even for an empty string, so back() below is
            // valid.
            m_lines = excerpt.shown.split(u'\n');
            m_cut = excerpt.cut;
            // More lines follow the last one shown: it ends in an ellipsis too.
            if (m_cut && !m_lines.back().endsWith(QChar(0x2026)))
                m_lines.back() += QChar(0x2026);
        }
        // One fresh ElidedText per line. shown() and showsWhole() index both lists together, so
        // the lengths have to stay equal.
        m_elided.assign(size_t(m_lines.size()), ElidedText());
        setVisible(!m_lines.isEmpty());
        updateGeometry();
        update();
    }

    // The lines as drawn at the current width.
    QStringList shown() const
    {
        QStringList out;
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            out << m_elided[size_t(i)].elided(m_lines[i], font(), width());
        return out;
    }
    // False if the excerpt dropped text or if a line is elided at the current width, so the answer
    // can change when the row is resized.
    bool showsWhole() const
    {
        if (m_cut)
            return false;
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            if (m_elided[size_t(i)].elided(m_lines[i], font(), width()) != m_lines[i])
                return false;
        return true;
    }

    // The width is that of the longest line before eliding. The height depends on the number of
    // lines alone, so a narrower row does not change it.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int w = 0;
        for (const QString &line : m_lines)
            w = std::max(w, fm.horizontalAdvance(displayCut(line)));
        return {w, descriptionHeight(font(), int(m_lines.size()))};
    }
    // Zero width lets the row squeeze the text as far as it likes; the lines are then elided.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Each line already fits: drawn together, as a label draws its lines.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown().join(u'\n'));
    }

private:
    QStringList m_lines;
    bool m_cut = false;
    // Mutable so that the const shown() and showsWhole() can work with it.
    mutable std::vector<ElidedText> m_elided;
};

PromptOptionRow::PromptOptionRow(Prompt::Option option, bool isMultiple, QWidget *parent)
    : QAbstractButton(parent), m_multiple(isMultiple)
{
    // Reached with Tab, while a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Checkable only so that assistive tools read the chosen state; the draft decides it.
    setCheckable(true);
    auto *column = new QVBoxLayout(this);
    // The left margin, 12 + 17 + 10 = 39, keeps the text clear of the mark that paintEvent draws
    // between x = 13 and x = 28.
    column->setContentsMargins(12 + 17 + 10, 10, 12, 10);
    column->setSpacing(2);
    m_label = new ToneLabel(QString(), Palette::ink, Typography::bodyStrong.font(), this);
    m_label->setWordWrap(true);
    // Like the description, the label lets the mouse through, so a press or hover on the text
    // counts as one on the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_label);
    m_description = new OptionDescription(this);
    column->addWidget(m_description);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setOption(std::move(option));
}

// Gives the row another option's words; OptionList uses it to reuse rows and to measure. The
// chosen state is left as it was, so whoever hands the row on has to call setChosen as well.
void PromptOptionRow::setOption(Prompt::Option option)
{
    m_option = std::move(option);
    setAccessibleName(m_option.label);
    setAccessibleDescription(m_option.description.value_or(QString()));
    m_label->setText(withLineFeeds(m_option.label));
    m_description->setDescription(m_option.description);
    updateGeometry();
    update();
}

QStringList PromptOptionRow::shownDescription() const
{
    return m_description->shown();
}

bool PromptOptionRow::showsWholeDescription() const
{
    return m_description->showsWhole();
}

bool PromptOptionRow::event(QEvent *event)
{
    // The whole description in the tip, only when the row does not show it whole.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (m_option.description && !m_description->showsWhole())
            QToolTip::showText(help->globalPos(), wrappedPlainTip(*m_option.description), this);
        else
            QToolTip::hideText();
        // Handled in both cases, so the tip event does not go on to the base class.
        return true;
    }
    return QAbstractButton::event(event);
}

void PromptOptionRow::setChosen(bool chosen)
{
    // A click toggles the check on its own; the draft's answer puts it right.
    if (isChecked() != chosen)
        setChecked(chosen);
    // Comes after the check is put right, not before. If a click unchecks a row that the draft
    // still holds as chosen, m_chosen already equals `chosen`; returning earlier would leave the
    // button's check wrong for assistive tools.
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize PromptOptionRow::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QSize(0, 44));
}

// Fixed rather than taken from the layout, so that a long label wraps instead of forcing the card
// wider.
QSize PromptOptionRow::minimumSizeHint() const
{
    return {120, 44};
}

// The label wraps, so the height follows the width, with the same floor of 44 as the other sizes.
int PromptOptionRow::heightForWidth(int width) const
{
    return qMax(44, layout()->heightForWidth(width));
}

void PromptOptionRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void PromptOptionRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void PromptOptionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const GlassShape shape = GlassShape::roundedRect(12);
    paintGlass(p, r, shape, GlassTone::plain, glass::environmentOf(this), EffectiveAppearance::current(), true,
               GlassPointer {m_hover, isDown()});
    // The chosen look takes precedence: a row that is both chosen and focused shows the chosen
    // border and no focus ring.
    if (m_chosen) {
        const QPainterPath path = shape.path(r);
        p.fillPath(path, Palette::gold.opacity(0.08));
        p.setPen(QPen(Palette::gold.color(), 1.5));
        p.drawPath(shape.path(r, 0.75));
    } else if (hasFocus()) {
        // The keyboard is here: a thin ring, lighter than the chosen one.
        p.setPen(QPen(Palette::gold.color(), 1));
        p.drawPath(shape.path(r, 0.5));
    }
    // The mark, level with the label's first line.
    const QColor tint = m_chosen ? Palette::gold.color() : QColor(Palette::inkFaint.current());
    const qreal side = 15;
    // Centres the 15 high mark on one line of label text: with the label at 10 and a font height
    // of 19, the top is 10 + (19 - 15) / 2 = 12. A label that wraps does not pull the mark down.
    const qreal top = m_label->geometry().top() + (m_label->fontMetrics().height() - side) / 2;
    // The mark is 15 wide in the 17 set aside for it, so 1 is left on either side.
    const QRectF box(12 + 1, top, side, side);
    p.setPen(QPen(tint, 1.6));
    p.setBrush(Qt::NoBrush);
    // A square says that several options may be chosen, a circle that the choice is single.
    if (m_multiple) {
        ui::paintCheckSquare(p, box, m_chosen, tint);
    } else {
        p.drawEllipse(box.adjusted(0.8, 0.8, -0.8, -0.8));
        if (m_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawEllipse(box.center(), side / 4.2, side / 4.2);
        }
    }
}

// ---- OptionList ------------------------------------------------------------------------------

namespace {

// Between two options, as between the items of a question.
constexpr int kOptionSpacing = 8;
// What the rows leave at their right for the scroll bar while the column scrolls.
constexpr int kBarRoom = ScrollBarStyle::extent + 2;
// The rows a column makes: as many as its most height shows, and one cut at either end.
constexpr int kRowsMade = (OptionList::kMaximumHeight + 44 + kOptionSpacing - 1) / (44 + kOptionSpacing) + 2;

// The lines of a description a row shows, counted no further than it shows them.
int descriptionLines(const std::optional<QString> &description)
{
    // Has to agree with the number of lines the row really shows, since estimate() turns it into a
    // height.
    if (!description || description->isEmpty())
        return 0;
    int lines = 1;
    qsizetype at = nextLineBreak(*description, 0);
    while (at >= 0 && lines < kDescriptionExcerpt.lines) {
        // A break at the very end starts no new line: "a\nb\n" counts as 2, because after the
        // second break nothing is left.
        const qsizetype after = at + lineBreakAt(*description, at);
        if (after >= description->size())
            break;
        ++lines;
        at = nextLineBreak(*description, after);
    }
    return lines;
}

} // namespace

// Makes at most kRowsMade rows however many options there are, plus one hidden row for measuring.
// Row i shows option m_bound[i], or nothing at -1; place() decides which. The options are copied,
// and `choose` gets an index into them.
OptionList::OptionList(const std::vector<Prompt::Option> &options, bool isMultiple, std::function<void(int)> choose, QWidget *parent)
    : QWidget(parent), m_options(options), m_multiple(isMultiple), m_choose(std::move(choose))
{
    setObjectName(QStringLiteral("prompt-options"));
    setAccessibleName(QStringLiteral("Options"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumHeight(kMaximumHeight);

    // -1 marks a height not measured yet; measure() fills it when asked.
    m_heights.assign(m_options.size(), -1);
    m_descriptionLines.reserve(m_options.size());
    // Counted once here, so that estimating the tops of a long list does not scan the descriptions
    // again.
    for (const Prompt::Option &o : m_options)
        m_descriptionLines.push_back(quint8(descriptionLines(o.description)));

    // Made before the rows, never shown, out of the keyboard's way.
    m_measurer = new PromptOptionRow(Prompt::Option {}, m_multiple, this);
    m_measurer->setFocusPolicy(Qt::NoFocus);
    m_measurer->hide();

    const int made = std::min(int(m_options.size()), kRowsMade);
    for (int i = 0; i < made; ++i) {
        auto *row = new PromptOptionRow(m_options[size_t(i)], m_multiple, this);
        row->setObjectName(QStringLiteral("prompt-option"));
        // The filter sees the row's focus and arrow keys, which the list needs for scrolling.
        row->installEventFilter(this);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            // Looked up at the time of the click, because the row may show another option by then
            // than the one it was made with.
            const int index = indexOf(row);
            if (index >= 0)
                m_choose(index);
        });
        // m_rows and m_bound grow together; the same position in both means the same row.
        m_rows.push_back(row);
        m_bound.push_back(i);
    }

    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("prompt-options-scroll"));
    m_bar->setAccessibleName(QStringLiteral("Options"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->hide();
    // Scrolling by any means ends here: the bar holds the position and place() puts the rows where
    // it says.
    connect(m_bar, &QScrollBar::valueChanged, this, [this] { place(); });
    computeTops();
}

// Null when no row shows the option at present, which is normal in a list that scrolls. The test
// of `index` keeps -1 from matching a row that shows nothing.
PromptOptionRow *OptionList::rowAt(int index) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_bound[i] == index && index >= 0)
            return m_rows[i];
    return nullptr;
}

// Searches the rows in use, not the options, so an option scrolled out of view gives null. With
// equal labels the first row that matches is returned.
PromptOptionRow *OptionList::rowFor(const QString &label) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_bound[i] >= 0 && m_options[size_t(m_bound[i])].label == label)
            return m_rows[i];
    return nullptr;
}

// -1 means either a button that is not one of the rows or a row that shows no option now.
int OptionList::indexOf(const QAbstractButton *row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == row)
            return m_bound[i];
    return -1;
}

// The function is kept as well as called, since place() asks it again for each row it hands on.
// Whatever it captures therefore has to stay valid as long as the list may lay out. Options are
// told apart by label, so equal labels show the same state.
void OptionList::refresh(const std::function<bool(const QString &)> &isChosen)
{
    m_isChosen = isChosen;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_bound[i] >= 0)
            m_rows[i]->setChosen(m_isChosen(m_options[size_t(m_bound[i])].label));
}

// At least 1, so a list that has no width yet does not measure rows at zero or less.
int OptionList::rowWidth(int width, bool scrolls) const
{
    return std::max(1, scrolls ? width - kBarRoom : width);
}

// Heights are kept for one width at a time; asking with another width throws them all away.
// Callers that go on to read m_heights directly have to measure at the width they mean first.
int OptionList::measure(int index, int width) const
{
    if (m_heightsWidth != width) {
        std::fill(m_heights.begin(), m_heights.end(), -1);
        m_heightsWidth = width;
    }
    int &height = m_heights[size_t(index)];
    if (height < 0) {
        // The row that shows it, when one does, else the measurer given its words.
        PromptOptionRow *row = rowAt(index);
        if (!row) {
            // The measurer is given the words anew each time, so it can stand in for any option
            // without disturbing a visible row.
            m_measurer->setOption(m_options[size_t(index)]);
            row = m_measurer;
        }
        height = row->heightForWidth(width);
    }
    return height;
}

// Lets the tops of a long list be worked out without laying out every option. A measured height is
// used when there is one, else a guess that measuring replaces once the option comes into view.
int OptionList::estimate(int index) const
{
    if (m_heightsWidth >= 0 && m_heights[size_t(index)] >= 0)
        return m_heights[size_t(index)];
    // A label of one line and the description's lines.
    static const int label = descriptionHeight(Typography::bodyStrong.font(), 1);
    // Indexed by the number of lines, 0 to 3, and worked out once, on the first call.
    static const int described[] = {0, descriptionHeight(Typography::caption.font(), 1), descriptionHeight(Typography::caption.font(), 2),
                                    descriptionHeight(Typography::caption.font(), 3)};
    static_assert(kDescriptionExcerpt.lines == 3, "an estimate for each number of lines a row shows");
    const int lines = std::min<int>(m_descriptionLines[size_t(index)], 3);
    // 20 is the row's top and bottom margin and 2 its spacing. A label of 19 with a description of
    // 30 gives 20 + 19 + 2 + 30 = 71; the label alone gives 39, raised to 44.
    return std::max(44, 20 + label + (lines ? 2 + described[lines] : 0));
}

bool OptionList::scrollsAt(int width, int height) const
{
    // A column of more options than rows it makes never fits: each takes 44 at least.
    if (int(m_options.size()) > int(m_rows.size()))
        return true;
    // Measured without room for the bar, since the question is whether the bar is needed at all.
    // Three options of 60 need 3 * 60 + 2 * 8 = 196 and fit in 196 exactly.
    const int w = rowWidth(width, false);
    int total = 0;
    for (int i = 0; i < int(m_options.size()); ++i)
        total += measure(i, w) + (i ? kOptionSpacing : 0);
    return total > height;
}

// The full height of the options while they fit, else kMaximumHeight. Layouts ask again and again,
// so the answer for the last width is remembered.
int OptionList::heightForWidth(int width) const
{
    if (m_heightForWidth && m_heightForWidth->first == width)
        return m_heightForWidth->second;
    int height = kMaximumHeight;
    if (!scrollsAt(width, kMaximumHeight)) {
        const int w = rowWidth(width, false);
        height = 0;
        for (int i = 0; i < int(m_options.size()); ++i)
            height += measure(i, w) + (i ? kOptionSpacing : 0);
    }
    m_heightForWidth = std::pair(width, height);
    return height;
}

// The width comes from the rows made, not from all options, so a long list need not be measured
// for it.
QSize OptionList::sizeHint() const
{
    int w = 0;
    for (PromptOptionRow *row : m_rows)
        w = std::max(w, row->sizeHint().width());
    return {w, heightForWidth(w)};
}

QSize OptionList::minimumSizeHint() const
{
    return {120, m_options.empty() ? 0 : 44};
}

// m_tops has one entry more than there are options; the last is the total height without spacing
// after it. Heights 44, 60 and 44 give 0, 52, 120 and 164.
void OptionList::computeTops()
{
    m_tops.resize(m_options.size() + 1);
    int y = 0;
    for (size_t i = 0; i < m_options.size(); ++i) {
        m_tops[i] = y;
        y += estimate(int(i)) + (i + 1 < m_options.size() ? kOptionSpacing : 0);
    }
    m_tops[m_options.size()] = y;
}

void OptionList::place()
{
    // Moving, showing and focusing rows can lead back here through events; the flag stops a second
    // run while the bindings are half changed. Without options there is nothing to place.
    if (m_placing || m_options.empty())
        return;
    m_placing = true;
    // Asked first, because the width of the rows depends on it. When it measures, it does so at
    // the full width.
    const bool scrolls = scrollsAt(width(), height());
    const int w = rowWidth(width(), scrolls);
    // If the list scrolls, the heights scrollsAt may have left belong to the wider row. They are
    // dropped before computeTops, which would otherwise use them as they stand.
    if (m_heightsWidth != w) {
        std::fill(m_heights.begin(), m_heights.end(), -1);
        m_heightsWidth = w;
    }
    computeTops();
    const int view = height();
    int value = scrolls ? m_bar->value() : 0;
    // A column scrolled to its end stays at its end as the last options are measured.
    const bool atEnd = scrolls && m_bar->maximum() > 0 && value >= m_bar->maximum();
    int first = 0;
    int last = 0;
    // One pass is enough except at the end of the list: measuring the last options changes the
    // total, which moves the end and can bring other options into view. The loop stops once the
    // end stays put, or after three passes.
    for (int pass = 0; pass < 3; ++pass) {
        // The first option in view, then those that follow it into view, measured.
        const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, value);
        // The last option whose top is not below the scroll position: with tops 0, 52 and 120 and
        // a value of 60, upper_bound finds 120 and the first is option 1.
        first = std::max(0, int(after - m_tops.begin()) - 1);
        last = first;
        // `last` ends one past the final option in view. The loop also stops when the rows run
        // out, so each option in the range has a row for it.
        for (int y = m_tops[size_t(first)]; last < int(m_options.size()) && y < value + view && last - first < int(m_rows.size()); ++last)
            y += measure(last, w) + kOptionSpacing;
        // Options above the first keep their tops, so what is in view stays where it is.
        computeTops();
        if (!atEnd || value == std::max(0, m_tops.back() - view))
            break;
        // Moves to the new end, and the next pass looks for the options in view from there.
        value = std::max(0, m_tops.back() - view);
    }
    const int total = m_tops.back();
    {
        // Without the blocker, setRange and setValue would report a changed value in the middle of
        // the placing.
        const QSignalBlocker blocker(m_bar);
        m_bar->setRange(0, scrolls ? std::max(0, total - view) : 0);
        m_bar->setPageStep(view);
        m_bar->setSingleStep(44 + kOptionSpacing);
        m_bar->setValue(value);
    }
    m_bar->setGeometry(width() - ScrollBarStyle::extent, 0, ScrollBarStyle::extent, view);
    m_bar->setVisible(scrolls);

    // The keyboard stays with its option while the rows are handed on.
    QWidget *focused = QApplication::focusWidget();
    // Noted by option, not by row, and before the loop below changes m_bound.
    int focusedOption = -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == focused)
            focusedOption = m_bound[i];

    for (size_t i = 0; i < m_rows.size(); ++i) {
        PromptOptionRow *row = m_rows[i];
        // Rows follow the options in order from `first`, so scrolling by one option gives each row
        // the words of the next.
        const int index = first + int(i);
        if (index < last) {
            if (m_bound[i] != index) {
                m_bound[i] = index;
                row->setOption(m_options[size_t(index)]);
            }
            // Needed even for a row that keeps its option, and all the more for one that was just
            // handed on and still shows the state of its former option.
            if (m_isChosen)
                row->setChosen(m_isChosen(m_options[size_t(index)].label));
            // Measured in the loop above for each index from `first` up to `last`, so the height
            // read here is not -1.
            row->setGeometry(0, m_tops[size_t(index)] - m_bar->value(), w, m_heights[size_t(index)]);
            row->show();
        } else {
            // Unbound as well as hidden, so that rowAt and rowFor do not find it.
            m_bound[i] = -1;
            row->hide();
        }
    }
    if (focusedOption >= 0) {
        // Moves the keyboard to the row that shows the same option now. If the option went out of
        // view, rowAt gives null and the focus is not moved here. The event filter ignores this
        // focus change because m_placing is still set.
        if (PromptOptionRow *row = rowAt(focusedOption); row && row != focused)
            row->setFocus(Qt::OtherFocusReason);
    }
    m_placing = false;
}

// Scrolls no further than needed to bring an option into view. With the bar hidden everything is
// in view already and nothing is done.
void OptionList::scrollTo(int index)
{
    if (index < 0 || index >= int(m_options.size()) || !m_bar->isVisible())
        return;
    const int w = rowWidth(width(), true);
    // The option may have been out of view and merely estimated; its real height is needed to
    // bring its lower edge into view.
    measure(index, w);
    computeTops();
    const int top = m_tops[size_t(index)];
    const int bottom = top + m_heights[size_t(index)];
    const int value = m_bar->value();
    // Measuring can make the total larger than the range set by the last place(), and setValue
    // would then cut the new position short. The range is widened here and not narrowed.
    m_bar->setRange(0, std::max(m_bar->maximum(), m_tops.back() - height()));
    if (top < value)
        m_bar->setValue(top);
    else if (bottom > value + height())
        m_bar->setValue(bottom - height());
}

void OptionList::resizeEvent(QResizeEvent *)
{
    place();
}

void OptionList::wheelEvent(QWheelEvent *event)
{
    // The bar handles the wheel while the list scrolls; otherwise the event is ignored so that an
    // outer scroll area can take it.
    if (m_bar->isVisible())
        QCoreApplication::sendEvent(m_bar, event);
    else
        event->ignore();
}

bool OptionList::eventFilter(QObject *watched, QEvent *event)
{
    auto *row = qobject_cast<PromptOptionRow *>(watched);
    const int index = row ? indexOf(row) : -1;
    // Skipped while place() runs, since that moves the focus itself and the list must not scroll
    // in answer to it.
    if (index >= 0 && event->type() == QEvent::FocusIn && !m_placing) {
        // A row the keyboard reaches is scrolled whole into view.
        scrollTo(index);
    } else if (index >= 0 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        const int next = index + step;
        // Past the first or the last option the keyboard leaves the column, as between rows.
        if (step != 0 && key->modifiers() == Qt::NoModifier && next >= 0 && next < int(m_options.size())) {
            // Scrolls before asking for the row: the next option may have no row until the bar's
            // new value has run place().
            scrollTo(next);
            if (PromptOptionRow *to = rowAt(next))
                to->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // The arrow key is used up here. At either end of the list it falls through to the
            // row's own handling instead.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- QuestionPromptView ----------------------------------------------------------------------

QuestionPromptView::QuestionPromptView(std::vector<Prompt::Question> questions, PromptDraft *draft, QWidget *parent)
    : QWidget(parent), m_questions(std::move(questions)), m_draft(draft)
{
    tagComponent(this, QStringLiteral("QuestionPromptView"), ComponentTagPlace::above);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // The index ties a question to its answers in the draft, to its list and to its field; the
    // closures below capture it by value.
    for (int i = 0; i < int(m_questions.size()); ++i) {
        const Prompt::Question &q = m_questions[size_t(i)];
        auto *block = new QVBoxLayout;
        block->setSpacing(8);
        if (q.header)
            block->addWidget(overline(*q.header, Palette::inkMuted, this));
        auto *text = new TextExcerpt(q.question, QStringLiteral("Question"), cardExcerpt, this);
        text->setTextFont(Typography::body.font());
        text->setTone(Palette::ink);
        block->addWidget(text);
        if (q.multiSelect)
            block->addWidget(new ToneLabel(QStringLiteral("Choose any number"), Palette::inkMuted, Typography::caption.font(), this));
        OptionList *list = nullptr;
        if (!q.options.empty()) {
            // Choosing writes to the draft alone. refresh() then shows what the draft made of it,
            // and draftChanged tells the card after the view is up to date.
            list = new OptionList(q.options, q.multiSelect, [this, i](int index) {
                // No haptics on this platform; the choice itself is what matters.
                m_draft->choose(m_questions[size_t(i)].options[size_t(index)].label, i);
                refresh();
                emit draftChanged();
            }, this);
            list->setObjectName(QStringLiteral("prompt-options-%1").arg(i));
            block->addWidget(list);
        }
        // Null for a question without options, but added all the same, so that m_lists and
        // m_fields both stay indexed by question.
        m_lists.push_back(list);
        QLineEdit *field = nullptr;
        block->addWidget(typedAnswerField(&field, q.options.empty() ? QStringLiteral("Type your answer") : QStringLiteral("Or type your own"), this));
        field->setObjectName(QStringLiteral("prompt-typed-%1").arg(i));
        // textEdited reports typing but not setText, so refresh() can correct the field without
        // setting off another round.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            m_draft->setTyped(text, i);
            refresh();
            emit draftChanged();
        });
        m_fields.push_back(field);
        column->addLayout(block);
    }
    refresh();
}

// Reads the whole state back from the draft, for all questions, so lists and fields cannot
// disagree with what would be sent.
void QuestionPromptView::refresh()
{
    for (int i = 0; i < int(m_lists.size()); ++i) {
        if (OptionList *list = m_lists[size_t(i)])
            list->refresh([this, i](const QString &label) { return m_draft->isChosen(label, i); });
        QLineEdit *field = m_fields[size_t(i)];
        const QString typed = m_draft->typedAnswer(i);
        // Set only when it differs, because setText would move the cursor to the end while the
        // user types in the middle.
        if (field->text() != typed)
            field->setText(typed);
    }
}

// Null for an unknown question, for one without options, and for an option no row shows at the
// moment.
PromptOptionRow *QuestionPromptView::optionRow(int question, const QString &label) const
{
    OptionList *list = optionList(question);
    return list ? list->rowFor(label) : nullptr;
}

OptionList *QuestionPromptView::optionList(int question) const
{
    return question >= 0 && question < int(m_lists.size()) ? m_lists[size_t(question)] : nullptr;
}

QLineEdit *QuestionPromptView::typedField(int question) const
{
    return question >= 0 && question < int(m_fields.size()) ? m_fields[size_t(question)] : nullptr;
}

// ---- PermissionPromptView, PlanPromptView, ProviderMark --------------------------------------

PermissionPromptView::PermissionPromptView(const Prompt &prompt, QWidget *parent) : QWidget(parent)
{
    tagComponent(this, QStringLiteral("PermissionPromptView"), ComponentTagPlace::above);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (prompt.note) {
        auto *note = new TextExcerpt(showingControls(*prompt.note), QStringLiteral("Note"), cardExcerpt, this);
        note->setObjectName(QStringLiteral("prompt-note"));
        note->setTextFont(Typography::subheadline.font());
        note->setTone(Palette::inkSecondary);
        column->addWidget(note);
    }
    if (prompt.detail && !prompt.detail->isEmpty()) {
        auto *block = new GlassSurface(GlassTone::plain, GlassShape::roundedRect(8), false, this);
        auto *inner = new QVBoxLayout(block);
        inner->setContentsMargins(12, 12, 12, 12);
        // The first lines of the detail, selectable; "$ " in the fainter ink before a command.
        // Controls that would make it read otherwise than it runs show as marks.
        const bool command = prompt.tool && *prompt.tool == QLatin1String("Bash");
        // Both the text on the card and the accessible name take this converted form, so a screen
        // reader gets the same marks as the eye.
        const QString shown = showingControls(*prompt.detail);
        // The block may show an excerpt, while the accessible name below carries the whole detail.
        auto *detail = new TextExcerpt(shown, command ? QStringLiteral("Command") : QStringLiteral("Detail"), cardExcerpt, block);
        detail->setObjectName(QStringLiteral("prompt-detail"));
        detail->setAccessibleName(shown);
        detail->setTextFont(Typography::monoMedium.font());
        detail->setTone(Palette::ink);
        detail->setSelectable(true);
        if (command)
            detail->setLead(QStringLiteral("$ "), Palette::inkFaint);
        inner->addWidget(detail);
        column->addWidget(block);
    }
    if (prompt.tool)
        column->addWidget(new ToneLabel(showingControls(*prompt.tool), Palette::inkMuted, Typography::mono.font(), this));
    if (column->isEmpty())
        setFixedHeight(0);
}

PlanPromptView::PlanPromptView(const QString &plan, bool large, QWidget *parent) : QWidget(parent)
{
    tagComponent(this, QStringLiteral("PlanPromptView"), ComponentTagPlace::above);
    setObjectName(QStringLiteral("prompt-plan"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The whole plan as agent markdown; the card's host decides how much of it shows at once.
    auto *text = new AgentTextView(plan, true, this);
    text->setObjectName(QStringLiteral("prompt-plan-text"));
    text->setFont(large ? Typography::body.font() : Typography::subheadline.font());
    column->addWidget(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The parameter has been moved from by the time the body runs, so the body reads m_agent. The
// glyph of 18 is centred in 40: (40 - 18) / 2 = 11.
ProviderMark::ProviderMark(AgentKind agent, QWidget *parent) : QWidget(parent), m_agent(std::move(agent))
{
    setFixedSize(40, 40);
    setAccessibleName(m_agent.displayName());
    auto *glyph = new AgentGlyph(m_agent, 18, this);
    glyph->setGeometry(11, 11, 18, 18);
}

void ProviderMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, QColor(Palette::sunken.current()));
}

// ---- PanePromptCard --------------------------------------------------------------------------

PanePromptCard::PanePromptCard(Prompt prompt, bool isSending, int waiting, bool viewsPlan, QWidget *parent)
    : RoundedFrame(16, Palette::raised, Palette::gold.opacity(0.45), parent),
      m_prompt(std::move(prompt)),
      m_sending(isSending),
      m_waiting(waiting),
      m_viewsPlan(viewsPlan),
      m_now([] { return QDateTime::currentDateTimeUtc(); }),
      m_draft(m_prompt.questions.value_or(std::vector<Prompt::Question> {}))
{
    setObjectName(QStringLiteral("prompt-card"));
    tagComponent(this, QStringLiteral("PanePromptCard"), ComponentTagPlace::inside);
    setFocusPolicy(Qt::StrongFocus);
    // Free to grow: a card held to its size hint, which is measured at the content's natural
    // width, would cut a plan that wraps to more lines in a narrow pane.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *tile = new IconTile(symbolIcon(promptSymbol(m_prompt)), this);
    header->addWidget(tile, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_kind = overline(promptKindWord(m_prompt), Palette::gold, this);
    status->addWidget(m_kind);
    // The card takes the keyboard for its default action, so a screen reader names it.
    setAccessibleName(promptKindWord(m_prompt));
    ui::reportOffscreen(this, QAccessible::Grouping);
    // Created empty, like the age label below; setWaiting and updateWaiting fill them once the
    // rest of the card is built.
    m_more = overline(QString(), Palette::inkMuted, this);
    status->addWidget(m_more);
    status->addStretch(1);
    QFont ageFont = Typography::caption.font();
    m_age = new ToneLabel(QString(), Palette::inkMuted, ageFont, this);
    status->addWidget(m_age);
    titles->addLayout(status);
    auto *headline = new ToneLabel(showingControls(promptHeadline(m_prompt)), Palette::ink, Typography::bodyStrong.font(), this);
    headline->setWordWrap(true);
    titles->addWidget(headline);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Body.
    switch (m_prompt.kind) {
    case Prompt::Kind::permission:
        column->addWidget(new PermissionPromptView(m_prompt, this));
        break;
    case Prompt::Kind::question:
        m_questions = new QuestionPromptView(m_prompt.questions.value_or(std::vector<Prompt::Question> {}), &m_draft, this);
        // Each change to the draft can complete or undo the answer, so the primary button is
        // judged again.
        connect(m_questions, &QuestionPromptView::draftChanged, this, &PanePromptCard::updateButtons);
        column->addWidget(m_questions);
        break;
    case Prompt::Kind::plan:
        // Without a viewer the card has to show the whole plan itself. With one it shows a short
        // caption, or nothing if the summary yields none.
        if (!m_viewsPlan) {
            column->addWidget(new PlanPromptView(m_prompt.plan.value_or(QString()), false, this));
        } else if (const PlanSummary summary = planSummary(m_prompt.plan.value_or(QString()));
                   const auto gist = planSummaryCaption(summary.lead, summary.steps)) {
            auto *line = new ToneLabel(*gist, Palette::inkSecondary, Typography::bodyFixed.font(), this);
            line->setWordWrap(true);
            // Room for three lines: with a line spacing of 20 that is 62, and a longer caption is
            // cut there.
            line->setMaximumHeight(line->fontMetrics().lineSpacing() * 3 + 2);
            column->addWidget(line);
        }
        break;
    }

    // Note.
    m_noteFrame = new RoundedFrame(12, Palette::sunken, Palette::lineStrong, this);
    auto *noteLayout = new QVBoxLayout(m_noteFrame);
    noteLayout->setContentsMargins(12, 8, 12, 8);
    m_noteField = new QPlainTextEdit(m_noteFrame);
    m_noteField->setFrameShape(QFrame::NoFrame);
    m_noteField->setFont(Typography::body.font());
    m_noteField->setPlaceholderText(m_prompt.kind == Prompt::Kind::plan ? QStringLiteral("What should change?")
                                                                        : QStringLiteral("What should it do instead?"));
    m_noteField->setAccessibleName(m_noteField->placeholderText());
    m_noteField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noteField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noteField->viewport()->setAutoFillBackground(false);
    m_noteField->document()->setDocumentMargin(0);
    m_noteField->installEventFilter(this);
    noteLayout->addWidget(m_noteField);
    connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_noteField->toPlainText();
        // Setting the shortened text emits textChanged again, but that nested call finds it within
        // the limit and goes no deeper. setPlainText also puts the cursor at the start, so it is
        // moved to the end.
        if (characterCount(text) > kNoteLimit) {
            m_noteField->setPlainText(firstCharacters(text, kNoteLimit));
            m_noteField->moveCursor(QTextCursor::End);
        }
        fitNote();
        updateButtons();
    });
    m_noteFrame->hide();
    column->addWidget(m_noteFrame);

    auto *row = new QWidget(this);
    // Has to come before updateButtons, which uses the two buttons without a null check.
    buildButtons(row);
    column->addWidget(row);

    // Every 5 seconds on a schedule that starts at the prompt's moment, not at the card's, then
    // as the minute, hour or day it shows turns.
    m_clock = new FeedClock(this);
    connect(m_clock, &FeedClock::ticked, this, &PanePromptCard::updateWaiting);
    // A prompt without a valid moment gives the clock no starting point.
    m_clock->countFrom(m_prompt.since.isValid() ? std::optional(m_prompt.since) : std::nullopt, &ageShownAgainAt);
    updateWaiting();
    setWaiting(m_waiting);
    updateButtons();
    fitNote();
}

// Makes the row once, with words that fit the prompt's kind. m_link exists for a permission alone
// and is null otherwise, so other methods test it before use.
void PanePromptCard::buildButtons(QWidget *row)
{
    auto *buttons = new PromptButtonsLayout(row);
    buttons->setSpacing(8);
    if (m_prompt.kind == Prompt::Kind::permission) {
        auto *link = new LinkTextButton(QStringLiteral("Deny and say what to do instead"), Palette::inkSecondary, row);
        link->setDisabledInk(Palette::inkDisabled);
        // Reached with Tab; a click leaves the focus where it was.
        link->setFocusPolicy(Qt::TabFocus);
        m_link = link;
        connect(m_link, &QAbstractButton::clicked, this, &PanePromptCard::openNote);
        buttons->setHasLink(true);
        buttons->addWidget(m_link);
    }
    // A plan that opens in a viewer changes what the secondary button does as well as its words:
    // it asks for the plan to be shown and does not answer the prompt.
    const bool viewer = m_prompt.kind == Prompt::Kind::plan && m_viewsPlan;
    QString secondary;
    QString primary;
    switch (m_prompt.kind) {
    case Prompt::Kind::permission:
        secondary = QStringLiteral("Deny");
        primary = QStringLiteral("Allow once");
        break;
    case Prompt::Kind::question:
        secondary = QStringLiteral("Dismiss");
        primary = QStringLiteral("Answer");
        break;
    case Prompt::Kind::plan:
        secondary = viewer ? QStringLiteral("View Plan") : QStringLiteral("Send back");
        primary = viewer ? QStringLiteral("Build") : QStringLiteral("Approve");
        break;
    }
    m_secondary = new CapsuleButton(secondary, {CapsuleButtonStyle::Kind::secondary, false}, row);
    // Reached with Tab, in the order they stand; a click leaves the focus where it was.
    m_secondary->setFocusPolicy(Qt::TabFocus);
    m_secondary->setObjectName(viewer ? QStringLiteral("prompt-view-plan") : QStringLiteral("prompt-deny"));
    if (viewer)
        connect(m_secondary, &QAbstractButton::clicked, this, &PanePromptCard::viewPlanClicked);
    else
        connect(m_secondary, &QAbstractButton::clicked, this, &PanePromptCard::deny);
    buttons->addWidget(m_secondary);
    m_primary = new CapsuleButton(primary, {CapsuleButtonStyle::Kind::primary, false}, row);
    m_primary->setFocusPolicy(Qt::TabFocus);
    m_primary->setObjectName(QStringLiteral("prompt-allow"));
    connect(m_primary, &QAbstractButton::clicked, this, &PanePromptCard::allow);
    buttons->addWidget(m_primary);
}

void PanePromptCard::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    updateButtons();
}

void PanePromptCard::setOffline(bool offline, bool answerHeld)
{
    // An answer can be held only while offline; forcing that here lets the rest of the card treat
    // `held` as a kind of offline.
    answerHeld = answerHeld && offline;
    if (m_offline == offline && m_held == answerHeld)
        return;
    m_offline = offline;
    m_held = answerHeld;
    setOutline(offline ? ThemedColor(Palette::lineStrong) : ThemedColor(Palette::gold.opacity(0.45)));
    m_kind->setTone(offline ? ThemedColor(Palette::inkMuted) : ThemedColor(Palette::gold));
    updateWaiting();
    updateButtons();
}

void PanePromptCard::setWaiting(int waiting)
{
    m_waiting = waiting;
    // The count is of prompts besides this one as given: 2 shows "+2 MORE", and 0 or less hides
    // the label.
    m_more->setFullText(waiting >= 1 ? QStringLiteral("+%1 MORE").arg(waiting) : QString());
    m_more->setVisible(waiting >= 1);
}

// Replaces the source of the current time, which is called at once and on each tick, so it must
// not be empty.
void PanePromptCard::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    updateWaiting();
}

QString PanePromptCard::waitingText() const
{
    // Tested before m_offline, because a held answer implies offline and the second test would
    // hide the fuller message.
    if (m_held)
        return QStringLiteral("Not connected \u00B7 sends when it reconnects");
    if (m_offline)
        return QStringLiteral("Not connected");
    return QStringLiteral("waiting ") + age(m_prompt.since, m_now());
}

void PanePromptCard::updateWaiting()
{
    m_age->setFullText(waitingText());
}

QString PanePromptCard::note() const
{
    return m_noteField->toPlainText();
}

// A question can be sent once the draft yields a full set of answers; the other kinds need no
// input.
bool PanePromptCard::canSubmit() const
{
    if (m_prompt.kind == Prompt::Kind::question)
        return m_draft.answers().has_value();
    return true;
}

void PanePromptCard::updateButtons()
{
    const bool viewer = m_prompt.kind == Prompt::Kind::plan && m_viewsPlan;
    // Being offline does not by itself lock the card; an answer under way or held does, so that it
    // is not given twice.
    const bool busy = m_sending || m_held;
    if (m_link) {
        m_link->setVisible(!m_showsNote);
        m_link->setEnabled(!busy);
    }
    // The viewer's button stays enabled even while an answer is under way, since looking at the
    // plan answers nothing.
    if (!viewer) {
        m_secondary->setEnabled(!busy);
        if (m_prompt.kind == Prompt::Kind::permission)
            m_secondary->setText(m_showsNote && !trimmed(note()).isEmpty() ? QStringLiteral("Deny with note") : QStringLiteral("Deny"));
    }
    m_primary->setEnabled(!busy && canSubmit());
    // The outline depends on the focus, which is why the event filter calls this method when the
    // note field gains or loses it.
    m_noteFrame->setOutline(m_noteField->hasFocus() ? ThemedColor(Palette::gold) : ThemedColor(Palette::lineStrong));
}

void PanePromptCard::fitNote()
{
    const QFontMetrics fm(m_noteField->font());
    int lines = 0;
    // Counts wrapped lines, not just paragraphs. A block that has not been laid out reports none
    // and is taken as one.
    for (QTextBlock b = m_noteField->document()->begin(); b.isValid(); b = b.next())
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    // Grows up to four lines: with a line spacing of 20, six lines are bounded to 4 and give 4 *
    // 20 + 4 = 84.
    lines = qBound(1, lines, 4);
    m_noteField->setFixedHeight(fm.lineSpacing() * lines + 4);
}

void PanePromptCard::openNote()
{
    m_showsNote = true;
    // Shown before it gets the focus, since a hidden field cannot take the keyboard.
    m_noteFrame->show();
    m_noteField->setFocus(Qt::OtherFocusReason);
    updateButtons();
}

void PanePromptCard::closeNote()
{
    m_showsNote = false;
    // Clearing throws the typed note away, so a later deny goes out without it.
    m_noteField->clear();
    // The card takes the keyboard before the frame is hidden. Hiding the focused field first would
    // make Qt pass the focus on to some other widget.
    setFocus(Qt::OtherFocusReason);
    m_noteFrame->hide();
    updateButtons();
}

// For a plan the first press only opens the note and the second sends; a permission or question is
// denied at once, with whatever note there is.
void PanePromptCard::deny()
{
    // Checked here too, so that a call which does not come from an enabled button cannot answer
    // twice.
    if (m_sending || m_held)
        return;
    if (m_prompt.kind == Prompt::Kind::plan && !m_showsNote) {
        openNote();
        return;
    }
    // A note of nothing but spaces counts as none and is sent as nullopt, not as an empty string.
    const QString n = trimmed(note());
    Q_EMIT answered(false, std::nullopt, n.isEmpty() ? std::nullopt : std::optional<QString>(n));
}

void PanePromptCard::allow()
{
    if (m_sending || m_held || !canSubmit())
        return;
    // Stays empty for permissions and plans. The note is not sent with an approval, even if one
    // was typed.
    std::optional<std::vector<QStringList>> answers;
    if (m_prompt.kind == Prompt::Kind::question)
        answers = m_draft.answers();
    Q_EMIT answered(true, answers, std::nullopt);
}

void PanePromptCard::keyPressEvent(QKeyEvent *event)
{
    // With Shift held the key goes to the base class. Return typed in the note field makes a new
    // line there and does not get this far.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        // Return presses the button the keyboard is on; elsewhere in the card the primary one,
        // and only when it is enabled.
        if (auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
            // A disabled button under the keyboard still uses up the key, so Return does not slip
            // through to the primary button.
            if (focused->isEnabled())
                focused->click();
            event->accept();
            return;
        }
        if (m_primary->isEnabled())
            m_primary->click();
        event->accept();
        return;
    }
    RoundedFrame::keyPressEvent(event);
}

void PanePromptCard::mousePressEvent(QMouseEvent *event)
{
    // A click on the card's own surface brings the keyboard here, after which Return presses the
    // primary button.
    setFocus(Qt::MouseFocusReason);
    RoundedFrame::mousePressEvent(event);
}

bool PanePromptCard::eventFilter(QObject *watched, QEvent *event)
{
    // Falls through after the update, since the field still has to handle the focus change itself.
    if (watched == m_noteField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateButtons();
    // Another width can wrap the note differently. Setting a height the field already has causes
    // no further resize, so this comes to rest.
    if (watched == m_noteField && event->type() == QEvent::Resize)
        fitNote();
    if (watched == m_noteField && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Claimed before any shortcut on the key; the press closes the note.
        event->accept();
        // The override event merely claims the key; closing on it as well would run closeNote
        // before the press arrives.
        if (event->type() == QEvent::KeyPress)
            closeNote();
        return true;
    }
    return RoundedFrame::eventFilter(watched, event);
}

} // namespace quorvel::views
