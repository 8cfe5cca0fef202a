/*
 * Builds the rows of chips, thumbnails and file cards for one SentPrompt and paints them.
 * SentAttachments makes the rows once, in its constructor, and hands the same PathsAreHere
 * question to the views that hold paths; they ask it on their first showEvent, so no picture is
 * read before its view appears. Pictures pass through loadSentPicture, which works on a pool
 * thread and comes back to the main thread through a queued call. Quote and element chips share
 * PopoverChip for hovering, the capsule and placing a popover. Their sizeHint and paintEvent add
 * up the same paddings, so a change to one needs the same change in the other.
 */
#include "Features/Composer/Views/SentViews.h"

#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Comments/Views/ShareCommentChip.h"

#include "Features/Composer/Model/SentAttachments.h"
#include "Features/System/Model/MailtoLink.h"
#include "Features/System/Model/RegularFile.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Session/Model/AgentText.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include "UI/ImageEncoder.h"
#include "UI/PlainText.h"
#include "UI/ThemedPalette.h"

namespace quorvel::views {

using namespace ui;

// ---- QuoteDetails ----------------------------------------------------------------------------

namespace {

// A chip's popover: 352 wide, its rows 10 apart inside a 16-point margin.
QVBoxLayout *popoverColumn(QWidget *popover)
{
    // The fixed width leaves 352 - 2 * 16 = 320 for content. The quote's text height and the
    // screenshot's 320-pixel limit are worked out from these numbers, so they must change
    // together.
    popover->setFixedWidth(352);
    auto *column = new QVBoxLayout(popover);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    return column;
}

} // namespace

// The argument is moved into m_quote before the body runs, so the body reads m_quote alone;
// `quote` is already emptied by then. As a Qt::Popup window it closes by itself on a click
// outside.
QuoteDetails::QuoteDetails(SentQuote quote, QWidget *parent) : QWidget(parent, Qt::Popup), m_quote(std::move(quote))
{
    auto *column = popoverColumn(this);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *globe = new IconImage(Iconoir::globe, 13, this);
    globe->setColor(Palette::inkMuted);
    header->addWidget(globe, 0, Qt::AlignTop);
    auto *title = new ToneLabel(titleText(), Palette::ink, Typography::bodyStrong.font(), this);
    title->setWordWrap(true);
    // Room for two lines: with a line spacing of 17 the cap is 36 pixels. A longer title is cut
    // there instead of pushing the passage down.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    header->addWidget(title, 1);
    column->addLayout(header);

    // Made without a parent, since setWidget() below hands it to the scroll area, which then owns
    // and deletes it.
    auto *text = new ToneText(m_quote.text, Palette::inkSecondary, Typography::footnote.font());
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Sent text"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    // Must come after setWidget(), which turns the widget's background filling on. Set earlier, it
    // would be undone and the text would sit on a filled box of its own.
    text->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // A QLabel with word wrap has no fixed height, so it is measured at 352 - 32 - 12 = 308
    // pixels, a little narrower than the 320 available. The scroller then takes that height
    // between one line and 240: a passage of 90 gets 90 and does not scroll, one of 600 gets 240
    // and does.
    const int natural = text->heightForWidth(352 - 32 - 12);
    scroll->setFixedHeight(qMin(240, qMax(natural, text->fontMetrics().lineSpacing())));
    column->addWidget(scroll);

    const QUrl url(m_quote.url);
    // Tests the raw string, not the parsed url, so an address that QUrl cannot parse still gets
    // its line, as selectable text.
    if (!m_quote.url.isEmpty()) {
        auto *address = new ToneText(QString(), Palette::inkMuted, Typography::mono.font(), this);
        address->setWordWrap(true);
        address->setMaximumHeight(address->fontMetrics().lineSpacing() * 2 + 2);
        // An address typed without a scheme, such as example.com, parses as a valid relative url,
        // hence the separate test for an empty scheme; it stays text.
        if (url.isValid() && !url.scheme().isEmpty() && opensAddress(url)) {
            address->setTextFormat(Qt::RichText);
            // Given as a function rather than a finished string because the markup names the
            // link's colour, which has to be read again for another theme. The href is
            // percent-encoded and then HTML-escaped; the shown text is the address as it came,
            // escaped, so that neither can end the tag or add markup.
            ui::setThemedRichText(address, [href = url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown = m_quote.url.toHtmlEscaped()] {
                // The three values go into one arg() call, which fills the places in a single
                // pass. With chained calls, a percent sequence inside the address such as %20
                // could be taken for a place marker.
                return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>").arg(href, Palette::inkMuted.current().name(), shown);
            });
            // Opened here, after the scheme is checked again, never by the label itself.
            address->setOpenExternalLinks(false);
            address->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            connect(address, &QLabel::linkActivated, this, [this] { openAddress(); });
            address->setObjectName(QStringLiteral("quote-link"));
        } else {
            address->setText(m_quote.url);
            address->setTextInteractionFlags(Qt::TextSelectableByMouse);
            address->setObjectName(QStringLiteral("quote-address"));
        }
        column->addWidget(address);
        // Stays null when the quote has no address, which is how addressView() tells that there is
        // no line.
        m_address = address;
    }
    setAutoFillBackground(true);
}

QString QuoteDetails::titleText() const
{
    // A page without a title is headed by its source instead, so the header is not left blank for
    // lack of one.
    return m_quote.title.isEmpty() ? m_quote.source() : m_quote.title;
}

bool QuoteDetails::opensAddress(const QUrl &url)
{
    // The feed's rule for links in agent text, so both places open the same schemes.
    AttributedText probe;
    // Answers by trial: one run of text is given the url as its link and sent through findLinks().
    // If the first run still has a link afterwards, the scheme is accepted; a result without runs
    // counts as refused. The word itself just carries the link.
    probe.append(QStringLiteral("address"), {}, url);
    const AttributedText kept = AgentText::findLinks(probe);
    return !kept.runs.isEmpty() && kept.runs.front().link.has_value();
}

bool QuoteDetails::openAddress()
{
    const QUrl url(m_quote.url);
    // Makes the same three tests as the constructor, so a direct call for an address shown as text
    // opens nothing. The result is also false when the desktop finds no way to open the url.
    if (!url.isValid() || url.scheme().isEmpty() || !opensAddress(url))
        return false;
    return QDesktopServices::openUrl(plainMailto(url));
}

// ---- QuoteChip -------------------------------------------------------------------------------

void PopoverChip::enterEvent(QEnterEvent *)
{
    // The chips' paintEvent picks the outline colour from this flag, so a change of it shows only
    // after a repaint.
    m_hovering = true;
    update();
}

void PopoverChip::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

// Centres the popover over the chip, 6 pixels above it. For a chip 200 wide whose left edge is at
// screen x 100, the middle is 200, and a popover 352 wide starts at 200 - 176 = 24.
void PopoverChip::showAbove(QWidget *popover)
{
    // Sized first, because the position below is computed from the popover's final width and
    // height.
    popover->adjustSize();
    const QPoint top = mapToGlobal(QPoint(width() / 2, 0));
    popover->move(top.x() - popover->width() / 2, top.y() - popover->height() - 6);
    popover->show();
    // The popover is visible from here on, so showsDetails() has turned true and the chip needs
    // its stronger outline.
    update();
}

void PopoverChip::paintCapsule(QPainter &p, const QColor &fill, const QColor &stroke) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-pixel stroke covers whole pixels and is not clipped
    // at the widget's edge. A chip 24 high gives a shape 23 high with ends of radius 11.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, fill);
    p.setPen(QPen(stroke, 1));
    p.drawPath(capsule);
}

QuoteChip::QuoteChip(SentQuote quote, QWidget *parent) : PopoverChip(parent), m_quote(std::move(quote))
{
    tagComponent(this, QStringLiteral("QuoteChip"), ComponentTagPlace::inside);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, opened with Space, as its click does.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(24);
    setToolTip(ui::plainTip(QStringLiteral("Quote from ") + m_quote.source() + QStringLiteral(" · click to read it")));
    setAccessibleName(QStringLiteral("Quote from ") + m_quote.source() + QStringLiteral(": ") + m_quote.excerpt());
    connect(this, &QAbstractButton::clicked, this, &QuoteChip::toggle);
}

QString QuoteChip::excerptText() const
{
    return QStringLiteral("\u201C") + m_quote.excerpt() + QStringLiteral("\u201D");
}

QSize QuoteChip::sizeHint() const
{
    const QFontMetrics strong(Typography::captionStrong.font());
    const QFontMetrics plain(Typography::caption.font());
    // The excerpt asks for at most 360 pixels; paintEvent shortens what does not fit. An excerpt
    // of 200 and a source of 80 give 10 + 13 + 6 + 201 + 6 + 81 + 10 = 327.
    const int excerpt = qMin(360, strong.horizontalAdvance(excerptText()) + 1);
    return {10 + 13 + 6 + excerpt + 6 + plain.horizontalAdvance(m_quote.source()) + 1 + 10, 24};
}

void QuoteChip::toggle()
{
    // While the popover shows, a toggle closes it and stops there; falling through would show it
    // again at once.
    if (showsDetails()) {
        m_details->close();
        return;
    }
    // Made on the first opening and then kept: the quote does not change, so closing must not
    // delete it. The chip is its parent and takes it along when it is destroyed.
    if (!m_details) {
        m_details = new QuoteDetails(m_quote, this);
        m_details->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    showAbove(m_details);
}

void QuoteChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCapsule(p, QColor(Palette::raised.current()),
                 QColor((isHovering() || showsDetails()) ? Palette::lineBold.current() : Palette::lineStrong.current()));
    qreal x = 10;
    // The mark is 13.33 pixels wide while sizeHint() counts 13; the spare pixel added to the
    // excerpt there makes up for the third.
    const qreal side = 10.0 * 4 / 3;
    icons::paint(p, Iconoir::globe, QRectF(x, (24 - side) / 2, side, side), QColor(Palette::inkMuted.current()),
                 icons::strokeWidthForWeight(QFont::DemiBold));
    x += side + 6;
    const QFont strong = Typography::captionStrong.font();
    const QFont plain = Typography::caption.font();
    const QFontMetrics sm(strong);
    const QFontMetrics pm(plain);
    const int sourceWidth = pm.horizontalAdvance(m_quote.source()) + 1;
    // What is left for the excerpt once the source has its full width, so a narrow chip shortens
    // the excerpt and keeps the site. At the hinted width of 327 with a source of 81, it is 327 -
    // 29.33 - 6 - 81 - 10 = 200.67, cut to 200, just enough for an excerpt of 200. The outer qMax
    // keeps a very narrow chip from asking for a negative width.
    const int room = qMax(0, qMin(360, int(width() - x - 6 - sourceWidth - 10)));
    const QString excerpt = m_excerptElision.elided(excerptText(), strong, room);
    p.setFont(strong);
    p.setPen(QColor(Palette::ink.current()));
    // Measures the shortened string, not the room, so the source follows 6 pixels after the words
    // and leaves no hole when the excerpt is short.
    const int excerptWidth = sm.horizontalAdvance(excerpt);
    p.drawText(QRectF(x, 0, excerptWidth + 1, 24), Qt::AlignLeft | Qt::AlignVCenter, excerpt);
    x += excerptWidth + 6;
    p.setFont(plain);
    p.setPen(QColor(Palette::inkMuted.current()));
    p.drawText(QRectF(x, 0, sourceWidth, 24), Qt::AlignLeft | Qt::AlignVCenter, m_quote.source());
}

// ---- loading pictures named by a sent prompt --------------------------------------------------

namespace {

// Reads the picture at a path of a sent prompt off the main thread (a regular file of at
// most the upload limit), decodes it at most `maxPixels` on its longer side (0: whole), and
// hands the result back on the main thread while `owner` lives.
void loadSentPicture(QObject *owner, const QString &path, int maxPixels, std::function<void(std::optional<QImage>)> done)
{
    // The worker merely carries this pointer along and does not look at the owner; the test for
    // its life waits for the main thread.
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([guard, path, maxPixels, done = std::move(done)] {
        // Stays empty unless the read succeeded, so an unreadable file, one over the limit and one
        // that does not decode all reach `done` as nullopt.
        std::optional<QImage> image;
        const auto read = quorvel::readRegularFile(path, MacLink::kMaxUploadBytes);
        if (read.outcome == quorvel::RegularFileRead::Outcome::read)
            image = ImageEncoder::decode(read.data, maxPixels);
        // Posted to qApp rather than to the owner, since the owner may be destroyed while the
        // worker is still reading.
        QMetaObject::invokeMethod(
            qApp,
            [guard, image, done] {
                // Runs on the main thread, where widgets are also destroyed, so the owner cannot
                // vanish between this test and the call. A null image is passed on as nullopt,
                // which lets callers test for one kind of failure.
                if (guard)
                    done(image && !image->isNull() ? image : std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

bool pathsAreHere(const PathsAreHere &here)
{
    // The empty function is tested first because calling an empty std::function throws.
    return !here || here();
}

} // namespace

// ---- SentImage -------------------------------------------------------------------------------

SentImage::SentImage(QString path, PathsAreHere here, QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_here(std::move(here))
{
    // The box has its full size from the start, so the feed does not move when the picture arrives
    // or turns out to be missing.
    setFixedSize(280, 160);
    setToolTip(ui::plainTip(m_path));
    setAccessibleName(quorvel::SentAttachments::imageLabel(m_path));
}

void SentImage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event whenever it is shown again, for example after its pane was
    // hidden. The flag lets the question and the read happen once; the state they lead to is
    // final.
    if (m_started)
        return;
    m_started = true;
    if (!pathsAreHere(m_here)) {
        // The path names a file on the session's computer; one here by that name is another.
        m_state = State::elsewhere;
        setAccessibleDescription(quorvel::SentAttachments::kNotHere);
        update();
        return;
    }
    // The callback runs later, from the event loop, so it reaches the members through a guarded
    // pointer and not through `this`.
    QPointer<SentImage> self(this);
    loadSentPicture(this, m_path, quorvel::SentAttachments::kThumbnailPixels, [self](std::optional<QImage> image) {
        if (!self)
            return;
        if (image) {
            self->m_image = *image;
            self->m_state = State::shown;
        } else {
            self->m_state = State::missing;
        }
        self->update();
    });
}

QString SentImage::shownText() const
{
    // While waiting, and once the picture is shown, the result is empty, so paintEvent draws no
    // words. A missing /tmp/a.png reads "a.png"; one on another computer adds kNotHere on a second
    // line.
    const QString name = QFileInfo(m_path).fileName();
    switch (m_state) {
    case State::missing: return name;
    case State::elsewhere: return name + QLatin1Char('\n') + quorvel::SentAttachments::kNotHere;
    default: return QString();
    }
}

void SentImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, 280, 160);
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, QColor(Palette::raised.current()));
    if (m_state == State::shown) {
        // Scaled to cover the box, with the excess cut off by the clip. A picture of 560 x 560
        // becomes 280 x 280, and its top 160 rows show; a wide one loses its right side, as
        // drawing starts at the top left corner.
        const QSizeF s = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(0, 0), s), m_image);
    } else if (const QString text = shownText(); !text.isEmpty()) {
        p.setFont(Typography::caption.font());
        p.setPen(QColor(Palette::inkMuted.current()));
        p.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    // Drops the clip before the border is drawn, so the stroke's outer edge keeps its smooth
    // corners. The border lies half a pixel in, hence the radius of 11.5 against the clip's 12.
    p.restore();
    p.setPen(QPen(QColor(Palette::lineStrong.current()), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

// ---- SentElementChip -------------------------------------------------------------------------

SentElementDetails::SentElementDetails(const SentElement &element, const QImage &image, bool elsewhere, QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("ElementDetails"));
    auto *column = popoverColumn(this);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *mark = new IconImage(Iconoir::frameSelect, 13, this);
    mark->setColor(Palette::gold.color());
    header->addWidget(mark);
    header->addWidget(new ToneLabel(element.name, Palette::ink, Typography::bodyStrong.font(), this), 1);
    column->addLayout(header);
    // Three cases: a loaded picture is shown; a screenshot on another computer gets a note;
    // otherwise there is nothing here, be it that the element had no screenshot, that it is still
    // loading or that it could not be read.
    if (!image.isNull()) {
        auto *picture = new QLabel(this);
        picture->setTextFormat(Qt::PlainText);
        picture->setObjectName(QStringLiteral("element-screenshot"));
        // Fits within the popover's 320-pixel content width and 180 in height, keeping its shape.
        // 1600 x 1200 becomes 240 x 180; a small one is enlarged, 100 x 50 to 320 x 160.
        picture->setPixmap(QPixmap::fromImage(image.scaled(QSize(320, 180), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(picture);
    } else if (elsewhere && element.screenshot) {
        auto *note = new ToneLabel(quorvel::SentAttachments::kNotHere, Palette::inkMuted, Typography::caption.font(), this);
        note->setObjectName(QStringLiteral("element-screenshot-elsewhere"));
        column->addWidget(note);
    }
    auto *rows = new QVBoxLayout;
    rows->setSpacing(6);
    for (const auto &row : quorvel::SentAttachments::elementDetailRows(element.context)) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(new ToneLabel(row.key, Palette::inkFaint, Typography::overline.font(), this));
        auto *value = new ToneText(row.value, Palette::inkSecondary, Typography::mono.font(), this);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Long values are cut, not scrolled: four lines for the html row, two for the others. With
        // a line spacing of 15 that is 62 or 32 pixels.
        value->setMaximumHeight(value->fontMetrics().lineSpacing() * (row.key == QLatin1String("html") ? 4 : 2) + 2);
        pair->addWidget(value);
        rows->addLayout(pair);
    }
    column->addLayout(rows);
    setAutoFillBackground(true);
}

SentElementChip::SentElementChip(SentElement element, PathsAreHere here, QWidget *parent)
    : PopoverChip(parent), m_element(std::move(element)), m_here(std::move(here))
{
    tagComponent(this, QStringLiteral("ElementChip"), ComponentTagPlace::inside);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, opened with Space, as its click does.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(24);
    setToolTip(QStringLiteral("Picked element · click for details"));
    setAccessibleName(QStringLiteral("Picked element ") + m_element.name);
    connect(this, &QAbstractButton::clicked, this, &SentElementChip::toggle);
}

QSize SentElementChip::sizeHint() const
{
    const QFontMetrics fm(Typography::captionStrong.font());
    // The name takes at most 140 pixels, so the chip is at most 176 wide. A name of 60 gives 8 +
    // 14 + 4 + 61 + 10 = 97, and paintEvent takes the same 36 off again to find its room of 61.
    return {8 + 14 + 4 + qMin(140, fm.horizontalAdvance(m_element.name) + 1) + 10, 24};
}

void SentElementChip::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // As in SentImage, later show events must not ask or load again.
    if (m_started)
        return;
    m_started = true;
    // Nothing to load counts as settled too, so whoever waits on isSettled() is not left waiting
    // for a chip without a screenshot.
    if (!m_element.screenshot) {
        m_settled = true;
        return;
    }
    if (!pathsAreHere(m_here)) {
        m_elsewhere = true;
        m_settled = true;
        return;
    }
    QPointer<SentElementChip> self(this);
    // A limit of 0 keeps the picture whole, so image() has it in full size; the popover scales its
    // own copy down.
    loadSentPicture(this, *m_element.screenshot, 0, [self](std::optional<QImage> image) {
        if (!self)
            return;
        // A failed load leaves m_image null but still settles the chip; the popover then just has
        // no picture.
        if (image)
            self->m_image = *image;
        self->m_settled = true;
    });
}

void SentElementChip::toggle()
{
    if (showsDetails()) {
        m_details->close();
        return;
    }
    // Made afresh, so a screenshot that arrived since is in it.
    delete m_details.data();
    // Unlike QuoteChip, which keeps its popover, this one copies the picture and the elsewhere
    // flag when it is built. One already open therefore does not change when the load ends; the
    // next opening has the result. On the first click the pointer is null and the delete does
    // nothing.
    m_details = new SentElementDetails(m_element, m_image, m_elsewhere, this);
    showAbove(m_details);
}

void SentElementChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCapsule(p, QColor(Palette::goldWash.current()), (isHovering() || showsDetails()) ? Palette::gold.color() : Palette::gold.opacity(0.45));
    const qreal side = 10.0 * 4 / 3;
    icons::paint(p, Iconoir::frameSelect, QRectF(8 + (14 - side) / 2, (24 - side) / 2, side, side), Palette::gold.color(),
                 icons::strokeWidthForWeight(QFont::DemiBold));
    const QFont strong = Typography::captionStrong.font();
    const QFontMetrics fm(strong);
    const int room = qMax(0, qMin(140, width() - 8 - 14 - 4 - 10));
    p.setFont(strong);
    p.setPen(QColor(Palette::ink.current()));
    // Shortened in the middle, so that both the start and the end of a long name stay readable.
    p.drawText(QRectF(8 + 14 + 4, 0, room, 24), Qt::AlignLeft | Qt::AlignVCenter, m_nameElision.elided(m_element.name, strong, room, Qt::ElideMiddle));
}

// ---- SentFile --------------------------------------------------------------------------------

SentFile::SentFile(QString path, PathsAreHere here, QWidget *parent)
    : RoundedFrame(8, Palette::raised, Palette::lineStrong, parent), m_path(std::move(path)), m_here(std::move(here))
{
    setFixedHeight(28);
    setToolTip(ui::plainTip(m_path));
    const QString name = QFileInfo(m_path).fileName();
    setAccessibleName(quorvel::SentAttachments::fileLabel(m_path));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setFixedSize(16, 16);
    // The row holds two icons, of which one shows: the page icon until showEvent finds a themed
    // one and swaps them. Both are 16 wide, so the name does not move.
    m_icon->hide();
    row->addWidget(m_icon);
    // No icon theme to ask: the application's own page icon.
    m_fallback = new IconImage(Iconoir::page, 16, this);
    m_fallback->setColor(Palette::inkMuted);
    row->addWidget(m_fallback);
    auto *label = new ToneLabel(QString(), Palette::ink, Typography::caption.font(), this);
    label->setFullText(name);
    label->setElide(Qt::ElideLeft);
    label->setElidesPath(true);
    // Reads the size hint after the text is set. The label may not shrink below its name's width
    // up to 360: a name of 120 keeps at least 120, one of 500 is held at exactly 360 and
    // shortened.
    label->setMinimumWidth(qMin(label->sizeHint().width(), 360));
    label->setMaximumWidth(360);
    row->addWidget(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SentFile::showEvent(QShowEvent *event)
{
    RoundedFrame::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Asking the icon provider for the path itself would read the file to guess its type;
    // the type of its name is enough, and a folder is told by a look that opens nothing.
    QIcon icon;
    // The path is looked at only when it names something on this computer. For a session
    // elsewhere, a folder gets its icon by name alone, as a file does.
    if (pathsAreHere(m_here) && QFileInfo(m_path).isDir())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    else
        icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(m_path, QMimeDatabase::MatchExtension).iconName());
    // A theme may lack the icon or have no picture for it. In both cases the pixmap is null and
    // the page icon stays.
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(16, 16);
    if (!pixmap.isNull()) {
        m_icon->setPixmap(pixmap);
        m_icon->show();
        m_fallback->hide();
    }
}

// ---- SentAttachments -------------------------------------------------------------------------

SentAttachments::SentAttachments(SentPrompt prompt, QWidget *parent) : SentAttachments(std::move(prompt), PathsAreHere(), parent) {}

SentAttachments::SentAttachments(SentPrompt prompt, PathsAreHere here, QWidget *parent) : QWidget(parent), m_prompt(std::move(prompt))
{
    tagComponent(this, QStringLiteral("SentAttachments"), ComponentTagPlace::onEdge);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Without any of these there is no chip row at all, and m_chips stays null; chipTitles() and
    // users of chipRow() must allow for that. A new kind of chip has to be added here too, or a
    // prompt with nothing else would not show it.
    const bool chips = m_prompt.canvas || m_prompt.annotations || m_prompt.shareComments || !m_prompt.elements.empty()
        || !m_prompt.quotes.empty();
    if (chips) {
        m_chips = new QWidget(this);
        auto *flow = new FlowLayout(m_chips);
        // The order of these blocks is the order of the chips in the row, and of the titles in
        // chipTitles().
        if (m_prompt.canvas)
            flow->addWidget(new CanvasChip(*m_prompt.canvas, m_prompt.canvasName.value_or(QStringLiteral("Canvas")), false, m_chips));
        if (m_prompt.annotations)
            flow->addWidget(new AnnotationsChip(int(*m_prompt.annotations), {}, false, false, m_chips));
        if (m_prompt.shareComments) {
            const ShareCommentsSummary &s = *m_prompt.shareComments;
            flow->addWidget(new ShareCommentChip(std::nullopt, false, s.name, s.count, m_chips));
        }
        for (const SentElement &e : m_prompt.elements)
            flow->addWidget(new SentElementChip(e, here, m_chips));
        for (const SentQuote &q : m_prompt.quotes)
            flow->addWidget(new QuoteChip(q, m_chips));
        column->addWidget(m_chips);
    }
    if (!m_prompt.imagePaths.isEmpty()) {
        m_images = new QWidget(this);
        auto *flow = new FlowLayout(m_images);
        for (const QString &p : m_prompt.imagePaths)
            flow->addWidget(new SentImage(p, here, m_images));
        column->addWidget(m_images);
    }
    // Made even when there are no files, so fileRow() is not null, unlike the other two rows.
    m_files = new QWidget(this);
    auto *flow = new FlowLayout(m_files);
    for (const QString &p : m_prompt.filePaths)
        flow->addWidget(new SentFile(p, here, m_files));
    column->addWidget(m_files);
}

std::vector<QString> SentAttachments::chipTitles() const
{
    std::vector<QString> out;
    if (!m_chips)
        return out;
    // Looks at direct children alone, which leaves out the widgets inside a chip. They come in the
    // order they were added. A chip of a type not tested below is passed over silently, so a new
    // type needs its own branch.
    for (QWidget *w : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *c = qobject_cast<ComposerChip *>(w))
            out.push_back(c->title());
        else if (auto *canvas = qobject_cast<CanvasChip *>(w))
            out.push_back(canvas->name());
        else if (auto *marks = qobject_cast<AnnotationsChip *>(w))
            out.push_back(marks->accessibleName());
        else if (auto *e = qobject_cast<SentElementChip *>(w))
            out.push_back(e->element().name);
        else if (auto *q = qobject_cast<QuoteChip *>(w))
            out.push_back(q->excerptText());
    }
    return out;
}

} // namespace quorvel::views
