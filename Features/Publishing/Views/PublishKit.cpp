/*
 * Builds, colours and paints the small widgets that the publishing views are assembled from, and
 * carries out copying and opening a link. Colours stay themed where they can: setColor() hands
 * them to the palette helper, and the painted widgets ask for the current colour at each paint.
 * open() is the asynchronous piece: it reports through a callback, so its callers carry on before
 * they know the outcome.
 */
#include "Features/Publishing/Views/PublishKit.h"

#include "Features/Publishing/Model/PublishWording.h"
#include "Features/System/Model/SchemeHandler.h"
#include "UI/Icons.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QUuid>

namespace quorvel::publishkit {

void setColor(QWidget *w, const ui::ThemedColor &color)
{
    // Labels draw with WindowText, buttons with ButtonText and entry widgets with Text, so setting
    // the three roles lets one call fit whichever kind is passed.
    ui::setThemedColors(w, {{QPalette::WindowText, color}, {QPalette::Text, color}, {QPalette::ButtonText, color}});
}

FilledLabel::FilledLabel(const ui::ThemedColor &fill, qreal radius, QWidget *parent) : QLabel(parent), m_fill(fill), m_radius(radius)
{
    setTextFormat(Qt::PlainText);
}

void FilledLabel::paintEvent(QPaintEvent *event)
{
    // The fill goes first: painted after the label, it would cover the words.
    ui::paintRounded(this, m_radius, m_fill.current());
    QLabel::paintEvent(event);
}

QLabel *label(const QString &text, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font.font());
    l->setTextFormat(Qt::PlainText);
    setColor(l, color);
    return l;
}

QLabel *icon(ui::Iconoir which, int side, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // A picture only; should text ever come, it is plain.
    l->setTextFormat(Qt::PlainText);
    // Without a parent there is no screen to ask yet, so the application's ratio stands in.
    const qreal dpr = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap pixmap = QPixmap::fromImage(ui::icons::image(which, side, color.current(), dpr));
    // At a ratio of 2, a pixmap 20 pixels wide then counts as 10 points; without the mark it would
    // be drawn at 20.
    pixmap.setDevicePixelRatio(dpr);
    l->setPixmap(pixmap);
    l->setFixedSize(side, side);
    return l;
}

ui::ThemedColor stateColor(PublishState state)
{
    switch (state) {
    case PublishState::uploading:
        return ui::Palette::blue;
    case PublishState::live:
        return ui::Palette::green;
    case PublishState::failed:
        return ui::Palette::red;
    case PublishState::expired:
        return ui::Palette::inkMuted;
    }
    // A value matching no case gets the muted ink. The switch has no default, so a compiler can
    // warn when a new state has no colour.
    return ui::Palette::inkMuted;
}

void relayout(QWidget *w)
{
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    // findChildren lists a parent before its descendants, so walking backwards settles inner
    // layouts before the outer ones read their size hints.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->layout())
            (*it)->layout()->activate();
    if (w->layout())
        w->layout()->activate();
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    ui::setThemedColor(line, QPalette::Window, ui::Palette::line);
    return line;
}

StateDot::StateDot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }

void StateDot::setColor(const ui::ThemedColor &color)
{
    m_color = color;
    update();
}

void StateDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color.current());
    p.drawEllipse(rect());
}

QStringList boardFiles(const QString &folder)
{
    // Gives names without the folder's path. QDir ignores case in the patterns unless told
    // otherwise, and a folder that doesn't exist gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
}

void copy(const QUrl &url)
{
    QClipboard *board = QGuiApplication::clipboard();
    board->clear();
    // The fully encoded form keeps spaces and non-ASCII characters percent-encoded, so the address
    // pastes as one unbroken string.
    board->setText(url.toString(QUrl::FullyEncoded));
}

void open(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    // A refused address is answered before this function returns, so the caller must be ready for
    // `done` to run inside its own call.
    if (!PublishWording::isOpenable(url)) {
        done(false);
        return;
    }
    // xdg-open starts, and so answers yes, with no browser to hand the address to.
    schemeHandler::lookUp(url.scheme().toLower()).then(context, [url, done = std::move(done)](const std::optional<QString> &program) {
        done(program && QDesktopServices::openUrl(url));
    });
}

} // namespace quorvel::publishkit
