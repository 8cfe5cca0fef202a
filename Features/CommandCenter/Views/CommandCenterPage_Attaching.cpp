// The page's side of attaching: reading what the person picks, pastes or drops into an
// attachment for the controller or a problem for the strip.

#include "Features/CommandCenter/Views/CommandCenterAttachViews.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/System/Model/RegularFile.h"
#include "UI/Controls/FileDialogLook.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

using namespace Qt::StringLiterals;

// Makes the attaching parts and wires their signals to the page. `background` must already have a
// QVBoxLayout, because the card strip is appended to it through a static_cast. What shows is
// decided later, by refreshAttaching.
void CommandCenterPage::buildAttaching(QWidget *background)
{
    m_attach = new CommandCenterAttachButton(background);
    connect(m_attach, &CommandCenterAttachButton::chooseFilesPicked, this, &CommandCenterPage::chooseFiles);
    connect(m_attach, &CommandCenterAttachButton::choosePhotosPicked, this, &CommandCenterPage::choosePhotos);
    connect(m_attach, &CommandCenterAttachButton::pastePicked, this, &CommandCenterPage::paste);
    // The hidden button keeps its room, so a layout that holds it does not shift when the button
    // comes and goes.
    QSizePolicy keep = m_attach->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_attach->setSizePolicy(keep);
    m_cards = new CommandCenterAttachmentCards(background);
    connect(m_cards, &CommandCenterAttachmentCards::removeClicked, this, [this](const QString &id) {
        if (m_context.controller)
            m_context.controller->removeAttachment(id);
    });
    connect(m_cards, &CommandCenterAttachmentCards::dismissClicked, this, &CommandCenterPage::dismissProblem);
    auto *host = new QWidget(background);
    auto *l = new QVBoxLayout(host);
    l->setContentsMargins(24, 8, 24, 0);
    l->addWidget(m_cards);
    host->setMaximumWidth(720);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // The 1:100:1 stretches give the strip nearly all the width up to its cap of 720 and centre it
    // beyond that: in a line of 1000 it gets 720, with 140 free on each side.
    line->addStretch(1);
    line->addWidget(host, 100);
    line->addStretch(1);
    static_cast<QVBoxLayout *>(background->layout())->addLayout(line);
    host->hide();

    m_dropZone = new CommandCenterDropZone(this, m_context.controller);
    connect(m_dropZone, &CommandCenterDropZone::dropped, this, &CommandCenterPage::attachDropped);
    connect(m_dropZone, &CommandCenterDropZone::unreadable, this,
            [this](const QString &name) { addProblem(name, u"Could not read this image."_s); });
}

// Brings the button, the strip and the cards in line with the controller and m_problems. A null
// controller counts as not live and with nothing to attach, so both the button and the strip hide.
void CommandCenterPage::refreshAttaching(bool controlsShown)
{
    CommandCenterController *c = m_context.controller;
    const bool live = c && c->phase().isLive();
    // Problems belong to one conversation. They are dropped on the step from live to not live,
    // before m_wasLive takes the new value and before the strip's visibility is worked out from
    // them.
    if (m_wasLive && !live)
        m_problems.clear();
    m_wasLive = live;
    m_attach->setVisible(live);
    m_attach->setCanAttach(c && c->canAttach());
    const bool strip = controlsShown && c && (!c->attachments().empty() || !m_problems.empty());
    // The parent is the host that buildAttaching put the cards in. Hiding it rather than the cards
    // takes its top margin of 8 away as well.
    m_cards->parentWidget()->setVisible(strip);
    if (c)
        m_cards->set(c->attachments(), m_problems, c->isUploadingAttachments());
}

// Goes through take, so a problem the page finds is stored and shown like one a read returns. The
// fresh id lets dismissProblem remove just this one when two share a name.
void CommandCenterPage::addProblem(const QString &name, const QString &message)
{
    take(CommandCenterAttaching::Problem {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), name, message});
}

void CommandCenterPage::takeLater(QCoro::Task<CommandCenterAttaching::Result> reading)
{
    QPointer<CommandCenterPage> self(this);
    // The page and the task are parameters, not captures: a coroutine keeps its parameters while
    // suspended, but this lambda object is gone at the end of the statement. The QPointer is
    // checked after the await because the page may be destroyed during the read.
    [](QPointer<CommandCenterPage> self, QCoro::Task<CommandCenterAttaching::Result> reading) -> QCoro::Task<> {
        CommandCenterAttaching::Result result = co_await std::move(reading);
        if (self)
            self->take(result);
    }(self, std::move(reading));
}

void CommandCenterPage::take(const CommandCenterAttaching::Result &result)
{
    if (const auto *problem = std::get_if<CommandCenterAttaching::Problem>(&result)) {
        m_problems.push_back(*problem);
    } else {
        const auto &attachment = std::get<VoiceAttachment>(result);
        CommandCenterController *c = m_context.controller;
        // Asked when a read ends, not when it starts: files picked together are read separately,
        // and earlier ones may have used up the room by now. A refused attachment becomes a
        // problem under its own name.
        if (c && c->canAttach())
            c->attach(attachment);
        else
            m_problems.push_back({QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), attachment.name,
                                  u"Only "_s + QString::number(4) + u" can wait at once."_s});
    }
    scheduleRefresh();
}

void CommandCenterPage::dismissProblem(const QString &id)
{
    std::erase_if(m_problems, [&](const auto &p) { return p.id == id; });
    scheduleRefresh();
}

void CommandCenterPage::chooseFiles()
{
    auto *dialog = new QFileDialog(this, u"Choose File"_s);
    dialog->setObjectName(u"talk-choose-files"_s);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    ui::lookAsFileDialog(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CommandCenterPage> self(this);
    // Each file gets its own read, so one that fails adds its problem while the others can still
    // attach.
    connect(dialog, &QFileDialog::urlsSelected, this, [self](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            if (self)
                self->takeLater(CommandCenterAttaching::attachment(url));
    });
    dialog->open();
}

void CommandCenterPage::choosePhotos()
{
    // No photo library on Linux: the Pictures folder, images only, one at a time.
    auto *dialog = new QFileDialog(this, u"Choose from Photos"_s, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setObjectName(u"talk-choose-photos"_s);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters({u"image/png"_s, u"image/jpeg"_s, u"image/gif"_s, u"image/webp"_s, u"image/tiff"_s, u"image/heic"_s});
    dialog->setNameFilter(u"Images (*.png *.jpg *.jpeg *.gif *.webp *.tif *.tiff *.heic)"_s);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CommandCenterPage> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (self && !path.isEmpty())
            self->loadPhoto(path);
    });
    dialog->open();
}

void CommandCenterPage::loadPhoto(const QString &path)
{
    // Only a regular file of an image's size, read off the main thread.
    QPointer<CommandCenterPage> self(this);
    // The continuation is bound to the page, so it runs on the page's thread, where widgets and
    // m_problems may be touched. An empty file counts as unreadable, the same as a failed read.
    QtConcurrent::run(&readRegularFile, QFileInfo(path).absoluteFilePath(), CommandCenterAttaching::kMaxImageFileBytes)
        .then(this, [self](const RegularFileRead &read) {
            if (!self)
                return;
            if (read.outcome != RegularFileRead::Outcome::read || read.data.isEmpty()) {
                self->addProblem(u"Photo"_s, u"Could not read this photo."_s);
                return;
            }
            self->takeLater(CommandCenterAttaching::attachment(read.data, u"photo"_s));
        });
}

// Tries the clipboard in a fixed order: local files, PNG bytes, TIFF bytes, then a decoded image
// written out as PNG. The first that yields something ends the search. Two file URLs and a web
// link, for example, attach the two files and ignore the link.
void CommandCenterPage::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QList<QUrl> files;
    if (mime)
        for (const QUrl &u : mime->urls())
            if (u.isLocalFile())
                files << u;
    if (!files.isEmpty()) {
        for (const QUrl &url : files)
            takeLater(CommandCenterAttaching::attachment(url));
        return;
    }
    QByteArray data;
    if (mime)
        data = mime->data(u"image/png"_s);
    if (data.isEmpty() && mime)
        data = mime->data(u"image/tiff"_s);
    // Any other image the clipboard offers, as the platform decodes it.
    if (data.isEmpty() && mime && mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QBuffer buffer(&data);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly))
            image.save(&buffer, "PNG");
    }
    if (!data.isEmpty()) {
        takeLater(CommandCenterAttaching::attachment(data, u"Pasted image"_s));
        return;
    }
    addProblem(u"Clipboard"_s, u"There is no image or file on the clipboard."_s);
}

void CommandCenterPage::attachDropped(const PendingAttachment &item)
{
    // A drop is handled as image bytes or as a file URL; an item with neither is ignored.
    if (const PendingImage *image = item.asImage())
        takeLater(CommandCenterAttaching::attachment(image->data, image->name));
    else if (const QUrl *url = item.asFile())
        takeLater(CommandCenterAttaching::attachment(*url));
}

} // namespace quorvel
