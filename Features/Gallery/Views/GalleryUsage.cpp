/*
 * Draws the usage summary from four fixed sets of values in a frame that stands in for the
 * popover. makeGalleryUsage completes each table row with the values all samples share and hands
 * the result to PopoverFrame, which builds the UsageSummary. Nothing is asked of a daemon: whether
 * limits are known, empty or still awaited is told by the values alone.
 */
#include "Features/Gallery/Views/GalleryUsage.h"

#include "Features/Models/Views/UsageViews.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoResponder.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Palette.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The popover's look around a summary: 300 points wide, padded, on a rounded card.
class PopoverFrame : public QWidget {
public:
    // The padding comes out of the fixed width, so the summary itself gets 300 - 2 × 16 = 268
    // points.
    PopoverFrame(UsageSummary::Values values, QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(300);
        auto *inset = new QVBoxLayout(this);
        inset->setContentsMargins(16, 16, 16, 16);
        inset->addWidget(new UsageSummary(std::move(values), UsageClock::system(), this));
        ui::tagComponent(this, u"UsagePopover"_s, ui::ComponentTagPlace::inside);
    }

protected:
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 12, ui::Palette::surface.current(), ui::Palette::well.current()); }
};

} // namespace

std::vector<PlanLimit> galleryLimits(const QDateTime &now)
{
    std::vector<PlanLimit> limits = DemoCanvas::limits(now);
    // 10080 minutes are seven days, and 172800 seconds put the reset two days after `now`. At 93
    // percent used, it shows a limit close to its end.
    limits.push_back(PlanLimit {.agent = AgentKind::codex(), .minutes = 10080, .usedPercent = 93.0,
                                .resetsAt = now.addSecs(172800), .at = now});
    return limits;
}

ComponentSection *makeGalleryUsage(const QDateTime &now, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Usage"_s,
        u"UsagePopover: the session's context, then the plan limits on this computer; no limits yet; asking; a daemon without limits."_s,
        parent);
    section->setObjectName(u"usage"_s);
    struct Row {
        QString title;
        std::optional<SessionContext> context;
        bool offersLimits;
        // Two kinds of nothing: an empty list means the answer came and held no limits, while no
        // value means the answer is still awaited. Where `offersLimits` is false there is nothing
        // to wait for.
        std::optional<std::vector<PlanLimit>> limits;
    };
    // The contexts are 62 percent full (124000 of 200000) and, in the second row, 93 percent
    // (186000 of 200000). The last row has no context at all.
    const std::vector<Row> rows {
        {u"With limits"_s, SessionContext {124000, 200000}, true, galleryLimits(now)},
        {u"No limits yet"_s, SessionContext {186000, 200000}, true, std::vector<PlanLimit> {}},
        {u"Asking"_s, SessionContext {124000, 200000}, true, std::nullopt},
        {u"No limits on this daemon"_s, std::nullopt, false, std::nullopt},
    };
    for (const Row &row : rows) {
        UsageSummary::Values values;
        values.context = row.context;
        values.modelLabel = u"Opus 5.5"_s;
        values.offersLimits = row.offersLimits;
        values.limits = row.limits;
        values.agents = DemoResponder::agents();
        // This machine's own word: "computer" on Linux.
        values.isMac = false;
        values.showsContextBar = true;
        // The callback owns its values and gives the frame a copy, so the sample can be built any
        // number of times.
        section->addSample(row.title, std::nullopt, [values](QWidget *into) -> QWidget * {
            auto *holder = new QWidget(into);
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new PopoverFrame(values, holder));
            line->addStretch(1);
            return holder;
        });
    }
    return section;
}

} // namespace quorvel
