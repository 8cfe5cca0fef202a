#include "Features/Terminal/Views/TerminalView.h"

#include "Features/Keyboard/Model/TerminalPaneMark.h"

#include <QTimer>

namespace quorvel {

TimerFrameClock::TimerFrameClock(QObject *parent) : TerminalFrameClock(parent) {}
void TimerFrameClock::requestFrame()
{
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(16, this, [this] { pending_ = false; emit tick(); });
}

struct TerminalView::Impl {
    term::TerminalCore core{80, 24};
    TerminalColors colors;
};

TerminalView::TerminalView(QWidget *parent, int) : QWidget(parent), d(std::make_unique<Impl>())
{
    markTerminalPane(this);
}
TerminalView::~TerminalView() = default;
term::TerminalCore &TerminalView::core() { return d->core; }
const term::TerminalCore &TerminalView::core() const { return d->core; }
void TerminalView::feed(const QByteArray &b) { d->core.feed(b.constData(), size_t(b.size())); }
void TerminalView::resetTerminal() { d->core.reset(); }
void TerminalView::redrawAll() { update(); }
int TerminalView::columns() const { return d->core.cols(); }
int TerminalView::rowCount() const { return d->core.rows(); }
QSize TerminalView::cellSize() const { return {8, 16}; }
void TerminalView::setColors(const TerminalColors &c) { d->colors = c; }
const TerminalColors &TerminalView::colors() const { return d->colors; }
QFont TerminalView::terminalFont() const { return font(); }
bool TerminalView::mouseReporting() const { return false; }
void TerminalView::setMouseReporting(bool) {}
term::MouseMode TerminalView::mouseMode() const { return d->core.modes().mouse; }
void TerminalView::setAltSendsEscape(bool) {}
void TerminalView::setFrameClock(TerminalFrameClock *) {}
void TerminalView::setLinkFinder(LinkFinder) {}
QPoint TerminalView::cursorPosition() const { return {}; }
bool TerminalView::isAlternateScreen() const { return false; }
bool TerminalView::canScroll() const { return false; }
double TerminalView::scrollPosition() const { return 1; }
int TerminalView::scrollOffset() const { return 0; }
void TerminalView::scrollToBottom() {}
void TerminalView::scrollBy(int) {}
QString TerminalView::rowText(int, bool) const { return {}; }
QRect TerminalView::caretFrame() const { return {}; }
QString TerminalView::title() const { return {}; }
void TerminalView::sendText(const QString &t) { emit typed(t.toUtf8()); }
bool TerminalView::hasSelection() const { return false; }
QString TerminalView::selectedText() const { return {}; }
void TerminalView::clearSelection() {}
void TerminalView::copySelection() {}
void TerminalView::paste() {}
void TerminalView::paintEvent(QPaintEvent *) {}
void TerminalView::resizeEvent(QResizeEvent *) {}
void TerminalView::keyPressEvent(QKeyEvent *) {}
void TerminalView::mousePressEvent(QMouseEvent *) {}
void TerminalView::mouseMoveEvent(QMouseEvent *) {}
void TerminalView::mouseReleaseEvent(QMouseEvent *) {}
void TerminalView::mouseDoubleClickEvent(QMouseEvent *) {}
void TerminalView::wheelEvent(QWheelEvent *) {}
void TerminalView::focusInEvent(QFocusEvent *) {}
void TerminalView::focusOutEvent(QFocusEvent *) {}
bool TerminalView::focusNextPrevChild(bool) { return false; }
bool TerminalView::event(QEvent *e) { return QWidget::event(e); }
void TerminalView::inputMethodEvent(QInputMethodEvent *) {}
QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery q) const { return QWidget::inputMethodQuery(q); }

} // namespace quorvel
