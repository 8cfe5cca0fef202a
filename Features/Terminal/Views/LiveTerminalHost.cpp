/*
 * Keeps one LiveTerminal alive between the show and hide events that matter: build creates it,
 * wires its signals and queues its start, and tearDown stops it and lets go of it and its view. In
 * between, a change of stream state or colours goes through refresh, which ends in layoutChildren,
 * where the view, the notice and the two bars at the foot are placed by hand without a layout.
 * Copy signals from the terminal lead to sayCopied or askToCopy, and the person's answer goes back
 * through answerCopy. m_terminal is null outside that span, so code that may run at other times
 * checks it first.
 */
#include "Features/Terminal/Views/LiveTerminalHost.h"

#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace quorvel {

// Makes the overlays but no terminal, which waits for the first show event. Nothing here may call
// refresh or currentTheme directly, because they reach the pure virtual theme, and the subclass
// does not exist yet.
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
    // An explicit hide matters: Qt shows a child along with its parent unless the child was hidden
    // itself. layoutChildren reads the same state through isVisibleTo.
    m_notice->hide();

    m_clipboardNotice = new QLabel(this);
    m_clipboardNotice->setObjectName(QStringLiteral("terminalClipboardNotice"));
    // The text carries titles of programs and sessions. QLabel's default guesses the format, so a
    // title with tags in it would be drawn as rich text.
    m_clipboardNotice->setTextFormat(Qt::PlainText);
    m_clipboardNotice->setAlignment(Qt::AlignCenter);
    m_clipboardNotice->setFont(ui::Typography::monoMedium);
    m_clipboardNotice->setContentsMargins(10, 6, 10, 6);
    m_clipboardNotice->setAutoFillBackground(true);
    m_clipboardNotice->hide();
    m_clipboardTimer = new QTimer(this);
    m_clipboardTimer->setSingleShot(true);
    m_clipboardTimer->setInterval(kClipboardNoticeMs);
    connect(m_clipboardTimer, &QTimer::timeout, m_clipboardNotice, &QWidget::hide);

    m_clipboardQuestion = new QFrame(this);
    m_clipboardQuestion->setObjectName(QStringLiteral("terminalClipboardQuestion"));
    m_clipboardQuestion->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_clipboardQuestion);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    m_questionText = new QLabel(m_clipboardQuestion);
    m_questionText->setTextFormat(Qt::PlainText);
    m_questionText->setWordWrap(true);
    m_questionText->setFont(ui::Typography::monoMedium);
    row->addWidget(m_questionText, 1);
    auto *refuse = new QPushButton(QStringLiteral("Don't Allow"), m_clipboardQuestion);
    refuse->setObjectName(QStringLiteral("terminalClipboardRefuse"));
    auto *allow = new QPushButton(QStringLiteral("Allow"), m_clipboardQuestion);
    allow->setObjectName(QStringLiteral("terminalClipboardAllow"));
    row->addWidget(refuse);
    row->addWidget(allow);
    connect(refuse, &QPushButton::clicked, this, [this] { answerCopy(false); });
    connect(allow, &QPushButton::clicked, this, [this] { answerCopy(true); });
    m_clipboardQuestion->hide();
    // A switch of appearance recolours the terminal without rebuilding it.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, [this] { refresh(); });
}

// Calls stop directly and not tearDown: in this destructor the subclass part is already gone, so
// tearingDown would only reach the empty base version.
LiveTerminalHost::~LiveTerminalHost()
{
    // Qt deletes children after this; the registration must go first.
    if (m_terminal)
        m_terminal->stop();
}

// Null before the first show and after tearDown. LiveTerminal also holds its view weakly, so the
// result can be null while a terminal exists; check it before use.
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

// isVisibleTo(window()) is false when this widget or a parent below the window was hidden, as when
// another pane takes its place; window()->isVisible() is false when the window itself was closed
// or hidden. A minimised window passes both tests, so its terminal keeps running.
void LiveTerminalHost::hideEvent(QHideEvent *)
{
    // Hidden with the window (minimised) is still on screen for the stream.
    if (!isVisibleTo(window()) || !window()->isVisible())
        tearDown();
}

void LiveTerminalHost::build()
{
    // A window that comes back from being minimised sends a show event while the terminal still
    // runs, and a second one must not be built. Without a link only the background is painted.
    if (m_terminal || !m_link)
        return;
    m_terminal = new LiveTerminal(m_link, m_sessionId, currentTheme(), this);
    QPointer<LiveTerminalHost> self(this);
    // The reason is empty when output resumes, so this one handler both raises the notice and
    // takes it away.
    connect(m_terminal, &LiveTerminal::ended, this, [this](const std::optional<QString> &reason) {
        m_ended = reason;
        refresh();
    });
    connect(m_terminal, &LiveTerminal::copied, this, [this](const LiveTerminal::Copy &copy) {
        // One arg() for all of it: a "%1" in a title must stay the title's own text.
        sayCopied(QStringLiteral("%1 in %2 copied %3 %4")
                      .arg(copy.program, copy.session, QString::number(copy.characters),
                           copy.characters == 1 ? QStringLiteral("character") : QStringLiteral("characters")));
    });
    connect(m_terminal, &LiveTerminal::copyRefused, this, [this](const LiveTerminal::Copy &copy) {
        // 64 * 1024 / 1024 gives 64, so the text reads "more than 64 KB" and follows the constant
        // if that changes.
        sayCopied(QStringLiteral("%1 in %2 tried to copy more than %3 KB: nothing was copied")
                      .arg(copy.program, copy.session, QString::number(LiveTerminal::kMaxCopyBytes / 1024)));
    });
    connect(m_terminal, &LiveTerminal::copyAsked, this, &LiveTerminalHost::askToCopy);
    TerminalView *view = m_terminal->view();
    // setParent hides a widget in Qt, so show must come after it. It also puts the view on top of
    // its siblings, which is why the notice is raised again below.
    view->setParent(this);
    view->installEventFilter(this);
    view->show();
    m_notice->raise();
    layoutChildren();
    // The view's first size starts it; else this start does, after the current update.
    QPointer<LiveTerminal> terminal = m_terminal;
    // The terminal is held weakly because a hide event can tear it down before this runs. If the
    // view's first size has started it by then, start does nothing.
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
    // The hook runs while the terminal and its view still exist, so a subclass can use both one
    // last time.
    tearingDown();
    m_terminal->stop();
    if (TerminalView *view = m_terminal->view()) {
        view->removeEventFilter(this);
        view->hide();
        // Deletion waits for the event loop, since the hide may come from inside an event that the
        // view or the terminal is still handling.
        view->deleteLater();
    }
    m_terminal->deleteLater();
    // Cleared at once and not when the deletion happens, so that a show event in the meantime
    // builds a new terminal. m_ended goes too, or the new stream would start under the old one's
    // notice.
    m_terminal = nullptr;
    m_ended.reset();
    m_notice->hide();
    m_clipboardNotice->hide();
    m_clipboardQuestion->hide();
}

void LiveTerminalHost::sayCopied(const QString &text)
{
    m_clipboardNotice->setText(text);
    m_clipboardNotice->show();
    m_clipboardNotice->raise();
    // Starting a running timer begins its interval again: a second copy 3 seconds after the first
    // keeps the notice up until second 7.
    m_clipboardTimer->start();
    layoutChildren();
}

// The question has no timer; it stays until it is answered or the terminal is torn down. "%3"
// stands twice in the text and the one computer name fills both places.
void LiveTerminalHost::askToCopy(const LiveTerminal::Copy &copy)
{
    m_questionText->setText(QStringLiteral("%1 in %2 on %3 wants to copy %4 %5 to the clipboard. Allow programs on %3 to copy?")
                                .arg(copy.program, copy.session, copy.computer, QString::number(copy.characters),
                                     copy.characters == 1 ? QStringLiteral("character") : QStringLiteral("characters")));
    m_clipboardNotice->hide();
    m_clipboardQuestion->show();
    m_clipboardQuestion->raise();
    layoutChildren();
}

void LiveTerminalHost::answerCopy(bool allowed)
{
    // Hidden before the answer is passed on, because a notice of the copy that follows is placed
    // at the same spot at the foot.
    m_clipboardQuestion->hide();
    if (m_terminal) {
        if (allowed)
            m_terminal->allowCopies();
        else
            m_terminal->refuseCopy();
    }
    // The keyboard goes back to the terminal the question came from.
    if (TerminalView *view = terminalView())
        view->setFocus(Qt::OtherFocusReason);
    layoutChildren();
}

// Can be called at any time after construction, with or without a terminal, and repeating it
// changes nothing more. It reads the theme afresh each time.
void LiveTerminalHost::refresh()
{
    const TerminalTheme t = currentTheme();
    if (m_terminal)
        m_terminal->applyTheme(t);
    // m_light starts empty, and an empty optional differs from both true and false, so the first
    // refresh reports the theme too. After that themeChanged runs only when light turns to dark or
    // back.
    if (m_light != (t.isLight)) {
        m_light = t.isLight;
        themeChanged(t);
    }
    QPalette colours = m_notice->palette();
    colours.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex));
    colours.setColor(QPalette::WindowText, t.faint);
    m_notice->setPalette(colours);
    QPalette bar = colours;
    // QColor::darker divides the brightness by the factor over 100, so a factor below 100
    // lightens. On a light theme 108 takes a brightness of 216 to 200; on a dark one 70 takes 35
    // to 50. Either way the bar stands out from the terminal behind it.
    bar.setColor(QPalette::Window, TerminalTheme::color(t.backgroundHex).darker(t.isLight ? 108 : 70));
    bar.setColor(QPalette::WindowText, TerminalTheme::color(t.textHex));
    m_clipboardNotice->setPalette(bar);
    m_clipboardQuestion->setPalette(bar);
    m_questionText->setPalette(bar);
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

// Must run after an overlay is shown or its text changes, as no layout does it. isVisibleTo(this)
// asks whether the overlay would show with the host, so the places are right even while the host
// itself is hidden.
void LiveTerminalHost::layoutChildren()
{
    if (TerminalView *view = terminalView())
        view->setGeometry(rect().marginsRemoved(m_padding));
    if (m_notice->isVisibleTo(this)) {
        const QSize size = m_notice->sizeHint().boundedTo(this->size());
        m_notice->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
    // At the foot, over the terminal's last rows, centred.
    const int room = std::max(0, width() - 24);
    if (m_clipboardQuestion->isVisibleTo(this)) {
        // At least 560 wide where there is room, wider if the content asks for it, and never
        // beyond the room. A host 1000 wide has room 976 and gives a small question 560, at x 220;
        // a host 400 wide gives it 376, at x 12.
        const int w = std::min(room, std::max(m_clipboardQuestion->sizeHint().width(), std::min(room, 560)));
        // The question wraps, so its height depends on the width just chosen. heightForWidth is -1
        // when the layout has no such dependence, and then the size hint serves.
        const int h = m_clipboardQuestion->heightForWidth(w) > 0 ? m_clipboardQuestion->heightForWidth(w) : m_clipboardQuestion->sizeHint().height();
        m_clipboardQuestion->setGeometry(QRect((width() - w) / 2, std::max(0, height() - h - 12), w, h));
    }
    if (m_clipboardNotice->isVisibleTo(this)) {
        const QSize size = m_clipboardNotice->sizeHint().boundedTo(QSize(room, height()));
        m_clipboardNotice->setGeometry(QRect(QPoint((width() - size.width()) / 2, std::max(0, height() - size.height() - 12)), size));
    }
}

void LiveTerminalHost::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void LiveTerminalHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shows in the strip that the padding leaves around the view, and over the whole widget while
    // there is no view.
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
    // `still` is called without a check, so it must hold a function; `focused` may be empty. Both
    // are asked again on each try, so a selection that moves on ends the series.
    if (!still() || !m_terminal)
        return;
    TerminalView *view = terminalView();
    if (view && view->isVisible() && view->window()->isVisible()) {
        // Null when no widget of this application has the keyboard; the guard then holds nothing
        // back. A field in another window does not hold it back either.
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
    // `left` counts the present try. With 5 tries the view is looked for at about 0, 50, 100, 150
    // and 200 ms, and then the series ends silently, without `focused`.
    if (left <= 1)
        return;
    QPointer<LiveTerminalHost> self(this);
    QTimer::singleShot(50, this, [self, left, guard, still, focused] {
        if (self)
            self->focusTry(left - 1, guard, still, focused);
    });
}

} // namespace quorvel
