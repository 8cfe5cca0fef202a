/*
 * Draws one offered session as a rounded, clickable row and reports a click by emitting the
 * choice's title. The constructor builds the whole row once from the choice and the optional live
 * session: dot, title, folder line if there is one, and arrow. Nothing here updates it later, so a
 * changed session needs a new button. The child widgets let the mouse through, so the button
 * itself receives the clicks, while its paintEvent draws just the box behind them.
 */
#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"

#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Launcher/Model/FolderChoices.h"
#include "Features/Feed/Views/FeedCards.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Icons.h"
#include "UI/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// The up-right arrow: the up arrow turned an eighth clockwise.
class ArrowMark : public QWidget {
public:
    explicit ArrowMark(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(17, 17);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre first makes the turn pivot there; the icon's box runs
        // from -6.5 to 6.5 for the same reason.
        p.translate(QRectF(rect()).center());
        p.rotate(45);
        ui::icons::paint(p, ui::Iconoir::arrowUp, QRectF(-6.5, -6.5, 13, 13), ui::ThemedColor(P::inkMuted).current(),
                         ui::icons::strokeWidthForWeight(QFont::DemiBold));
    }
};

} // namespace

ui::ThemedColor CommandCenterChoiceButton::dotColor(const CommandCenterChoice &choice, const std::optional<Session> &live)
{
    // A live session overrides the offered status, which may be older than what the computer
    // reports. Without one, the status text is matched exactly, and a missing or unknown status
    // falls through to the muted ink.
    if (live)
        return PaneStatusCard::statusColor(*live);
    const QString status = choice.status.value_or(QString());
    if (status == "waiting"_L1)
        return P::green;
    if (status == "working"_L1)
        return P::blue;
    if (status == "gone"_L1)
        return P::inkFaint;
    return P::inkMuted;
}

std::optional<QString> CommandCenterChoiceButton::folderLine(const std::optional<Session> &live)
{
    // No value, rather than an empty string, lets the constructor leave the line out so the title
    // sits alone in the row.
    if (!live)
        return std::nullopt;
    return folderName(displayFolderPath(live->cwd));
}

CommandCenterChoiceButton::CommandCenterChoiceButton(CommandCenterChoice choice, std::optional<Session> live, QWidget *parent)
    : QAbstractButton(parent), m_choice(std::move(choice))
{
    setObjectName(u"talk-choice"_s);
    ui::tagComponent(this, u"CommandCenterChoiceButton"_s);
    setAccessibleName(m_choice.title + u". Choose this session"_s);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    // The parameter has been moved from by now, so everything from here on reads m_choice.
    m_dot = new ui::Dot(dotColor(m_choice, live), 8, dotHollow(live), this);
    m_dot->setObjectName(u"talk-choice-dot"_s);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new views::ToneText(m_choice.title, P::ink, T::bodyStrong.font(), this);
    title->setObjectName(u"talk-choice-title"_s);
    words->addWidget(title);
    if (const auto folder = folderLine(live)) {
        auto *line = new views::ToneText(*folder, P::inkMuted, T::caption.font(), this);
        line->setObjectName(u"talk-choice-folder"_s);
        words->addWidget(line);
    }
    row->addLayout(words, 1);
    row->addWidget(new ArrowMark(this), 0, Qt::AlignVCenter);
    // This has to run after the last child is made, since findChildren sees just those that exist.
    // A child left out would take the mouse over its own area.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Linux has no haptic feedback to play before the choice goes.
    connect(this, &QAbstractButton::clicked, this, [this] { emit chosen(m_choice.title); });
}

void CommandCenterChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen straddles its path, so the half-pixel inset keeps the border whole inside
    // the widget and on the pixel grid.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ui::ThemedColor(P::well).current(), 1));
    p.setBrush(ui::ThemedColor(P::sunken).current());
    p.drawRoundedRect(box, 12, 12);
}

} // namespace quorvel
