/*
 * Makes one sidebar-width sample for each entry of ComponentSamples::cliUpdateSamples, so a state
 * added to that list appears here with no change to this code.
 */
#include "Features/Gallery/Views/GalleryUpdates.h"

#include "Features/Gallery/Views/ComponentSamples.h"
#include "Features/Onboarding/Views/UpdateBar.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

ComponentSection *makeGalleryUpdates(QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Quorvel CLI updates"_s,
        u"The foot of the sidebar while a new release of the CLI is out, installs, waits to start, or does not go through."_s, parent);
    section->setObjectName(u"updates"_s);
    for (const ComponentSamples::CLIUpdateSample &sample : ComponentSamples::cliUpdateSamples()) {
        // Copied out because the callback can run after the loop has moved on and must not refer
        // to `sample`.
        const CLIUpdate::Row row = sample.row;
        section->addSample(u"CLIUpdateRow \u00B7 "_s + sample.title, sample.note, [row](QWidget *into) -> QWidget * {
            auto *holder = new QWidget(into);
            auto *line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            // No restart confirmation can come from a sample: neither action does anything.
            QWidget *view = onboarding::makeCLIUpdateRow(row, [] {}, [] {}, holder);
            // Fixed at 300 points, with equal stretches on both sides, so the row stays centred
            // and does not widen with the grid's cell.
            view->setFixedWidth(300);
            line->addStretch(1);
            line->addWidget(view);
            line->addStretch(1);
            return holder;
        });
    }
    return section;
}

} // namespace quorvel
