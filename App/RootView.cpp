// Of the application it uses: `presentation()`, `runtime()`, `toolbox()`.

#include "App/RootView.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/ToolboxController.h"
#include "App/AppViews.h"
#include "App/OnboardingViews.h"
#include "Features/Onboarding/Model/CLIUpdater.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "App/Placeholder.h"
#include "App/PresentedSheet.h"
#include "App/ToolWindow.h"
#include "App/WorkspaceView.h"
#include "Features/System/Model/Recovery.h"
#include "Protocol/Observation.h"
#include "UI/Controls/ComponentOutline.h"
#include "UI/Controls/Sheet.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

RootView::Palette RootView::choosePalette(const Application &app)
{
    if (!app.runtime().phase().isReady())
        return Palette::none;
    if (app.presentation().isSearching())
        return Palette::search;
    if (app.presentation().isShowingShortcuts())
        return Palette::shortcuts;
    return Palette::none;
}

RootView::Cover RootView::chooseCover(const Application &app)
{
    if (app.runtime().recovery() && app.runtime().recovery()->screen())
        return Cover::recovery;
    if (app.runtime().onboarding())
        return Cover::onboarding;
    if (!app.runtime().phase().isReady())
        return Cover::setup;
    return Cover::none;
}

RootView::RootView(Application *app, const AppHosts &hosts, QWidget *parent)
    : QWidget(parent), m_app(app), m_runtime(app->runtime()), m_presentation(app->presentation()), m_toolbox(*app->toolbox()),
      m_hosts(hosts)
{
    setObjectName(QStringLiteral("RootView"));
    m_workspace = new WorkspaceView(app, hosts, this);
    m_watcher = new Watcher([this] { refresh(); }, this);
    for (auto signal : {&Runtime::phaseChanged, &Runtime::onboardingChanged})
        m_watcher->watch(&m_runtime, signal);
    for (auto signal : {&Presentation::isSearchingChanged, &Presentation::isShowingShortcutsChanged, &Presentation::isDebugModeChanged})
        m_watcher->watch(&m_presentation, signal);
    if (m_runtime.recovery()) {
        m_watcher->watch(m_runtime.recovery(), &Recovery::screenChanged);
        m_watcher->watch(m_runtime.recovery(), &Recovery::isReportingChanged);
        m_watcher->watch(m_runtime.recovery(), &Recovery::isResettingChanged);
    }
    refresh();
}

void RootView::showEvent(QShowEvent *)
{
    // A sheet asked for before the window showed comes up with it.
    QTimer::singleShot(0, this, &RootView::refreshSheets);
    // The main window's first task: the tool's updater hands every pause to the notice.
    if (CLIUpdater *cli = m_runtime.cliUpdater(); cli && !cli->isStarted()) {
        QPointer<Application> app(m_app);
        cli->onPairingPause = [app, runtime = &m_runtime](const std::optional<PausedPairing::Status> &pause) {
            if (app)
                runtime->notifyPairingPause(pause, QDateTime::currentDateTime());
        };
        cli->start();
    }
    // The first appearance installs the one way to open tool windows.
    if (m_toolbox.canOpenToolWindows())
        return;
    ToolWindow::answerRequests(m_app, m_hosts.toolbox);
    // The tool windows open at the last quit are opened again, at their stored frames.
    ToolWindow::reopenAll(m_app, m_hosts.toolbox);
}

void RootView::resizeEvent(QResizeEvent *)
{
    m_workspace->setGeometry(rect());
    if (m_paletteWidget)
        m_paletteWidget->setGeometry(rect());
    if (m_coverWidget)
        m_coverWidget->setGeometry(rect());
    for (const QPointer<QWidget> &w : m_leaving)
        if (w)
            w->setGeometry(rect());
}

std::vector<QWidget *> RootView::leavingLayers() const
{
    std::vector<QWidget *> out;
    for (const QPointer<QWidget> &w : m_leaving)
        if (w)
            out.push_back(w);
    return out;
}

namespace {

// Qt cannot draw a graphics effect inside another one: the inner effect begins a painter on the
// device the outer one is painting, and draws nothing. While a layer fades, the effects inside
// it (a card's shadow) are off; a fade-in turns them on again when it ends.
std::vector<QPointer<QGraphicsEffect>> suspendInnerEffects(QWidget *layer)
{
    std::vector<QPointer<QGraphicsEffect>> held;
    for (QWidget *child : layer->findChildren<QWidget *>())
        if (QGraphicsEffect *effect = child->graphicsEffect(); effect && effect->isEnabled()) {
            effect->setEnabled(false);
            held.emplace_back(effect);
        }
    return held;
}

} // namespace

void RootView::fadeIn(QWidget *w, std::function<void()> shown)
{
    const auto held = suspendInnerEffects(w);
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(0);
    w->setGraphicsEffect(effect);
    auto *anim = new QPropertyAnimation(effect, "opacity", w);
    ui::Motion::fade.configure(*anim);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // The effect only serves the fade; without it the screen paints directly. A fade-out
    // that took over meanwhile keeps its own.
    QPointer<QGraphicsOpacityEffect> own(effect);
    connect(anim, &QPropertyAnimation::finished, w, [w, own, held, shown] {
        if (!own || w->graphicsEffect() != own)
            return;
        w->setGraphicsEffect(nullptr);
        for (const QPointer<QGraphicsEffect> &inner : held)
            if (inner)
                inner->setEnabled(true);
        if (shown)
            shown();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void RootView::fadeOut(QWidget *w)
{
    // From where a fade-in left it, when one is still under way.
    const auto *current = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    const qreal from = current ? current->opacity() : 1.0;
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QWidget *focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus))
        focus->clearFocus();
    suspendInnerEffects(w);
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(from);
    w->setGraphicsEffect(effect);
    auto *anim = new QPropertyAnimation(effect, "opacity", w);
    ui::Motion::fade.configure(*anim);
    anim->setStartValue(from);
    anim->setEndValue(0.0);
    connect(anim, &QPropertyAnimation::finished, w, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    std::erase_if(m_leaving, [](const QPointer<QWidget> &p) { return p.isNull(); });
    m_leaving.emplace_back(w);
}

void RootView::refresh()
{
    const Palette palette = choosePalette(*m_app);
    if (palette != m_palette) {
        if (m_paletteWidget)
            fadeOut(m_paletteWidget);
        m_paletteWidget = nullptr;
        m_palette = palette;
        if (palette != Palette::none) {
            m_paletteWidget = palette == Palette::search ? makeSearchPalette(m_app, this) : makeShortcutSheet(m_app, this);
            m_paletteWidget->setGeometry(rect());
            m_paletteWidget->show();
            fadeIn(m_paletteWidget);
            // The covering screens stay above the palettes.
            if (m_coverWidget)
                m_coverWidget->raise();
        }
    }
    const Cover cover = chooseCover(*m_app);
    QObject *model = m_runtime.onboarding();
    if (cover != m_cover || (cover == Cover::onboarding && m_coverModel != model)) {
        m_coverModel = cover == Cover::onboarding ? model : nullptr;
        if (m_coverWidget)
            fadeOut(m_coverWidget);
        m_coverWidget = nullptr;
        // What a cover hides is not on screen: the workspace under a covering screen is hidden
        // once the screen is in whole (so a screen reader lists none of it and Tab reaches none
        // of it), and shows again as the screen goes.
        m_workspace->show();
        m_cover = cover;
        if (cover == Cover::setup)
            m_coverWidget = new SetupView(m_app, this);
        else if (cover == Cover::recovery)
            m_coverWidget = makeRecoveryScreen(m_app, this);
        else if (cover == Cover::onboarding)
            m_coverWidget = makeOnboardingView(m_app, this);
        if (m_coverWidget) {
            m_coverWidget->setGeometry(rect());
            m_coverWidget->show();
            m_coverWidget->raise();
            fadeIn(m_coverWidget, [this, cover = QPointer<QWidget>(m_coverWidget)] {
                if (cover && cover == m_coverWidget)
                    m_workspace->hide();
            });
        }
    }
    ui::setShowsComponents(this, m_presentation.isDebugMode());
    refreshSheets();
}

void RootView::refreshSheets()
{
    Recovery *recovery = m_runtime.recovery();
    if (!recovery || !isVisible())
        return;
    QPointer<Recovery> r(recovery);
    presentSheet(m_reportSheet, recovery->isReporting(), makeReportSheet, QStringLiteral("ReportSheet"), [r] {
        if (r)
            r->setReporting(false);
    });
    presentSheet(m_resetSheet, recovery->isResetting(), makeResetSheet, QStringLiteral("ResetSheet"), [r] {
        if (r)
            r->setResetting(false);
    });
}

void RootView::presentSheet(QPointer<QDialog> &slot, bool shown, const MakeView &make,
                            const QString &name, std::function<void()> dismiss)
{
    quorvel::presentSheet(this, m_app, slot, shown, make, {name + QStringLiteral("Dialog"), {}, std::nullopt}, std::move(dismiss));
}

} // namespace quorvel
