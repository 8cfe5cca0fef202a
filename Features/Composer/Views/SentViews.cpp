#include "Features/Composer/Views/SentViews.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "UI/Controls/ComponentTag.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include "UI/ImageEncoder.h"

namespace quorvel::views {

using namespace ui;

// ---- QuoteDetails ----------------------------------------------------------------------------

QuoteDetails::QuoteDetails(SentQuote quote, QWidget *parent) : QWidget(parent, Qt::Popup), m_quote(std::move(quote))
{
    setFixedWidth(352);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *globe = new IconImage(Iconoir::globe, 13, this);
    globe->setColor(QColor(Palette::inkMuted.current()));
    header->addWidget(globe, 0, Qt::AlignTop);
    auto *title = new ToneLabel(titleText(), Palette::ink, Typography::bodyStrong.font(), this);
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    header->addWidget(title, 1);
    column->addLayout(header);

    auto *text = new ToneLabel(m_quote.text, Palette::inkSecondary, Typography::footnote.font());
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    text->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    const int natural = text->heightForWidth(352 - 32 - 12);
    scroll->setFixedHeight(qMin(240, qMax(natural, text->fontMetrics().lineSpacing())));
    column->addWidget(scroll);

    const QUrl url(m_quote.url);
    if (!m_quote.url.isEmpty()) {
        auto *address = new ToneLabel(QString(), Palette::inkMuted, Typography::mono.font(), this);
        address->setWordWrap(true);
        address->setMaximumHeight(address->fontMetrics().lineSpacing() * 2 + 2);
        if (url.isValid() && !url.scheme().isEmpty()) {
            address->setTextFormat(Qt::RichText);
            address->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                                 .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), QColor(Palette::inkMuted.current()).name(),
                                      m_quote.url.toHtmlEscaped()));
            address->setOpenExternalLinks(true);
            address->setObjectName(QStringLiteral("quote-link"));
        } else {
            address->setText(m_quote.url);
            address->setTextInteractionFlags(Qt::TextSelectableByMouse);
            address->setObjectName(QStringLiteral("quote-address"));
        }
        column->addWidget(address);
        m_address = address;
    }
    setAutoFillBackground(true);
}

QString QuoteDetails::titleText() const
{
    return m_quote.title.isEmpty() ? m_quote.source() : m_quote.title;
}

// ---- QuoteChip -------------------------------------------------------------------------------

QuoteChip::QuoteChip(SentQuote quote, QWidget *parent) : QAbstractButton(parent), m_quote(std::move(quote))
{
    tagComponent(this, QStringLiteral("QuoteChip"), ComponentTagPlace::inside);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(24);
    setToolTip(QStringLiteral("Quote from ") + m_quote.source() + QStringLiteral(" · click to read it"));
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
    const int excerpt = qMin(360, strong.horizontalAdvance(excerptText()) + 1);
    return {10 + 13 + 6 + excerpt + 6 + plain.horizontalAdvance(m_quote.source()) + 1 + 10, 24};
}

void QuoteChip::toggle()
{
    if (showsDetails()) {
        m_details->close();
        return;
    }
    if (!m_details) {
        m_details = new QuoteDetails(m_quote, this);
        m_details->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_details->adjustSize();
    // Above the chip, its arrow's place on the chip's top edge.
    const QPoint top = mapToGlobal(QPoint(width() / 2, 0));
    m_details->move(top.x() - m_details->width() / 2, top.y() - m_details->height() - 6);
    m_details->show();
    update();
}

void QuoteChip::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void QuoteChip::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

void QuoteChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, QColor(Palette::raised.current()));
    p.setPen(QPen(QColor((m_hovering || showsDetails()) ? Palette::lineBold.current() : Palette::lineStrong.current()), 1));
    p.drawPath(capsule);
    qreal x = 10;
    const qreal side = 10.0 * 4 / 3;
    icons::paint(p, Iconoir::globe, QRectF(x, (24 - side) / 2, side, side), QColor(Palette::inkMuted.current()),
                 icons::strokeWidthForWeight(QFont::DemiBold));
    x += side + 6;
    const QFont strong = Typography::captionStrong.font();
    const QFont plain = Typography::caption.font();
    const QFontMetrics sm(strong);
    const QFontMetrics pm(plain);
    const int sourceWidth = pm.horizontalAdvance(m_quote.source()) + 1;
    const int room = qMax(0, qMin(360, int(width() - x - 6 - sourceWidth - 10)));
    const QString excerpt = sm.elidedText(excerptText(), Qt::ElideRight, room);
    p.setFont(strong);
    p.setPen(QColor(Palette::ink.current()));
    const int excerptWidth = sm.horizontalAdvance(excerpt);
    p.drawText(QRectF(x, 0, excerptWidth + 1, 24), Qt::AlignLeft | Qt::AlignVCenter, excerpt);
    x += excerptWidth + 6;
    p.setFont(plain);
    p.setPen(QColor(Palette::inkMuted.current()));
    p.drawText(QRectF(x, 0, sourceWidth, 24), Qt::AlignLeft | Qt::AlignVCenter, m_quote.source());
}

// ---- SentImage, SentFile ---------------------------------------------------------------------

SentImage::SentImage(QString path, QWidget *parent) : QWidget(parent), m_path(std::move(path))
{
    setFixedSize(280, 160);
    setToolTip(m_path);
    setAccessibleName(QStringLiteral("Attached image ") + QFileInfo(m_path).fileName());
    // The file is read off the main thread; the answer comes back only while the view lives.
    QPointer<SentImage> self = this;
    const QString p = m_path;
    QThreadPool::globalInstance()->start([self, p] {
        std::optional<QImage> image;
        QFile file(p);
        if (file.open(QIODevice::ReadOnly))
            image = ImageEncoder::decode(file.readAll(), 560);
        QMetaObject::invokeMethod(
            qApp,
            [self, image] {
                if (!self)
                    return;
                if (image && !image->isNull())
                    self->m_image = *image;
                else
                    self->m_missing = true;
                self->update();
            },
            Qt::QueuedConnection);
    });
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
    if (!m_image.isNull()) {
        const QSizeF s = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(0, 0), s), m_image);
    } else if (m_missing) {
        p.setFont(Typography::caption.font());
        p.setPen(QColor(Palette::inkMuted.current()));
        p.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, QFileInfo(m_path).fileName());
    }
    p.restore();
    p.setPen(QPen(QColor(Palette::lineStrong.current()), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

SentFile::SentFile(QString path, QWidget *parent) : RoundedFrame(8, Palette::raised, Palette::lineStrong, parent)
{
    setFixedHeight(28);
    setToolTip(path);
    const QString name = QFileInfo(path).fileName();
    setAccessibleName(QStringLiteral("Attached file ") + name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    const QPixmap pixmap = QFileIconProvider().icon(QFileInfo(path)).pixmap(16, 16);
    if (!pixmap.isNull()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(pixmap);
        icon->setFixedSize(16, 16);
        row->addWidget(icon);
    } else {
        // No icon theme to ask: the application's own page icon.
        auto *icon = new IconImage(Iconoir::page, 16, this);
        icon->setColor(QColor(Palette::inkMuted.current()));
        row->addWidget(icon);
    }
    auto *label = new ToneLabel(QString(), Palette::ink, Typography::caption.font(), this);
    label->setFullText(name);
    label->setElide(Qt::ElideMiddle);
    label->setMinimumWidth(qMin(label->sizeHint().width(), 360));
    label->setMaximumWidth(360);
    row->addWidget(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- SentAttachments -------------------------------------------------------------------------

SentAttachments::SentAttachments(SentPrompt prompt, QWidget *parent) : QWidget(parent), m_prompt(std::move(prompt))
{
    tagComponent(this, QStringLiteral("SentAttachments"), ComponentTagPlace::onEdge);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool chips = m_prompt.canvas || m_prompt.annotations || m_prompt.shareComments || !m_prompt.elements.empty()
        || !m_prompt.quotes.empty();
    if (chips) {
        m_chips = new QWidget(this);
        auto *flow = new FlowLayout(m_chips);
        if (m_prompt.canvas)
            flow->addWidget(new ComposerChip(Iconoir::designNib, m_prompt.canvasName.value_or(QStringLiteral("Canvas")), {}, m_chips));
        if (m_prompt.annotations)
            flow->addWidget(new ComposerChip(Iconoir::designPencil,
                                             *m_prompt.annotations == 1 ? QStringLiteral("1 mark") : QStringLiteral("%1 marks").arg(*m_prompt.annotations),
                                             {}, m_chips));
        if (m_prompt.shareComments) {
            const ShareCommentsSummary &s = *m_prompt.shareComments;
            QString title = s.count == 1 ? QStringLiteral("1 comment") : QStringLiteral("%1 comments").arg(s.count);
            if (!s.name.isEmpty())
                title += QStringLiteral(" · ") + s.name;
            flow->addWidget(new ComposerChip(Iconoir::chatBubble, title, {}, m_chips));
        }
        for (const SentElement &e : m_prompt.elements) {
            auto *chip = new ComposerChip(Iconoir::frameSelect, e.name, {}, m_chips);
            chip->setToolTip(e.context);
            flow->addWidget(chip);
        }
        for (const SentQuote &q : m_prompt.quotes)
            flow->addWidget(new QuoteChip(q, m_chips));
        column->addWidget(m_chips);
    }
    if (!m_prompt.imagePaths.isEmpty()) {
        m_images = new QWidget(this);
        auto *flow = new FlowLayout(m_images);
        for (const QString &p : m_prompt.imagePaths)
            flow->addWidget(new SentImage(p, m_images));
        column->addWidget(m_images);
    }
    m_files = new QWidget(this);
    auto *flow = new FlowLayout(m_files);
    for (const QString &p : m_prompt.filePaths)
        flow->addWidget(new SentFile(p, m_files));
    column->addWidget(m_files);
}

std::vector<QString> SentAttachments::chipTitles() const
{
    std::vector<QString> out;
    if (!m_chips)
        return out;
    for (QWidget *w : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *c = qobject_cast<ComposerChip *>(w))
            out.push_back(c->title());
        else if (auto *q = qobject_cast<QuoteChip *>(w))
            out.push_back(q->excerptText());
    }
    return out;
}

} // namespace quorvel::views
