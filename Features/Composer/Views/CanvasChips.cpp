/*
 * Draws the capsule chips for canvas marks, the design canvas and a picked element, and opens the
 * popovers that list the marks or show an element's details. RemovableChip gives the canvas and
 * element chips their hover state and remove button, and their size hints widen while that button
 * shows. Removing and clearing go out as signals; AnnotationsChip gets its new state through
 * setValues, which rebuilds an open list when the marks changed. The offsets used in the size
 * hints, the painting and the placement of children describe one layout and have to change
 * together.
 */
#include "Features/Composer/Views/CanvasChips.h"

#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Protocol/SessionTexts.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/PaintedButton.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace ui;

namespace {

constexpr int kChipHeight = 24;
constexpr int kCell = 14;

void paintChipCapsule(QPainter &p, const QRect &rect, bool strong)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the outline within the
    // widget and on whole pixels.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, QColor(Palette::goldWash.current()));
    p.setPen(QPen(strong ? Palette::gold.color() : Palette::gold.opacity(0.45), 1));
    p.drawPath(capsule);
}

// An icon drawn as a 10-point semibold symbol, centred in a cell.
void paintCellIcon(QPainter &p, Iconoir icon, const QRectF &cell, const QColor &color)
{
    // Ten points at 4/3 pixels each give about 13.3, which fits the 14-pixel cell.
    const qreal side = 10.0 * 4 / 3;
    icons::paint(p, icon, QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side), color,
                 icons::strokeWidthForWeight(QFont::DemiBold));
}

// The chips' remove button: an x mark in a 14 × 24 cell that takes clicks all over.
QAbstractButton *chipRemoveButton(QWidget *parent, const QString &help, const QString &label)
{
    auto *button = new IconButton(Iconoir::xmark, 10, kCell, parent);
    button->setIconColor(Palette::inkMuted);
    button->setFixedSize(kCell, kChipHeight);
    button->setCursor(Qt::PointingHandCursor);
    // Without a focus policy, a click here leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(ui::plainTip(help));
    button->setAccessibleName(label);
    // The button starts hidden; RemovableChip::setHovering shows it.
    button->hide();
    return button;
}

// A square badge of 20 points that paints itself by the mark's kind.
class MarkBadge : public QWidget {
public:
    // The mark is held by value, so painting does not depend on the vector from which the list was
    // built.
    MarkBadge(CanvasAnnotate::Mark mark, QWidget *parent) : QWidget(parent), m_mark(std::move(mark)) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = CanvasAnnotate::color(m_mark.color);
        switch (m_mark.kind) {
        case CanvasAnnotate::Mark::Kind::ink:
            paintCellIcon(p, Iconoir::designNib, QRectF(rect()), ink);
            break;
        case CanvasAnnotate::Mark::Kind::note: {
            QColor wash = ink;
            wash.setAlphaF(0.35);
            QPainterPath square;
            square.addRoundedRect(QRectF(2, 2, 16, 16), 2, 2);
            p.fillPath(square, wash);
            break;
        }
        case CanvasAnnotate::Mark::Kind::comment: {
            // A pin: round at three corners, nearly square at the bottom left.
            const QRectF r(rect());
            QPainterPath pin;
            // Angles run counter-clockwise from three o'clock, so each sweep of -90 goes
            // clockwise. In the 20-point square the path runs from (0, 10) over (10, 0) and (20,
            // 10) to (10, 20), along the bottom to (2, 20), and round a corner of radius 2 to (0,
            // 18). This relies on QRectF, whose right edge is 20; that of a QRect would be 19.
            pin.moveTo(r.left(), r.top() + 10);
            pin.arcTo(QRectF(r.left(), r.top(), 20, 20), 180, -90);
            pin.arcTo(QRectF(r.right() - 20, r.top(), 20, 20), 90, -90);
            pin.arcTo(QRectF(r.right() - 20, r.bottom() - 20, 20, 20), 0, -90);
            pin.lineTo(r.left() + 2, r.bottom());
            pin.arcTo(QRectF(r.left(), r.bottom() - 4, 4, 4), 270, -90);
            pin.closeSubpath();
            p.fillPath(pin, ink);
            p.setFont(Typography::captionStrong.font());
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, QString::number(m_mark.number));
            break;
        }
        }
    }

private:
    CanvasAnnotate::Mark m_mark;
};

// A hairline in the palette's line colour, resolved when drawn so it follows the appearance.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(Palette::line.current())); }
};

} // namespace

void showPopoverUnder(QWidget *anchor, QWidget *popover)
{
    // The size has to be settled first, because both the centring and the test against the
    // screen's bottom use it.
    popover->adjustSize();
    const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    QPoint at(bottom.x() - popover->width() / 2, bottom.y() + 6);
    if (const QScreen *screen = anchor->screen()) {
        // The available geometry leaves out areas such as a task bar or menu bar.
        const QRect room = screen->availableGeometry();
        // A popover that would pass the bottom goes above the anchor with the same gap of 6. With
        // the anchor at 700 and 24 high, a popover of 300 and a room ending at 900, the first y is
        // 730, its end at 1030 is too low, and y becomes 394.
        if (at.y() + popover->height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - popover->height() - 6);
        // qBound needs an upper limit no smaller than the lower one. The inner qMax ensures that
        // when the popover is wider than the screen, which then starts at the left edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - popover->width())));
    }
    popover->move(at);
    popover->show();
}

// ---- AnnotationsList ----------------------------------------------------------------------------

AnnotationsList::AnnotationsList(std::vector<CanvasAnnotate::Mark> marks, QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    // Qt::Popup makes this a window of its own although it has a parent, and Qt closes it on a
    // press outside. The chip therefore can't count on its own calls to learn that the list has
    // gone.
    setObjectName(QStringLiteral("AnnotationsList"));
    tagComponent(this, QStringLiteral("AnnotationsList"));
    setAutoFillBackground(true);
    setFixedWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    for (const auto &[file, board] : CanvasAnnotate::markedBoards(marks)) {
        m_sections << board;
        // Each section gets an empty list of titles that the inner loop fills through back(), so
        // m_sections and m_rows share their indexes.
        m_rows.emplace_back();
        auto *section = new QVBoxLayout;
        section->setSpacing(4);
        section->addWidget(new ToneLabel(board, Palette::ink, Typography::bodyStrong.font(), this));
        // Each section goes through all the marks and picks its own by file, so within a board
        // they keep the order in which they were passed.
        for (const CanvasAnnotate::Mark &mark : marks) {
            if (mark.file != file)
                continue;
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new MarkBadge(mark, this), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Inside this class the plain name means the widget, so the full qualification is
            // needed to reach the AnnotationsList declared directly in quorvel.
            const QString title = quorvel::AnnotationsList::title(mark);
            m_rows.back() << title;
            auto *titleText = new ToneText(title, Palette::inkSecondary, Typography::caption.font(), this);
            titleText->setWordWrap(true);
            // The title wraps but is held to three lines: a line spacing of 14 gives a limit of
            // 44.
            titleText->setMaximumHeight(titleText->fontMetrics().lineSpacing() * 3 + 2);
            texts->addWidget(titleText);
            const std::optional<QString> path = quorvel::AnnotationsList::elementPath(mark);
            // A mark without a path adds an empty string, so that m_paths and m_removes stay in
            // step, one entry per mark across all sections.
            m_paths << path.value_or(QString());
            if (path) {
                auto *pathText = new ToneLabel(QString(), Palette::inkFaint, Typography::mono.font(), this);
                pathText->setFullText(*path);
                // Cutting on the left keeps the end of the path, the part nearest to the element.
                pathText->setElide(Qt::ElideLeft);
                pathText->setElidesPath(true);
                texts->addWidget(pathText);
            }
            row->addLayout(texts, 1);
            auto *x = new IconButton(Iconoir::xmark, 10, 18, this);
            x->setIconColor(Palette::inkMuted);
            x->setFixedSize(18, 18);
            x->setCursor(Qt::PointingHandCursor);
            x->setToolTip(QStringLiteral("Remove this mark"));
            x->setAccessibleName(QStringLiteral("Remove"));
            // The id is copied for the handler, because mark refers into a constructor argument
            // that no longer exists when the click comes.
            const QString id = mark.id;
            connect(x, &QAbstractButton::clicked, this, [this, id] { Q_EMIT removeClicked(id); });
            m_removes.push_back(x);
            row->addWidget(x, 0, Qt::AlignTop);
            section->addLayout(row);
        }
        column->addLayout(section);
    }
    column->addWidget(new Divider(this));
    auto *footer = new QHBoxLayout;
    footer->addWidget(new ToneLabel(quorvel::AnnotationsList::footer, Palette::inkMuted, Typography::caption.font(), this));
    footer->addStretch(1);
    auto *clearAll = new CapsuleButton(quorvel::AnnotationsList::clearTitle, CapsuleButtonStyle {CapsuleButtonStyle::Kind::destructive}, this);
    connect(clearAll, &QAbstractButton::clicked, this, &AnnotationsList::clearClicked);
    m_clear = clearAll;
    footer->addWidget(clearAll);
    column->addLayout(footer);
}

// ---- AnnotationsChip ----------------------------------------------------------------------------

AnnotationsChip::AnnotationsChip(int count, std::vector<CanvasAnnotate::Mark> marks, bool isSending, bool editable,
                                 QWidget *parent)
    : PopoverChip(parent), m_count(count), m_marks(std::move(marks)), m_sending(isSending), m_editable(editable)
{
    setObjectName(QStringLiteral("AnnotationsChip"));
    tagComponent(this, QStringLiteral("AnnotationsChip"), ComponentTagPlace::inside);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kChipHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(ui::plainTip(quorvel::AnnotationsList::chipHelp(m_editable)));
    m_spinner = new MiniSpinner(12, 1, this);
    // The spinner sits centred in the icon's cell, at (9, 6). paintEvent leaves out the icon while
    // sending, so the two don't overlap.
    m_spinner->move(8 + (kCell - 12) / 2, (kChipHeight - 12) / 2);
    // Going through the common update sets the spinner and the accessible name in one place.
    setValues(m_count, m_marks, m_sending);
    connect(this, &QAbstractButton::clicked, this, &AnnotationsChip::toggle);
}

void AnnotationsChip::setValues(int count, std::vector<CanvasAnnotate::Mark> marks, bool isSending)
{
    // This has to be worked out before m_marks is overwritten below. A change of the count or the
    // sending state alone leaves an open list as it is, with its scroll and hover undisturbed.
    const bool reopen = showsList() && marks != m_marks;
    m_count = count;
    m_marks = std::move(marks);
    m_sending = isSending;
    m_spinner->setVisible(m_sending);
    setAccessibleName(quorvel::AnnotationsList::chipAccessibleName(m_count));
    // The width depends on the digits of the count, so the layout has to ask for the size hint
    // again.
    updateGeometry();
    update();
    if (reopen)
        openList();
}

void AnnotationsChip::toggle()
{
    // A chip that can't be edited still shows its count and tooltip but ignores clicks.
    if (!m_editable)
        return;
    if (showsList()) {
        m_list->close();
        return;
    }
    openList();
}

void AnnotationsChip::openList()
{
    delete m_list.data();
    // A list builds its rows once, in its constructor, so changed marks call for a new list.
    m_list = new AnnotationsList(m_marks, this);
    connect(m_list, &AnnotationsList::removeClicked, this, &AnnotationsChip::removeClicked);
    connect(m_list, &AnnotationsList::clearClicked, this, [this] {
        // The list closes before the marks go.
        if (m_list)
            m_list->close();
        Q_EMIT clearClicked();
    });
    // The filter reports when the list hides, whichever way it was closed.
    m_list->installEventFilter(this);
    showPopoverUnder(this, m_list);
    update();
}

bool AnnotationsChip::eventFilter(QObject *watched, QEvent *event)
{
    // The strong outline depends on whether the list is showing, so its hiding calls for a
    // repaint. The event is then passed on unchanged.
    if (watched == m_list && event->type() == QEvent::Hide)
        update();
    return PopoverChip::eventFilter(watched, event);
}

QSize AnnotationsChip::sizeHint() const
{
    const QFontMetrics fm(Typography::captionStrong.font());
    const int word = fm.horizontalAdvance(QStringLiteral("Annotations")) + 1;
    const int number = fm.horizontalAdvance(QString::number(m_count)) + 12;
    // These are the steps paintEvent takes: margin 8, icon 14, gap 4, word, gap 4, pill, margin 6.
    // A word of 70 and a pill of 19 make 125.
    return {8 + kCell + 4 + word + 4 + number + 6, kChipHeight};
}

void AnnotationsChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChipCapsule(p, rect(), isHovering() || showsList());
    if (!m_sending)
        paintCellIcon(p, Iconoir::designNib, QRectF(8, 0, kCell, kChipHeight), Palette::gold.color());
    QFont strong = Typography::captionStrong.font();
    const QFontMetrics fm(strong);
    qreal x = 8 + kCell + 4;
    p.setFont(strong);
    p.setPen(QColor(Palette::ink.current()));
    const int word = fm.horizontalAdvance(QStringLiteral("Annotations")) + 1;
    p.drawText(QRectF(x, 0, word, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Annotations"));
    x += word + 4;
    p.setFont(strong);
    const QString number = QString::number(m_count);
    const qreal numberWidth = QFontMetrics(strong).horizontalAdvance(number) + 12;
    // The pill is 16 high and so starts 4 below the top; the radius of 8 is half its height and
    // makes the ends round. Its width adds 6 on each side of the digits, as sizeHint does.
    const QRectF pill(x, (kChipHeight - 16) / 2.0, numberWidth, 16);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, 8, 8);
    p.fillPath(capsule, Palette::gold.color());
    p.setPen(Palette::nearBlack.color());
    p.drawText(pill, Qt::AlignCenter, number);
}

// ---- RemovableChip ------------------------------------------------------------------------------

RemovableChip::RemovableChip(bool removable, const QString &removeHelp, const QString &removeLabel, QWidget *parent)
    : QWidget(parent), m_removable(removable)
{
    setFixedHeight(kChipHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A chip that can't be removed gets no button, which is why later uses test the pointer.
    if (m_removable) {
        m_removeButton = chipRemoveButton(this, removeHelp, removeLabel);
        connect(m_removeButton, &QAbstractButton::clicked, this, &RemovableChip::removeClicked);
    }
}

void RemovableChip::setHovering(bool on)
{
    // A repeated call with the same state would otherwise trigger a needless layout pass.
    if (m_hovering == on)
        return;
    m_hovering = on;
    if (m_removeButton)
        m_removeButton->setVisible(showsRemove());
    // Hovering changes the size hint. updateGeometry tells a surrounding layout, and adjustSize
    // applies the new width at once; the resize that follows puts the remove button in its place.
    updateGeometry();
    adjustSize();
    update();
}

void RemovableChip::enterEvent(QEnterEvent *) { setHovering(true); }
void RemovableChip::leaveEvent(QEvent *) { setHovering(false); }

void RemovableChip::resizeEvent(QResizeEvent *)
{
    // The button keeps 4 pixels to the right edge: in a chip 120 wide it starts at 102. Its full
    // height makes a vertical offset needless.
    if (m_removeButton)
        m_removeButton->move(width() - 4 - kCell, 0);
}

// ---- CanvasChip ---------------------------------------------------------------------------------

CanvasChip::CanvasChip(QString folder, QString name, bool removable, QWidget *parent)
    : RemovableChip(removable, QStringLiteral("Talk without the canvas"), QStringLiteral("Remove the canvas"), parent),
      m_folder(std::move(folder)), m_name(std::move(name))
{
    setObjectName(QStringLiteral("CanvasChip"));
    tagComponent(this, QStringLiteral("CanvasChip"), ComponentTagPlace::inside);
    setToolTip(ui::plainTip(QStringLiteral("Designs on the canvas: ") + homeShortened(m_folder)));
    setAccessibleName(QStringLiteral("Canvas: ") + m_name);
}

static int nameRoom(const QString &name, int most)
{
    // The room is the name's own width up to the given limit. Size hint and painting both take it
    // from here, so a name is shortened only once it reaches the limit.
    return qMin(most, QFontMetrics(Typography::captionStrong.font()).horizontalAdvance(name) + 1);
}

QSize CanvasChip::sizeHint() const
{
    const int base = 8 + kCell + 4 + nameRoom(m_name, 180);
    // Without the button the right margin is 10; with it come a gap of 4, the 14-pixel cell and a
    // margin of 4, so the chip grows by 12 under the pointer.
    return {showsRemove() ? base + 4 + kCell + 4 : base + 10, kChipHeight};
}

void CanvasChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChipCapsule(p, rect(), isHovering());
    paintCellIcon(p, Iconoir::viewGrid, QRectF(8, 0, kCell, kChipHeight), Palette::gold.color());
    const QFont strong = Typography::captionStrong.font();
    const int room = nameRoom(m_name, 180);
    p.setFont(strong);
    p.setPen(QColor(Palette::ink.current()));
    p.drawText(QRectF(8 + kCell + 4, 0, room, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(strong).elidedText(m_name, Qt::ElideRight, room));
}

// ---- ElementChip --------------------------------------------------------------------------------

ElementChip::ElementChip(QString name, QString context, QImage image, bool isUploading, bool failed,
                         bool removable, QWidget *parent)
    : RemovableChip(removable, QStringLiteral("Remove"), QStringLiteral("Remove element"), parent),
      m_name(std::move(name)), m_context(std::move(context)), m_image(std::move(image)), m_uploading(isUploading), m_failed(failed)
{
    setObjectName(QStringLiteral("ElementChip"));
    tagComponent(this, QStringLiteral("ElementChip"), ComponentTagPlace::inside);
    // The main part, the status mark and the name, opens the details.
    auto *main = new PaintedButton(this);
    main->paint = [this](QPainter &p, const QRect &, const PaintedButton *) {
        // Coordinates here are the button's own. resizeEvent puts the button 8 pixels into the
        // chip, so the cell starts at 0.
        const QRectF cell(0, 0, kCell, kChipHeight);
        // While uploading, the cell belongs to the spinner, even if the failed flag is set too.
        if (!m_uploading)
            paintCellIcon(p, m_failed ? Iconoir::warningTriangleSolid : Iconoir::frameSelect, cell,
                          m_failed ? Palette::red.color() : Palette::gold.color());
        const QFont strong = Typography::captionStrong.font();
        const int room = nameWidth();
        p.setFont(strong);
        p.setPen(QColor(Palette::ink.current()));
        // Cutting in the middle keeps both the start and the end of a long name readable.
        p.drawText(QRectF(kCell + 4, 0, room, kChipHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(strong).elidedText(m_name, Qt::ElideMiddle, room));
    };
    m_main = main;
    m_main->setToolTip(QStringLiteral("Picked element · click for details"));
    m_main->setAccessibleName(QStringLiteral("Picked element ") + m_name);
    connect(m_main, &QAbstractButton::clicked, this, &ElementChip::toggle);
    if (m_uploading) {
        // As a child of the main part, the spinner is placed in that part's coordinates and moves
        // along with it.
        m_spinner = new MiniSpinner(12, 1, m_main);
        m_spinner->move((kCell - 12) / 2, (kChipHeight - 12) / 2);
    }
}

int ElementChip::nameWidth() const { return nameRoom(m_name, 140); }

QSize ElementChip::sizeHint() const
{
    const int base = 8 + kCell + 4 + nameWidth();
    // The gap before the button is 2 here, not 4 as in CanvasChip, so this chip grows by 10.
    return {showsRemove() ? base + 2 + kCell + 4 : base + 10, kChipHeight};
}

void ElementChip::toggle()
{
    if (showsDetails()) {
        m_details->close();
        return;
    }
    // The former popover goes before a new one is made, so the chip has one at most; deleting a
    // null pointer does nothing.
    delete m_details.data();
    // The screenshot path stays empty because the picture is handed over as an image already in
    // memory.
    m_details = new SentElementDetails(SentElement {m_name, m_context, std::nullopt}, m_image, false, this);
    // The border follows the popover, also when it closes on its own.
    m_details->installEventFilter(this);
    // The anchor is the main part and not the chip: its width doesn't change on hover, so the
    // popover is centred on the same point with or without the remove button.
    showPopoverUnder(m_main, m_details);
    update();
}

bool ElementChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_details && event->type() == QEvent::Hide)
        update();
    return QWidget::eventFilter(watched, event);
}

void ElementChip::resizeEvent(QResizeEvent *event)
{
    // This override replaces the base one, which places the remove button, so it has to be called
    // explicitly.
    RemovableChip::resizeEvent(event);
    // The main part ends with the name, 2 pixels before the remove button, so a click on one can't
    // land on the other.
    m_main->setGeometry(8, 0, kCell + 4 + nameWidth(), kChipHeight);
}

void ElementChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintChipCapsule(p, rect(), outlinedStrongly());
}

} // namespace quorvel::views
