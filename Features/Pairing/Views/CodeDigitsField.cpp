/*
 * Takes a pairing code through a nearly invisible line edit and paints its digits in separate
 * boxes laid over it. Typing and pasting go through inputEdited(), which keeps only digits, stores
 * them in m_code and reports a change; setCode() sets the same state from outside. The boxes hold
 * no text of their own: they read the code, the focus and the geometry from the field when they
 * paint, so a change to any of these needs an update of m_boxes.
 */
#include "Features/Pairing/Views/CodeDigitsField.h"

#include "Protocol/Characters.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

// The boxes over the field; they take no clicks.
class CodeDigitsField::Boxes : public QWidget {
public:
    explicit Boxes(CodeDigitsField *field) : QWidget(field), m_field(field) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QStringList shown = characters(m_field->code());
        QFont font = ui::fontForPostScriptName(QStringLiteral("JetBrainsMono-Regular"), 23);
        p.setFont(font);
        for (int i = 0; i < kDigits; ++i) {
            const QRectF box = m_field->boxRect(i);
            QPainterPath shape;
            shape.addRoundedRect(box, 8, 8);
            p.fillPath(shape, ui::Palette::sunken.current());
            if (i < shown.size()) {
                p.setPen(ui::Palette::ink.current());
                p.drawText(box, Qt::AlignCenter, shown[i]);
            }
            const bool active = m_field->isActive(i);
            const qreal width = active ? 1.5 : 1.0;
            p.setPen(QPen(active ? ui::Palette::blue.color() : ui::Palette::lineStrong.current(), width));
            // The outline is inset by half its width, 0.75 for the active box and 0.5 for the
            // others, so the thicker line stays inside the same box.
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
        }
    }

private:
    CodeDigitsField *m_field;
};

CodeDigitsField::CodeDigitsField(QWidget *parent) : QWidget(parent)
{
    ui::tagComponent(this, QStringLiteral("CodeDigitsField"));
    m_input = new QLineEdit(this);
    m_input->setFrame(false);
    m_input->setPlaceholderText(QString());
    m_input->setAccessibleName(QStringLiteral("Pairing code, %1 digits").arg(kDigits));
    auto *faint = new QGraphicsOpacityEffect(m_input);
    faint->setOpacity(0.01);
    m_input->setGraphicsEffect(faint);
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::textChanged, this, &CodeDigitsField::inputEdited);
    connect(m_input, &QLineEdit::returnPressed, this, &CodeDigitsField::submitted);
    // Created after the line edit, so it is stacked above it, while clicks pass through it.
    m_boxes = new Boxes(this);
    setFocusProxy(m_input);
    // The size is fixed before rect() is read below. As it cannot change afterwards, both children
    // are placed once and no resize handling is needed.
    setFixedSize(sizeHint());
    m_input->setGeometry(rect());
    m_boxes->setGeometry(rect());
}

// Picks out the ASCII digits and stops at ten. The line edit has no length limit, so a pasted
// "123-456-7890" arrives whole and becomes "1234567890" instead of losing digits to its
// separators.
QString CodeDigitsField::digits(const QString &text)
{
    QString out;
    for (const QString &c : characters(text)) {
        if (c.size() == 1 && c[0] >= u'0' && c[0] <= u'9')
            out.append(c);
        if (out.size() == kDigits)
            break;
    }
    return out;
}

void CodeDigitsField::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    // With the line edit's signals blocked, setText() does not come back through inputEdited(),
    // and the change is reported once, below.
    const QSignalBlocker block(m_input);
    m_input->setText(code);
    m_boxes->update();
    emit codeChanged(m_code);
}

void CodeDigitsField::inputEdited(const QString &text)
{
    const QString kept = digits(text);
    if (kept != text) {
        const QSignalBlocker block(m_input);
        m_input->setText(kept);
    }
    // A typed letter or an eleventh digit is stripped again and leaves the code as it was, so
    // nothing is reported.
    if (kept == m_code)
        return;
    m_code = kept;
    m_boxes->update();
    emit codeChanged(m_code);
}

bool CodeDigitsField::isActive(int index) const
{
    // The next box to fill is active: the first when empty, index 4 after four digits. With ten
    // digits the minimum keeps it on index 9.
    return m_input->hasFocus() && index == std::min<int>(int(characters(m_code).size()), kDigits - 1);
}

QRect CodeDigitsField::boxRect(int index) const
{
    // Groups 0-2, 3-5, 6-9: 6 points between boxes, 12 between groups.
    const int group = index < 3 ? 0 : index < 6 ? 1 : 2;
    // Box 3 starts at three box widths plus 2 * 6 + 12 = 24, and box 9 at nine widths plus 7 * 6 +
    // 2 * 12 = 66.
    const int x = index * kBoxWidth + (index - group) * 6 + group * 12;
    return QRect(x, 0, kBoxWidth, kBoxHeight);
}

// QRect::right() is the last column inside the rectangle, one less than x plus width, hence the
// added 1.
QSize CodeDigitsField::sizeHint() const { return QSize(boxRect(kDigits - 1).right() + 1, kBoxHeight); }

void CodeDigitsField::mousePressEvent(QMouseEvent *event)
{
    m_input->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CodeDigitsField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_input->setFocus(Qt::OtherFocusReason);
}

bool CodeDigitsField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus decides whether a box is drawn as active, and it changes without any change of text,
    // so the boxes are repainted here. The event itself goes on to the line edit.
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_boxes->update();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvel
