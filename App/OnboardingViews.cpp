// Of the application it uses: `folders()`, `links()`, `runtime()`.

#include "App/OnboardingViews.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/AppViews.h"
#include "Features/Onboarding/Views/UpdateBar.h"
#include "Features/Onboarding/Model/AppUpdater.h"
#include "App/RootView.h"
#include "App/SetUpProgress.h"
#include "App/Links.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Views/OnboardingKit.h"
#include "Link/MacLink.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/PlainText.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <QCoroTimer>
#include <memory>

namespace quorvel {

using namespace onboarding;
namespace P = ui::Palette;
namespace T = ui::Typography;
using Kind = ui::CapsuleButtonStyle::Kind;

// Runs the picker modally and returns the folders chosen, or an empty list when it is cancelled,
// so a caller can loop over the result without a separate check.
QStringList chooseFolders(QWidget *parent)
{
    QFileDialog dialog(parent);
    // Has to come before the views are looked up below: only Qt's own dialog is built from child
    // list and tree views, and a native one would leave nothing to switch to multiple selection.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setDirectory(QDir::homePath());
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // The non-native dialog picks several folders once its views allow several rows.
    for (auto *view : dialog.findChildren<QListView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The dialog shows either a list or a detail tree, so both kinds of view need the wider
    // selection mode.
    for (auto *view : dialog.findChildren<QTreeView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// ---- walk-through --------------------------------------------------------------------------

OnboardingView::OnboardingView(Application *app, OnboardingModel *model, QWidget *parent)
    : QWidget(parent), m_app(app), m_runtime(app->runtime()), m_links(app->links()), m_folders(app->folders()), m_model(model)
{
    setObjectName(QStringLiteral("OnboardingView"));
    ui::tagComponent(this, QStringLiteral("OnboardingView"));
    // From top to bottom: the step bar at 52 pixels, the page, a rule, and the footer at 72. The
    // page holder alone has a stretch factor, so it takes all the height the others leave.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *barFrame = new QWidget(this);
    barFrame->setFixedHeight(52);
    auto *bl = new QHBoxLayout(barFrame);
    bl->setContentsMargins(0, 0, 0, 0);
    m_bar = new OnboardingStepBar(model->step(), barFrame);
    bl->addWidget(m_bar, 0, Qt::AlignCenter);
    col->addWidget(barFrame);
    m_pageHolder = new QVBoxLayout;
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_pageHolder, 1);
    col->addWidget(new systemviews::Rule(P::well, this));
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("OnboardingFooter"));
    footer->setFixedHeight(72);
    m_footer = new QHBoxLayout(footer);
    m_footer->setContentsMargins(48, 0, 48, 0);
    m_footer->setSpacing(10);
    col->addWidget(footer);
    // A new step needs both a new page and a new footer. The signals connected below change only
    // what the buttons offer, so they leave the page, and whatever the person has entered there,
    // alone.
    connect(model, &OnboardingModel::stepChanged, this, [this] {
        showPage();
        refreshFooter();
    });
    for (auto signal : {&OnboardingModel::agentsChanged, &OnboardingModel::agentsUncheckedChanged})
        connect(model, signal, this, &OnboardingView::refreshFooter);
    // The set-up step's button is worked out from the installer's state and the runtime's phase
    // together, so a change in either has to rebuild the footer.
    connect(model->installer(), &HelperInstaller::stateChanged, this, &OnboardingView::refreshFooter);
    connect(&m_runtime, &Runtime::phaseChanged, this, &OnboardingView::refreshFooter);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut. Both look up m_main when pressed, because the footer replaces that button on
    // every refresh.
    auto *ret = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut *s : {ret, enter}) {
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this] {
            if (m_main && m_main->isEnabled())
                m_main->click();
        });
    }
    // Neither signal has fired yet for the step the model is already on, so the first page and
    // footer are built by hand.
    showPage();
    refreshFooter();
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), P::background.current());
}

// Swaps the page when the step has really changed. For the step already shown it returns early, so
// the existing page keeps its contents and does not fade in again.
void OnboardingView::showPage()
{
    if (!m_model)
        return;
    const OnboardingStep step = m_model->step();
    if (int(step) == m_shownStep)
        return;
    m_shownStep = int(step);
    m_bar->setShowing(step);
    if (m_page) {
        // Hidden at once so that it takes no room beside the new page, but deleted later, because
        // the step may have changed from within a handler of one of the page's own controls.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = onboardingPage(step, m_app, m_model);
    // A page that names itself keeps its name; the others get a common one.
    m_page->setObjectName(m_page->objectName().isEmpty() ? QStringLiteral("OnboardingPage") : m_page->objectName());
    m_pageHolder->addWidget(m_page);
    RootView::fadeIn(m_page);
}

// Throws the whole footer away and builds it again from the model's present state, so no button
// has to be updated in place. Left to right it holds End Walk-Through, Back, a stretch, Skip, the
// shell-only choice and the main button, with those that don't apply left out.
void OnboardingView::refreshFooter()
{
    if (!m_model)
        return;
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget waits for the event loop, since this often runs inside the click of the very button
    // being removed; the stretch has no widget at all.
    while (QLayoutItem *item = m_footer->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Deletion is deferred here too, so each old shortcut is first disabled: two live shortcuts on
    // the same key would be ambiguous and neither would fire normally. Clearing the name keeps a
    // second refresh before the deletion from finding it again.
    for (QShortcut *s : findChildren<QShortcut *>(QStringLiteral("FooterKey"))) {
        s->setEnabled(false);
        s->setObjectName(QString());
        s->deleteLater();
    }
    // Return must not reach the old button while it waits to be deleted.
    m_main = nullptr;
    const OnboardingStep step = m_model->step();
    QWidget *footer = m_footer->parentWidget();
    // The shortcut belongs to the view, not the footer, so it also works while focus is in the
    // page. Its name is how the next refresh finds it for removal.
    auto key = [this](QKeySequence seq, QAbstractButton *b) {
        auto *s = new QShortcut(seq, this);
        s->setObjectName(QStringLiteral("FooterKey"));
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, b, &QAbstractButton::click);
    };
    // The click handlers hold this guarded pointer and test it, so a click after the model has
    // gone does nothing.
    QPointer<OnboardingModel> model = m_model;
    if (m_model->isWalkThrough()) {
        auto *end = new OnboardingTextButton(QStringLiteral("End Walk-Through"), footer);
        end->setObjectName(QStringLiteral("EndWalkThrough"));
        // Asks the runtime again at the click instead of relying on the model seen here:
        // onboarding is cleared only if the current one is still a walk-through, so a real first
        // run is never ended this way.
        connect(end, &QAbstractButton::clicked, this, [runtime = &m_runtime] {
            if (runtime->onboarding() && runtime->onboarding()->isWalkThrough())
                runtime->setOnboarding(nullptr);
        });
        key(QKeySequence(Qt::Key_Escape), end);
        m_footer->addWidget(end);
    }
    // A step with nothing before it gets neither the button nor its Ctrl+Left key.
    if (onboardingStep::previous(step)) {
        auto *back = new OnboardingTextButton(QStringLiteral("Back"), footer);
        back->setObjectName(QStringLiteral("Back"));
        connect(back, &QAbstractButton::clicked, this, [model] {
            if (model)
                model->back();
        });
        key(QKeySequence(Qt::CTRL | Qt::Key_Left), back);
        m_footer->addWidget(back);
    }
    m_footer->addStretch(1);
    // Skip goes straight to next() and bypasses mainAction, so work tied to the main button, such
    // as pinning the chosen folders, is left undone.
    if (onboardingStep::isOptional(step)) {
        auto *skip = new OnboardingTextButton(QStringLiteral("Skip"), footer);
        skip->setObjectName(QStringLiteral("Skip"));
        connect(skip, &QAbstractButton::clicked, this, [model] {
            if (model)
                model->next();
        });
        m_footer->addWidget(skip);
    }
    // While no agent is ready the main button below is disabled, and this is the way forward
    // without one. It waits until the model has an agents value to judge by.
    if (step == OnboardingStep::agents && !m_model->agentsReady() && m_model->agents()) {
        auto *shell = new OnboardingTextButton(QStringLiteral("Continue with a shell only"), footer);
        shell->setObjectName(QStringLiteral("ShellOnly"));
        connect(shell, &QAbstractButton::clicked, this, [model] {
            if (model)
                model->next();
        });
        m_footer->addWidget(shell);
    }
    QString label = QStringLiteral("Continue");
    bool enabled = true;
    switch (step) {
    case OnboardingStep::welcome: label = QStringLiteral("Get Started"); break;
    case OnboardingStep::setUp: {
        // mainAction makes the same call with the same two inputs, which keeps the label shown
        // here in step with what the click does. A busy button stays visible but disabled.
        const auto b = SetUpProgress::button(m_runtime.phase(), m_model->installer()->state());
        label = b.label();
        enabled = b.kind != SetUpProgress::Button::Kind::busy;
        break;
    }
    case OnboardingStep::agents: enabled = m_model->agentsReady(); break;
    case OnboardingStep::ready: label = QStringLiteral("Start a Session"); break;
    default: break;
    }
    auto *main = new ui::CapsuleButton(label, {Kind::primary, false}, footer);
    main->setObjectName(QStringLiteral("OnboardingMain"));
    main->setEnabled(enabled);
    connect(main, &QAbstractButton::clicked, this, &OnboardingView::mainAction);
    m_footer->addWidget(main);
    m_main = main;
}

// Runs for a click on the main button and, through it, for Return and Enter. Steps without a case
// of their own simply move on.
void OnboardingView::mainAction()
{
    if (!m_model)
        return;
    switch (m_model->step()) {
    case OnboardingStep::setUp: {
        // Worked out afresh, since the phase or the installer may have moved on since the footer
        // was drawn. Proceed goes to the next step, busy does nothing, and every other kind starts
        // the set-up.
        const auto b = SetUpProgress::button(m_runtime.phase(), m_model->installer()->state());
        if (b.kind == SetUpProgress::Button::Kind::proceed)
            m_model->next();
        else if (b.kind != SetUpProgress::Button::Kind::busy)
            m_runtime.setUpThisMac();
        break;
    }
    case OnboardingStep::projects:
        pinChosenFolders();
        m_model->next();
        break;
    case OnboardingStep::ready: {
        // The view goes with the model; the call runs once this click has returned.
        QPointer<Application> app(m_app);
        // Posted to the application rather than to this view, because a queued call is dropped
        // when its receiver is destroyed first.
        QMetaObject::invokeMethod(m_app, [app, runtime = &m_runtime] {
            if (app)
                runtime->finishOnboarding();
        }, Qt::QueuedConnection);
        break;
    }
    default: m_model->next(); break;
    }
}

// Pins the folders chosen in the projects step for the computer now shown. A walk-through changes
// no pins, and without a shown link there is no id to store them under.
void OnboardingView::pinChosenFolders()
{
    MacLink *link = m_links.shownLink();
    if (!link || m_model->isWalkThrough())
        return;
    const QString id = link->id();
    // Folders are compared by their key but stored by the path as chosen. With A already pinned
    // and A, B and a second spelling of B with the same key chosen, only the first B is added: its
    // key joins the set right after it is pinned, so the second is passed over.
    QSet<QString> pinned;
    for (const QString &p : m_folders->pinned(id))
        pinned.insert(ProjectChoices::folderKey(p));
    for (const QString &path : m_model->chosenPaths())
        if (!pinned.contains(ProjectChoices::folderKey(path))) {
            m_folders->setPinned(true, path, id);
            pinned.insert(ProjectChoices::folderKey(path));
        }
}

// ---- set-up screen -------------------------------------------------------------------------

SetupView::SetupView(Application *app, QWidget *parent) : QWidget(parent), m_app(app), m_runtime(app->runtime())
{
    setObjectName(QStringLiteral("SetupView"));
    ui::tagComponent(this, QStringLiteral("SetupView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(48, 48, 48, 48);
    col->setSpacing(20);
    // This stretch and the one after the icon centre the content vertically. They also fix the
    // positions: stretch 0, icon 1, and the content goes in at 2, ahead of the closing stretch.
    col->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    icon->setScaledContents(true);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addStretch(1);
    connect(&m_runtime, &Runtime::phaseChanged, this, &SetupView::refresh);
    refresh();
}

// Shows the screen for the runtime's phase. It runs once from the constructor and again on each
// phaseChanged, which may repeat a phase already on show.
void SetupView::refresh()
{
    using K = Runtime::Phase::Kind;
    const auto phase = m_runtime.phase();
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    auto *col = static_cast<QVBoxLayout *>(layout());
    // Only a change of words rebuilds the content (the spinner keeps turning otherwise).
    const int shown = int(phase.kind) * 1 + (phase.kind == K::failed || phase.kind == K::needsUpdate ? int(qHash(phase.text) % 100000) * 16 : 0);
    // The value joins the kind with a hash of the text, the latter only for the two kinds that
    // display it. Multiplying by 16 leaves the low four bits to the kind: kind 4 with a hash
    // remainder of 3 gives 4 + 48 = 52. The largest remainder gives 99999 * 16 = 1599984, well
    // within an int.
    if (shown == m_shownKind && m_content)
        return;
    m_shownKind = shown;
    // Deferred because the click on Allow or Try Again can change the phase and lead back here
    // while that button is still handling it.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    m_content->setMaximumWidth(420);
    auto *c = new QVBoxLayout(m_content);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(16);
    // These helpers append to the new content's column in the order they are called, so the order
    // of calls in each case below is the order on screen.
    auto title = [&](const QString &t) {
        auto *l = text(t, T::title, P::ink, true, m_content);
        l->setAlignment(Qt::AlignHCenter);
        l->setObjectName(QStringLiteral("SetupTitle"));
        c->addWidget(l);
    };
    auto body = [&](const QString &t) {
        auto *l = text(t, T::body, P::inkSecondary, true, m_content);
        l->setAlignment(Qt::AlignHCenter);
        l->setObjectName(QStringLiteral("SetupText"));
        c->addWidget(l);
    };
    // The command can be selected with the mouse for copying into a terminal. The spinner under it
    // shows that the window is still waiting, and the negative spacing draws it closer to the box
    // than the column's usual 16.
    auto commandBox = [&](const QString &command) {
        auto *box = new systemviews::Card(12, P::sunken, ui::ThemedColor(P::well), m_content);
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 12, 12, 12);
        auto *t = new ThemedLabel(command, T::monoMedium, P::ink, true, box);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        t->setObjectName(QStringLiteral("SetupCommand"));
        bl->addWidget(t);
        c->addWidget(box);
        c->addSpacing(-8);
        c->addWidget(new ui::MiniSpinner(16, 1.5, m_content), 0, Qt::AlignHCenter);
    };
    // The runtime is reached through the application, so the handlers test the guarded application
    // pointer before they use the plain runtime pointer.
    QPointer<Application> app(m_app);
    Runtime *runtime = &m_runtime;
    switch (phase.kind) {
    case K::needsConsent: {
        title(QStringLiteral("Your agents, on this computer"));
        body(QStringLiteral("Quorvel shows every agent you run here, what each one is doing, and what it needs from you. Allow it once and it stays "
                            "connected in the background."));
        c->addSpacing(8);
        auto *allow = new ui::CapsuleButton(QStringLiteral("Allow"), {Kind::primary, false}, m_content);
        allow->setObjectName(QStringLiteral("Allow"));
        allow->setDefault(true);
        connect(allow, &QAbstractButton::clicked, this, [app, runtime] {
            if (app)
                runtime->grantConsent();
        });
        c->addWidget(allow, 0, Qt::AlignHCenter);
        break;
    }
    case K::notRunning:
        title(QStringLiteral("Quorvel isn't running on this computer"));
        body(QStringLiteral("Set it up once from a terminal, then come back. This window picks it up by itself."));
        commandBox(QString::fromLatin1(SetUpProgress::installCommand));
        break;
    case K::needsUpdate:
        title(QStringLiteral("Quorvel on this computer needs an update"));
        // In this phase the text is the version found on the computer and is set into a sentence;
        // in the failed phase it is the whole message.
        body(QStringLiteral("This app needs Quorvel ") + QString::fromLatin1(SetUpProgress::minimumVersion) + QStringLiteral(" or later, and this computer has ")
             + phase.text + QStringLiteral(". Update it from a terminal, then come back. This window picks it up by itself."));
        commandBox(QString::fromLatin1(SetUpProgress::upgradeCommand));
        break;
    case K::failed: {
        title(QStringLiteral("Something went wrong"));
        body(phase.text);
        auto *again = new ui::CapsuleButton(QStringLiteral("Try Again"), {Kind::secondary, false}, m_content);
        again->setObjectName(QStringLiteral("TryAgain"));
        again->setDefault(true);
        connect(again, &QAbstractButton::clicked, this, [app, runtime] {
            if (!app)
                return;
            // The phase goes back to starting before the connection attempt, so a phase set by the
            // attempt itself is not overwritten.
            runtime->setPhase(Runtime::Phase::starting());
            runtime->connectLocalDaemon();
        });
        c->addWidget(again, 0, Qt::AlignHCenter);
        break;
    }
    // These phases have no words, just the spinner. They still count as different kinds, so
    // passing from one to the next builds a new one.
    case K::starting:
    case K::pairing:
    case K::ready: c->addWidget(new ui::MiniSpinner(16, 1.5, m_content), 0, Qt::AlignHCenter); break;
    }
    // Index 2 is just below the icon. Old content still waiting for deletion is pushed down by one
    // and leaves the layout when it is destroyed.
    col->insertWidget(2, m_content, 0, Qt::AlignHCenter);
    // Return presses the screen's one button.
    for (QShortcut *s : findChildren<QShortcut *>())
        s->deleteLater();
    // Only the consent and failed screens have a button; on the others nothing is found and Return
    // does nothing.
    if (auto *button = m_content->findChild<QAbstractButton *>()) {
        auto *s = new QShortcut(QKeySequence(Qt::Key_Return), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, button, &QAbstractButton::click);
    }
}

OnboardingModel *OnboardingView::model() const { return m_model; }

void SetupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), P::background.current());
}

namespace {

// Checks for an update and reports the outcome in a message box. The pointers are taken by value
// so that they live in the coroutine across the wait, and guarded because the updater or the
// parent may be destroyed meanwhile. Without an updater or its controller it ends without a
// message.
QCoro::Task<> checkAndAnswer(QPointer<AppUpdater> updater, QPointer<QWidget> parent)
{
    if (!updater || !updater->controller())
        co_return;
    const AppUpdater::Outcome outcome = co_await updater->controller()->check();
    // Tested again because the wait lets the event loop run; the version is read from the updater
    // further down.
    if (!updater)
        co_return;
    // The version is the update feed's: shown as typed.
    const std::unique_ptr<QMessageBox> box(ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Quorvel"), QString(), QMessageBox::NoButton, parent));
    switch (outcome) {
    case AppUpdater::Outcome::newer:
        box->setText(QStringLiteral("Quorvel ") + updater->state().version + QStringLiteral(" is out"));
        ui::setPlainInformativeText(box.get(), QStringLiteral("Built from source: update it and build again"));
        break;
    case AppUpdater::Outcome::current: box->setText(QStringLiteral("Quorvel is up to date.")); break;
    case AppUpdater::Outcome::failed: box->setText(QStringLiteral("Quorvel couldn't check for updates. Try again in a moment.")); break;
    }
    box->setObjectName(QStringLiteral("UpdateCheckAnswer"));
    box->exec();
}

// The person answers the restart question in the standard message box.
class AskingUpdateBarHost final : public UpdateBarHost {
public:
    bool confirmsRestart(QWidget *parent) override { return askToRestartAnyway(parent); }
};

} // namespace

// The task is dropped on purpose: a QCoro task starts at once and carries on by itself, so the
// caller returns without waiting for the answer.
void runUpdateCheck(AppUpdater *updater, QWidget *parent) { checkAndAnswer(updater, parent); }

QWidget *makeUpdateBar(Application *app, QWidget *parent)
{
    // One stateless host serves every bar made here. Being static, it outlives them, so the
    // address handed to each stays valid.
    static AskingUpdateBarHost asking;
    return new UpdateBar(app->runtime().appUpdater(), app->runtime().cliUpdater(), &asking, parent);
}

// The view is tied to the onboarding model current at this moment, which must exist, since the
// constructor reads its step straight away.
QWidget *makeOnboardingView(Application *app, QWidget *parent)
{
    return new OnboardingView(app, app->runtime().onboarding(), parent);
}

} // namespace quorvel
