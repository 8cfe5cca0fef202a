/*
 * Shows the state of the application's and the command-line tool's updaters as a stack of rows,
 * and hides itself when neither has anything to say. Each change signalled by an updater runs
 * refresh(), which discards the old rows and builds new ones, so a row never has to change after
 * it is made. Button clicks go back to the updaters through callbacks. A restart that needs the
 * user's consent comes back as a signal, is put to the host as a question, and is then repeated
 * with force.
 */
#include "Features/Onboarding/Views/UpdateBar.h"

#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Onboarding/Model/CLIUpdater.h"
#include "Features/System/Views/SystemViewKit.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <memory>

namespace quorvel::onboarding {

namespace P = ui::Palette;
namespace T = ui::Typography;
using systemviews::ThemedLabel;

namespace {

// Each row draws its own 1-point line along its top edge. The bar stacks rows without spacing, so
// this line is what separates them.
void paintRowBackground(QWidget *w)
{
    QPainter p(w);
    p.fillRect(w->rect(), P::surface.current());
    p.fillRect(QRect(0, 0, w->width(), 1), P::line.current());
}

// An indeterminate track: a bar of 0.35 of the width sweeping to the end and back in 1.1 s.
class DownloadTrack : public QWidget {
public:
    explicit DownloadTrack(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(3);
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        // The duration covers one direction; a sweep to the end and back takes twice that, 2.2 s.
        m_animation.setDuration(1100);
        m_animation.setEasingCurve(QEasingCurve::InOutSine);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // Turning round at each end keeps the sweep going without a loop count. Stopping halfway,
        // as hideEvent() does, does not emit finished, so a hidden track is not started again from
        // here.
        connect(&m_animation, &QVariantAnimation::finished, this, [this] {
            m_animation.setDirection(m_animation.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
            m_animation.start();
        });
    }

protected:
    // The animation runs only while the track can be seen, so a hidden row causes no repaints.
    void showEvent(QShowEvent *) override { m_animation.start(); }
    void hideEvent(QHideEvent *) override { m_animation.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 1.5, 1.5);
        // The clip rounds the ends of the wash, which is filled as a plain rectangle.
        p.setClipPath(clip);
        p.fillRect(rect(), P::blueWash.current());
        const qreal w = width();
        // The bar takes 0.35 of the width and travels the other 0.65, so it stops flush with the
        // right edge. In a 200-point track it is 70 wide and its left edge runs from 0 to 130; at
        // value 0.5 it stands at 65.
        const qreal shift = 0.65 * w * m_animation.currentValue().toDouble();
        p.setPen(Qt::NoPen);
        p.setBrush(P::blue.color());
        p.drawRoundedRect(QRectF(shift, 0, 0.35 * w, height()), 1.5, 1.5);
    }

private:
    QVariantAnimation m_animation;
};

} // namespace

UpdateBarButton::UpdateBarButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(T::captionStrong.font());
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
}

// The text's width plus 12 points on each side, measured in the same font that paintEvent() draws
// with.
QSize UpdateBarButton::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(text()) + 24, 26}; }

// Only the capsule takes clicks, not the corners of the rectangle around it. At the fixed height
// of 26 the radius is 13.
bool UpdateBarButton::hitButton(const QPoint &pos) const
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(pos);
}

void UpdateBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so outline, fill and text all fade together while pressed.
    if (isDown())
        p.setOpacity(0.7);
    p.setPen(QPen(P::lineStrong.current(), 1));
    p.setBrush(P::line.current());
    // The half-point inset keeps the 1-point outline inside the widget, and the radius shrinks by
    // the same half: 12.5 at a height of 26.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0 - 0.5, height() / 2.0 - 0.5);
    p.setPen(P::ink.current());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

UpdateRow::UpdateRow(ui::Iconoir symbol, ui::ThemedColor tint, const QString &title, const QString &detail, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_title(title), m_detail(detail)
{
    setObjectName(QStringLiteral("UpdateRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    auto *icon = new ui::IconImage(symbol, 13, this);
    icon->setColor(tint);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = new ThemedLabel(title, T::captionStrong, P::ink, false, this);
    t->setObjectName(QStringLiteral("UpdateTitle"));
    auto *d = new ThemedLabel(detail, T::caption, P::inkMuted, true, this);
    d->setObjectName(QStringLiteral("UpdateDetail"));
    // Room for two lines and 2 points more. A longer detail is cut off there, which is why the
    // tool tip carries the whole text.
    d->setMaximumHeight(QFontMetrics(T::caption.font()).lineSpacing() * 2 + 2);
    d->setToolTip(ui::plainTip(detail));
    texts->addWidget(t);
    texts->addWidget(d);
    row->addLayout(texts, 1);
    // The trailing widget is optional. When given, the row becomes its parent and so deletes it;
    // makeCLIUpdateRow() relies on this, as it creates its buttons without a parent.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void UpdateRow::paintEvent(QPaintEvent *) { paintRowBackground(this); }

SweepRow::SweepRow(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("SweepRow"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(6);
    auto *t = new ThemedLabel(text, T::caption, P::inkSecondary, false, this);
    t->setObjectName(QStringLiteral("SweepText"));
    col->addWidget(t);
    col->addWidget(new DownloadTrack(this));
    // The moving track says nothing to a screen reader, so the row itself carries the text as its
    // name.
    setAccessibleName(text);
}

void SweepRow::paintEvent(QPaintEvent *) { paintRowBackground(this); }

// Turns one state of the tool's updater into a new row owned by the parent, or returns null when
// there is nothing to show. The callbacks are connected with the button as context, so they are
// disconnected when the row and its button are deleted.
QWidget *makeCLIUpdateRow(const CLIUpdate::Row &row, std::function<void()> install, std::function<void()> restartNow, QWidget *parent)
{
    using K = CLIUpdate::Row::Kind;
    QWidget *made = nullptr;
    const QString e = QStringLiteral("\u2026");
    switch (row.kind) {
    case K::none: break;
    case K::available: {
        UpdateBarButton *update = nullptr;
        // Without a way to install from here the button stays null, and the detail names the
        // command to run instead.
        if (row.canInstall) {
            update = new UpdateBarButton(QStringLiteral("Update"));
            update->setObjectName(QStringLiteral("UpdateCLI"));
            update->setToolTip(ui::plainTip(QStringLiteral("Install Quorvel CLI ") + row.version + QStringLiteral(" with ") + row.installer
                               + QStringLiteral(". Sessions keep running.")));
            QObject::connect(update, &QAbstractButton::clicked, update, install);
        }
        made = new UpdateRow(ui::Iconoir::terminal, P::inkSecondary, QStringLiteral("Quorvel CLI ") + row.version + QStringLiteral(" is out"),
                              row.canInstall ? QStringLiteral("You have ") + row.have + QStringLiteral(" \u00B7 ") + row.installer
                                             : QStringLiteral("Update with: quorvel update"),
                              update, parent);
        break;
    }
    case K::installing: made = new SweepRow(QStringLiteral("Updating Quorvel CLI to ") + row.version + e, parent); break;
    case K::ready: {
        UpdateBarButton *restart = nullptr;
        // Has three outcomes: true, false, or neither when it isn't known. Only true gives a
        // button; the detail below has a separate text for each.
        if (row.restarts == true) {
            restart = new UpdateBarButton(QStringLiteral("Restart"));
            restart->setObjectName(QStringLiteral("RestartCLI"));
            restart->setToolTip(ui::plainTip(QStringLiteral("Run Quorvel CLI ") + row.version + QStringLiteral(" now. Sessions keep running.")));
            QObject::connect(restart, &QAbstractButton::clicked, restart, restartNow);
        }
        const QString detail = row.restarts == true    ? QStringLiteral("Starts once no session is working")
                               : row.restarts == false ? QStringLiteral("Started in Terminal: restart it there to use it")
                                                    : QStringLiteral("Starts the next time it restarts");
        made = new UpdateRow(ui::Iconoir::downloadCircle, P::green, QStringLiteral("Quorvel CLI ") + row.version + QStringLiteral(" is ready"), detail,
                              restart, parent);
        break;
    }
    case K::restarting: made = new SweepRow(QStringLiteral("Starting Quorvel CLI ") + row.version + e, parent); break;
    case K::failed: {
        auto *again = new UpdateBarButton(QStringLiteral("Try Again"));
        again->setObjectName(QStringLiteral("TryAgainCLI"));
        // Trying again is the same call as the first install.
        QObject::connect(again, &QAbstractButton::clicked, again, install);
        made = new UpdateRow(ui::Iconoir::warningCircle, P::red, QStringLiteral("Couldn\u2019t update Quorvel CLI"),
                              row.retrying ? row.reason + QStringLiteral(" \u00B7 tries again in 1 h") : row.reason, again, parent);
        break;
    }
    case K::needsAdmin: {
        auto *copy = new UpdateBarButton(QStringLiteral("Copy"));
        copy->setObjectName(QStringLiteral("CopyCommand"));
        copy->setToolTip(ui::plainTip(QStringLiteral("Copy ") + row.command + QStringLiteral(", to run in Terminal")));
        // Copied for the click handler, because the row passed in is only a reference and may be
        // gone by the time of the click.
        const QString command = row.command;
        QObject::connect(copy, &QAbstractButton::clicked, copy, [command] {
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(command);
        });
        made = new UpdateRow(ui::Iconoir::terminal, P::inkSecondary, QStringLiteral("Quorvel CLI ") + row.version + QStringLiteral(" is out"),
                              QStringLiteral("npm needs sudo to install it"), copy, parent);
        break;
    }
    }
    // The empty state made no widget, so there is nothing to tag.
    if (made)
        ui::tagComponent(made, QStringLiteral("CLIUpdateRow"), ui::ComponentTagPlace::above);
    return made;
}

bool askToRestartAnyway(QWidget *parent)
{
    const std::unique_ptr<QMessageBox> box(
        ui::plainMessageBox(QMessageBox::Question, QStringLiteral("Restart Quorvel CLI now?"), QStringLiteral("Restart Quorvel CLI now?"),
                            QMessageBox::NoButton, parent));
    ui::setPlainInformativeText(box.get(), QStringLiteral("A session is working or waiting for your answer. It keeps running, but what its agent "
                                                          "reports in the next few seconds is missed. Or let it start by itself once no session is working."));
    QAbstractButton *anyway = box->addButton(QStringLiteral("Restart Anyway"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Blocks in a nested event loop until answered, so updater signals can still arrive and
    // rebuild the bar meanwhile.
    box->exec();
    // Only the one button means yes; Cancel, Escape and closing the box all give false.
    return box->clickedButton() == anyway;
}

UpdateBar::UpdateBar(AppUpdater *app, CLIUpdater *cli, UpdateBarHost *host, QWidget *parent)
    : QWidget(parent), m_app(app), m_cli(cli), m_host(host)
{
    setObjectName(QStringLiteral("UpdateBar"));
    ui::tagComponent(this, QStringLiteral("UpdateBar"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (app)
        connect(app, &AppUpdater::stateChanged, this, &UpdateBar::refresh);
    if (cli) {
        connect(cli, &CLIUpdater::rowChanged, this, &UpdateBar::refresh);
        // The way back from restart(false): when the updater wants consent it raises its
        // confirming flag, and the question is asked here.
        connect(cli, &CLIUpdater::isConfirmingRestartChanged, this, [this] {
            // The question runs an event loop, so the signal can come again while it is open;
            // m_asking keeps a second question from appearing.
            if (!m_cli || !m_cli->isConfirmingRestart() || m_asking)
                return;
            m_asking = true;
            const bool anyway = m_host->confirmsRestart(window());
            m_asking = false;
            // Tested again because time has passed in the dialog. The flag is lowered whatever the
            // answer was, and before the forced restart begins.
            if (m_cli)
                m_cli->setConfirmingRestart(false);
            if (anyway)
                restart(true);
        });
    }
    refresh();
}

void UpdateBar::restart(bool force)
{
    // The row may have moved on while the question was open. Only a version that is ready now is
    // restarted, and its number is read from the current row.
    if (!m_cli || m_cli->row().kind != CLIUpdate::Row::Kind::ready)
        return;
    m_cli->restart(force, m_cli->row().version);
}

void UpdateBar::refresh()
{
    for (QWidget *w : {m_appRow, m_cliRow})
        if (w) {
            // Hidden at once so the old row gives up its place in the layout, but deleted later:
            // refresh() can be running inside a click on that row's own button, which must survive
            // until its signal returns.
            w->hide();
            w->deleteLater();
        }
    m_appRow = m_cliRow = nullptr;
    if (m_app) {
        using K = AppUpdater::State::Kind;
        const auto s = m_app->state();
        // Only downloading and available get a row; in the other states the application's part
        // stays empty.
        if (s.kind == K::downloading) {
            m_appRow = new SweepRow(QStringLiteral("Downloading Quorvel ") + s.version + QStringLiteral("\u2026"), this);
        } else if (s.kind == K::available) {
            auto *show = new UpdateBarButton(QStringLiteral("Show"));
            show->setObjectName(QStringLiteral("ShowRelease"));
            const QUrl page = s.page;
            // Tested here to grey out the button and again at the click, so a page that fails the
            // test is never opened.
            show->setEnabled(AppUpdater::isOpenablePage(page));
            connect(show, &QAbstractButton::clicked, show, [page] {
                if (AppUpdater::isOpenablePage(page))
                    QDesktopServices::openUrl(page);
            });
            m_appRow = new UpdateRow(ui::Iconoir::downloadCircle, P::green, QStringLiteral("Quorvel ") + s.version + QStringLiteral(" is out"),
                                     QStringLiteral("Built from source: update it and build again"), show, this);
        }
    }
    if (m_cli) {
        // The click handler may run after the updater is gone, so it holds a guarded pointer and
        // then does nothing.
        QPointer<CLIUpdater> cli(m_cli);
        m_cliRow = makeCLIUpdateRow(
            m_cli->row(),
            [cli] {
                if (cli)
                    cli->install();
            },
            [this] { this->restart(false); }, this);
    }
    // The application's row always goes above the tool's.
    if (m_appRow)
        m_layout->addWidget(m_appRow);
    if (m_cliRow)
        m_layout->addWidget(m_cliRow);
    // With no rows the whole bar disappears instead of leaving an empty strip, and it returns with
    // the first row.
    setVisible(m_appRow || m_cliRow);
    updateGeometry();
}

} // namespace quorvel::onboarding
