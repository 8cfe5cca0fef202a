/*
 * Builds the card for one push and decides what a click on it opens. The constructor lays out the
 * badge, sentence, time, failure reason and commit rows from a copied entry, and nothing is
 * rebuilt afterwards. Mouse events reach a commit row first: a row with a link handles them
 * itself, and one without passes them up, so the click counts as one on the card. Both ways end in
 * the same static open(), the card with the link that link() picks and the row with its own.
 */
#include "Features/Changes/Views/PushCard.h"

#include "Features/Feed/Views/FeedCards.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/PlainText.h"
#include "UI/Typography.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

namespace {

class Badge : public QWidget {
public:
    Badge(bool failed, QWidget *parent) : QWidget(parent), m_failed(failed)
    {
        // The reason and the commit list are indented to match this size: 20 for the badge plus
        // the header's spacing of 8 gives their left margin of 28. Change the three together.
        setFixedSize(20, 20);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tone = m_failed ? QColor(Palette::red) : QColor(Palette::green);
        p.setPen(Qt::NoPen);
        p.setBrush(m_failed ? Palette::red.opacity(0.08) : Palette::green.opacity(0.08));
        p.drawEllipse(rect());
        QFont font = p.font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(tone);
        p.drawText(rect(), Qt::AlignCenter, m_failed ? QStringLiteral("!") : QStringLiteral("\u2713"));
    }

private:
    bool m_failed;
};

// How many characters of a hash the row shows: a whole one of 40 would leave a narrow pane
// no room for the subject, and git's own short form is unique in any project a person reads.
constexpr int kShownHash = 7;

// One pushed commit: its hash, short, and the subject cut at its end; a button only when it
// has a page. The whole hash is in its tool tip and the row's accessible name.
class CommitRow : public QWidget {
public:
    // The link is taken once, before the body runs. The object name, the cursor and both mouse
    // handlers depend on that one value, so a row can't look like a button without acting as one.
    CommitRow(const ActivityEntry::PushedCommit &commit, QWidget *parent) : QWidget(parent), m_link(commit.link())
    {
        setObjectName(m_link ? QStringLiteral("PushCommitButton") : QStringLiteral("PushCommitRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *hash = new PaneLabel(commit.hash.left(kShownHash), Typography::mono.font(), Palette::blue, this);
        hash->setToolTip(ui::plainTip(commit.hash));
        row->addWidget(hash, 0, Qt::AlignBaseline);
        auto *subject = new PaneLabel(commit.subject, Typography::caption.font(), Palette::inkSecondary, this);
        subject->setElideMode(Qt::ElideRight);
        // Ignored lets the layout shrink the subject below its text width, so a long subject is
        // elided instead of widening the card. The stretch of 1 below hands it all the width the
        // hash leaves.
        subject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(subject, 1, Qt::AlignBaseline);
        setAccessibleName(commit.hash + QLatin1Char(' ') + commit.subject);
        // A row without a link sets no cursor and so shows the card's, which fits, because a click
        // there acts on the card.
        if (m_link)
            setCursor(Qt::PointingHandCursor);
    }
    const std::optional<QUrl> &link() const { return m_link; }

protected:
    // Press and release must agree on who takes the click. Ignoring both without a link lets Qt
    // hand them to the parent card; accepting the press with a link keeps the card out of it.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_link)
            event->accept();
        else
            event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_link) {
            event->ignore();
            return;
        }
        // Releasing outside the row cancels the click. The check above has already ruled out an
        // empty link, so the dereference holds.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            PushCard::open(*m_link);
    }

private:
    std::optional<QUrl> m_link;
};

} // namespace

// m_entry is filled before the body starts, which matters because failed() and link() read it from
// here on.
PushCard::PushCard(const ActivityEntry &entry, QWidget *parent) : QWidget(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("PushCard"));
    tagComponent(this, QStringLiteral("PushCard"));
    setProperty("accessibilityIdentifier", QStringLiteral("activity-push"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new Badge(failed(), this), 0, Qt::AlignTop);
    QFont sentenceFont = Typography::footnote.font();
    if (!failed())
        sentenceFont.setWeight(QFont::DemiBold);
    auto *sentence = new PaneLabel(entry.text, sentenceFont, failed() ? ThemedColor(Palette::inkSecondary) : ThemedColor(Palette::ink), this);
    sentence->setObjectName(QStringLiteral("PushSentence"));
    sentence->setWordWrap(true);
    header->addWidget(sentence, 1, Qt::AlignTop);
    header->addSpacing(8);
    auto *time = new PaneLabel(feedTimeText(entry.at), Typography::caption.font(), Palette::inkFaint, this);
    time->setObjectName(QStringLiteral("PushTime"));
    header->addWidget(time, 0, Qt::AlignTop);
    column->addLayout(header);
    // The optional is both the flag and the text: when it is set, the push failed and its value is
    // the reason shown.
    if (entry.failed) {
        auto *reason = new PaneLabel(*entry.failed, Typography::caption.font(), Palette::red, this);
        reason->setObjectName(QStringLiteral("PushReason"));
        reason->setWordWrap(true);
        reason->setContentsMargins(28, 0, 0, 0);
        column->addWidget(reason);
    }
    // An absent list and an empty one are treated alike. Adding no layout for them also avoids a
    // stray gap of the column's spacing under the sentence.
    if (entry.commits && !entry.commits->empty()) {
        auto *list = new QVBoxLayout;
        list->setContentsMargins(28, 0, 0, 0);
        list->setSpacing(2);
        for (const auto &c : *entry.commits) {
            auto *row = new CommitRow(c, this);
            // Kept in commit order for commitRows(). The card owns the rows as their parent; the
            // list only points at them.
            m_rows << row;
            list->addWidget(row);
        }
        column->addLayout(list);
    }
    const std::optional<QUrl> own = link();
    setCursor(own ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Reads the time back from the label, so the spoken name carries exactly the time on display.
    setAccessibleName(entry.text + QLatin1Char(' ') + time->text());
    setAccessibleDescription(own ? QStringLiteral("Opens the newest commit in the browser") : QString());
}

// Takes the first link in commit order: if the first commit has none and the second has one, the
// second's is used. A failed push gives none even when its commits have links, yet its rows still
// open their own.
std::optional<QUrl> PushCard::link(const ActivityEntry &entry)
{
    if (entry.failed || !entry.commits)
        return std::nullopt;
    for (const auto &c : *entry.commits)
        if (const std::optional<QUrl> l = c.link())
            return l;
    return std::nullopt;
}

QList<QWidget *> PushCard::commitRows() const { return m_rows; }

void PushCard::open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// Works without a mouse event, so a click can be triggered from code; it does nothing when the
// card has no link.
void PushCard::clickCard()
{
    if (const std::optional<QUrl> l = link())
        open(*l);
}

void PushCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A one-pixel pen is centred on its path. Moving the path in by half a pixel keeps the whole
    // line inside the widget and on whole pixels; at the bare rectangle its outer half would be
    // clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, QColor(Palette::surface));
    p.setPen(QPen(QColor(Palette::lineStrong), 1));
    p.drawPath(shape);
}

// Accepted even when the card has no link, so a press on it does not travel on to the widgets
// around it.
void PushCard::mousePressEvent(QMouseEvent *event) { event->accept(); }

void PushCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Also runs for a release that a row without a link passed up; Qt has by then mapped the
    // position to the card's coordinates.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clickCard();
}

} // namespace quorvel::views
