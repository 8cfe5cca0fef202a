/*
 * Draws the dock tile sample and assembles the section that shows the tile, the shelf's strip,
 * notices and open pieces. The functions in the GalleryDock namespace derive fixed values from the
 * sample sessions, and makeGalleryDock captures copies of them in the factories it hands to
 * addSample. Pieces that come from the app's own views are added when those views are given. Most
 * of the factories wrap their view in a box that places it in the card, and many go through
 * remadeOnSchemeChange, which deletes and rebuilds the view when the appearance switches.
 */
#include "Features/Gallery/Views/GalleryDock.h"

#include "Features/Keyboard/Model/KeyCombo.h"
#include "Features/Shelf/Model/ShelfStripModel.h"
#include "Features/Shelf/Views/ShelfMenuBarItem.h"
#include "Features/Shelf/Views/ShelfNoticeView.h"
#include "Features/Shelf/Views/ShelfStripView.h"
#include "Features/System/Views/DockTile.h"
#include "Protocol/WireCoding.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- DockTileSample -----------------------------------------------------------------------

DockTileSample::DockTileSample(const DockCounts &counts, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"DockTileSample"_s);
    setFixedSize(kSide, kSide);
    // The shared picture holds the plain icon before the first tile draws from it.
    DockTile::prepareBaseIcon();
    // When counts equal the default ones already in m_counts this returns early and redraws()
    // stays 0. The first paint still draws the tile, because m_tile starts out null.
    setCounts(counts);
}

// Nothing is rendered here: dropping m_tile makes the next paintEvent render again. Two different
// changes before one paint therefore add 2 to m_redraws but cost a single render.
void DockTileSample::setCounts(const DockCounts &counts)
{
    if (counts == m_counts)
        return;
    m_counts = counts;
    m_tile = QImage();
    ++m_redraws;
    update();
}

void DockTileSample::paintEvent(QPaintEvent *)
{
    // Drawn once per change of the counts or of the appearance, at the screen's scale.
    const qreal scale = devicePixelRatioF();
    // Physical pixels: at a scale of 1.5 the 128 side becomes 192. The size is part of the check
    // below, so a move to a screen of another scale renders the tile again.
    const QSize pixels = QSize(kSide, kSide) * scale;
    const auto scheme = ui::EffectiveAppearance::current();
    if (m_tile.isNull() || m_tile.size() != pixels || m_tile.text(u"scheme"_s) != QString::number(int(scheme))) {
        m_tile = DockTile::render(m_counts, DockTile::baseIcon(), scheme)
                     .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The picture holds physical pixels, so it has to carry its ratio: at scale 2 its 256
        // pixels then cover 128 logical units. Without this it would be drawn at twice the size
        // and cut off by the widget's edge.
        m_tile.setDevicePixelRatio(scale);
        // The scheme travels with the picture as text, which lets the next paint see that the
        // appearance has changed without another member.
        m_tile.setText(u"scheme"_s, QString::number(int(scheme)));
    }
    QPainter(this).drawImage(QPointF(0, 0), m_tile);
}

// ---- the sample values --------------------------------------------------------------------

namespace GalleryDock {

namespace {

// Five ints in a row, so the compiler can't catch two that are swapped. countsOf(2, 1, 3, 1, 2,
// false) means two that need you, one finished, three working, one in the background and two idle.
DockCounts countsOf(int needsYou, int finished, int working, int background, int idle, bool unreachable)
{
    DockCounts c;
    c.needsYou = needsYou;
    c.finished = finished;
    c.working = working;
    c.background = background;
    c.idle = idle;
    c.unreachable = unreachable;
    return c;
}

DockComputer computer(QString id, QString name, std::vector<Session> sessions, bool isConnected)
{
    DockComputer c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.sessions = std::move(sessions);
    c.isConnected = isConnected;
    return c;
}

} // namespace

// The last tile has zero in every count and differs from an empty one by its unreachable flag
// alone.
std::vector<TileSample> tiles()
{
    return {
        {u"working"_s, countsOf(0, 0, 3, 0, 0, false)},
        {u"in the background"_s, countsOf(0, 0, 0, 1, 0, false)},
        {u"needs you · done · working"_s, countsOf(2, 1, 3, 1, 2, false)},
        {u"unreachable"_s, countsOf(0, 0, 0, 0, 0, true)},
    };
}

// The two sets differ only in the working count, 3 against 9. They add up to 9 and 15 sessions,
// one on each side of the ten named in the crowded strip's title.
DockCounts runningCounts() { return countsOf(2, 1, 3, 1, 2, false); }
DockCounts crowdedCounts() { return countsOf(2, 1, 9, 1, 2, false); }

std::vector<ShelfNoticeWords> noticeWords()
{
    // The shelf's key as the notice names it on this desktop.
    const std::optional<QString> key = KeyCombo::fromText(u"ctrl+opt+space"_s)->displayText();
    // The third entry repeats the words of the first without a key, to show the notice's form when
    // there is none to name.
    return {
        {u"Shelf hidden · back when a session needs you"_s, key, u"any time"_s},
        {u"Shelf off"_s, key, u"turns it on again"_s},
        {u"Shelf hidden · back when a session needs you"_s, std::nullopt, u"any time"_s},
    };
}

// Returns three computers whatever the sessions are, so callers may use front() even when the list
// is empty. The working session given to the second computer can also be among the first one's
// four, in which case the same id appears under both.
std::vector<DockComputer> computers(const std::vector<Session> &sessions)
{
    // The bound keeps the end iterator inside the list: with two sessions both are taken, with six
    // the first four.
    std::vector<Session> first(sessions.begin(), sessions.begin() + std::min<size_t>(4, sessions.size()));
    std::vector<Session> working;
    // Stops at the first match. With no working session the second computer stays connected and
    // has an empty list.
    for (const Session &s : sessions)
        if (s.status == SessionStatus::working) {
            working.push_back(s);
            break;
        }
    return {
        computer(u"gallery-mac"_s, u"MacBook Pro"_s, std::move(first), true),
        computer(u"gallery-mini"_s, u"Mac mini"_s, std::move(working), true),
        computer(u"gallery-studio"_s, u"Studio"_s, {}, false),
    };
}

// Times come from the now that is passed in, never from the clock, so the same input gives the
// same lines.
std::vector<ShelfStatus::Line> statusLines(const std::vector<Session> &sessions, const QDateTime &now)
{
    using Line = ShelfStatus::Line;
    std::vector<CommandCenterChoice> choices;
    // Offers at most two choices, and none when there are no sessions. A session without a title
    // is listed by its name.
    for (size_t i = 0; i < std::min<size_t>(2, sessions.size()); ++i)
        choices.push_back({sessions[i].id, sessions[i].title.value_or(sessions[i].name), wire::rawValue(sessions[i].status)});
    // The sent line points at the first session's id, which the section's lookup can find again.
    // The started line has no id, so the list covers both forms.
    return {
        Line::thinking(),
        Line::sent(u"relay"_s, sessions.empty() ? std::nullopt : std::optional(sessions.front().id), now),
        Line::started(u"quorvel-cli"_s, std::nullopt, now),
        Line::answered(now),
        Line::which(u"Two api sessions fit. Which one?"_s, std::move(choices), now),
        Line::failed(u"Claude Code is not signed in on this computer, so Command Center could not answer."_s),
    };
}

std::optional<Session> rowSession(const std::vector<Session> &sessions, Row row)
{
    for (const Session &s : sessions) {
        // Whatever is neither finished nor stopped takes the last branch, so a value added to Row
        // would be treated as working until it gets a branch here. A missing background list and
        // an empty one count the same.
        const bool fits = row == Row::finished  ? s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::done
                          : row == Row::stopped ? s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::stopped
                                                : s.status == SessionStatus::working && (!s.background || s.background->empty());
        if (fits)
            return s;
    }
    return std::nullopt;
}

} // namespace GalleryDock

// ---- the section --------------------------------------------------------------------------

namespace {

// A view centred in the card; `width` caps it where the card has the room.
QWidget *centred(QWidget *view, QWidget *into, std::optional<int> width = std::nullopt)
{
    // The view ends up as a child of box, so deleting box deletes the view as well.
    // remadeOnSchemeChange depends on that when it deletes just the outer widget.
    auto *box = new QWidget(into);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    if (width) {
        view->setMaximumWidth(*width);
        // Expanding with a stretch of 1 lets the view grow up to its cap whatever its own
        // horizontal policy is. With a cap of 368 it is 368 wide in a card of 500, and in a card
        // of 300 it takes the 300 if its minimum allows.
        view->setSizePolicy(QSizePolicy::Expanding, view->sizePolicy().verticalPolicy());
        row->addWidget(view, 1);
    } else {
        row->addWidget(view, 0, Qt::AlignCenter);
    }
    view->setParent(box);
    return box;
}

// A natural-size view at the card's leading edge.
QWidget *natural(QWidget *view, QWidget *into)
{
    auto *box = new QWidget(into);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    view->setParent(box);
    row->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch takes the spare width, which keeps the view at its own size beside it.
    row->addStretch(1);
    return box;
}

// The menu-bar item's picture, drawn as the tray gets it.
class MenuBarPicture : public QWidget {
public:
    MenuBarPicture(std::vector<ShelfMenuBarItem::Dot> dots, QWidget *parent) : QWidget(parent), m_dots(std::move(dots))
    {
        setObjectName(u"ShelfMenuBarContent"_s);
        ui::tagComponent(this, u"ShelfMenuBarContent"_s, ui::ComponentTagPlace::inside);
        // Measured from m_dots, because the dots parameter has already been moved from. The size
        // is taken in logical units, and the paint below sets the ratio on its scaled picture to
        // match it.
        setFixedSize(ShelfMenuBarItem::picture(m_dots).size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The picture is made anew on every paint and not kept, so it follows the current scale
        // without a check.
        const qreal scale = devicePixelRatioF();
        QImage image = ShelfMenuBarItem::picture(m_dots, scale);
        image.setDevicePixelRatio(scale);
        QPainter(this).drawImage(QPointF(0, 0), image);
    }

private:
    std::vector<ShelfMenuBarItem::Dot> m_dots;
};

// For views that take their colours when made: a switch of appearance makes them again.
QWidget *remadeOnSchemeChange(std::function<QWidget *(QWidget *)> make, QWidget *into)
{
    // make is stored in the connection and runs again at each switch, so it has to own what it
    // uses. The callers here capture copies and take their parent from the argument, which is the
    // holder.
    auto *holder = new QWidget(into);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(make(holder));
    // With holder as the context the connection ends when holder is destroyed, so the lambda never
    // reaches a deleted holder or box.
    QObject::connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, holder, [holder, box, make] {
        // takeAt removes the item from the layout but deletes neither it nor its widget, so both
        // are deleted by hand. The old view goes first, which leaves the layout with one view at a
        // time.
        if (QLayoutItem *item = box->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QWidget *view = make(holder);
        box->addWidget(view);
        // At once, so that a picture taken right after the switch has it.
        if (holder->isVisible())
            view->show();
    });
    return holder;
}

// A sample strip shown alone: its menu's entries go nowhere and its panel is never open.
ShelfStripView *strip(const DockCounts &counts, bool isVertical, QWidget *into)
{
    auto *view = new ShelfStripView(nullptr, into);
    view->set(counts, isVertical);
    return view;
}

// The layout is installed on box, which then owns it. Callers create their rows with box as parent
// and add them to the returned column.
QVBoxLayout *stack(QWidget *box, int spacing)
{
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

ComponentSection *makeGalleryDock(const ComponentSamples &samples, const std::optional<GalleryAppViews> &views, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Dock"_s, u"The Dock tile while sessions run, the session shelf at rest, and the open shelf's rows, head and field."_s, parent);
    section->setObjectName(u"dock"_s);
    // One list feeds the rows, the heads and the status lines, so an id named in one of them
    // belongs to the same session in the others.
    const std::vector<Session> sessions = samples.sessions();

    // The title and counts are copied out during the loop, since the list of tiles ends with it.
    for (const GalleryDock::TileSample &tile : GalleryDock::tiles())
        section->addSample(u"DockTileView · "_s + tile.title, std::nullopt, [counts = tile.counts](QWidget *into) -> QWidget * {
            return centred(new DockTileSample(counts, into), into);
        });

    struct Strip {
        QString title;
        std::optional<QString> note;
        DockCounts counts;
        bool isVertical;
    };
    for (const Strip &s : {Strip {u"ShelfStrip · on the edge"_s, std::nullopt, GalleryDock::runningCounts(), true},
                           Strip {u"ShelfStrip · above the Dock"_s, std::nullopt, GalleryDock::runningCounts(), false},
                           Strip {u"ShelfStrip · more than ten"_s, u"A dot and a count per state."_s, GalleryDock::crowdedCounts(), false}})
        section->addSample(s.title, s.note, [s](QWidget *into) -> QWidget * { return natural(strip(s.counts, s.isVertical, into), into); });

    // The menu-bar samples turn counts into dots when the factory runs. The second passes default
    // counts, so what shows for nothing running is decided by ShelfDotRow and not here.
    section->addSample(u"ShelfMenuBarContent · in the menu bar"_s,
                       u"Settings › Session Shelf › Show in Menu bar: the dots bare, folded past five."_s, [](QWidget *into) -> QWidget * {
                           return natural(new MenuBarPicture(ShelfDotRow::dots(GalleryDock::runningCounts()), into), into);
                       });
    section->addSample(u"ShelfMenuBarContent · nothing running"_s, u"One faint dot, so the item stays to click."_s,
                       [](QWidget *into) -> QWidget * { return natural(new MenuBarPicture(ShelfDotRow::dots(DockCounts {}), into), into); });

    section->addSample(u"ShelfNotice"_s, u"Where the strip was after Hide or Turn Off from its menu, for four seconds."_s,
                       [](QWidget *into) -> QWidget * {
                           return remadeOnSchemeChange([](QWidget *into) -> QWidget * {
                               auto *box = new QWidget(into);
                               QVBoxLayout *column = stack(box, 8);
                               for (const ShelfNoticeWords &words : GalleryDock::noticeWords())
                                   column->addWidget(new ShelfNoticeView(words, box), 0, Qt::AlignLeft);
                               return box;
                           }, into);
                       });

    // Without the app's views the section ends after the notices: this block and the ones below
    // for the heads, the empty state and the status lines add nothing.
    if (views) {
        struct RowSample {
            QString title;
            std::optional<QString> note;
            GalleryDock::Row row;
            std::optional<QString> group;
            DockCounts::Kind kind;
        };
        // The kind is stated beside the session and not worked out from it. A session that stopped
        // partway is passed as needsYou, although its status is waiting.
        for (const RowSample &r :
             {RowSample {u"ShelfSessionRow · finished"_s, std::nullopt, GalleryDock::Row::finished, std::nullopt, DockCounts::Kind::finished},
              RowSample {u"ShelfSessionRow · stopped partway"_s, std::nullopt, GalleryDock::Row::stopped, u"api-refactor"_s,
                         DockCounts::Kind::needsYou},
              RowSample {u"ShelfSessionRow · working"_s, u"Its group over its name, up to three lines under it."_s,
                         GalleryDock::Row::working, u"quorvel-website"_s, DockCounts::Kind::working}}) {
            // A row without a fitting session is left out, so the number of samples depends on the
            // sample data.
            const std::optional<Session> session = GalleryDock::rowSession(sessions, r.row);
            if (!session)
                continue;
            // The view function is copied out of views, which is only a reference to the caller's
            // value and may be gone when the factory runs.
            section->addSample(r.title, r.note, [make = views->shelfSessionRow, s = *session, r](QWidget *into) -> QWidget * {
                return remadeOnSchemeChange([make, s, r](QWidget *into) { return centred(make(s, r.group, r.kind, into), into, 368); }, into);
            });
        }
    }

    if (views) {
        // The head is given the whole list and its first entry, the connected computer with up to
        // four sessions. Both lambdas hold their own copy of the list, so front() refers to
        // storage that lives as long as they do.
        const std::vector<DockComputer> computers = GalleryDock::computers(sessions);
        for (const bool open : {false, true})
            section->addSample(open ? u"ShelfHead · slid out"_s : u"ShelfHead · folded"_s,
                               open ? u"The other computers in the rail's order; a dashed one can't be reached."_s
                                    : u"One tile, slivers behind it, what needs you elsewhere on its edge; no mark of its own."_s,
                               [make = views->shelfHead, computers, open](QWidget *into) -> QWidget * {
                                   return remadeOnSchemeChange([make, computers, open](QWidget *into) {
                                       return centred(make(computers, computers.front(), open, into), into, 368);
                                   }, into);
                               });
    }

    if (views)
        section->addSample(u"ShelfEmpty"_s, u"Nothing to list, or the computer can't be reached."_s, [make = views->shelfEmpty](QWidget *into) -> QWidget * {
            return remadeOnSchemeChange([make](QWidget *into) {
                // The inner box stacks both messages, and centred then wraps it in a second box,
                // so the cap of 368 applies to the pair and not to each one.
                auto *box = new QWidget(into);
                QVBoxLayout *column = stack(box, 8);
                column->addWidget(make(u"Nothing needs you on Mac mini."_s, std::nullopt, box));
                column->addWidget(make(u"Studio can’t be reached."_s, u"Its sessions keep running there. Quorvel tries again on its own."_s, box));
                return centred(box, into, 368);
            }, into);
        });

    if (views) {
        // Made once, outside the factory, so a switch of appearance rebuilds the views from the
        // same lines.
        const std::vector<ShelfStatus::Line> lines = GalleryDock::statusLines(sessions, samples.now);
        section->addSample(u"ShelfStatusLine · each state"_s, u"Under the shelf's field: what became of the last words, never the conversation."_s,
                           [make = views->shelfStatusLine, lines, sessions](QWidget *into) -> QWidget * {
                               return remadeOnSchemeChange([make, lines, sessions](QWidget *into) {
                                   auto *box = new QWidget(into);
                                   QVBoxLayout *column = stack(box, 12);
                                   // Finds a session by id in a captured copy of the list and
                                   // gives nothing for an unknown id. The copy keeps the lookup
                                   // valid however long a line's view holds on to it.
                                   const auto live = [sessions](const QString &id) -> std::optional<Session> {
                                       for (const Session &s : sessions)
                                           if (s.id == id)
                                               return s;
                                       return std::nullopt;
                                   };
                                   for (const ShelfStatus::Line &line : lines)
                                       column->addWidget(make(line, live, box));
                                   return centred(box, into, 368);
                               }, into);
                           });
    }
    return section;
}

} // namespace quorvel
