/*
 * Turns a table of publishing states into samples, each a working popover over made-up links.
 * makeGalleryPublish makes at most one link per row through galleryPublishLink and passes the list
 * to popoverSample, which gives it to a demo responder before that responder serves the client the
 * popover is built on. The links and the popovers both take their folder from
 * galleryPublishFolder, so a popover always opens on the folder its link names.
 */
#include "Features/Gallery/Views/GalleryPublish.h"

#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoResponder.h"
#include "UI/Appearance.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Palette.h"

#include <QHBoxLayout>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

const QString kCwd = u"/Users/demo/projects/quorvel"_s;

// The popover on a raised rounded card with a thin outline, as it shows over the canvas bar.
class PopoverCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 12, ui::Palette::raised.current(), ui::Palette::well.current()); }
};

// An empty `links` gives the popover as it stands before anything is published. The holder owns
// the card, and the stretch after the card takes the spare width, so the card stays at the left of
// a wide cell.
QWidget *popoverSample(std::vector<PublishedLink> links, QWidget *into)
{
    auto *holder = new QWidget(into);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    auto *card = new PopoverCard(holder);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    // The sample's own client, answered by a sample computer of its own that keeps the links:
    // both live as long as the popover.
    auto *publishing = new MacPublishing(card);
    // The id given here is the one the popover is opened with below; keep the two the same.
    PairedDaemon computer;
    computer.id = u"gallery"_s;
    computer.name = lostComputerName();
    auto *sample = new DemoResponder(computer, LinkClock::system(), publishing);
    sample->setPublishedLinks(std::move(links));
    sample->serve(*publishing);
    // Captures plain pointers to the card and to objects under it, so the copy kept by the
    // connection below is valid for as long as the card is. The client stays outside the lambda: a
    // rebuilt popover finds the same links.
    const auto make = [publishing, card, inside] {
        auto *popover = new PublishPopover(publishing, u"gallery"_s, std::nullopt, galleryPublishFolder(), card);
        inside->addWidget(popover);
        // Shown at once, so that a picture taken right after a switch of appearance has it.
        if (card->isVisible())
            popover->show();
    };
    make();
    // The popover takes its colours when it is built: a switch of appearance builds it again.
    QObject::connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, card, [card, make] {
        // Deleted at once rather than later, so the old popover has left the layout before the new
        // one is added. The search covers direct children only, which is enough because the
        // popover's parent is the card.
        delete card->findChild<PublishPopover *>(QString(), Qt::FindDirectChildrenOnly);
        make();
    });
    line->addWidget(card);
    line->addStretch(1);
    return holder;
}

} // namespace

const QString &galleryPublishFolder()
{
    static const QString folder = kCwd + u"/.quorvel/canvas"_s;
    return folder;
}

PublishedLink galleryPublishLink(const QDateTime &now, PublishState state, qint64 boards, const std::optional<QDateTime> &expires,
                                 const std::optional<QString> &error)
{
    PublishedLink l;
    // A UUID without braces has 36 characters; dropping its four dashes leaves 32 hex digits, of
    // which the first 16 are kept in upper case.
    l.token = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').toUpper().left(16);
    l.kind = u"canvas"_s;
    l.cwd = kCwd;
    l.folder = galleryPublishFolder();
    // The last part of the path: "quorvel" for the sample folder.
    l.title = kCwd.section(u'/', -1);
    l.url = QUrl(DemoCanvas::shareBase() + u"/c/"_s + l.token);
    l.scope = PublishScope::newest;
    l.expiry = expires ? PublishExpiry::sevenDays : PublishExpiry::never;
    l.expires = expires;
    l.boards = boards;
    l.created = now.addSecs(-120);
    l.updated = l.created;
    l.state = state;
    l.error = error;
    return l;
}

ComponentSection *makeGalleryPublish(const QDateTime &now, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Publish"_s,
        u"PublishPopover: before a link; live; uploading; couldn't update; expired. A link is always live: no snapshot, no update to press."_s,
        parent);
    section->setObjectName(u"publish"_s);
    struct Row {
        QString title;
        std::optional<PublishState> state;
        qint64 boards;
        std::optional<QDateTime> expires;
        std::optional<QString> error;
    };
    const std::vector<Row> rows {
        {u"Not published"_s, std::nullopt, 0, std::nullopt, std::nullopt},
        {u"Live"_s, PublishState::live, 4, std::nullopt, std::nullopt},
        {u"Uploading"_s, PublishState::uploading, 1, std::nullopt, std::nullopt},
        {u"Couldn't update"_s, PublishState::failed, 4, std::nullopt, u"The share host did not answer. Trying again in a minute."_s},
        {u"Expired"_s, PublishState::expired, 4, now.addSecs(-3600), std::nullopt},
    };
    for (const Row &r : rows)
        section->addSample(r.title, std::nullopt, [now, r](QWidget *into) {
            // A row without a state leaves the list empty. The row is captured by value, since
            // `rows` is gone once this function returns.
            std::vector<PublishedLink> links;
            if (r.state)
                links.push_back(galleryPublishLink(now, *r.state, r.boards, r.expires, r.error));
            return popoverSample(std::move(links), into);
        });
    return section;
}

} // namespace quorvel
