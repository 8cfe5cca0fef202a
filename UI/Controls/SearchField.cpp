/*
 * Wraps a frameless QLineEdit in a painted rounded box, with a focus ring laid over it as a
 * sibling. The outer widget paints the fill, outline and optional glyph, while the layout's left
 * margin keeps the text clear of the glyph. Focus given to the outer widget goes to the line edit.
 * The ring exists only while the field has a parent and is rebuilt when that parent changes.
 */
#include "UI/Controls/SearchField.h"

#include "UI/Appearance.h"
#include "UI/Controls/FieldFocusRing.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::ui {

SearchField::SearchField(const QString &placeholder, const QString &accessibleName, QWidget *parent)
    : SearchField(placeholder, accessibleName, true, parent)
{
}

SearchField::SearchField(const QString &placeholder, const QString &accessibleName, bool glyph, QWidget *parent)
    : QWidget(parent), m_glyph(glyph)
{
    setFixedHeight(fieldHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // With the glyph, text starts at 8 + 13 + 6 = 27; without it, at 8. The first 8 must match the
    // glyph's x in paintEvent().
    row->setContentsMargins(glyph ? int(8 + glyphSide + 6) : 8, 0, 8, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(accessibleName);
    m_edit->setFont(Typography::body.font());
    row->addWidget(m_edit);
    // A click anywhere in the rounded fill puts the caret in the field.
    setFocusProxy(m_edit);
    tint();
    // A sibling needs a common parent, so a field without one gets its ring in changeEvent().
    if (parentWidget())
        m_ring = new FieldFocusRingView(this, cornerRadius);
}

void SearchField::tint()
{
    // The text field is clear: the rounded fill behind it is the field's ground.
    ui::setThemedColors(m_edit, {{QPalette::Base, Qt::transparent}, {QPalette::Text, Palette::ink}, {QPalette::PlaceholderText, Palette::inkFaint}});
}

void SearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The ring is a sibling over the field, so it goes with the field to a new parent.
    if (event->type() == QEvent::ParentChange) {
        // Deleting null does nothing, which covers a field that had no parent before.
        delete m_ring;
        m_ring = parentWidget() ? new FieldFocusRingView(this, cornerRadius) : nullptr;
    }
}

void SearchField::mousePressEvent(QMouseEvent *event)
{
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a point in, the one-point outline falls wholly inside the widget and is not clipped at
    // the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    p.fillPath(path, Palette::surface.current());
    p.setPen(QPen(Palette::lineStrong.current(), 1));
    p.drawPath(path);
    if (!m_glyph)
        return;
    const QImage glyph = icons::image(Iconoir::search, glyphSide, Palette::inkMuted.current(), devicePixelRatioF());
    // At the fixed height of 28 the glyph's top is (28 - 13) / 2 = 7.5.
    p.drawImage(QRectF(8, (height() - glyphSide) / 2.0, glyphSide, glyphSide), glyph);
}

} // namespace quorvel::ui
