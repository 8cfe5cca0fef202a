/*
 * Builds the comments section from the demo canvas data and shows it through the same row, chip
 * and badge widgets the application uses. The first published demo link gives the share token;
 * that token picks the threads, is followed on the link's comments client and is passed to each
 * row, so all of them speak of the same list. The rows reach the application only through a
 * context whose answers are fixed, with resolving a thread as its one real action. The link is
 * held in a guarded pointer, so a row built after the link is gone gets null. Samples that need a
 * thread are left out when the list has none to offer.
 */
#include "Features/Gallery/Views/GalleryComments.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Model/QueuedShareComment.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsContext.h"
#include "Features/Comments/Views/ShareCommentChip.h"
#include "Link/MacLink.h"
#include "LinkClients/DemoData.h"
#include "UI/Palette.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The same two names go into each request for the demo threads, so the thread list and the
// reviewer list are drawn from the same data.
const QStringList &sampleBoards()
{
    static const QStringList boards {u"R1A \u00B7 Home.html"_s, u"R1B \u00B7 Pricing.html"_s};
    return boards;
}

// The rows' view of the application: nothing is shown, chosen or sent to a chat; a
// resolution goes to the row's link's comments client, as the comments column sends it.
class GalleryCommentsContext final : public views::CommentsContext {
public:
    using views::CommentsContext::CommentsContext;

    // Fixed answers: no published link, a count of zero, the column shown, resolved threads not
    // shown and no active thread. The setters are empty, so nothing a row asks for is remembered
    // between calls.
    std::optional<views::CommentsLink> publishedLink(const ToolTab &, const QString &) const override { return std::nullopt; }
    views::CommentTimes times() const override { return {}; }
    qint64 commentCount(const ToolTab &, const QString &) const override { return 0; }
    bool columnShown(const QString &) const override { return true; }
    void toggleColumn(const QString &) override {}
    void hideColumn(const QString &) override {}
    bool showsResolved(const QString &) const override { return false; }
    void setShowsResolved(const QString &, bool) override {}
    std::optional<QString> activeThread(const QString &) const override { return std::nullopt; }
    void showThread(const QString &, const QString &, MacLink *, const QString &, const ToolTab &) override {}
    // The thread comes before the token here, but the client's resolve() takes the token first.
    // Both are strings, so the compiler won't notice if they are swapped. A null link, or a link
    // without a comments client, makes this do nothing.
    void resolveThread(const QString &thread, const QString &token, MacLink *link, bool resolved) override
    {
        if (link && link->client<MacComments>())
            link->client<MacComments>()->resolve(token, thread, resolved);
    }
    std::optional<Session> chatSession(const ToolTab &, const QString &) const override { return std::nullopt; }
    void sendToChat(const std::vector<CommentThread> &, const ToolTab &, const QString &) override {}
    std::optional<QString> commentProblem() const override { return std::nullopt; }
    void setCommentProblem(const std::optional<QString> &) override {}
};

// Keeps a view at its own width by letting a stretch take the rest of the line. `holder` must not
// have a layout yet, because a widget can have only one; it is returned so that a factory can end
// with this call.
QWidget *atLeft(QWidget *view, QWidget *holder)
{
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(view);
    line->addStretch(1);
    return holder;
}

// Draws one thread in a 300-pixel column on the surface colour. `open` and `outdated` are passed
// straight to the row, so the same thread can be shown in several states.
QWidget *threadSample(const CommentThread &thread, bool open, bool outdated, const QString &token, QPointer<MacLink> link, QWidget *into)
{
    auto *holder = new QWidget(into);
    auto *fill = new PaletteFill(ui::Palette::surface, holder);
    fill->setFixedWidth(300);
    auto *column = new QVBoxLayout(fill);
    column->setContentsMargins(0, 0, 0, 0);
    auto *context = new GalleryCommentsContext(fill);
    auto *row = new views::CommentThreadRow(context, fill);
    views::ThreadRowInputs in;
    in.thread = thread;
    in.place = CommentWords::place(thread);
    in.isOutdated = outdated;
    in.isOpen = open;
    in.token = token;
    in.link = link;
    // The client is looked up when the sample is built, not when the section is made. If the link
    // has been destroyed by then, both the link and the client are null in the row's inputs.
    in.comments = link ? link->client<MacComments>() : nullptr;
    in.group = u"gallery"_s;
    in.tab = ToolTab {Tool::canvas, std::nullopt};
    row->setInputs(in);
    column->addWidget(row);
    return atLeft(fill, holder);
}

} // namespace

// Relies on the demo data having at least one published link, since front() has no meaning on an
// empty list.
QString galleryCommentsToken(const QDateTime &now)
{
    return DemoCanvas::publishedLinks(now).front().token;
}

std::vector<CommentThread> galleryCommentThreads(const QDateTime &now)
{
    const auto threads = DemoCanvas::commentThreads(now, sampleBoards());
    // The map is local to this call, so the threads are returned as a copy. A token without an
    // entry gives an empty list, and the section then leaves out the samples that need a thread.
    const auto it = threads.find(galleryCommentsToken(now));
    return it == threads.end() ? std::vector<CommentThread> {} : it->second;
}

// Walks the threads of every token, not just the gallery's, and keeps each author who isn't the
// owner once, compared by id. Comments by A, the owner, B and again A give A, B. The order is that
// of the walk: token, then thread, then comment.
std::vector<CommentAuthor> galleryCommentReviewers(const QDateTime &now)
{
    std::vector<CommentAuthor> out;
    for (const auto &[token, threads] : DemoCanvas::commentThreads(now, sampleBoards()))
        for (const CommentThread &t : threads)
            for (const ThreadComment &c : t.comments)
                if (!c.author.owner && std::none_of(out.begin(), out.end(), [&](const CommentAuthor &a) { return a.id == c.author.id; }))
                    out.push_back(c.author);
    return out;
}

CommentThread galleryPassageThread(const QDateTime &now)
{
    const auto reviewers = galleryCommentReviewers(now);
    // Takes the second reviewer if there are two, else the only one, else a blank author. The
    // owner flag is cleared in each case, so the comment reads as a visitor's.
    CommentAuthor second = reviewers.size() > 1 ? reviewers[1] : reviewers.empty() ? CommentAuthor {} : reviewers[0];
    second.owner = false;
    CommentThread t;
    t.id = u"Th8aaaaaaaaaaaaa"_s;
    CommentAnchor::Passage quoted;
    quoted.quote = u"Poll the host every 30 s from the app"_s;
    t.anchor = CommentAnchor {quoted};
    // The thread's first comment carries the thread's own id. It is dated 86400 seconds, one day,
    // before `now`, while the thread itself counts as updated at `now`.
    t.comments = {{t.id, second, u"Why the app and not the daemon?"_s, now.addSecs(-86400)}};
    t.updated = now;
    return t;
}

ComponentSection *makeGalleryComments(const QDateTime &now, MacLink *link, QWidget *parent)
{
    return makeGalleryComments(now, link, galleryCommentThreads(now), parent);
}

// `threads` decides which samples appear, while the token and the reviewers still come from the
// demo data. An empty list leaves the plan passage, the activity chip and the unread counts.
ComponentSection *makeGalleryComments(const QDateTime &now, MacLink *link, const std::vector<CommentThread> &threads, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Comments"_s,
        u"CommentsColumn's rows: closed, open (Reply, Send to Chat, Dismiss), resolved, outdated; ShareCommentChip in the field and sent; "
        u"CommentCount."_s,
        parent);
    section->setObjectName(u"comments"_s);
    const QString token = galleryCommentsToken(now);
    // The factories copy this guarded pointer and not `link`, so they see null once the link is
    // destroyed.
    const QPointer<MacLink> guarded(link);
    // The rows' link keeps the sample link's threads, as it does for a column that shows them.
    if (link && link->client<MacComments>())
        link->client<MacComments>()->follow(token);
    if (!threads.empty()) {
        const CommentThread first = threads.front();
        section->addSample(u"Thread, closed"_s, std::nullopt,
                           [=](QWidget *into) { return threadSample(first, false, false, token, guarded, into); });
        section->addSample(u"Thread, open"_s, std::nullopt,
                           [=](QWidget *into) { return threadSample(first, true, false, token, guarded, into); });
    }
    // Only the first resolved thread is shown, and no sample is added if there is none. It is
    // copied because the iterator points into the caller's list.
    if (const auto resolved = std::find_if(threads.begin(), threads.end(), [](const CommentThread &t) { return t.resolved; });
        resolved != threads.end()) {
        const CommentThread thread = *resolved;
        section->addSample(u"Resolved, open"_s, std::nullopt,
                           [=](QWidget *into) { return threadSample(thread, true, false, token, guarded, into); });
    }
    const CommentThread passage = galleryPassageThread(now);
    section->addSample(u"Plan passage, outdated"_s, std::nullopt,
                       [=](QWidget *into) { return threadSample(passage, false, true, token, guarded, into); });
    if (!threads.empty()) {
        // A comment waiting to be sent from the field: the first thread, with the token and
        // address of the same published link.
        QueuedShareComment queued;
        queued.thread = threads.front();
        queued.token = token;
        queued.url = DemoCanvas::publishedLinks(now).front().url;
        queued.title = u"quorvel-website"_s;
        queued.canvasFolder = u"/demo/.quorvel/canvas"_s;
        section->addSample(u"Chip in the field"_s, std::nullopt, [queued](QWidget *into) -> QWidget * {
            auto *holder = new QWidget(into);
            return atLeft(new views::ShareCommentChip(queued, true, QString(), 1, holder), holder);
        });
    }
    const auto reviewers = galleryCommentReviewers(now);
    // The first reviewer is cut to the first word and the second keeps the full name: "Ann Lee"
    // and "Bo Kim" give "Ann, Bo Kim". One reviewer gives just "Ann", and none leaves the text
    // empty.
    QString names;
    if (!reviewers.empty())
        names = reviewers[0].name.section(u' ', 0, 0);
    if (reviewers.size() > 1)
        names += u", "_s + reviewers[1].name;
    section->addSample(u"Chip in the activity"_s, std::nullopt, [names](QWidget *into) -> QWidget * {
        auto *holder = new QWidget(into);
        return atLeft(new views::ShareCommentChip(std::nullopt, false, names, 2, holder), holder);
    });
    section->addSample(u"Unread count"_s, std::nullopt, [](QWidget *into) -> QWidget * {
        auto *holder = new QWidget(into);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        // One count with a single digit and one with two, to show how the badge takes the wider
        // number.
        line->addWidget(new views::CommentCount(1, holder), 0, Qt::AlignVCenter);
        line->addWidget(new views::CommentCount(12, holder), 0, Qt::AlignVCenter);
        line->addStretch(1);
        return holder;
    });
    return section;
}

} // namespace quorvel
