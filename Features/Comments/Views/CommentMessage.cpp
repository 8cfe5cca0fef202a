/*
 * Draws one comment as an avatar beside a column of heading and text, and the strip that offers to
 * undo a dismissal. The message's constructor lays everything out from its copy of the comment;
 * the age is the one part this code refreshes later, on a timer that reads the supplied clock.
 * DismissedLine holds no thread and resolves nothing itself: its button only raises undoAsked.
 */
#include "Features/Comments/Views/CommentMessage.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Views/CommentsKit.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Controls/TextExcerpt.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace commentskit;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// The "OWNER" badge on a rounded fill.
class OwnerBadge : public ThemedLabel {
public:
    explicit OwnerBadge(QWidget *parent) : ThemedLabel(QStringLiteral("OWNER"), T::overline, P::inkSecondary, parent)
    {
        setContentsMargins(4, 0, 4, 0);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The fill goes first, or it would cover the text the label paints.
        ui::paintRounded(this, 3, P::line.current());
        ThemedLabel::paintEvent(e);
    }
};

// The 6-point blue dot of an unseen comment.
class NewDot : public QWidget {
public:
    explicit NewDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(6, 6);
        // The dot is only painted, so this name is what tells a screen reader that the comment is
        // new.
        setAccessibleName(QStringLiteral("New"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(P::blue));
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// The owner's own comments are never marked new, whatever the caller passes in isNew.
CommentMessage::CommentMessage(const ThreadComment &comment, bool isNew, CommentTimes times, QWidget *parent)
    : QWidget(parent), m_comment(comment), m_times(std::move(times)), m_new(isNew && !comment.author.owner)
{
    ui::tagComponent(this, QStringLiteral("CommentMessage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_initials = initials(comment.author.name, comment.author.owner);
    auto *avatar = comment.author.owner ? new InitialsBadge(m_initials, 22, P::ink, P::line, this)
                                        : new InitialsBadge(m_initials, 22, P::blue, ui::ThemedColor(P::blue).opacity(0.16), this);
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    m_name = new ThemedLabel(CommentWords::displayName(comment.author), T::captionStrong, P::ink, this);
    head->addWidget(m_name);
    if (comment.author.owner) {
        m_badge = new OwnerBadge(this);
        head->addWidget(m_badge);
    }
    m_age = new ThemedLabel(shownAge(), T::caption, P::inkMuted, this);
    head->addWidget(m_age);
    // The label changes only on this tick, so it can lag by up to ageRefresh: a comment may still
    // read "just now" shortly after its first minute. The timer is a child of the message and ends
    // with it.
    m_ageTick = new QTimer(this);
    m_ageTick->setInterval(m_times.ageRefresh);
    connect(m_ageTick, &QTimer::timeout, this, [this] { m_age->setText(shownAge()); });
    m_ageTick->start();
    if (m_new)
        head->addWidget(new NewDot(this));
    head->addStretch(1);
    column->addLayout(head);
    // The comment's first lines; the whole in the kit's sheet.
    auto *words = new ui::TextExcerpt(comment.text, QStringLiteral("Comment"), ui::cardExcerpt, this,
                                      [this](const QString &shown, QWidget *parent) {
        // Kept for textLabel(): CommentThreadRow installs its event filter on this label as soon
        // as the message is constructed.
        m_text = new ThemedLabel(shown, T::subheadline, P::inkSecondary, parent);
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Its height is that of its lines at its width, as the wrapped label's own policy says.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A newly built policy has this off, and setSizePolicy replaces the one that word wrap had
        // set, so without it a layout could not ask for the height that fits the width.
        policy.setHeightForWidth(true);
        m_text->setSizePolicy(policy);
        return m_text;
    });
    words->setTextFont(T::subheadline.font());
    column->addWidget(words);
    row->addLayout(column, 1);
}

QString CommentMessage::shownName() const { return m_name->text(); }
QString CommentMessage::shownAge() const { return CommentWords::age(m_comment.at, m_times.now()); }
QString CommentMessage::shownInitials() const { return m_initials; }
bool CommentMessage::showsOwnerBadge() const { return m_badge != nullptr; }

DismissedLine::DismissedLine(QWidget *parent) : QWidget(parent)
{
    ui::tagComponent(this, QStringLiteral("DismissedLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    auto *check = new IconButton(ui::Iconoir::check, smallIcon, P::green, this);
    // The icon button serves as a plain picture here: it takes neither mouse events nor focus, so
    // Tab does not stop on it.
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    check->setFocusPolicy(Qt::NoFocus);
    row->addWidget(check);
    row->addWidget(new ThemedLabel(QStringLiteral("Resolved for everyone on the link"), T::caption, P::inkSecondary, this));
    row->addSpacing(4);
    row->addStretch(1);
    m_button = new TextButton(QStringLiteral("Undo"), T::captionStrong, P::blue, this);
    connect(m_button, &QAbstractButton::clicked, this, &DismissedLine::undoAsked);
    row->addWidget(m_button);
    ui::Hairline::overEdge(this, Qt::TopEdge);
}

// Goes through the button, so undoAsked comes by the same path as a real click, and a disabled
// button emits nothing.
void DismissedLine::clickUndo() { m_button->click(); }

} // namespace quorvel::views
