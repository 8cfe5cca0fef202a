// Of the application it uses: `dictation()`, `presentation()`, `shelf()`, `shelfApp()`.

#include "App/ShelfTalkField.h"
#include "UI/Controls/ComponentTag.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/ShelfCoordinator.h"
#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"
#include "Features/CommandCenter/Views/CommandCenterTypedField.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Voice/Model/Dictation.h"
#include "Features/Voice/Views/PaneMicButton.h"
#include "Link/MacLink.h"
#include "UI/Controls/Dots.h"
#include "UI/Icons.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;

namespace {

// Shared by the status line's buttons, which differ in text, object name and click handler. The
// parent given here owns the button.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(ui::Typography::caption.font());
    return b;
}

// The set-up action: a plain button whose label is a row of the sentence in muted ink, "Set up"
// in secondary ink and an arrow; the sentence wraps where the shelf is narrow rather than being cut.
class SetUpButton final : public QAbstractButton {
public:
    // The words, the action and the arrow are child widgets in one row layout, so the layout gives
    // the button its size and lets its height grow when the sentence wraps.
    explicit SetUpButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(4);
        m_words = new QLabel(this);
        m_words->setObjectName(QStringLiteral("shelf-talk-setup-words"));
        m_words->setTextFormat(Qt::PlainText);
        m_words->setWordWrap(true);
        m_words->setFont(ui::Typography::caption.font());
        // Mouse events pass through the words, as they do through the action and the arrow, so a
        // click anywhere on the row belongs to the button itself.
        m_words->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::setThemedColor(m_words, QPalette::WindowText, ui::Palette::inkMuted);
        // Only the words stretch; the action and the arrow keep their own width, so a narrow shelf
        // wraps the sentence and leaves "Set up" whole.
        row->addWidget(m_words, 1);
        auto *action = new QLabel(QStringLiteral("Set up"), this);
        action->setObjectName(QStringLiteral("shelf-talk-setup-action"));
        action->setTextFormat(Qt::PlainText);
        action->setFont(ui::Typography::caption.font());
        action->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::setThemedColor(action, QPalette::WindowText, ui::Palette::inkSecondary);
        row->addWidget(action, 0, Qt::AlignVCenter);
        auto *arrow = new ui::IconImage(ui::Iconoir::navArrowRight, 10, this);
        arrow->setColor(ui::Palette::inkMuted);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Keeps three texts in step: the visible label, the button's own text and its accessible name.
    // For "Needs X on Studio to answer." the last two become "Needs X on Studio to answer. Set
    // up", so a screen reader hears the action as well.
    void setSentence(const QString &sentence)
    {
        m_words->setText(sentence);
        setText(sentence + QStringLiteral(" Set up"));
        setAccessibleName(text());
    }

protected:
    // QAbstractButton leaves painting pure virtual, so an override has to exist. It is empty
    // because the child labels and the arrow draw themselves; the text set on the button is never
    // drawn.
    void paintEvent(QPaintEvent *) override {}

private:
    QLabel *m_words;
};

} // namespace

// Builds one of two layouts from the line: a column of choices for `which`, a single row for every
// other kind. Nothing is updated later, so a changed line needs a new widget. `live` is called
// only while this runs and is not kept.
ShelfStatusLine::ShelfStatusLine(const ShelfStatus::Line &line, const std::function<std::optional<Session>(const QString &)> &live,
                                 QWidget *parent)
    : QWidget(parent), m_line(line)
{
    ui::tagComponent(this, QStringLiteral("ShelfStatusLine"));
    setObjectName(QStringLiteral("shelf-talk-status"));
    setAccessibleName(QStringLiteral("shelf-talk-status"));
    const QFont small = ui::Typography::caption.font();
    using Kind = ShelfStatus::Line::Kind;
    // Ends a row with the time of the line and the way to Command Center. The time is the line's
    // own, turned to local time: 12:05 UTC reads as 14:05 in a zone two hours ahead. The leading
    // stretch pushes the button to the right edge.
    auto centerButton = [&](QHBoxLayout *row) {
        row->addStretch(1);
        auto *b = plainButton(QLocale().toString(line.at.toLocalTime().time(), QLocale::ShortFormat) + QStringLiteral(" · Command Center ›"), this);
        b->setObjectName(QStringLiteral("shelf-talk-center"));
        b->setToolTip(QStringLiteral("Open Command Center in Quorvel"));
        connect(b, &QPushButton::clicked, this, &ShelfStatusLine::commandCenterRequested);
        row->addWidget(b);
    };
    // This branch must return before the row below is made, since a widget holds only one layout.
    if (line.kind == Kind::which) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(2, 0, 2, 0);
        column->setSpacing(6);
        auto *question = new ToneText(line.text, ui::Palette::ink, ui::Typography::subheadline.font(), this);
        question->setWordWrap(true);
        column->addWidget(question);
        for (const CommandCenterChoice &choice : line.choices) {
            // The session is read once, as the button is built. With no reader, or no session
            // found, the button still appears and can be chosen, but without session details.
            auto *button = new CommandCenterChoiceButton(choice, live ? live(choice.session) : std::nullopt, this);
            connect(button, &CommandCenterChoiceButton::chosen, this, &ShelfStatusLine::chosen);
            column->addWidget(button);
        }
        column->addWidget(new ToneText(QStringLiteral("Nothing is sent until you choose."), ui::Palette::inkFaint, small, this));
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(6);
    switch (line.kind) {
    case Kind::thinking:
        row->addWidget(new ui::PulseDot(ui::Palette::blue, 8, this));
        row->addWidget(new ToneText(QStringLiteral("Thinking…"), ui::Palette::inkSecondary, small, this));
        row->addStretch(1);
        break;
    case Kind::sent:
    case Kind::started: {
        row->addWidget(new ui::Dot(ui::Palette::blue, 8, false, this));
        const QString verb = line.kind == Kind::sent ? QStringLiteral("Sent to") : QStringLiteral("Started");
        auto *b = plainButton(verb + QLatin1Char(' ') + line.text, this);
        b->setObjectName(QStringLiteral("shelf-talk-session"));
        // Without a session id the button stays as a disabled label, since there is nothing to
        // open.
        b->setEnabled(line.session.has_value());
        if (line.session) {
            b->setToolTip(QStringLiteral("Open in Quorvel"));
            // The id is copied into the handler because `line` is the caller's object and may be
            // gone by the time of a click.
            const QString id = *line.session;
            connect(b, &QPushButton::clicked, this, [this, id] { Q_EMIT sessionOpenRequested(id); });
        }
        row->addWidget(b);
        centerButton(row);
        break;
    }
    case Kind::answered:
        row->addWidget(new ui::Dot(ui::Palette::green, 8, false, this));
        row->addWidget(new ToneText(QStringLiteral("Answered"), ui::Palette::inkSecondary, small, this));
        centerButton(row);
        break;
    case Kind::failed: {
        auto *mark = new ToneText(QStringLiteral("⚠"), ui::Palette::gold, small, this);
        // The mark sits at the top so that it stays beside the first row of a message that wraps.
        row->addWidget(mark, 0, Qt::AlignTop);
        auto *message = new ToneText(line.text, ui::Palette::inkSecondary, small, this);
        message->setWordWrap(true);
        row->addWidget(message, 1);
        break;
    }
    case Kind::which:
        break;
    }
}

// `app` may be null, and then the three plain pointers are null too. They are read from the
// application once, so later uses check m_app before following them. refresh() comes last because
// it touches the typed field, the set-up button and the stack, which must all exist by then.
ShelfTalkField::ShelfTalkField(Application *app, QWidget *parent)
    : QWidget(parent), m_app(app), m_presentation(app ? &app->presentation() : nullptr), m_shelf(app ? app->shelf() : nullptr),
      m_shelfApp(app ? app->shelfApp() : nullptr)
{
    ui::tagComponent(this, QStringLiteral("ShelfTalkField"));
    setObjectName(QStringLiteral("ShelfTalkField"));
    Dictation *dictation = app ? app->dictation() : nullptr;
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(6);
    m_stack->addWidget(overline(QStringLiteral("Command Center"), ui::Palette::inkMuted, this));

    m_typed = new CommandCenterTypedField(kFieldId, QStringLiteral("shelf-talk"), dictation, this);
    connect(m_typed, &CommandCenterTypedField::sendRequested, this, &ShelfTalkField::submit);
    // Installed after the field's own filter, so it sees the keys first.
    m_typed->field()->installEventFilter(this);
    m_stack->addWidget(m_typed);

    auto *setUp = new SetUpButton(this);
    setUp->setObjectName(QStringLiteral("shelf-talk-setup"));
    connect(setUp, &QAbstractButton::clicked, this, [this] {
        if (!m_app)
            return;
        m_presentation->setCommandCenterSettingsOpen(true);
        m_shelf->closePanel();
        Q_EMIT mainWindowRequested();
    });
    m_setUp = setUp;
    m_stack->addWidget(setUp);

    connect(m_typed, &CommandCenterTypedField::textChanged, this, &ShelfTalkField::textChanged);
    if (dictation)
        connect(dictation, &Dictation::messageChanged, this, &ShelfTalkField::refresh);
    if (m_shelfApp) {
        // A new request id changes only which entry the status line reports, so the lighter
        // refreshLine() is enough and the form is left alone.
        connect(m_shelfApp, &ShelfCoordinator::shelfSayIdChanged, this, &ShelfTalkField::refreshLine);
        // Every opening focuses the field once the opening's own changes are done.
        connect(m_shelfApp, &ShelfCoordinator::shelfOpeningsChanged, this, [this] { QTimer::singleShot(0, this, &ShelfTalkField::focusField); });
    }
    refresh();
}

ShelfTalkField::~ShelfTalkField() = default;

bool ShelfTalkField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_typed->field()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // All four conditions matter: with a draft in the field, Up keeps its usual cursor
        // movement, and with nothing said yet there is nothing to bring back. Returning true keeps
        // the key from the field and from the filters installed earlier.
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier && text().isEmpty() && !m_lastSaid.isEmpty()) {
            setText(m_lastSaid);
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ComposerTextEdit *ShelfTalkField::field() const
{
    return m_typed->field();
}

ComposerSendButton *ShelfTalkField::sendButton() const
{
    return m_typed->sendButton();
}

void ShelfTalkField::setComputer(MacLink *link, const QString &id, const QString &name, bool isThisComputer)
{
    // The first computer set does not count as a change, because the stored id is still empty.
    // Going from "a" to "b" does, and moves the focus at the end.
    const bool idChanged = !m_computerId.isEmpty() && id != m_computerId;
    m_computerId = id;
    m_computerName = name;
    m_isThisComputer = isThisComputer;
    // Connections follow the link, not the id. The old link's are cut before m_link is replaced,
    // so a computer no longer shown cannot refresh this field.
    if (link != m_link) {
        for (const auto &c : std::as_const(m_linkWatch))
            disconnect(c);
        m_linkWatch.clear();
        disconnect(m_threadWatch);
        m_link = link;
        if (link) {
            // Runs at once and again whenever the link's clients change, because the thread may
            // appear only after the link does. It ends in refresh() even without a thread, so the
            // form falls back to what is left.
            auto watchThread = [this] {
                disconnect(m_threadWatch);
                if (m_link && m_link->client<MacCommandCenterThread>()) {
                    MacCommandCenterThread *t = m_link->client<MacCommandCenterThread>();
                    // Entries can alter only the status line, so they skip the full refresh.
                    // Offer, agent and problem changes bear on the form or the message and need
                    // all of it.
                    m_threadWatch = connect(t, &MacCommandCenterThread::entriesChanged, this, &ShelfTalkField::refreshLine);
                    m_linkWatch << connect(t, &MacCommandCenterThread::isOfferedChanged, this, &ShelfTalkField::refresh)
                                << connect(t, &MacCommandCenterThread::agentChanged, this, &ShelfTalkField::refresh)
                                << connect(t, &MacCommandCenterThread::problemChanged, this, &ShelfTalkField::refresh);
                }
                refresh();
            };
            m_linkWatch << connect(link, &MacLink::connectionStateChanged, this, &ShelfTalkField::refresh)
                        << connect(link, &MacLink::clientsChanged, this, watchThread);
            watchThread();
        }
    }
    // Needed even when the link is the same, since a new name alone changes the placeholder and
    // the set-up sentence.
    refresh();
    if (idChanged)
        QTimer::singleShot(0, this, &ShelfTalkField::focusField);
}

// Reads m_form, so refresh() must settle the form before asking for it. For another computer named
// Studio the result is "Tell a session on Studio…".
QString ShelfTalkField::placeholder() const
{
    if (m_form == Form::notConnected)
        return QStringLiteral("Not connected");
    return m_isThisComputer ? QStringLiteral("Tell a session…") : QStringLiteral("Tell a session on ") + m_computerName + QStringLiteral("…");
}

QString ShelfTalkField::text() const
{
    return m_typed->text();
}

void ShelfTalkField::setText(const QString &text)
{
    m_typed->setText(text);
}

void ShelfTalkField::submit()
{
    // The cleaned text serves only as a test for something to say; the words are handed on as
    // typed.
    if (m_form == Form::ready && CommandCenterSays::cleanText(text()))
        send(text());
}

// Choices in the status line come here directly, without submit()'s checks, so the thread is
// looked up and tested again.
void ShelfTalkField::send(const QString &words)
{
    MacCommandCenterThread *thread = m_link ? m_link->client<MacCommandCenterThread>() : nullptr;
    if (!thread || !m_app)
        return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const auto taken = thread->say(words, id, QDateTime::currentDateTimeUtc());
    // When the thread does not take the words, the draft, the last words and the shown request all
    // stay as they were.
    if (!taken)
        return;
    // Stored before the request id changes, because the id's signal leads to refreshLine(), which
    // may put these words back into the field.
    m_lastSaid = words;
    m_shelfApp->setShelfSayId(*taken);
    setText(QString());
    focusField();
}

QString ShelfTalkField::messageText() const
{
    return m_typed->messageText(m_link ? m_link->client<MacCommandCenterThread>() : nullptr);
}

void ShelfTalkField::focusField()
{
    // Tested when it runs rather than when it was scheduled: the connection may have dropped
    // between a zero timer's start and its firing.
    if (m_form != Form::notConnected && field()->isEnabled())
        field()->setFocus(Qt::OtherFocusReason);
}

// Works out the form from the link and the thread, then pushes it to every widget. It keeps no
// other state, so any signal may call it, in any order and repeatedly.
void ShelfTalkField::refresh()
{
    MacCommandCenterThread *thread = m_link ? m_link->client<MacCommandCenterThread>() : nullptr;
    // A lost connection outranks a missing set-up. A connected link whose thread is offered but
    // has no agent gives `setUp`; only a connected link with an offered thread and an agent gives
    // `ready`.
    if (!m_link || !m_link->isConnected())
        m_form = Form::notConnected;
    else if (!thread || !thread->isOffered() || !thread->agent())
        m_form = Form::setUp;
    else
        m_form = Form::ready;
    const bool ready = m_form == Form::ready;
    ComposerField *box = m_typed->box();
    // The set-up button takes the box's place in the `setUp` form. While not connected the box
    // stays visible but dimmed and disabled, with its placeholder telling why.
    box->setVisible(m_form != Form::setUp);
    field()->setEnabled(ready);
    field()->setReadOnly(!ready);
    m_typed->mic()->setVisible(ready);
    field()->setPlaceholder(placeholder());
    field()->setAccessibleName(placeholder());
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(box->graphicsEffect());
    // The effect is made on the first pass and reused afterwards; the box owns it once it is set.
    if (!dim) {
        dim = new QGraphicsOpacityEffect(box);
        box->setGraphicsEffect(dim);
    }
    dim->setOpacity(ready ? 1.0 : 0.54);
    // The cast holds because the constructor puts nothing but a SetUpButton in m_setUp. The
    // sentence is renewed even while hidden, so it names the right computer when it appears.
    static_cast<SetUpButton *>(m_setUp)->setSentence(QStringLiteral("Needs Claude Code or Codex on ") + m_computerName
                                                     + QStringLiteral(" to answer."));
    m_setUp->setVisible(m_form == Form::setUp);
    m_typed->setMessage(ready ? messageText() : QString());
    m_typed->setSendOpen(ready);
    // Comes after the form is settled, because a form other than `ready` removes the status line.
    refreshLine();
}

void ShelfTalkField::refreshLine()
{
    MacCommandCenterThread *thread = m_link ? m_link->client<MacCommandCenterThread>() : nullptr;
    std::optional<ShelfStatus::Line> line;
    if (m_form == Form::ready && thread && m_app)
        line = ShelfStatus::line(thread->entries(), m_shelfApp->shelfSayId());
    // Entries change for other requests too, so an unchanged line keeps its widget instead of
    // being rebuilt under the pointer.
    if (line == m_line && (m_status != nullptr) == line.has_value())
        return;
    // Must be taken before m_line is overwritten; it limits the return of failed words to the
    // moment the failure first shows.
    const bool changed = line != m_line;
    m_line = line;
    delete m_status;
    m_status = nullptr;
    if (line) {
        QPointer<MacLink> link = m_link;
        m_status = new ShelfStatusLine(*line, [link](const QString &id) { return link ? link->session(id) : std::nullopt; }, this);
        // A choice goes out as a fresh request with the title as its words, so it gets an id of
        // its own and the line then follows that one.
        connect(m_status, &ShelfStatusLine::chosen, this, [this](const QString &title) { send(title); });
        connect(m_status, &ShelfStatusLine::sessionOpenRequested, this, &ShelfTalkField::sessionOpenRequested);
        connect(m_status, &ShelfStatusLine::commandCenterRequested, this, [this] {
            if (!m_app)
                return;
            m_shelf->closePanel();
            m_presentation->setShowsCommandCenter(true);
            Q_EMIT mainWindowRequested();
        });
        m_stack->addWidget(m_status);
    }
    // A failed request comes back into an empty field, ready to be sent again.
    if (changed && line && line->kind == ShelfStatus::Line::Kind::failed && text().isEmpty())
        setText(m_lastSaid);
}

} // namespace quorvel
