/*
 * Turns published links, board file names and dates into the short texts of the publishing views.
 * The larger texts are built from the smaller ones: status() uses ago() and boardCount(),
 * scopeLine() uses expiry(), and boards() uses boardRevision(). Plans take their own branch in
 * several places, since their texts leave out board counts and revisions. Nothing is stored
 * between calls apart from the compiled patterns.
 */
#include "Features/Publishing/Model/PublishWording.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvel::PublishWording {

QString boardCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 board") : QString::number(n) + QStringLiteral(" boards");
}

QString title(const std::optional<PublishedLink> &link)
{
    return link ? QStringLiteral("Published") : QStringLiteral("Publish");
}

namespace {

// Which canvas of its group a canvas link shows: "Canvas 2" for the canvas "canvas-2", else its
// folder's name.
QString canvasWord(const PublishedLink &link)
{
    // Takes one to four digits without a leading zero: "canvas-12" gives "Canvas 12", while
    // "canvas-02" falls through to the folder's name.
    static const QRegularExpression numbered(QStringLiteral("^canvas-([1-9][0-9]{0,3})$"));
    if (link.canvas)
        if (const QRegularExpressionMatch m = numbered.match(*link.canvas); m.hasMatch())
            return QStringLiteral("Canvas ") + m.captured(1);
    QString folder = link.folder;
    // With a slash left at the end, the last section would be empty and the folder's name lost.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    const QString last = folder.section(u'/', -1);
    return !last.isEmpty() ? last : link.canvas.value_or(QString());
}

} // namespace

QString shownTitle(const PublishedLink &link, const std::vector<PublishedLink> &all)
{
    if (link.isPlan())
        return link.title;
    // A second link to the same canvas in the same folder does not count as sharing the title,
    // since the canvas word would be equal for both and tell nothing apart.
    const bool shared = std::any_of(all.begin(), all.end(), [&](const PublishedLink &other) {
        return other.token != link.token && !other.isPlan() && other.title == link.title
            && (other.canvas != link.canvas || other.folder != link.folder);
    });
    const QString word = shared ? canvasWord(link) : QString();
    // The word is left out when it would only repeat the title.
    return word.isEmpty() || word == link.title ? link.title : link.title + separator + word;
}

std::optional<int> boardRevision(const QString &file)
{
    // Up to three letters may follow the number, then no further letter or digit: "R12b.html"
    // gives 12, while "R2draft.html" and "R12345.html" give nothing. Four digits at most also keep
    // toInt() within range.
    static const QRegularExpression pattern(QStringLiteral("^[Rr](\\d{1,4})[A-Za-z]{0,3}(?![A-Za-z0-9])"));
    const QRegularExpressionMatch m = pattern.match(file);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

// For R1-a.html, R2-a.html, R2-b.html and notes.html, the newest scope gives "R2 · 2 boards" and
// the full scope "2 revisions · 4 boards". Files without a revision number count in the full
// scope, and in the newest scope just when no file has a number.
QString boards(const QStringList &files, PublishScope scope)
{
    std::set<int> revisions;
    for (const QString &f : files)
        if (auto r = boardRevision(f))
            revisions.insert(*r);
    // The set is sorted, so its last element is the highest revision.
    const std::optional<int> newest = revisions.empty() ? std::nullopt : std::optional<int>(*revisions.rbegin());
    qint64 counted = files.size();
    if (scope == PublishScope::newest && newest) {
        counted = 0;
        for (const QString &f : files)
            if (boardRevision(f) == newest)
                ++counted;
    }
    if (counted == 0)
        return QStringLiteral("No boards yet");
    if (scope == PublishScope::all) {
        // With one revision or none, a revision count would say nothing useful, so the boards
        // stand alone.
        if (revisions.size() < 2)
            return boardCount(counted);
        return QString::number(revisions.size()) + QStringLiteral(" revisions") + separator + boardCount(counted);
    }
    if (!newest)
        return boardCount(counted);
    return QStringLiteral("R") + QString::number(*newest) + separator + boardCount(counted);
}

// Each unit is rounded down: 119 seconds is "1 min ago", and 23 hours 59 minutes is "23 h ago".
// From 24 hours on it gives the local calendar day, without a year. A date later than now gives a
// negative difference and reads "just now".
QString ago(const QDateTime &date, const QDateTime &now)
{
    const qint64 s = date.secsTo(now);
    if (s < 60)
        return QStringLiteral("just now");
    const qint64 m = s / 60;
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min ago");
    const qint64 h = m / 60;
    if (h <= 23)
        return QString::number(h) + QStringLiteral(" h ago");
    return QStringLiteral("on ") + QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d"));
}

// Part of a day counts as a whole one: 25 hours left is 1.04 days, rounded up to "in 2 days". A
// moment that has come or passed gives zero or less and reads "today".
QString expiry(const QDateTime &expires, const QDateTime &now)
{
    const double seconds = double(now.msecsTo(expires)) / 1000.0;
    const auto d = qint64(std::ceil(seconds / 86400.0));
    if (d <= 0)
        return QStringLiteral("today");
    if (d == 1)
        return QStringLiteral("tomorrow");
    return QStringLiteral("in ") + QString::number(d) + QStringLiteral(" days");
}

QString status(const PublishedLink &link, const QDateTime &now)
{
    const bool plan = link.isPlan();
    switch (link.state) {
    case PublishState::uploading:
        return plan ? QStringLiteral("Uploading\u2026") : QStringLiteral("Uploading ") + boardCount(link.boards) + QStringLiteral("\u2026");
    case PublishState::live:
    // A failed update reads the same as a live link here; stateWord() is what tells them apart.
    case PublishState::failed:
        return QStringLiteral("Updated ") + ago(link.updated, now) + (plan ? QString() : separator + boardCount(link.boards));
    case PublishState::expired:
        // Falls back to the last update when the link carries no expiry date.
        return QStringLiteral("Expired ") + ago(link.expires.value_or(link.updated), now);
    }
    return {};
}

QString scopeLine(const PublishedLink &link, const QDateTime &now)
{
    QString first = link.isPlan() ? QStringLiteral("Plan, newest version")
        : link.scope == PublishScope::all ? QStringLiteral("All revisions")
                                          : QStringLiteral("Newest revision");
    if (!link.expires)
        return first + separator + QStringLiteral("never expires");
    // The date is left out for an expired link, as status() already says when it expired.
    if (link.state == PublishState::expired)
        return first;
    return first + separator + QStringLiteral("expires ") + expiry(*link.expires, now);
}

// For "/a/shop/.quorvel/canvas-2" the parts are "/", "a", "shop", ".quorvel" and "canvas-2"; the
// marker is at index 3, and the three parts before it join to "/a/shop".
QString projectPath(const QString &canvasFolder)
{
    const QString clean = QDir::cleanPath(canvasFolder);
    QStringList parts = clean.split(QLatin1Char('/'));
    // An absolute path's first component is the root.
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    if (absolute)
        parts[0] = QStringLiteral("/");
    const auto join = [absolute](const QStringList &components) {
        if (components.isEmpty())
            return absolute ? QStringLiteral("/") : QString();
        QString path = components.join(QLatin1Char('/'));
        // The root part is itself a slash, so joining it like the others would give "//a/shop".
        if (absolute)
            path = QLatin1Char('/') + components.mid(1).join(QLatin1Char('/'));
        return path.isEmpty() ? QStringLiteral("/") : path;
    };
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        if (parts[i] == QLatin1StringView(".quorvel")) {
            // The root alone before it is no project folder.
            if (i >= (absolute ? 2 : 1))
                return join(parts.mid(0, i));
            break;
        }
    // Without a usable marker the last two components are dropped: "/a/b/c" gives "/a". The bound
    // at zero covers shorter paths, which give the root when absolute and an empty string when
    // relative.
    return join(parts.mid(0, std::max<qsizetype>(0, parts.size() - 2)));
}

QString shownAddress(const QUrl &url)
{
    QString text = url.toString(QUrl::FullyEncoded);
    text.remove(QStringLiteral("https://"));
    text.remove(QStringLiteral("http://"));
    return text;
}

bool isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http")) && !url.host().isEmpty();
}

QString stateWord(PublishState state)
{
    switch (state) {
    case PublishState::uploading:
        return QStringLiteral("Uploading\u2026");
    case PublishState::live:
        return QStringLiteral("Live");
    case PublishState::failed:
        return QStringLiteral("Couldn't update");
    case PublishState::expired:
        return QStringLiteral("Expired");
    }
    return {};
}

// A link in another state still opens if it has at least one board, so a failed update does not
// shut off a page that has boards.
bool opens(const PublishedLink &link)
{
    return link.state == PublishState::live || link.boards >= 1;
}

} // namespace quorvel::PublishWording
