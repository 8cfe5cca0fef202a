#pragma once

// The gallery's "Publish" section: the publish popover before a link and with a link live,
// uploading, failing to update and expired. Each sample has a publishing client of its own in
// demo mode holding its links, so nothing reaches a service.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Protocol/PublishingRecords.h"

#include <QDateTime>

namespace quorvel {

// The folder the popovers publish, the same path as the sample links' folder.
const QString &galleryPublishFolder();
// One sample link with a fresh random token; `expires` also sets the seven-day expiry.
PublishedLink galleryPublishLink(const QDateTime &now, PublishState state, qint64 boards, const std::optional<QDateTime> &expires,
                                 const std::optional<QString> &error);

ComponentSection *makeGalleryPublish(const QDateTime &now, QWidget *parent);

} // namespace quorvel
