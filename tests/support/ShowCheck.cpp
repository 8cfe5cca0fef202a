#include "ShowCheck.h"

#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Icons.h"
#include "UI/ThemedPalette.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QBitmap>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <tuple>
#include <cmath>
#include <vector>

namespace quorvel::test {

namespace {

// Whether `mixed` lies between `ground` and `ink`: the ink drawn partly over the ground, at
// `least` of its strength at least.
bool isBlendOf(QRgb mixed, QRgb ink, QRgb ground, double least = 0.5)
{
    double low = 2, high = -1;
    for (const auto &[m, i, g] : {std::tuple {qRed(mixed), qRed(ink), qRed(ground)}, std::tuple {qGreen(mixed), qGreen(ink), qGreen(ground)},
                                  std::tuple {qBlue(mixed), qBlue(ink), qBlue(ground)}}) {
        if (std::abs(i - g) < 24) {
            if (std::abs(m - g) > 12)
                return false;
            continue;
        }
        const double t = double(m - g) / double(i - g);
        low = std::min(low, t);
        high = std::max(high, t);
    }
    return high >= 0 && low >= least && high <= 1.05 && high - low <= 0.12;
}

double channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c) { return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c)); }

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRect inWindow(const QWidget *w, const QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

bool isViewport(const QWidget *w)
{
    auto *area = w->parentWidget() ? qobject_cast<QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// The part of `w` (window coordinates) inside every ancestor's rectangle: what is not scrolled
// away or cut off.
QRegion clippedRegion(const QWidget *w, const QWidget *window)
{
    QRegion shown(inWindow(w, window));
    for (const QWidget *at = w->parentWidget(); at && at != window->parentWidget(); at = at->parentWidget()) {
        shown &= inWindow(at, window);
        if (at == window)
            break;
    }
    return shown;
}

// What widgets drawn over others hide: where each paints opaquely, found by drawing it alone
// onto a clear picture (a dimming backdrop or a see-through helper hides nothing), less what it
// lets the mouse through.
struct Covers {
    const QWidget *window;
    // Per widget drawn over others: where it paints opaquely, and where it paints at all.
    QHash<const QWidget *, std::pair<QRegion, QRegion>> drawn;

    const std::pair<QRegion, QRegion> &drawnBy(const QWidget *above)
    {
        if (auto it = drawn.constFind(above); it != drawn.cend())
            return *it;
        QRegion solidRegion, paintedRegion;
        if (above->width() > 0 && above->height() > 0) {
            QImage picture(above->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            const_cast<QWidget *>(above)->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            QImage solid(above->size(), QImage::Format_Mono), painted(above->size(), QImage::Format_Mono);
            for (QImage *bits : {&solid, &painted}) {
                bits->setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
                bits->fill(0);
            }
            for (int y = 0; y < picture.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    if (qAlpha(line[x]) >= 250)
                        solid.setPixel(x, y, 1);
                    if (qAlpha(line[x]) >= 24)
                        painted.setPixel(x, y, 1);
                }
            }
            solidRegion = QRegion(QBitmap::fromImage(solid));
            paintedRegion = QRegion(QBitmap::fromImage(painted));
            if (!above->mask().isEmpty()) {
                solidRegion &= above->mask();
                paintedRegion &= above->mask();
            }
            const QPoint at = above->mapTo(window, QPoint(0, 0));
            solidRegion.translate(at);
            paintedRegion.translate(at);
        }
        return *drawn.insert(above, {solidRegion, paintedRegion});
    }

    // Where `above` hides what lies under it, in window coordinates.
    QRegion hiddenBy(const QWidget *above) { return drawnBy(above).first; }

    // The part of `w` that something drawn over it shades without hiding: a dimming backdrop
    // makes what is under it inactive.
    QRegion shaded(const QWidget *w)
    {
        QRegion region;
        const QRect area = inWindow(w, window);
        eachAbove(w, [&](const QWidget *above, const QRegion &) {
            const auto &[solid, painted] = drawnBy(above);
            region += (painted - solid) & area;
        });
        return region;
    }

    // Whether a layer that dims what is under it (part of it drawn see-through) is drawn over
    // all of `w`.
    bool modalOver(const QWidget *w)
    {
        const QRegion clipped = clippedRegion(w, window);
        bool modal = false;
        eachAbove(w, [&](const QWidget *above, const QRegion &) {
            const auto &[solid, painted] = drawnBy(above);
            modal = modal || (!clipped.isEmpty() && (clipped - painted).isEmpty() && !(painted - solid).isEmpty());
        });
        return modal;
    }

    // The later siblings of `w` and of its ancestors, each with its part over `w`.
    template <class F>
    void eachAbove(const QWidget *w, F &&f)
    {
        const QRect area = inWindow(w, window);
        for (const QWidget *at = w; at && at != window; at = at->parentWidget()) {
            const QWidget *parent = at->parentWidget();
            if (!parent)
                break;
            const QObjectList &siblings = parent->children();
            for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(at)) + 1; i < siblings.size(); ++i) {
                auto *above = qobject_cast<QWidget *>(siblings.at(i));
                if (above && !above->isWindow() && above->isVisibleTo(window) && !above->testAttribute(Qt::WA_TransparentForMouseEvents)
                    && inWindow(above, window).intersects(area))
                    f(above, hiddenBy(above));
            }
        }
    }

    // The part of `w` (window coordinates) that is on screen: cut by every ancestor's rectangle
    // and less what is drawn over it.
    QRegion shown(const QWidget *w)
    {
        QRegion region = clippedRegion(w, window);
        eachAbove(w, [&](const QWidget *, const QRegion &hidden) { region -= hidden; });
        return region;
    }

    // The widget drawn over `w` at a point of the window, if any.
    const QWidget *coverAt(const QWidget *w, QPoint point)
    {
        const QWidget *found = nullptr;
        eachAbove(w, [&](const QWidget *above, const QRegion &hidden) {
            if (!found && hidden.contains(point))
                found = above;
        });
        return found;
    }
};

// The text a widget holds for a person to read, as it is drawn (rich text as its words).
QString heldText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument doc;
            doc.setHtml(label->text());
            return doc.toPlainText().trimmed();
        }
        return label->text().trimmed();
    }
    if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w))
        return elided->text().trimmed();
    if (auto *overline = qobject_cast<const ui::Overline *>(w))
        return overline->shownText().trimmed();
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        // A tool button of icons, or a button that paints itself, carries its text as its name.
        auto *tool = qobject_cast<const QToolButton *>(w);
        const bool drawsText = tool ? tool->toolButtonStyle() != Qt::ToolButtonIconOnly
                                    : (qobject_cast<const QPushButton *>(w) || qobject_cast<const QCheckBox *>(w)
                                       || qobject_cast<const QRadioButton *>(w));
        return drawsText ? button->text().remove(QLatin1Char('&')).trimmed() : QString();
    }
    if (auto *field = qobject_cast<const QLineEdit *>(w))
        return field->echoMode() == QLineEdit::Normal ? field->text().trimmed() : QString();
    return {};
}

// Large text, which reads at 3:1: 18 points (24 pixels) and over, or bold from 14 points (18.66
// pixels). Semibold is not bold.
bool isLargeText(const QFont &font)
{
    const QFontInfo info(font);
    const double px = info.pixelSize();
    return px >= 24 || (std::max(info.weight(), int(font.weight())) >= QFont::Bold && px >= 18.66);
}

// Whether the text is laid out wider or taller than its room without the view eliding it.
QString cutText(const QWidget *w, const QString &text)
{
    const QFontMetrics fm(w->font());
    const QRect room = w->contentsRect();
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                return QStringLiteral("wrapped text needs %1 px of height, has %2").arg(needed).arg(label->height());
            return {};
        }
        const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const QSize needed = rich ? label->sizeHint() - QSize(2 * label->margin(), 2 * label->margin())
                                  : fm.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), label->text()).size();
        const QSize has = rich ? label->size() : room.size() - QSize(2 * label->margin() + 2 * std::max(0, label->indent()), 2 * label->margin());
        if (needed.width() > has.width() + 1 || needed.height() > has.height() + 2)
            return QStringLiteral("text needs %1x%2, has %3x%4").arg(needed.width()).arg(needed.height()).arg(has.width()).arg(has.height());
        return {};
    }
    if (auto *elided = qobject_cast<const ui::ElidedLabel *>(w)) {
        if (elided->wordWrap()) {
            const int needed = elided->heightForWidth(elided->width());
            if (needed > elided->height() + 1)
                return QStringLiteral("wrapped text needs %1 px of height, has %2").arg(needed).arg(elided->height());
            return {};
        }
        if (elided->elideMode() != Qt::ElideNone)
            return {};
        const int needed = fm.horizontalAdvance(text);
        if (needed > room.width() + 1)
            return QStringLiteral("text needs %1 px, has %2").arg(needed).arg(room.width());
        return {};
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        int needed = fm.horizontalAdvance(text);
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
            needed += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + 4;
        if (needed > button->width())
            return QStringLiteral("text needs %1 px, has %2").arg(needed).arg(button->width());
    }
    return {};
}

// Where the text of a plain single-line label lies; the whole content elsewhere.
QRect textRect(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w); label && !label->wordWrap() && label->textFormat() == Qt::PlainText) {
        const QRect r = w->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                                 label->isEnabled(), label->text());
        return r.intersected(label->contentsRect());
    }
    return w->contentsRect();
}

// The parts of a composite control: the composite is the control.
bool isPartOfControl(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p)
            || qobject_cast<const QScrollBar *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// A control a person uses with the mouse, and so must name and reach with the keyboard.
bool isControl(const QWidget *w)
{
    if (!w->isEnabled() || isPartOfControl(w))
        return false;
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    if (auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    if (auto *field = qobject_cast<const QLineEdit *>(w))
        return !field->isReadOnly();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTabBar *>(w);
}

// A control a person clicks, stock or the project's own: what accessibility calls a button, a
// tab or a link, or offers a press or a toggle.
bool isClickable(const QWidget *w)
{
    if (isControl(w))
        return true;
    if (!w->isEnabled() || isPartOfControl(w) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(w));
    if (!face || face->object() != w)
        return false;
    switch (face->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        break;
    }
    if (QAccessibleActionInterface *actions = face->actionInterface()) {
        const QStringList names = actions->actionNames();
        return names.contains(QAccessibleActionInterface::pressAction()) || names.contains(QAccessibleActionInterface::toggleAction());
    }
    return false;
}

// Where Tab stops: a widget that takes the focus from Tab itself rather than through another.
bool isTabStop(const QWidget *w)
{
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !isPartOfControl(w)
           && !qobject_cast<const QScrollBar *>(w);
}

QString accessibleNameOf(QWidget *w)
{
    if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w))
        if (const QString name = face->text(QAccessible::Name).trimmed(); !name.isEmpty())
            return name;
    if (auto *bar = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).trimmed().isEmpty() && bar->accessibleTabName(i).trimmed().isEmpty())
                return {};
        return bar->count() > 0 ? QStringLiteral("tabs") : QString();
    }
    return w->accessibleName().trimmed();
}

// Every widget the layout of `parent` places, through its nested layouts.
void laidOut(const QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (const QLayout *inner = item->layout())
            laidOut(inner, out);
    }
}

bool stacks(const QLayout *layout)
{
    if (qobject_cast<const QStackedLayout *>(layout))
        return true;
    for (int i = 0; i < layout->count(); ++i)
        if (const QLayout *inner = layout->itemAt(i)->layout(); inner && stacks(inner))
            return true;
    return false;
}

struct Checker {
    QWidget *window;
    QString screen;
    const ShowCheckOptions &options;
    QImage picture;
    QStringList findings;
    Covers covers {window, {}};

    QRegion shownRegion(const QWidget *w, const QWidget *) { return covers.shown(w); }
    const QWidget *coverAt(const QWidget *w, const QWidget *, QPoint point) { return covers.coverAt(w, point); }

    void find(const QWidget *w, const QString &rule, const QString &detail)
    {
        findings << QStringLiteral("%1: %2: %3: %4").arg(screen, rule, describeWidget(w, window), detail);
    }

    bool skipped(const QWidget *w) const
    {
        if (!options.skip)
            return false;
        for (const QWidget *at = w; at; at = at->parentWidget()) {
            if (options.skip(at))
                return true;
            if (at == window)
                break;
        }
        return false;
    }

    // The pixels of `rect` (window coordinates) that are on screen, as colours with their counts.
    QHash<QRgb, int> colours(const QRegion &region) const
    {
        QHash<QRgb, int> counts;
        const qreal dpr = picture.devicePixelRatio();
        for (const QRect &r : region) {
            const QRect px = QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize()).intersected(picture.rect());
            for (int y = px.top(); y <= px.bottom(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
                for (int x = px.left(); x <= px.right(); ++x)
                    ++counts[line[x] | 0xff000000u];
            }
        }
        return counts;
    }

    struct Measured {
        QRgb ground = 0;
        QRgb ink = 0;
        double best = 1;
        int inked = 0;
    };

    // The ground of a region (the colour most of it has) and its ink.
    Measured measure(const QRegion &shown) const
    {
        const QHash<QRgb, int> counts = colours(shown);
        QRgb ground = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                ground = it.key();
            }
        // The ink: the colour at which, going from the most contrasting pixel down, two pixels
        // have been passed, so that one stray pixel does not count and a thin glyph still does.
        std::vector<std::pair<double, QRgb>> byContrast;
        int inked = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (distance(it.key(), ground) > 6)
                inked += it.value();
            byContrast.emplace_back(contrastRatio(it.key(), ground), it.key());
        }
        std::sort(byContrast.begin(), byContrast.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        double best = 1;
        QRgb ink = ground;
        int passed = 0;
        for (const auto &[ratio, colour] : byContrast) {
            passed += counts.value(colour);
            if (passed >= 2) {
                best = ratio;
                ink = colour;
                break;
            }
        }
        return {ground, ink, best, inked};
    }

    void checkText(QWidget *w)
    {
        const QString text = heldText(w);
        if (text.isEmpty())
            return;
        if (const QString cut = cutText(w, text); !cut.isEmpty())
            find(w, QStringLiteral("text cut"), cut);
        const QRegion shown = shownRegion(w, window) & QRegion(textRect(w).translated(w->mapTo(window, QPoint(0, 0))));
        // Wholly scrolled away or covered: nothing of it is on this screen to measure.
        if (shown.isEmpty() || shown.boundingRect().width() < 4 || shown.boundingRect().height() < 4)
            return;
        auto [ground, ink, best, inked] = measure(shown);
        if (inked < 3) {
            // Partly scrolled out of its viewport, the strip left on screen may hold only the
            // room around the words; a label shown whole that draws nothing is the fault.
            const QRect whole = textRect(w).translated(w->mapTo(window, QPoint(0, 0)));
            if (shown.boundingRect().contains(whole))
                find(w, QStringLiteral("no ink"), QStringLiteral("nothing drawn on %1").arg(QColor(ground).name()));
            return;
        }
        // Words a modal layer shades are not drawn in their own colour while it shows.
        if ((covers.shaded(w) & shown) != shown && !covers.modalOver(w))
            checkNamedColour(w, text, ground, ink);
        // A mark (a separator dot, a warning sign) is no word to read; disabled text is exempt,
        // and so is text a modal layer's backdrop shades (it is inactive while the layer shows).
        const bool words = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!w->isEnabled() || !words || (covers.shaded(w) & shown) == shown || covers.modalOver(w))
            return;
        // Small glyphs are smoothed into their ground, so no pixel of them may reach their ink:
        // where what was measured is the widget's own text colour blended with the ground, the
        // words are in that colour.
        if (const QRgb said = w->palette().color(w->foregroundRole()).rgb(); isBlendOf(ink, said, ground))
            best = std::max(best, contrastRatio(said, ground));
        const double needed = isLargeText(w->font()) ? 3.0 : 4.5;
        if (best < needed)
            find(w, QStringLiteral("contrast"),
                 QStringLiteral("%1 on %2 is %3:1, under %4:1").arg(QColor(ink).name(), QColor(ground).name()).arg(best, 0, 'f', 2).arg(needed));
    }

    // Words in the colour their view named for them: the role the label paints with holds that
    // colour, and the glyphs drawn are of it, not of a role a parent implies (a button's
    // ButtonText) nor of a colour copied in.
    void checkNamedColour(QWidget *w, const QString &text, QRgb ground, QRgb ink)
    {
        auto *label = qobject_cast<QLabel *>(w);
        if (!label && !qobject_cast<ui::ElidedLabel *>(w))
            return;
        const QPalette::ColorGroup group = w->isEnabled() ? (w->isActiveWindow() ? QPalette::Active : QPalette::Inactive) : QPalette::Disabled;
        const std::optional<QColor> named = ui::namedColor(w, group, QPalette::WindowText);
        if (!named)
            return;
        const QPalette::ColorRole role = label ? w->foregroundRole() : QPalette::WindowText;
        const QColor paints = w->palette().color(group, role);
        if (paints.rgb() != named->rgb()) {
            find(w, QStringLiteral("colour not as named"),
                 QStringLiteral("paints in %1 (role %2) where %3 is named").arg(paints.name(), QString::number(int(role)), named->name()));
            return;
        }
        // Rich text colours its spans itself; glyphs that are marks only may be any colour.
        const bool words = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!words || (label && (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))))
            return;
        if (ink == ground || contrastRatio(named->rgb(), ground) < 1.5 || isBlendOf(ink, named->rgb(), ground, 0.2))
            return;
        find(w, QStringLiteral("colour not as named"), QStringLiteral("draws %1 on %2 where %3 is named").arg(QColor(ink).name(), QColor(ground).name(), named->name()));
    }

    // A button that shows only a picture: its glyph is a control's mark, which reads at 3:1.
    void checkIcon(QWidget *w)
    {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !isControl(w) || !heldText(w).isEmpty() || underModalLayer(w))
            return;
        const QRegion shown = shownRegion(w, window);
        if (shown.isEmpty() || shown.boundingRect().size() != inWindow(w, window).size())
            return;
        Measured m = measure(shown);
        // A thin glyph is smoothed into its ground as small words are: where what was measured
        // is the colour the button's picture is drawn in, blended with the ground, it is in that colour.
        std::vector<QRgb> said {w->palette().color(QPalette::ButtonText).rgb(), w->palette().color(QPalette::WindowText).rgb()};
        for (const ui::IconImage *image : w->findChildren<ui::IconImage *>())
            if (image->color())
                said.push_back(image->color()->rgb());
        for (const QRgb colour : said)
            if (isBlendOf(m.ink, colour, m.ground))
                m.best = std::max(m.best, contrastRatio(colour, m.ground));
        if (m.inked >= 3 && m.best < 3.0)
            find(w, QStringLiteral("icon contrast"),
                 QStringLiteral("%1 on %2 is %3:1, under 3:1").arg(QColor(m.ink).name(), QColor(m.ground).name()).arg(m.best, 0, 'f', 2));
    }

    void checkPlace(QWidget *w)
    {
        if (w->width() <= 0 || w->height() <= 0)
            return;
        // Outside the window: what a scroll area's viewport cuts is scrolled there on purpose.
        QRect at = inWindow(w, window);
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (isViewport(p))
                at &= inWindow(p, window);
        if (!at.isEmpty() && !window->rect().contains(at))
            find(w, QStringLiteral("outside the window"), QStringLiteral("window is %1x%2").arg(window->width()).arg(window->height()));
        // Cut by the parent whose layout places it.
        QWidget *parent = w->parentWidget();
        if (parent && parent != window->parentWidget() && !isViewport(parent) && parent->layout()) {
            QList<QWidget *> placed;
            laidOut(parent->layout(), placed);
            if (placed.contains(w) && !parent->rect().contains(w->geometry()))
                find(w, QStringLiteral("cut by its parent"),
                     QStringLiteral("parent %1 is %2x%3").arg(QString::fromLatin1(parent->metaObject()->className())).arg(parent->width()).arg(parent->height()));
        }
        // A scroll area that never scrolls sideways cuts what is wider than its viewport.
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isVisibleTo(window)
                                                        && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                                        && area->widget()->width() > area->viewport()->width() + 1)
            find(w, QStringLiteral("wider than its viewport"),
                 QStringLiteral("contents %1 px in a viewport %2 px wide").arg(area->widget()->width()).arg(area->viewport()->width()));
    }

    void checkOverlaps(QWidget *w)
    {
        if (!w->layout() || stacks(w->layout()))
            return;
        QList<QWidget *> placed;
        laidOut(w->layout(), placed);
        placed.removeIf([&](QWidget *c) { return !c->isVisibleTo(window) || c->width() <= 0 || c->height() <= 0 || skipped(c); });
        for (qsizetype i = 0; i < placed.size(); ++i)
            for (qsizetype j = i + 1; j < placed.size(); ++j) {
                const QRect both = placed[i]->geometry() & placed[j]->geometry();
                if (both.width() > 1 && both.height() > 1)
                    find(placed[j], QStringLiteral("overlaps a sibling"), describeWidget(placed[i], window));
            }
    }

    void checkList(QWidget *w)
    {
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const int rows = view->model()->rowCount(view->rootIndex());
            if (rows == 0)
                return;
            const QRect port = view->viewport()->rect();
            for (int r = 0; r < rows; ++r)
                if (view->visualRect(view->model()->index(r, 0, view->rootIndex())).intersects(port))
                    return;
            find(w, QStringLiteral("list shows no row"), QStringLiteral("%1 rows, none in a viewport %2x%3").arg(rows).arg(port.width()).arg(port.height()));
            return;
        }
        // The project's lists lay rows as widgets in a scroll area.
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget()) {
            const QWidget *content = area->widget();
            bool hasRows = false;
            for (const QWidget *row : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (row->isVisibleTo(window) && row->height() > 0 && row->width() > 0)
                    hasRows = true;
            if (!hasRows)
                return;
            const QRegion port = shownRegion(area->viewport(), window);
            bool rowShown = false;
            for (const QWidget *row : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (row->isVisibleTo(window) && port.intersects(inWindow(row, window)))
                    rowShown = true;
            // Covered whole by a sheet or palette over it, it is not on this screen at all.
            if (!rowShown && area->width() > 0 && (area->height() == 0 || !shownRegion(area, window).isEmpty()))
                find(w, QStringLiteral("list shows no row"),
                     QStringLiteral("rows under a viewport %1x%2 that shows none").arg(area->viewport()->width()).arg(area->viewport()->height()));
        }
    }

    void checkControl(QWidget *w)
    {
        if (!isControl(w)) {
            // A container Tab stops at is read out by its name alone.
            if (isTabStop(w) && accessibleNameOf(w).isEmpty()) {
                find(w, QStringLiteral("no accessible name"),
                     QStringLiteral("a Tab stop (%1) a screen reader cannot name").arg(QString::fromLatin1(w->metaObject()->className())));
            }
            return;
        }
        if (accessibleNameOf(w).isEmpty())
            find(w, QStringLiteral("no accessible name"), QStringLiteral("a %1 a screen reader cannot name").arg(QString::fromLatin1(w->metaObject()->className())));
        // A control Tab passes by is still reached from the keyboard when its tip names its key.
        static const QRegularExpression keyHint(QStringLiteral("(Ctrl|Shift|Alt|Meta)\\+|\\bF\\d+\\b|\\b(Return|Enter|Esc|Escape|Space|Tab)\\b"));
        // One of an exclusive group of buttons is reached with Tab, the rest with the arrow keys.
        bool inReachedGroup = false;
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->group() && button->group()->exclusive())
            for (QAbstractButton *other : button->group()->buttons())
                inReachedGroup = inReachedGroup || (other->focusPolicy() & Qt::TabFocus);
        if (!(w->focusPolicy() & Qt::TabFocus) && !inReachedGroup && !keyHint.match(w->toolTip()).hasMatch())
            find(w, QStringLiteral("not reached with Tab"),
                 QStringLiteral("focus policy %1, tip \"%2\"").arg(int(w->focusPolicy())).arg(w->toolTip()));
    }

    // Whether anything of `w` is read out or reached: words, a control, a Tab stop, a name.
    bool holdsContent(QWidget *w) const
    {
        auto reads = [this](QWidget *c) {
            return c->isVisibleTo(window) && (!heldText(c).isEmpty() || isControl(c) || isTabStop(c) || !c->accessibleName().trimmed().isEmpty());
        };
        if (reads(w))
            return true;
        const QList<QWidget *> inside = w->findChildren<QWidget *>();
        return std::any_of(inside.cbegin(), inside.cend(), reads);
    }

    bool whollyCovered(const QWidget *w)
    {
        return w->width() > 0 && w->height() > 0 && !clippedRegion(w, window).isEmpty() && shownRegion(w, window).isEmpty();
    }

    // What something drawn over a widget hides is not on screen: a screen reader must not list it
    // as showing, nor Tab stop there, nor a click aimed at it land on the cover.
    // Under a modal layer: a layer with a dimming backdrop is drawn over all of `w`, which is
    // inactive while the layer shows.
    bool underModalLayer(const QWidget *w) { return covers.modalOver(w); }

    void checkCovered(QWidget *w)
    {
        if (w == window || w->width() <= 0 || w->height() <= 0)
            return;
        const QRegion clipped = clippedRegion(w, window);
        if (clipped.isEmpty() || underModalLayer(w))
            return;
        if (whollyCovered(w)) {
            // The outermost covered widget names what is covered.
            if (QWidget *parent = w->parentWidget(); parent && parent != window && whollyCovered(parent))
                return;
            if (!holdsContent(w))
                return;
            const QWidget *cover = coverAt(w, window, clipped.boundingRect().center());
            find(w, QStringLiteral("covered yet showing"),
                 QStringLiteral("all of it is under %1").arg(cover ? describeWidget(cover, window) : QStringLiteral("a later sibling")));
            return;
        }
        // A control whose middle is under a cover: a click aimed at it lands on the cover.
        if (!isControl(w) && !isTabStop(w))
            return;
        const QPoint middle = inWindow(w, window).center();
        if (!clipped.contains(middle) || shownRegion(w, window).contains(middle))
            return;
        if (const QWidget *cover = coverAt(w, window, middle))
            find(w, QStringLiteral("covered yet showing"), QStringLiteral("its middle is under %1").arg(describeWidget(cover, window)));
    }

    void run()
    {
        const QImage grabbed = window->grab().toImage();
        picture = grabbed.convertToFormat(QImage::Format_RGB32);
        picture.setDevicePixelRatio(grabbed.devicePixelRatio());
        checkOverlaps(window);
        QList<QWidget *> all = window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (w->window() != window->window() || !w->isVisibleTo(window) || skipped(w))
                continue;
            checkCovered(w);
            // A widget every ancestor has shrunk to nothing is not on screen.
            if (shownRegion(w, window).isEmpty() && !qobject_cast<QScrollArea *>(w))
                continue;
            checkText(w);
            checkIcon(w);
            checkPlace(w);
            checkOverlaps(w);
            checkList(w);
            checkControl(w);
        }
    }
};

} // namespace

QStringList tabWalk(QWidget *window, const QString &screenName, int presses, QStringList *stops)
{
    static const ShowCheckOptions none;
    Checker checker {window, screenName, none, {}, {}, {window, {}}};
    for (int i = 0; i < presses; ++i) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from && from->window() == window ? from : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *w = QApplication::focusWidget();
        if (stops)
            *stops << (w ? describeWidget(w, w->window()) : QStringLiteral("(none)"));
        if (!w || w->window() != window)
            continue;
        if (accessibleNameOf(w).isEmpty())
            checker.find(w, QStringLiteral("no accessible name"),
                         QStringLiteral("Tab stops at a %1 a screen reader cannot name").arg(QString::fromLatin1(w->metaObject()->className())));
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || clippedRegion(w, window).isEmpty())
            checker.find(w, QStringLiteral("Tab stop out of sight"), QStringLiteral("hidden, empty or cut away"));
        else if (checker.whollyCovered(w)) {
            const QWidget *cover = checker.coverAt(w, window, clippedRegion(w, window).boundingRect().center());
            checker.find(w, QStringLiteral("covered yet showing"),
                         QStringLiteral("Tab stops under %1").arg(cover ? describeWidget(cover, window) : QStringLiteral("a later sibling")));
        }
    }
    checker.findings.removeDuplicates();
    return checker.findings;
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString describeWidget(const QWidget *widget, const QWidget *window)
{
    QString text = heldText(widget);
    if (text.size() > 48)
        text = text.left(45) + QStringLiteral("...");
    const QRect at = inWindow(widget, window);
    QString name = widget->objectName();
    return QStringLiteral("%1 '%2' \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name, text.replace(QLatin1Char('\n'), QLatin1Char(' ')))
        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
}

namespace {

// A running animation of the window that ends (an endless one, a spinner's turn, is part of the
// screen).
const QAbstractAnimation *endingAnimation(const QWidget *window)
{
    for (const QAbstractAnimation *a : window->findChildren<QAbstractAnimation *>())
        if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0)
            return a;
    return nullptr;
}

} // namespace

QStringList showCheck(QWidget *window, const QString &screenName, const ShowCheckOptions &options)
{
    // A fade or a slide under way shows its frames, not the screen a person reads once it ends:
    // the check looks when the window's animations have ended, however slowly the machine lets
    // them run.
    if (!QTest::qWaitFor([window] { return !endingAnimation(window); }, 20000)) {
        const QAbstractAnimation *a = endingAnimation(window);
        QObject *target = a ? a->parent() : nullptr;
        return {QStringLiteral("%1 / %2: an animation of %3 did not end in 20 s")
                    .arg(screenName, QString::fromLatin1(window->metaObject()->className()),
                         target ? QString::fromLatin1(target->metaObject()->className()) + QLatin1Char(' ') + target->objectName()
                                : QStringLiteral("the window"))};
    }
    // What the screen shows is laid out: a row that grew as its words arrived is placed before
    // it is painted, so a layout still waiting in the queue is carried out before the check, as
    // the next paint would have it (a few rounds, for a layout that asks for its parent's).
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Checker checker {window, screenName, options, {}, {}, {window, {}}};
    checker.run();
    return checker.findings;
}

// ---- what is out of sight, popups, the order of Tab ----------------------------------------

namespace {

// Whether the widget's accessibility interface says it is not on screen.
bool reportedHidden(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return true;
    const QAccessible::State state = face->state();
    return state.invisible || state.offscreen;
}

// Whether `w` lies wholly outside a scroll area's viewport it is inside, and nowhere else cut.
bool scrolledOut(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isViewport(p) && !inWindow(w, window).intersects(clippedRegion(p, window).boundingRect()))
            return true;
    return false;
}

// The accessibility tree below `face`, met depth first; true once `wanted` is met.
bool treeHolds(QAccessibleInterface *face, QAccessibleInterface *wanted, int depth = 0)
{
    if (!face || depth > 64)
        return false;
    if (face == wanted || (face->object() && face->object() == wanted->object()))
        return true;
    for (int i = 0; i < face->childCount(); ++i)
        if (treeHolds(face->child(i), wanted, depth + 1))
            return true;
    return false;
}

} // namespace

QStringList hiddenCheck(QWidget *window, const QString &screenName)
{
    static const ShowCheckOptions none;
    Checker checker {window, screenName, none, {}, {}, {window, {}}};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window->window() || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRegion clipped = clippedRegion(w, window);
        const bool out = clipped.isEmpty() || checker.whollyCovered(w);
        if (!out || checker.underModalLayer(w) || !checker.holdsContent(w))
            continue;
        // The outermost widget out of sight names what is out of sight.
        if (QWidget *parent = w->parentWidget(); parent && parent != window && parent->width() > 0 && parent->height() > 0
                                                 && (clippedRegion(parent, window).isEmpty() || checker.whollyCovered(parent)))
            continue;
        const QString where = clipped.isEmpty() ? QStringLiteral("scrolled out or cut away") : QStringLiteral("under what is drawn over it");
        // The outermost widget out of sight says so for all it holds: what a screen reader
        // finds not showing, it does not read inside.
        if (!reportedHidden(w))
            checker.find(w, QStringLiteral("reported showing"), where + QStringLiteral(", yet its accessibility state says it shows"));
        QList<QWidget *> inside = w->findChildren<QWidget *>();
        inside.prepend(w);
        // Tab may scroll a viewport to what it stops at; nothing else brings a hidden stop to sight.
        if (!scrolledOut(w, window))
            for (QWidget *c : inside)
                if (c->isVisibleTo(window) && isTabStop(c)) {
                    checker.find(c, QStringLiteral("hidden Tab stop"), where + QStringLiteral(", yet Tab stops there"));
                    break;
                }
    }
    checker.findings.removeDuplicates();
    return checker.findings;
}

QStringList popupCheck(const QString &screenName)
{
    QStringList findings;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(qApp);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() != Qt::Popup)
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(top);
        const QString who = describeWidget(top, top);
        if (!face) {
            findings << QStringLiteral("%1: popup not in the tree: %2: it has no accessibility interface").arg(screenName, who);
            continue;
        }
        if (!treeHolds(root, face))
            findings << QStringLiteral("%1: popup not in the tree: %2: no path from the application's root down to it").arg(screenName, who);
    }
    return findings;
}

namespace {

struct Placed {
    QWidget *widget;
    QRect rect;
};

// Where a run of intervals leaves a gap that none crosses: the places to cut between them.
template <class Span>
QList<QList<Placed>> cutAtGaps(QList<Placed> items, Span span)
{
    std::stable_sort(items.begin(), items.end(), [&](const Placed &a, const Placed &b) { return span(a.rect).first < span(b.rect).first; });
    QList<QList<Placed>> parts;
    int reach = std::numeric_limits<int>::min();
    for (const Placed &p : std::as_const(items)) {
        const auto [from, to] = span(p.rect);
        if (parts.isEmpty() || from >= reach)
            parts.append(QList<Placed> {});
        parts.last().append(p);
        reach = std::max(reach, to);
    }
    return parts;
}

// The lowest widget that is or holds every item.
QWidget *commonHolder(const QList<Placed> &items)
{
    for (QWidget *at = items.first().widget; at; at = at->parentWidget())
        if (std::all_of(items.cbegin(), items.cend(), [at](const Placed &p) { return p.widget == at || at->isAncestorOf(p.widget); }))
            return at;
    return nullptr;
}

// The child of `holder` that is or holds `w`.
QWidget *childHolding(const QWidget *holder, QWidget *w)
{
    for (QWidget *at = w; at; at = at->parentWidget())
        if (at->parentWidget() == holder)
            return at;
    return nullptr;
}

void readInOrder(const QList<Placed> &items, QList<QWidget *> &out);

// What one part of the window holds is read together, as a person reads a bar or a pane
// before the next: the items are taken by the child of their common holder that holds them,
// and where a gap parts those blocks (columns first, then rows), each is read whole in turn.
// Whether it did.
bool readByParts(const QList<Placed> &items, QList<QWidget *> &out)
{
    QWidget *holder = commonHolder(items);
    if (!holder)
        return false;
    QList<Placed> rest;
    QList<QWidget *> held;
    for (const Placed &p : items) {
        if (p.widget == holder)
            held << p.widget;
        else
            rest << p;
    }
    QList<QWidget *> keys;
    QHash<QWidget *, QList<Placed>> blocks;
    for (const Placed &p : std::as_const(rest)) {
        QWidget *key = childHolding(holder, p.widget);
        if (!blocks.contains(key))
            keys << key;
        blocks[key] << p;
    }
    QList<Placed> spans;
    for (QWidget *key : std::as_const(keys)) {
        QRect span;
        for (const Placed &p : std::as_const(blocks[key]))
            span |= p.rect;
        spans << Placed {key, span};
    }
    QList<QList<Placed>> parts;
    if (spans.size() > 1) {
        parts = cutAtGaps(spans, [](const QRect &r) { return std::pair {r.left(), r.left() + r.width()}; });
        if (parts.size() == 1)
            parts = cutAtGaps(spans, [](const QRect &r) { return std::pair {r.top(), r.top() + r.height()}; });
    }
    if (held.isEmpty() && parts.size() <= 1)
        return false;
    // A widget that holds the others is read before them.
    out << held;
    if (parts.size() <= 1) {
        readInOrder(rest, out);
        return true;
    }
    for (const QList<Placed> &part : std::as_const(parts)) {
        QList<Placed> inPart;
        for (const Placed &span : part)
            inPart << blocks[span.widget];
        readInOrder(inPart, out);
    }
    return true;
}

// Reading order: what a part of the window holds together, then, where a gap runs from top to
// bottom through them all, the columns left to right; else, where one runs across, the rows top
// to bottom; each part read the same way in turn. What no gap parts is read by its top, then
// its left.
void readInOrder(const QList<Placed> &items, QList<QWidget *> &out)
{
    if (items.size() <= 1) {
        for (const Placed &p : items)
            out << p.widget;
        return;
    }
    if (readByParts(items, out))
        return;
    QList<QList<Placed>> parts = cutAtGaps(items, [](const QRect &r) { return std::pair {r.left(), r.left() + r.width()}; });
    if (parts.size() == 1)
        parts = cutAtGaps(items, [](const QRect &r) { return std::pair {r.top(), r.top() + r.height()}; });
    if (parts.size() == 1) {
        QList<Placed> sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Placed &a, const Placed &b) {
            return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
        });
        for (const Placed &p : std::as_const(sorted))
            out << p.widget;
        return;
    }
    for (const QList<Placed> &part : std::as_const(parts))
        readInOrder(part, out);
}

} // namespace

namespace {

// Whether the widget is, or is inside, a web engine's view (the engine's classes are named, not
// linked: the tests of the assembled application link nothing of it).
bool insideWebPage(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->inherits("QWebEngineView"))
            return true;
    return false;
}

} // namespace

QStringList tabOrderCheck(QWidget *window, const QString &screenName, int presses, QStringList *stops, const ShowCheckOptions &options)
{
    Checker checker {window, screenName, options, {}, {}, {window, {}}};
    QWidget *first = QApplication::focusWidget();
    QWidget *previous = first;
    // Each stop of the window once, in the order Tab meets it, where it stood when met.
    QList<Placed> met;
    if (first && first->window() == window)
        met << Placed {first, inWindow(first, window)};
    bool wrapped = false;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(previous && previous->window() == window ? previous : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // A web page answers a key from its own process: Tab leaves it only once the page has
        // found no stop of its own after the one it holds, a while after the press.
        if (QApplication::focusWidget() == previous && insideWebPage(previous))
            QTest::qWaitFor([previous] { return QApplication::focusWidget() != previous; }, 2000);
        QWidget *w = QApplication::focusWidget();
        if (stops)
            *stops << (w ? describeWidget(w, w->window()) : QStringLiteral("(none)"));
        previous = w;
        if (!w || w->window() != window)
            continue;
        if (w == first) {
            wrapped = true;
            break;
        }
        if (std::none_of(met.cbegin(), met.cend(), [w](const Placed &p) { return p.widget == w; }))
            met << Placed {w, inWindow(w, window)};
    }
    if (!wrapped) {
        checker.findings << QStringLiteral("%1: Tab never came round: %2 presses from %3")
                                .arg(screenName)
                                .arg(presses)
                                .arg(first ? describeWidget(first, window) : QStringLiteral("nowhere"));
        return checker.findings;
    }
    // Tab goes round the window in reading order: from each stop to the one that reads after it,
    // and from the last back to the first. A widget that holds others is read at its top edge,
    // before what it holds.
    QList<Placed> placed;
    for (const Placed &p : std::as_const(met)) {
        const bool holds = std::any_of(met.cbegin(), met.cend(), [&](const Placed &o) { return o.widget != p.widget && p.widget->isAncestorOf(o.widget); });
        placed << Placed {p.widget, holds ? QRect(p.rect.topLeft(), QSize(p.rect.width(), 1)) : p.rect};
    }
    QList<QWidget *> reading;
    readInOrder(placed, reading);
    const qsizetype n = met.size();
    for (qsizetype i = 0; i < n && n > 2; ++i) {
        QWidget *from = met.at(i).widget, *to = met.at((i + 1) % n).widget;
        QWidget *readsBefore = reading.at((reading.indexOf(to) + n - 1) % n);
        if (readsBefore != from)
            checker.find(to, QStringLiteral("Tab out of reading order"),
                         QStringLiteral("comes after %1; it reads after %2").arg(describeWidget(from, window), describeWidget(readsBefore, window)));
    }
    // Once round the window, every control a person sees and may click took Tab: stock
    // controls and the project's own, which accessibility names a button, a tab or a link.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !isClickable(w) || checker.skipped(w))
            continue;
        if (std::any_of(met.cbegin(), met.cend(), [w](const Placed &p) { return p.widget == w; }))
            continue;
        if (checker.shownRegion(w, window).isEmpty() || checker.underModalLayer(w))
            continue;
        bool inReachedGroup = false;
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->group() && button->group()->exclusive())
            for (QAbstractButton *other : button->group()->buttons())
                inReachedGroup = inReachedGroup
                                 || std::any_of(met.cbegin(), met.cend(), [other](const Placed &p) { return p.widget == other; });
        if (!inReachedGroup)
            checker.find(w, QStringLiteral("Tab passes by"), QStringLiteral("not met once round the window"));
    }
    checker.findings.removeDuplicates();
    return checker.findings;
}

} // namespace quorvel::test
