#pragma once

// Small pieces the publishing views share: labels in the kit's fonts and colours, the state
// dot, and what Copy, Open and Show in Files do with a link.

#include "Protocol/PublishingRecords.h"
#include "UI/Palette.h"
#include "UI/Icons.h"
#include "UI/Typography.h"

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace quorvel {

class MacPublishing;

namespace publishkit {

QLabel *label(const QString &text, const ui::FontSpec &font, const ui::ThemedColor &color, QWidget *parent);
void setColor(QWidget *w, const ui::ThemedColor &color);
QLabel *icon(ui::Iconoir which, int side, const ui::ThemedColor &color, QWidget *parent);
ui::ThemedColor stateColor(PublishState state);
// Lays the widget out now, nested layouts first, so that a size read or a grab right after a
// change of text sees the new sizes.
void relayout(QWidget *w);
// A one-point rule in Palette::line across its parent.
QFrame *rule(QWidget *parent);

// Words on a rounded fill of a palette colour, drawn in the appearance of the moment.
class FilledLabel : public QLabel {
public:
    FilledLabel(const ui::ThemedColor &fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::ThemedColor m_fill;
    qreal m_radius;
};

// A small filled circle in one colour.
class StateDot : public QWidget {
public:
    explicit StateDot(QWidget *parent = nullptr);
    void setColor(const ui::ThemedColor &color);
    QSize sizeHint() const override { return {6, 6}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ui::ThemedColor m_color = ui::Palette::inkMuted;
};

// The board files a canvas folder on this computer holds.
QStringList boardFiles(const QString &folder);

// Puts the whole address on the clipboard as plain text.
void copy(const QUrl &url);
// Hands a web address to the desktop's web browser once one is known to be there (asked off
// the main thread); anything that is not http or https is refused. `done` then says, unless
// `context` has gone, whether a browser took it.
void open(const QUrl &url, QObject *context, std::function<void(bool opened)> done);
// What the person is told where they asked when no program opened a link.
inline const QString notOpened = QStringLiteral("No web browser could open the link. Copy it instead.");

} // namespace publishkit
} // namespace quorvel
