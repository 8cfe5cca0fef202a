/*
 * Draws a text shortened to fit, passing it through stages that each keep their result. The
 * setters cut m_text to m_cut, ElidedText shortens the cut to the width, and paintEvent gives the
 * outcome to a QStaticText that holds the layout. Changes that can alter the size end in
 * textOrFontChanged or reset the caches themselves; measure, minimumSizeHint and heightForWidth
 * then refill them on demand. A new setting that affects size has to clear all three, or layouts
 * go on using old numbers.
 */
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/OffscreenReport.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

namespace {

// A cut never leaves half of a surrogate pair at its edge.
int headEnd(const QString &text, int n)
{
    // In four units a, high, low, b, a head of 2 would end on the high surrogate, so it shrinks to
    // 1.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

// Moves forward where headEnd moves back, so a cut gets shorter and never exceeds the limit: in a,
// high, low, b, a tail of 2 would start on the low surrogate at 2, so it starts at 3.
int tailStart(const QString &text, int n)
{
    int start = int(text.size()) - n;
    if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
        ++start;
    return start;
}

// Replaces the digits 0 to 9 by the widest of them in this font. If that is 0, both 1:47 and 2:35
// measure as 0:00. The result is for measuring only and is never drawn.
QString steadied(QString text, const QFontMetrics &fm)
{
    QChar widest = u'0';
    int best = -1;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        const int w = fm.horizontalAdvance(QChar(d));
        if (w > best) {
            best = w;
            widest = QChar(d);
        }
    }
    for (QChar &c : text)
        if (c >= u'0' && c <= u'9')
            c = widest;
    return text;
}

} // namespace

QString displayCut(const QString &text, Qt::TextElideMode mode, int limit)
{
    if (text.size() <= limit)
        return text;
    switch (mode) {
    case Qt::ElideLeft:
        return text.mid(tailStart(text, limit));
    case Qt::ElideMiddle:
        return text.left(headEnd(text, limit / 2)) + text.mid(tailStart(text, limit / 2));
    case Qt::ElideRight:
    case Qt::ElideNone:
        break;
    }
    return text.left(headEnd(text, limit));
}

QString elidedPath(const QString &path, const QFont &font, qreal width)
{
    const QFontMetricsF fm(font);
    width = std::max<qreal>(0, width);
    if (fm.horizontalAdvance(path) <= width)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0 && slash + 1 < path.size()) {
        // The name keeps its slash, so its width is already counted when the folder gets the rest:
        // at width 100 with a name 70 wide, the folder is elided to 30. If not even an ellipsis
        // fits there, the folder and the slash are dropped. A path ending in a slash has no name
        // and is elided as a whole.
        const QString name = path.mid(slash);
        const qreal left = width - fm.horizontalAdvance(name);
        if (left >= fm.horizontalAdvance(QStringLiteral("\u2026")))
            return fm.elidedText(path.left(slash), Qt::ElideLeft, left) + name;
        return fm.elidedText(path.mid(slash + 1), Qt::ElideLeft, width);
    }
    return fm.elidedText(path, Qt::ElideLeft, width);
}

const QString &ElidedText::elidedPath(const QString &text, const QFont &font, qreal width)
{
    // Both kinds of elision share one slot, and m_path tells them apart; without it a path could
    // be answered with a plain elision of the same text. The returned reference is to that slot,
    // so the next call with other arguments changes what it shows.
    if (m_valid && m_path && width == m_width && font == m_font && text == m_text)
        return m_elided;
    m_text = text;
    m_font = font;
    m_width = width;
    m_path = true;
    m_valid = true;
    m_elided = ui::elidedPath(displayCut(text, Qt::ElideLeft), font, width);
    return m_elided;
}

const QString &ElidedText::elided(const QString &text, const QFont &font, qreal width, Qt::TextElideMode mode)
{
    if (m_valid && !m_path && width == m_width && mode == m_mode && font == m_font && text == m_text)
        return m_elided;
    m_text = text;
    m_font = font;
    m_width = width;
    m_mode = mode;
    m_path = false;
    m_valid = true;
    const QString cut = displayCut(text, mode);
    m_elided = mode == Qt::ElideNone ? cut : QFontMetricsF(font).elidedText(cut, mode, std::max<qreal>(0, width));
    return m_elided;
}

// ---- label ---------------------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Otherwise QStaticText would guess the format, and text that looks like markup would be drawn
    // as rich text.
    m_static.setTextFormat(Qt::PlainText);
    setText(text);
    // Read as its words, and not as showing where it is cut away.
    reportOffscreen(this, QAccessible::StaticText);
}

void ElidedLabel::setText(const QString &text)
{
    // A null cut means nothing has been prepared yet, so the constructor's call goes through even
    // for an empty text that equals m_text.
    if (text == m_text && !m_cut.isNull())
        return;
    m_text = text;
    m_cut = displayCut(text, m_mode, m_wrap ? wrappedDisplayLimit : singleLineDisplayLimit);
    if (m_cut.isNull())
        m_cut = QLatin1String("");
    textOrFontChanged();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The mode decides which part survives the cut, so the cut is taken again from the whole text.
    m_cut = displayCut(m_text, m_mode, m_wrap ? wrappedDisplayLimit : singleLineDisplayLimit);
    textOrFontChanged();
}

void ElidedLabel::setElidesPath(bool path)
{
    if (path == m_path)
        return;
    m_path = path;
    // The file's name is at the end, so the cut has to keep the tail. Turning the path off leaves
    // this mode in place.
    if (path)
        m_mode = Qt::ElideLeft;
    m_cut = displayCut(m_text, m_mode, m_wrap ? wrappedDisplayLimit : singleLineDisplayLimit);
    textOrFontChanged();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    // The alignment is among the flags of every measurement, so the cached sizes go with it.
    m_hint.reset();
    m_minimum.reset();
    m_heightForWidth.reset();
    updateGeometry();
    update();
}

void ElidedLabel::setWordWrap(bool wrap)
{
    if (wrap == m_wrap)
        return;
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    // Wrapping also selects the limit: a text of 6000 units stays whole when wrapped and is cut to
    // 4096 on one line.
    m_cut = displayCut(m_text, m_mode, m_wrap ? wrappedDisplayLimit : singleLineDisplayLimit);
    textOrFontChanged();
}

void ElidedLabel::setSteadyDigits(bool steady)
{
    if (steady == m_steadyDigits)
        return;
    m_steadyDigits = steady;
    textOrFontChanged();
}

// Drops the cached sizes and compares the old hint with a fresh one. With steady digits, 1:47
// turning into 1:48 gives the same size and only repaints, while 9:59 turning into 10:00 asks for
// a new layout. A label not measured since the last reset has nothing to compare and always asks.
void ElidedLabel::textOrFontChanged()
{
    const std::optional<QSize> before = m_hint;
    m_hint.reset();
    m_minimum.reset();
    m_heightForWidth.reset();
    // Only a new size makes the layout around the label run again.
    if (!before || measure() != *before)
        updateGeometry();
    update();
}

QSize ElidedLabel::measure() const
{
    if (m_hint)
        return *m_hint;
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const QSize extra(m.left() + m.right(), m.top() + m.bottom());
    const QString measured = m_steadyDigits ? steadied(m_cut, fm) : m_cut;
    QRect br;
    if (!m_wrap) {
        br = fm.boundingRect(0, 0, 2000, 2000, int(m_alignment), measured);
    } else {
        // As a wrapping plain label picks its natural width: 80 average characters, narrowed
        // while the text stays short.
        const int flags = int(m_alignment) | Qt::TextWordWrap;
        int w = std::min(fm.averageCharWidth() * 80, maximumSize().width()) - extra.width();
        br = fm.boundingRect(0, 0, w, 2000, flags, measured);
        if (br.height() < 4 * fm.lineSpacing() && br.width() > w / 2)
            br = fm.boundingRect(0, 0, w / 2, 2000, flags, measured);
        if (br.height() < 2 * fm.lineSpacing() && br.width() > w / 4)
            br = fm.boundingRect(0, 0, w / 4, 2000, flags, measured);
    }
    m_hint = br.size() + extra;
    return *m_hint;
}

QSize ElidedLabel::sizeHint() const
{
    return measure();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize hint = measure();
    if (m_wrap && m_minimum)
        return *m_minimum;
    if (m_wrap) {
        // As a wrapping plain label: its widest word, and at most the height of one line.
        const QFontMetrics fm(font());
        const QMargins m = contentsMargins();
        const int flags = int(m_alignment) | Qt::TextWordWrap;
        // At width 0 the text breaks at every chance, so the widest piece left sets the width.
        const int w = fm.boundingRect(0, 0, 0, 2000, flags, m_cut).width() + m.left() + m.right();
        const int h = fm.boundingRect(0, 0, QWIDGETSIZE_MAX, 2000, flags, m_cut).height() + m.top() + m.bottom();
        m_minimum = QSize(w, std::min(h, hint.height()));
        return *m_minimum;
    }
    // A label that elides can shrink to nothing; one that clips asks for its full width.
    if (m_mode != Qt::ElideNone)
        return {0, hint.height()};
    return hint;
}

int ElidedLabel::heightForWidth(int width) const
{
    if (!m_wrap)
        return measure().height();
    // Only the last width is remembered, which suits a layout that asks for the same one
    // repeatedly.
    if (m_heightForWidth && m_heightForWidth->first == width)
        return m_heightForWidth->second;
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    const int h = fm.boundingRect(0, 0, inner, 2000, int(m_alignment) | Qt::TextWordWrap, m_cut).height()
                  + m.top() + m.bottom();
    m_heightForWidth = std::pair(width, h);
    return h;
}

qreal ElidedLabel::room() const
{
    return qreal(contentsRect().width());
}

QString ElidedLabel::shownText() const
{
    if (m_wrap)
        return m_cut;
    return m_path ? m_elision.elidedPath(m_cut, font(), room()) : m_elision.elided(m_cut, font(), room(), m_mode);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText));
    const QRect r = contentsRect();
    if (m_wrap) {
        p.drawText(r, int(m_alignment) | Qt::TextWordWrap, m_cut);
        return;
    }
    const QString &shown = m_path ? m_elision.elidedPath(m_cut, font(), room()) : m_elision.elided(m_cut, font(), room(), m_mode);
    // Setting the text discards the prepared layout, so it happens only when the shown text
    // differs.
    if (m_static.text() != shown)
        m_static.setText(shown);
    m_static.prepare(QTransform(), font());
    const QSizeF size = m_static.size();
    qreal x = r.left();
    // QRect::right() is one less than left plus width: in a rectangle from 0, 100 wide, it is 99,
    // and a text of 40 starts at 60.
    if (m_alignment & Qt::AlignRight)
        x = r.right() + 1 - size.width();
    else if (m_alignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - size.width()) / 2;
    qreal y = r.top() + (r.height() - QFontMetricsF(font()).height()) / 2;
    if (m_alignment & Qt::AlignTop)
        y = r.top();
    else if (m_alignment & Qt::AlignBottom)
        y = r.bottom() + 1 - QFontMetricsF(font()).height();
    // With ElideNone the text may be wider than the label, and the clip cuts it at the contents'
    // edge.
    p.setClipRect(r);
    p.drawStaticText(QPointF(std::round(x), std::round(y)), m_static);
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Font and margins both enter the cached sizes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        textOrFontChanged();
}

} // namespace quorvel::ui
