#include "Features/Terminal/Views/LiveTerminalHost.h"

#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace quorvel {

LiveTerminalHost::LiveTerminalHost(MacLink *link, QString sessionId, QMargins padding, QWidget *parent)
    : QWidget(parent), m_link(link), m_sessionId(std::move(sessionId)), m_padding(padding)
{
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("terminalNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(ui::Typography::monoMedium);
    m_notice->setContentsMargins(12, 12, 12, 12);
    m_notice->setAutoFillBackground(true);
    m_notice->hide();
    // A switch of appearance recolours the terminal without rebuilding it.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, [this] { refresh(); });
}

LiveTerminalHost::~LiveTerminalHost()
{
    // Qt deletes children after this; the registration must go first.
    if (m_terminal)
        m_terminal->stop();
}

TerminalView *LiveTerminalHost::terminalView() const
{
    return m_terminal ? m_terminal->view() : nullptr;
}

bool LiveTerminalHost::isLightScheme()
{
    return ui::EffectiveAppearance::current() == ui::ColorScheme::light;
}

TerminalTheme LiveTerminalHost::currentTheme() const
{
    return theme(isLightScheme());
}

void LiveTerminalHost::showEvent(QShowEvent *)
{
    build();
}

void LiveTerminalHost::hideEvent(QHideEvent *)
{
    // Hidden with the window (minimised) is still on screen for the stream.
    if (!isVisibleTo(window()) || !window()->isVisible())
        tearDown();
}

void LiveTerminalHost::build()
{
    if (m_terminal || !m_link)
        return;
    m_terminal = new LiveTerminal(m_link, m_sessionId, currentTheme(), this);
    QPointer<LiveTerminalHost> self(this);
    m_terminal->onEnd = [self](const std::optional<QString> &reason) {
        if (!self)
            return;
        self->m_ended = reason;
        self->refresh();
    };
    TerminalView *view = m_terminal->view();
    view->setParent(this);
    view->installEventFilter(this);
    view->show();
    m_notice->raise();
    layoutChildren();
    // The view's first size starts it; else this start does, after the current update.
    QPointer<LiveTerminal> terminal = m_terminal;
    QTimer::singleShot(0, this, [terminal] {
        if (terminal)
            terminal->start();
    });
    built();
    refresh();
}

void LiveTerminalHost::tearDown()
{
    if (!m_terminal)
        return;
    tearingDown();
    m_terminal->stop();
    if (TerminalView *view = m_terminal->view()) {
        view->removeEventFilter(this);
        view->hide();
        view->deleteLater();
    }
    m_terminal->deleteLater();
    m_terminal = nullptr;
    m_ended.reset();
    m_notice->hide();
}

void LiveTerminalHost::refresh()
{
    const TerminalTheme t = currentTheme();
    if (m_terminal)
        m_terminal->applyTheme(t);
    if (m_light != (t.isLight)) {
        m_light = t.isLight;
        themeChanged(t);
    }
    QPalette colours = m_notice->palette();
    colours.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex));
    colours.setColor(QPalette::WindowText, t.faint);
    m_notice->setPalette(colours);
    if (m_ended) {
        m_notice->setText(noticeText(*m_ended));
        m_notice->adjustSize();
        m_notice->show();
        m_notice->raise();
    } else {
        m_notice->hide();
    }
    layoutChildren();
    update();
}

void LiveTerminalHost::layoutChildren()
{
    if (TerminalView *view = terminalView())
        view->setGeometry(rect().marginsRemoved(m_padding));
    if (m_notice->isVisibleTo(this)) {
        const QSize size = m_notice->sizeHint().boundedTo(this->size());
        m_notice->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

void LiveTerminalHost::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void LiveTerminalHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TerminalTheme::color(currentTheme().backgroundHex));
}

void LiveTerminalHost::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

bool LiveTerminalHost::eventFilter(QObject *watched, QEvent *event)
{
    // A click reaches the terminal as well: selection and mouse reporting work on it.
    if (watched == terminalView() && event->type() == QEvent::MouseButtonPress)
        clicked();
    return QWidget::eventFilter(watched, event);
}

void LiveTerminalHost::focusSoon(int tries, bool guard, std::function<bool()> still, std::function<void()> focused)
{
    focusTry(tries, guard, std::move(still), std::move(focused));
}

void LiveTerminalHost::focusTry(int left, bool guard, std::function<bool()> still, std::function<void()> focused)
{
    if (!still() || !m_terminal)
        return;
    TerminalView *view = terminalView();
    if (view && view->isVisible() && view->window()->isVisible()) {
        QWidget *focus = QApplication::focusWidget();
        if (focus == view) {
            if (focused)
                focused();
            return;
        }
        // A text field being edited keeps the keyboard when the application comes back.
        if (guard && focus && focus->window() == view->window()
            && (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)))
            return;
        view->setFocus(Qt::OtherFocusReason);
        if (focused)
            focused();
        return;
    }
    if (left <= 1)
        return;
    QPointer<LiveTerminalHost> self(this);
    QTimer::singleShot(50, this, [self, left, guard, still, focused] {
        if (self)
            self->focusTry(left - 1, guard, still, focused);
    });
}

} // namespace quorvel
