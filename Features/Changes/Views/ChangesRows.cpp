/*
 * Paints the rows of the changes list: section headers, changed files and commits, each drawn by
 * hand in one paintEvent. The two clickable kinds share ChangesRowBase, which handles hover, the
 * highlight and the click and runs the callback given at construction. Their content is fixed when
 * they are built, so a new state needs new rows; only the hover changes in place. Both lay
 * themselves out from the two ends, with ChangeCounts measured and painted at the right and the
 * text in the middle shortened to the room left over.
 */
#include "Features/Changes/Views/ChangesRows.h"

#include "Features/Changes/Model/ChangesWords.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::views {

using namespace ui;

namespace {

constexpr int kOuter = 4;   // outside the highlight, left and right
constexpr int kInner = 8;   // inside it, left and right
constexpr int kIndent = 20;
constexpr int kGap = 8;

// Rounded up to whole pixels so the text is not cut, with 8 to spare. File and commit rows share
// it and so come out equally tall.
int rowHeight() { return int(std::ceil(QFontMetricsF(Typography::caption.font()).height())) + 8; }

} // namespace

// ---- counts ----------------------------------------------------------------------------------

std::vector<ChangeCounts::Part> ChangeCounts::parts() const
{
    std::vector<Part> out;
    if (added && *added >= 1)
        out.push_back({QStringLiteral("+") + QString::number(*added), Palette::green});
    if (removed && *removed >= 1)
        out.push_back({QStringLiteral("\u2212") + QString::number(*removed), Palette::red});
    if (!added && !removed)
        out.push_back({QStringLiteral("binary"), Palette::inkFaint});
    return out;
}

// Has to mirror the advance in paint(), including the 4 between parts: parts of 20 and 14 make 38.
// paint() uses the mono font, so callers must measure with that one.
qreal ChangeCounts::width(const QFont &font) const
{
    const QFontMetricsF m(font);
    qreal w = 0;
    const auto ps = parts();
    for (const Part &part : ps)
        w += m.horizontalAdvance(part.text);
    if (ps.size() > 1)
        w += 4 * qreal(ps.size() - 1);
    return w;
}

void ChangeCounts::paint(QPainter &p, qreal right, const QRectF &row) const
{
    const QFont font = Typography::mono.font();
    p.setFont(font);
    const QFontMetricsF m(font);
    // Starts far enough left for the last part to end at right. With right at 300 and parts of 20
    // and 14, they begin at 262 and 286.
    qreal x = right - width(font);
    for (const Part &part : parts()) {
        const qreal w = m.horizontalAdvance(part.text);
        p.setPen(part.colour.current());
        // The extra pixel keeps a fractional width from clipping the last character.
        p.drawText(QRectF(x, row.top(), w + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, part.text);
        x += w + 4;
    }
}

// ---- section header ----------------------------------------------------------------------------

ChangesSectionHeader::ChangesSectionHeader(const QString &title, ThemedColor dot, const QString &detail, QWidget *parent)
    : QWidget(parent), m_title(title), m_dot(dot), m_detail(detail)
{
    setObjectName(QStringLiteral("ChangesSectionHeader"));
    tagComponent(this, QStringLiteral("ChangesSectionHeader"));
    setAccessibleName(title + QLatin1Char(' ') + detail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ChangesSectionHeader::sizeHint() const
{
    // The 14 is the 10 above and the 4 below that paintEvent() takes off again, which leaves the
    // text exactly its own height.
    return {200, int(std::ceil(QFontMetricsF(Typography::mono.font()).height())) + 14};
}

void ChangesSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(12, 10, -12, -4);
    const qreal mid = area.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(m_dot.current());
    p.drawEllipse(QRectF(area.left(), mid - 3, 6, 6));
    QFont font = Typography::overline.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(font);
    p.setPen(QColor(Palette::inkMuted));
    const QFont mono = Typography::mono.font();
    const qreal detailWidth = QFontMetricsF(mono).horizontalAdvance(m_detail);
    // The title gives way to the detail. Of an area 256 wide, a detail of 50 leaves 186 after the
    // 12 for the dot and a gap of 8, and the title is elided to that same width.
    p.drawText(QRectF(area.left() + 12, area.top(), std::max<qreal>(0, area.width() - 12 - detailWidth - 8), area.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(shownTitle(), Qt::ElideRight, area.width() - 20 - detailWidth));
    p.setFont(mono);
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, m_detail);
}

// ---- rows ------------------------------------------------------------------------------------------

ChangesRowBase::ChangesRowBase(std::function<void()> action, QWidget *parent) : QWidget(parent), m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

QSize ChangesRowBase::sizeHint() const { return {240, rowHeight()}; }
QSize ChangesRowBase::minimumSizeHint() const { return {60, rowHeight()}; }

// Runs the action without a mouse event; an empty action is ignored.
void ChangesRowBase::click()
{
    if (m_action)
        m_action();
}

void ChangesRowBase::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void ChangesRowBase::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

// Accepting the press makes Qt send the matching release to this row. QWidget's default would
// ignore it and pass the press to the parent.
void ChangesRowBase::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChangesRowBase::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts only if the left button is released inside the row, so dragging off it
    // cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The action may rebuild the list and so take this row away.
        const auto action = m_action;
        if (action)
            action();
    }
}

QRectF ChangesRowBase::highlight() const { return QRectF(rect()).adjusted(kOuter, 0, -kOuter, 0); }

void ChangesRowBase::paintHighlight(QPainter &p, bool marked) const
{
    // A selected or open row keeps its mark under the pointer; the hover colour shows only on
    // unmarked rows.
    std::optional<QColor> fill;
    if (marked)
        fill = QColor(Palette::line);
    else if (m_hovering)
        fill = QColor(Palette::sunken);
    if (!fill)
        return;
    QPainterPath shape;
    shape.addRoundedRect(highlight(), 8, 8);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, *fill);
    // Switched off again so that the row's own painting starts with the default setting.
    p.setRenderHint(QPainter::Antialiasing, false);
}

ChangedFileRow::ChangedFileRow(const ChangedFile &file, bool isSelected, bool indent, std::function<void()> action, QWidget *parent)
    : ChangesRowBase(std::move(action), parent), m_file(file), m_selected(isSelected), m_indent(indent)
{
    setObjectName(QStringLiteral("ChangedFileRow"));
    tagComponent(this, QStringLiteral("ChangedFileRow"));
    setToolTip(ui::plainTip(help(file)));
    setAccessibleName(letter(file.status) + QLatin1Char(' ') + file.path);
}

QString ChangedFileRow::letter(const std::optional<ChangeStatus> &status)
{
    if (!status)
        return QStringLiteral("M");
    switch (*status) {
    case ChangeStatus::modified: return QStringLiteral("M");
    case ChangeStatus::added: return QStringLiteral("A");
    case ChangeStatus::deleted: return QStringLiteral("D");
    case ChangeStatus::renamed: return QStringLiteral("R");
    case ChangeStatus::untracked: return QStringLiteral("U");
    }
    // Reached only by a value outside the enum, which is treated like a missing status;
    // letterColour() falls back to gold to match.
    return QStringLiteral("M");
}

ThemedColor ChangedFileRow::letterColour(const std::optional<ChangeStatus> &status)
{
    if (!status)
        return Palette::gold;
    switch (*status) {
    case ChangeStatus::modified: return Palette::gold;
    case ChangeStatus::added: return Palette::green;
    case ChangeStatus::deleted: return Palette::red;
    case ChangeStatus::renamed: return Palette::blue;
    case ChangeStatus::untracked: return Palette::green;
    }
    return Palette::gold;
}

// The slash stays with the folder, so joining both halves gives the path again: "src/main.cpp"
// splits into "src/" and "main.cpp". A path without a slash is all name.
std::pair<QString, QString> ChangedFileRow::split(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

QString ChangedFileRow::help(const ChangedFile &file)
{
    // A renamed file shows its old path, an arrow and the new one.
    return file.from ? *file.from + QStringLiteral(" \u2192 ") + file.path : file.path;
}

int ChangedFileRow::contentLeft() const { return kOuter + kInner + (m_indent ? kIndent : 0); }

void ChangedFileRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintHighlight(p, m_selected);
    const QRectF row = QRectF(rect());
    const qreal left = contentLeft();
    const qreal right = width() - kOuter - kInner;
    p.setFont(Typography::mono.font());
    p.setPen(letterColour(m_file.status).current());
    p.drawText(QRectF(left, row.top(), 12, row.height()), Qt::AlignCenter, letter(m_file.status));
    const ChangeCounts counts {m_file.added, m_file.removed};
    const qreal countsWidth = counts.width(Typography::mono.font());
    counts.paint(p, right, row);
    // The path, cut at its start so the name stays in view.
    const QFont font = Typography::caption.font();
    p.setFont(font);
    const QFontMetricsF m(font);
    // In a row 280 wide without indent, left is 12 and right 268. Counts of 38 leave 268 - 38 - 8
    // - 32 = 190 for the path, and the indent takes another 20. In a very narrow row this stops at
    // 0.
    const qreal room = std::max<qreal>(0, right - countsWidth - kGap - (left + 12 + kGap));
    const auto [folder, name] = split(m_file.path);
    const QString shown = m.elidedText(folder + name, Qt::ElideLeft, room);
    // The elided text keeps the name's end; whatever precedes the name's part is muted.
    const qsizetype nameStart = std::max<qsizetype>(0, shown.size() - name.size());
    qreal x = left + 12 + kGap;
    const QString mutedPart = shown.left(nameStart);
    p.setPen(QColor(Palette::inkMuted));
    p.drawText(QRectF(x, row.top(), room, row.height()), Qt::AlignLeft | Qt::AlignVCenter, mutedPart);
    x += m.horizontalAdvance(mutedPart);
    p.setPen(m_selected ? QColor(Palette::ink) : QColor(Palette::inkSecondary));
    // The 20 is the letter's 12 plus kGap, so left + 20 + room is the path's right edge. It must
    // follow any change to kGap.
    p.drawText(QRectF(x, row.top(), std::max<qreal>(0, left + 20 + room - x), row.height()), Qt::AlignLeft | Qt::AlignVCenter, shown.mid(nameStart));
}

ChangeCommitRow::ChangeCommitRow(const ChangeCommit &commit, bool isOpen, std::function<void()> action, QWidget *parent,
                                 std::function<QDateTime()> now)
    : ChangesRowBase(std::move(action), parent), m_commit(commit), m_now(std::move(now)), m_open(isOpen)
{
    setObjectName(QStringLiteral("ChangeCommitRow"));
    tagComponent(this, QStringLiteral("ChangeCommitRow"));
    setToolTip(ui::plainTip(commit.hash));
    setAccessibleName(shortHash() + QLatin1Char(' ') + commit.subject);
}

// Asks for the time on each call, so the age is worked out anew at every paint and not fixed when
// the row is built.
QString ChangeCommitRow::ageText() const { return ChangesWords::age(m_commit.at, m_now()); }

int ChangeCommitRow::contentLeft() const { return kOuter + kInner; }

void ChangeCommitRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintHighlight(p, m_open);
    const QRectF row = QRectF(rect());
    qreal x = contentLeft();
    const qreal right = width() - kOuter - kInner;
    // A pushed commit shows the check whether it is open or not; only commits not yet pushed show
    // the chevron. Both kinds open on a click.
    const Iconoir glyph = m_commit.pushed ? Iconoir::check : m_open ? Iconoir::navArrowDown : Iconoir::navArrowRight;
    const QColor glyphColour = m_commit.pushed ? QColor(Palette::green) : QColor(Palette::inkMuted);
    icons::paint(p, glyph, QRectF(x, row.center().y() - 6, 12, 12), glyphColour, icons::strokeWidthForWeight(QFont::DemiBold));
    x += 12 + kGap;
    const QFont mono = Typography::mono.font();
    p.setFont(mono);
    p.setPen(QColor(Palette::blue));
    const qreal hashWidth = QFontMetricsF(mono).horizontalAdvance(shortHash());
    p.drawText(QRectF(x, row.top(), hashWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, shortHash());
    x += hashWidth + kGap;
    const ChangeCounts counts {m_commit.added, m_commit.removed};
    const qreal countsWidth = counts.width(mono);
    counts.paint(p, right, row);
    const QFont caption = Typography::caption.font();
    const QFontMetricsF m(caption);
    const QString age = ageText();
    const qreal ageWidth = m.horizontalAdvance(age);
    // The gap is dropped along with the counts, so a commit without any lets the age reach the
    // right edge.
    const qreal ageRight = right - countsWidth - (countsWidth > 0 ? kGap : 0);
    // With ageRight at 222, an age of 30 and x at 90, the subject gets 222 - 30 - 8 - 90 = 94.
    const qreal subjectRoom = std::max<qreal>(0, ageRight - ageWidth - kGap - x);
    p.setFont(caption);
    p.setPen(QColor(Palette::inkSecondary));
    const QString subject = m.elidedText(m_commit.subject, Qt::ElideRight, subjectRoom);
    p.drawText(QRectF(x, row.top(), subjectRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter, subject);
    p.setPen(QColor(Palette::inkFaint));
    // The age follows the subject's drawn width and is not pinned to the right. A short subject
    // pulls it left, while one that fills its 94 puts it at 192, where it ends at ageRight.
    p.drawText(QRectF(x + m.horizontalAdvance(subject) + kGap, row.top(), ageWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, age);
}

} // namespace quorvel::views
