#include "UI/Controls/KeyboardFocusRing.h"

#include "UI/Controls/CapsuleButton.h"
#include "UI/Palette.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace quorvel::ui {

namespace {

KeyboardFocusRing *theRing = nullptr;

// The ring lies this far outside the control, so it never covers what the control draws.
constexpr int kOutset = 2;

// The outline, two points wide so that it reads beside controls that draw a one-point one.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("KeyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    qreal radius = 6;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(Palette::gold), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
        p.drawPath(path);
    }
};

} // namespace

KeyboardFocusRing *KeyboardFocusRing::install()
{
    if (!theRing && qApp) {
        theRing = new KeyboardFocusRing;
        theRing->setParent(qApp);
        qApp->installEventFilter(theRing);
    }
    return theRing;
}

KeyboardFocusRing *KeyboardFocusRing::instance() { return theRing; }

bool KeyboardFocusRing::wantsRing(const QWidget *w)
{
    if (!w || !w->isVisible() || w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    // Text fields and text areas show their caret, and the rounded ones their own ring.
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractScrollArea *>(w))
        return false;
    if (w->parentWidget() && qobject_cast<const QAbstractScrollArea *>(w->parentWidget()->parentWidget())
        && w->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"))
        return false;
    return true;
}

bool KeyboardFocusRing::isShowing() const { return m_overlay && m_overlay->isVisible(); }

void KeyboardFocusRing::show(QWidget *target)
{
    m_target = target;
    QWidget *window = target->window();
    if (!m_overlay || m_overlay->parentWidget() != window) {
        delete m_overlay.data();
        m_overlay = new RingOverlay(window);
    }
    const auto *capsule = qobject_cast<const CapsuleButton *>(target);
    static_cast<RingOverlay *>(m_overlay.data())->radius
        = capsule ? target->height() / 2.0 + kOutset : qMin<qreal>(8, target->height() / 2.0) + kOutset;
    follow();
}

void KeyboardFocusRing::drop()
{
    m_target = nullptr;
    if (m_overlay)
        m_overlay->hide();
}

void KeyboardFocusRing::follow()
{
    if (!m_overlay)
        return;
    QWidget *window = m_overlay->parentWidget();
    if (!m_target || !window || !m_target->isVisible() || m_target->window() != window) {
        m_overlay->hide();
        return;
    }
    const QRect at(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    m_overlay->setGeometry(at.adjusted(-kOutset - 1, -kOutset - 1, kOutset + 1, kOutset + 1));
    m_overlay->show();
    m_overlay->raise();
    m_overlay->update();
}

bool KeyboardFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w == m_overlay || !w->hasFocus())
            break;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt passes the focus on with the Tab reason when the focused control is hidden or
        // disabled (a clicked button that hides itself, a column that closes, a reply field
        // that waits while its reply is sent): the keyboard did not move.
        const bool passedOn = std::exchange(m_leftHidden, false);
        const bool byKeyboard = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !passedOn;
        if (byKeyboard && wantsRing(w))
            show(w);
        else
            drop();
        break;
    }
    case QEvent::FocusOut:
        if (auto *w = qobject_cast<QWidget *>(watched))
            m_leftHidden = !w->isVisible() || !w->isEnabled();
        if (watched == m_target)
            drop();
        break;
    case QEvent::MouseButtonPress:
        // A press is the pointer's: the ring, which shows where the keyboard went, goes, and so
        // does the style's own focus frame, also where the press lands on nothing that takes the focus.
        if (watched->isWidgetType()) {
            drop();
            if (QWidget *focus = QApplication::focusWidget(); focus && focus->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
                focus->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
                focus->update();
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The target, or any widget that moves it with itself.
        if (m_target && watched->isWidgetType() && (watched == m_target || static_cast<QWidget *>(watched)->isAncestorOf(m_target)))
            follow();
        break;
    default:
        break;
    }
    return false;
}

} // namespace quorvel::ui
