#pragma once

// The share links a computer's service keeps for published canvases and plans.

#include "Protocol/CommentRecords.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

enum class PublishScope { newest, all };
inline constexpr std::array<std::pair<PublishScope, const char *>, 2> kPublishScopeNames {{
    {PublishScope::newest, "newest"},
    {PublishScope::all, "all"},
}};
constexpr auto wireNames(PublishScope) { return std::span(kPublishScopeNames); }

enum class PublishExpiry { never, sevenDays, thirtyDays };
inline constexpr std::array<std::pair<PublishExpiry, const char *>, 3> kPublishExpiryNames {{
    {PublishExpiry::never, "never"},
    {PublishExpiry::sevenDays, "7d"},
    {PublishExpiry::thirtyDays, "30d"},
}};
constexpr auto wireNames(PublishExpiry) { return std::span(kPublishExpiryNames); }

// Read leniently: a state word this build does not know reads as uploading.
enum class PublishState { uploading, live, failed, expired };
inline constexpr std::array<std::pair<PublishState, const char *>, 4> kPublishStateNames {{
    {PublishState::uploading, "uploading"},
    {PublishState::live, "live"},
    {PublishState::failed, "failed"},
    {PublishState::expired, "expired"},
}};
constexpr auto wireNames(PublishState) { return std::span(kPublishStateNames); }

struct PublishedLink {
    QString token;
    // "canvas" or "plan"; anything but "plan" is a canvas link.
    QString kind;
    QString cwd;
    QString folder;
    std::optional<QString> group;
    std::optional<QString> canvas;
    std::optional<QString> sessionId;
    std::optional<QString> file;
    QString title;
    QUrl url;
    PublishScope scope = PublishScope::newest;
    PublishExpiry expiry = PublishExpiry::never;
    std::optional<QDateTime> expires;
    qint64 boards = 0;
    QDateTime created;
    QDateTime updated;
    PublishState state = PublishState::uploading;
    std::optional<QString> error;
    std::optional<LinkComments> comments;

    const QString &id() const { return token; }
    bool isPlan() const { return kind == QLatin1StringView("plan"); }

    static PublishedLink decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PublishedLink &) const = default;
};

// The payload of the "published" frame: the computer's whole current list of links.
struct PublishedList {
    std::optional<QString> id;
    std::vector<PublishedLink> links;

    static PublishedList decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PublishedList &) const = default;
};

} // namespace quorvel
