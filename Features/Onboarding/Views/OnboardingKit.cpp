/*
 * Builds the widgets the walk-through pages are put together from: the page frame, the learning
 * panel with its facts, status marks, rows, a command with a copy button and the step bar. Pages
 * and rows take ready-made child widgets and place them through layouts, which also makes them
 * children, so the container then owns them. Backgrounds, marks and text buttons are drawn in
 * paintEvent from stored state and colours looked up at that moment. The step bar holds just the
 * step showing and builds its cells anew when that changes.
 */
#include "Features/Onboarding/Views/OnboardingKit.h"

#include "Features/Feed/Views/StatusGlyph.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Appearance.h"
#include "UI/Icons.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel::onboarding {

namespace P = ui::Palette;
namespace T = ui::Typography;

// Labels made here take no text interaction, so a click on one is not kept for selecting text and
// can travel up to the widget around it. OnboardingRow depends on this: its title and detail cover
// much of the area that has to react to a click.
ThemedLabel *text(const QString &t, ui::FontSpec font, ui::ThemedColor color, bool wraps, QWidget *parent)
{
    auto *l = new ThemedLabel(t, font, color, wraps, parent);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

namespace {

constexpr ui::FontSpec kPageTitle {"SpaceGrotesk-Bold", 30, ui::TextStyle::none};
constexpr ui::FontSpec kLead {"IBMPlexSans", 15, ui::TextStyle::title3};
constexpr ui::FontSpec kSmallStrong {"IBMPlexSans-SmBld", 10, ui::TextStyle::caption2};

QString upperOverline(const QString &t) { return t.toUpper(); }

QWidget *overline(const QString &t, ui::ThemedColor color)
{
    auto *l = text(upperOverline(t), T::overline, color, false);
    // The label shows capitals, but assistive tools get the text as it was passed in, since some
    // of them spell out words in capitals.
    l->setAccessibleName(t);
    return l;
}

} // namespace

// ---- page ----------------------------------------------------------------------------------

OnboardingPage::OnboardingPage(bool mark, std::optional<QString> eyebrow, const QString &title, std::optional<QString> lead, QWidget *ask,
                               QWidget *learn, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(48, 32, 48, 32);
    row->setSpacing(56);
    // The left column is a widget of its own, not a nested layout, because a maximum width can be
    // set on a widget and not on a layout.
    m_left = new QWidget(this);
    m_left->setMaximumWidth(470);
    auto *col = new QVBoxLayout(m_left);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    if (mark)
        col->addWidget(new WelcomeMark(m_left), 0, Qt::AlignLeft);
    if (eyebrow)
        col->addWidget(overline(*eyebrow, P::inkMuted));
    auto *t = text(title, kPageTitle, P::ink);
    t->setObjectName(QStringLiteral("PageTitle"));
    col->addWidget(t);
    if (lead) {
        auto *l = text(*lead, kLead, P::inkSecondary);
        l->setObjectName(QStringLiteral("PageLead"));
        col->addWidget(l);
    }
    // ask and learn may be null and are then left out. When given, adding them to a layout makes
    // them children of the column or the page, so the caller must not delete them afterwards.
    if (ask)
        col->addWidget(ask);
    // The column takes the width first, up to its 470 points; the margins share what is left,
    // so the page stays centred.
    row->addStretch(1);
    row->addWidget(m_left, 1000, Qt::AlignVCenter);
    if (learn) {
        // The panel has a fixed width and no stretch, so a change in window width is taken up by
        // the column and the margins and never by the panel.
        learn->setFixedWidth(380);
        row->addWidget(learn, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
}

LearnPanel::LearnPanel(const QString &title, QWidget *parent) : Card(16, P::surface, ui::ThemedColor(P::well), parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(16);
    m_layout->addWidget(overline(title, P::inkMuted));
    ui::tagComponent(this, QStringLiteral("LearnPanel"));
}

// Content stacks below the title in the order of the calls, and the panel becomes its owner.
void LearnPanel::add(QWidget *content) { m_layout->addWidget(content); }

LearnPicture::LearnPicture(QWidget *parent) : Card(12, P::background, ui::ThemedColor(P::well), parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(2);
    setAccessibleName(QStringLiteral("Picture"));
}

void LearnPicture::add(QWidget *content) { m_layout->addWidget(content); }

LearnBullet::LearnBullet(QWidget *parent) : QWidget(parent)
{
    setFixedSize(5, 5);
    setAccessibleName(QString());
}

void LearnBullet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is looked up at each paint and not stored, so a repaint is enough to bring in a
    // changed one.
    p.setBrush(P::inkMuted.current());
    p.drawEllipse(rect());
}

LearnFact::LearnFact(const QString &point, const QString &rest, QWidget *mark, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *markColumn = new QWidget(this);
    // The fixed mark column makes the texts of all facts start at the same distance from the left,
    // whatever mark is given. The 6 points on top bring a small mark down towards the middle of
    // the first text line.
    markColumn->setFixedWidth(14);
    auto *mc = new QVBoxLayout(markColumn);
    mc->setContentsMargins(0, 6, 0, 0);
    if (!mark)
        mark = new LearnBullet(markColumn);
    mark->setParent(markColumn);
    mc->addWidget(mark, 0, Qt::AlignHCenter | Qt::AlignTop);
    mc->addStretch(1);
    row->addWidget(markColumn, 0, Qt::AlignTop);
    // The function holds its own copies of both strings, because it can run again long after the
    // constructor's arguments are gone. Escaping makes a "<" or "&" in them show as typed. All
    // five values go into one arg call, which fills the places in a single pass, so a "%2" inside
    // point stays text and is not replaced.
    m_text = new ThemedRichLabel(
        [point, rest] {
            return QStringLiteral("<span style=\"font-family:'%1'; font-weight:600; color:%2\">%3</span> <span style=\"color:%4\">%5</span>")
                .arg(T::bodyStrong.font().family(), P::ink.current().name(), point.toHtmlEscaped(), P::inkSecondary.current().name(),
                     rest.toHtmlEscaped());
        },
        T::body, this);
    // The label's own text is HTML, so the plain wording is kept as the accessible name; text()
    // reads it back from there.
    m_text->setAccessibleName(point + u' ' + rest);
    row->addWidget(m_text, 1);
}

QString LearnFact::text() const { return m_text->accessibleName(); }

ThemedRichLabel::ThemedRichLabel(std::function<QString()> html, ui::FontSpec font, QWidget *parent)
    : QLabel(parent), m_html(std::move(html)), m_font(font)
{
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::textScaleChanged, this, &ThemedRichLabel::apply);
    apply();
    // The function itself is handed over, not its present result, so the HTML can be built again
    // with other colours.
    ui::setThemedRichText(this, m_html);
}

void ThemedRichLabel::apply()
{
    // LearnFact's HTML names a family, weight and colours but no size, so the size comes from the
    // label's font, which therefore has to be set again when the text scale changes.
    setFont(m_font.font());
}

// ---- text button ---------------------------------------------------------------------------

OnboardingTextButton::OnboardingTextButton(const QString &t, QWidget *parent) : QAbstractButton(parent)
{
    setText(t);
    setFont(T::bodyStrong.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize OnboardingTextButton::sizeHint() const
{
    const QFontMetrics m(font());
    // Leaves 10 points on either side of the text and keeps the button at least 30 high, even
    // where the font is lower than that.
    return {m.horizontalAdvance(text()) + 20, qMax(30, m.height())};
}

void OnboardingTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The opacity has to be set before the text is drawn; it fades the whole button while it is
    // held down.
    if (isDown())
        p.setOpacity(0.6);
    p.setFont(font());
    p.setPen(isEnabled() ? P::inkSecondary.current() : P::inkDisabled.current());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- marks ---------------------------------------------------------------------------------

namespace {

// Lower case because the word comes after a comma in the spoken name of OnboardingStepMark.
QString stepWord(OnboardingMarkKind kind) { return spokenLabel(kind).toLower(); }

void drawCheck(QPainter &p, const QRectF &r, qreal factor)
{
    // The box is centred in r: for a 20 point mark and a factor of 0.55 the side is 11 and the box
    // starts at 4.5.
    const qreal side = r.width() * factor;
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    ui::icons::paint(p, ui::Iconoir::check, box, P::nearBlack.color(), 2.5);
}

void drawBang(QPainter &p, const QRectF &r, qreal factor)
{
    QFont f = QApplication::font();
    f.setBold(true);
    // Qt refuses a pixel size of 0 or less, which a very small mark would otherwise round down to;
    // a 20 point mark with a factor of 0.6 gives 12.
    f.setPixelSize(qMax(1, int(r.width() * factor)));
    p.setFont(f);
    p.setPen(P::white.color());
    p.drawText(r, Qt::AlignCenter, QStringLiteral("!"));
}

} // namespace

OnboardingMark::OnboardingMark(OnboardingMarkKind kind, qreal size, QWidget *parent) : QWidget(parent), m_kind(kind), m_size(size)
{
    // The size must be fixed before setKind runs, because setKind centres the spinner by the
    // widget's current width and height.
    setFixedSize(int(size), int(size));
    setKind(kind);
}

void OnboardingMark::setKind(OnboardingMarkKind kind)
{
    m_kind = kind;
    setAccessibleName(spokenLabel(kind));
    // The test looks at whether a spinner exists, not at whether the kind changed. The constructor
    // has already stored the kind when it calls this, and a repeated call with working must not
    // add a second spinner.
    if (kind == OnboardingMarkKind::working && !m_spinner) {
        const int side = qMin(16, int(m_size));
        m_spinner = new ui::MiniSpinner(side, 1.5, this);
        // A 20 point mark gets a 16 point spinner at offset 2; a 12 point mark gets one of 12 at
        // offset 0.
        m_spinner->move((width() - side) / 2, (height() - side) / 2);
        // A child added to a widget already on screen stays hidden until it is shown, and no
        // layout does that here.
        m_spinner->show();
    } else if (kind != OnboardingMarkKind::working && m_spinner) {
        delete m_spinner;
        m_spinner = nullptr;
    }
    update();
}

QSize OnboardingMark::sizeHint() const { return {int(m_size), int(m_size)}; }

void OnboardingMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, m_size, m_size);
    switch (m_kind) {
    case OnboardingMarkKind::done:
        p.setPen(Qt::NoPen);
        p.setBrush(P::green.color());
        p.drawEllipse(r);
        drawCheck(p, r, 0.55);
        break;
    // Nothing is drawn for this kind; the spinner child fills the mark.
    case OnboardingMarkKind::working: break;
    case OnboardingMarkKind::waiting:
        p.setPen(QPen(P::lineBold.current(), 1.5));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on the outline, so moving in by half its 1.5 width keeps the ring
        // within the widget instead of cut off at the edges.
        p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        break;
    case OnboardingMarkKind::failed:
        p.setPen(Qt::NoPen);
        p.setBrush(P::red.color());
        p.drawEllipse(r);
        drawBang(p, r, 0.6);
        break;
    }
}

OnboardingStepMark::OnboardingStepMark(int number, OnboardingMarkKind kind, qreal size, QWidget *parent)
    : QWidget(parent), m_number(number), m_kind(kind), m_size(size)
{
    setFixedSize(int(size), int(size));
    setAccessibleName(QStringLiteral("Step %1, %2").arg(number).arg(stepWord(kind)));
    ui::tagComponent(this, QStringLiteral("OnboardingStepMark"));
    // No show() is needed here: the mark itself is not on screen yet, and showing it later shows
    // its children too. A 28 point mark gets a 16 point spinner at offset 6.
    if (kind == OnboardingMarkKind::working) {
        const int side = qMin(16, int(size));
        m_spinner = new ui::MiniSpinner(side, 1.5, this);
        m_spinner->move((int(size) - side) / 2, (int(size) - side) / 2);
    }
}

QSize OnboardingStepMark::sizeHint() const { return {int(m_size), int(m_size)}; }

void OnboardingStepMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, m_size, m_size);
    const bool outlined = m_kind == OnboardingMarkKind::working || m_kind == OnboardingMarkKind::waiting;
    const QColor fill = m_kind == OnboardingMarkKind::done ? P::green.color() : m_kind == OnboardingMarkKind::failed ? P::red.color() : P::sunken.current();
    p.setPen(outlined ? QPen(P::lineStrong.current(), 1) : Qt::NoPen);
    p.setBrush(fill);
    // The outlined kinds are moved in by half the 1 point pen so the border is not cut off; the
    // filled ones have no pen and use the whole area.
    p.drawRoundedRect(outlined ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, 8, 8);
    switch (m_kind) {
    case OnboardingMarkKind::done: drawCheck(p, r, 0.5); break;
    case OnboardingMarkKind::failed: drawBang(p, r, 0.55); break;
    // Of the four kinds, this is the one that shows the step's number; the others replace it with
    // a check, an exclamation mark or the spinner.
    case OnboardingMarkKind::waiting: {
        p.setFont(ui::fontForPostScriptName(QStringLiteral("IBMPlexSans-SmBld"), m_size * 0.5));
        p.setPen(P::inkSecondary.current());
        p.drawText(r, Qt::AlignCenter, QString::number(m_number));
        break;
    }
    case OnboardingMarkKind::working: break;
    }
}

// ---- rows ----------------------------------------------------------------------------------

OnboardingRow::OnboardingRow(const QString &title, const QString &detail, bool selected, bool dimmed, QWidget *leading, QWidget *trailing,
                             QWidget *parent)
    : QWidget(parent), m_selected(selected), m_fullDetail(detail)
{
    setObjectName(QStringLiteral("OnboardingRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 12, 8);
    row->setSpacing(12);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = text(title, T::bodyStrong, dimmed ? ui::ThemedColor(P::inkSecondary) : ui::ThemedColor(P::ink), true, this);
    m_title->setObjectName(QStringLiteral("RowTitle"));
    m_detail = text(detail, T::footnote, P::inkSecondary, true, this);
    m_detail->setObjectName(QStringLiteral("RowDetail"));
    // Two lines at most; a longer detail keeps its beginning and end.
    const QFontMetrics fm(T::footnote.font());
    // 600 points stands for two lines of 300. A detail measuring 590 stays whole, and one of 700
    // loses enough of its middle to fit 600. The label then holds the shortened text, which is why
    // m_fullDetail keeps the original for detail().
    if (fm.horizontalAdvance(detail) > 2 * 300)
        m_detail->setText(fm.elidedText(detail, Qt::ElideMiddle, 2 * 300));
    m_detail->setMaximumHeight(fm.lineSpacing() * 2 + 2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(56);
    setAccessibleName(title);
    // The accessible description gets the whole detail, even where the label shows a shortened
    // one.
    setAccessibleDescription(detail);
    ui::tagComponent(this, QStringLiteral("OnboardingRow"));
}

QString OnboardingRow::title() const { return m_title->text(); }
QString OnboardingRow::detail() const { return m_fullDetail; }

QSize OnboardingRow::minimumSizeHint() const
{
    QSize s = QWidget::minimumSizeHint();
    // The layout's own minimum can be lower than 56 for short texts, so the floor is applied here
    // as well as through setMinimumHeight.
    return {s.width(), qMax(56, s.height())};
}

void OnboardingRow::paintEvent(QPaintEvent *)
{
    ui::paintRounded(this, 12, m_selected ? P::goldWash.current() : P::surface.current(),
                     m_selected ? P::gold.color() : P::lineStrong.current());
}

void OnboardingRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and let go outside emits nothing. A child that accepts
    // the release itself, such as a button in the trailing place, keeps it from arriving here, so
    // using that button does not also click the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        Q_EMIT clicked();
}

OnboardingAgentTile::OnboardingAgentTile(const QString &kind, QWidget *parent) : QWidget(parent)
{
    setFixedSize(34, 34);
    auto *glyph = new ui::AgentGlyph(AgentKind {kind}, 16, this);
    // Placed by hand without a layout: 9 + 16 + 9 fills the 34 points of the tile.
    glyph->setGeometry(9, 9, 16, 16);
}

void OnboardingAgentTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(P::sunken.current());
    p.drawRoundedRect(rect(), 9, 9);
}

OnboardingSessionRow::OnboardingSessionRow(AgentKind agent, const QString &title, const QString &status, ui::ThemedColor color,
                                           SessionStatus glyph, std::optional<WaitingFor> waitingFor, std::optional<QString> summary,
                                           bool selected, QWidget *parent)
    : QWidget(parent), m_selected(selected)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new ui::AgentGlyph(agent, 13, this));
    head->addWidget(text(title, T::bodyStrong, P::ink, false, this), 0);
    // The stretch pushes the status word and its glyph to the right edge, however short the title
    // is.
    head->addStretch(1);
    head->addSpacing(4);
    auto *word = text(status.toUpper(), kSmallStrong, color, false, this);
    // The letter spacing is added to a copy of the font the label already has, so family and size
    // stay as kSmallStrong set them.
    QFont f = word->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    word->setFont(f);
    head->addWidget(word);
    head->addWidget(new pane::StatusGlyph(glyph, 13, waitingFor, false, this));
    col->addLayout(head);
    if (summary) {
        auto *s = text(*summary, T::caption, P::inkSecondary, false, this);
        // 19 is the 13 point agent glyph plus the spacing of 6, which puts the summary under the
        // start of the title.
        s->setContentsMargins(19, 0, 0, 0);
        col->addWidget(s);
    }
}

void OnboardingSessionRow::paintEvent(QPaintEvent *)
{
    if (m_selected)
        ui::paintRounded(this, 8, P::line.current());
}

OnboardingCommand::OnboardingCommand(const QString &command, QWidget *parent) : QWidget(parent), m_command(command)
{
    setObjectName(QStringLiteral("OnboardingCommand"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    auto *label = new ThemedLabel(command, T::monoMedium, P::ink, true, this);
    // Unlike the labels made by text(), this one can be selected with the mouse, so part of the
    // command can be copied by hand.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName(QStringLiteral("CommandText"));
    row->addWidget(label, 1);
    auto *copy = new ui::CapsuleButton(QStringLiteral("Copy"), {ui::CapsuleButtonStyle::Kind::secondary, false}, this);
    copy->setObjectName(QStringLiteral("CopyCommand"));
    m_copy = copy;
    connect(copy, &QAbstractButton::clicked, this, [this, copy] {
        QGuiApplication::clipboard()->clear();
        // The stored command is copied, not the label's text, so what lands on the clipboard does
        // not depend on how it is displayed. The button goes on reading "Copied" afterwards, and
        // further clicks copy again.
        QGuiApplication::clipboard()->setText(m_command);
        copy->setText(QStringLiteral("Copied"));
    });
    row->addWidget(copy, 0, Qt::AlignVCenter);
}

void OnboardingCommand::paintEvent(QPaintEvent *) { ui::paintRounded(this, 8, P::sunken.current(), P::lineStrong.current()); }

WelcomeMark::WelcomeMark(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFixedSize(76, 76);
    setContentsMargins(0, 0, 0, 0);
    setPixmap(QGuiApplication::windowIcon().pixmap(76, 76));
    // An icon may return a smaller pixmap than asked for; scaling the contents makes it fill the
    // 76 points anyway. The empty accessible name below treats the picture as decoration.
    setScaledContents(true);
    setAccessibleName(QString());
}

// ---- step bar ------------------------------------------------------------------------------

namespace {

// One step in the bar. state is negative for a step already passed, 0 for the one showing and
// positive for one still ahead; it picks the check, the font and the colour once, and a change of
// state means a new cell.
class StepCell : public QWidget {
public:
    StepCell(OnboardingStep step, int state, QWidget *parent) : QWidget(parent), m_current(state == 0)
    {
        setFixedHeight(26);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(6);
        if (state < 0) {
            auto *check = new ui::IconImage(ui::Iconoir::check, 10, this);
            check->setColor(P::green.color());
            row->addWidget(check);
        }
        const ui::FontSpec font = m_current ? T::captionStrong : T::caption;
        const ui::ThemedColor color = m_current ? ui::ThemedColor(P::ink) : state < 0 ? ui::ThemedColor(P::inkSecondary) : ui::ThemedColor(P::inkMuted);
        row->addWidget(text(onboardingStep::title(step), font, color, false, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_current)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(P::line.current());
        // Half the fixed height of 26 as radius gives fully round ends.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

private:
    bool m_current;
};

} // namespace

OnboardingStepBar::OnboardingStepBar(OnboardingStep showing, QWidget *parent) : QWidget(parent), m_showing(showing)
{
    setObjectName(QStringLiteral("OnboardingStepBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    ui::tagComponent(this, QStringLiteral("OnboardingStepBar"));
    // rebuild fetches the layout through layout() and casts it unchecked, so the row must be
    // installed before this call.
    rebuild();
}

void OnboardingStepBar::setShowing(OnboardingStep step)
{
    if (step == m_showing)
        return;
    m_showing = step;
    rebuild();
}

// Has its own case for the welcome, which has no number; the bar can be given that step although
// it has no cell for it.
QString OnboardingStepBar::spokenLabel(OnboardingStep step)
{
    const auto n = onboardingStep::number(step);
    if (!n)
        return QStringLiteral("Welcome");
    return QStringLiteral("Step %1 of 5: %2").arg(*n).arg(onboardingStep::title(step));
}

void OnboardingStepBar::rebuild()
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // takeAt hands over the item without deleting it or its widget, so both are deleted here;
    // otherwise the old cells would stay on as children of the bar. The loop ends when takeAt
    // returns null on the empty layout.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    bool first = true;
    for (OnboardingStep step : onboardingStep::numbered) {
        // A connector goes before each cell except the first, so five cells have four lines
        // between them.
        if (!first) {
            auto *connector = new systemviews::Rule(P::lineStrong, this);
            connector->setFixedWidth(14);
            row->addWidget(connector, 0, Qt::AlignVCenter);
        }
        first = false;
        const int a = onboardingStep::raw(step), b = onboardingStep::raw(m_showing);
        // With projects showing, b is 3: setUp (1) and agents (2) get -1, projects gets 0, voice
        // (4) and ready (5) get 1. With the welcome showing, b is 0 and all the cells are still
        // ahead.
        row->addWidget(new StepCell(step, a < b ? -1 : a == b ? 0 : 1, this));
    }
    setAccessibleName(spokenLabel(m_showing));
}

} // namespace quorvel::onboarding
