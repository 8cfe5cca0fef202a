#include "Features/Gallery/Views/GalleryPairing.h"

#include "Features/Pairing/Views/PairPhoneSheet.h"

using namespace Qt::StringLiterals;

namespace quorvel {

ComponentSection *makeGalleryPairing(const QString &computerName, QWidget *parent)
{
    auto *section = new ComponentSection(u"Pairing"_s, u"The pair-phone sheet on its sample code: it pairs nothing and sends nothing."_s, parent);
    section->setObjectName(u"pairing"_s);
    section->addSample(u"PairPhoneSheet \u00b7 sample"_s, u"Pair a Phone or Computer\u2026, showing its code"_s, [computerName](QWidget *into) {
        // No service behind it: the sample is never watched, and Cancel has nothing to close.
        return static_cast<QWidget *>(new PairPhoneSheet(computerName, LocalDaemon(), PairPhoneSheetDemo::sample, into));
    });
    return section;
}

} // namespace quorvel
