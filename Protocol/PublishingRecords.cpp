/*
 * Reads and writes share links, singly and as the list a service sends. A link is read strictly
 * except for its state, where an unfamiliar word falls back to uploading. The URL has its own
 * reader, and encode writes it in a form that reader accepts.
 */
#include "Protocol/PublishingRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Fails in two ways: a missing or non-text value inside required(), and text that is no URL in the
// check below. Strict mode rejects malformed text, such as a "%" without two hex digits, where the
// tolerant mode would repair it.
QUrl requiredUrl(const wire::ObjectReader &r, QLatin1StringView key)
{
    const QString text = r.required<QString>(key);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        // Extends the reader's path by the key, so the error names the field and not just the link
        // around it.
        wire::Path kp(&r.path(), key);
        kp.fail(wire::DecodeErrorKind::dataCorrupted, QStringLiteral("Invalid URL string."));
    }
    return url;
}

} // namespace

PublishedLink PublishedLink::decode(const wire::ObjectReader &r)
{
    PublishedLink l;
    l.token = r.required<QString>("token"_L1);
    l.kind = r.required<QString>("kind"_L1);
    l.cwd = r.required<QString>("cwd"_L1);
    l.folder = r.required<QString>("folder"_L1);
    l.group = r.optional<QString>("group"_L1);
    l.canvas = r.optional<QString>("canvas"_L1);
    l.sessionId = r.optional<QString>("sessionId"_L1);
    l.file = r.optional<QString>("file"_L1);
    l.title = r.required<QString>("title"_L1);
    l.url = requiredUrl(r, "url"_L1);
    l.scope = r.required<PublishScope>("scope"_L1);
    // The chosen lifetime, "7d" for sevenDays. The expires date is read by itself and neither
    // computed from this nor checked against it.
    l.expiry = r.required<PublishExpiry>("expiry"_L1);
    l.expires = r.optional<QDateTime>("expires"_L1);
    l.boards = r.required<qint64>("boards"_L1);
    l.created = r.required<QDateTime>("created"_L1);
    l.updated = r.required<QDateTime>("updated"_L1);
    // A state word from a newer service reads as uploading; a value that is no text still fails.
    l.state = wire::enumFromRaw<PublishState>(r.required<QString>("state"_L1)).value_or(PublishState::uploading);
    l.error = r.optional<QString>("error"_L1);
    l.comments = r.optional<LinkComments>("comments"_L1);
    return l;
}

void PublishedLink::encode(wire::ObjectWriter &w) const
{
    w.put("token"_L1, token);
    w.put("kind"_L1, kind);
    w.put("cwd"_L1, cwd);
    w.put("folder"_L1, folder);
    w.put("group"_L1, group);
    w.put("canvas"_L1, canvas);
    w.put("sessionId"_L1, sessionId);
    w.put("file"_L1, file);
    w.put("title"_L1, title);
    // Percent-encodes what a URL may not hold literally, a space as "%20", so that the strict
    // parse in requiredUrl takes the text back.
    w.put("url"_L1, url.toString(QUrl::FullyEncoded));
    w.put("scope"_L1, scope);
    w.put("expiry"_L1, expiry);
    w.put("expires"_L1, expires);
    w.put("boards"_L1, boards);
    w.put("created"_L1, created);
    w.put("updated"_L1, updated);
    w.put("state"_L1, state);
    w.put("error"_L1, error);
    w.put("comments"_L1, comments);
}

PublishedList PublishedList::decode(const wire::ObjectReader &r)
{
    PublishedList l;
    l.id = r.optional<QString>("id"_L1);
    // Not a lenient list: one unreadable link fails the whole read, so a shortened list cannot
    // pass for the complete one.
    l.links = r.required<std::vector<PublishedLink>>("links"_L1);
    return l;
}

void PublishedList::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("links"_L1, links);
}

} // namespace quorvel
