#pragma once

// The first-run walk-through over the application state (its step bar, pages and footer) and
// the set-up screen shown while the local service cannot be used yet.
// Of the application it uses: `folders()`, `links()`, `runtime()`.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;

namespace quorvel {

class Application;
class Links;
class OnboardingModel;
class RecentFolderStore;
class Runtime;
enum class OnboardingStep;

namespace onboarding {
class OnboardingStepBar;
}

struct OnboardingTimings {
    // The agents step's pause after each refresh.
    static inline std::chrono::milliseconds agentsPause {3000};
};

// The walk-through's page for a step (OnboardingViews_Steps.cpp).
QWidget *onboardingPage(OnboardingStep step, Application *app, OnboardingModel *model);

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(Application *app, OnboardingModel *model, QWidget *parent = nullptr);
    QAbstractButton *mainButton() const { return m_main; }
    QWidget *page() const { return m_page; }
    OnboardingModel *model() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showPage();
    void refreshFooter();
    void mainAction();
    void pinChosenFolders();

    // Handed on to each step's page; also the guard of the queued end of the walk-through.
    Application *m_app;
    Runtime &m_runtime;
    Links &m_links;
    RecentFolderStore *m_folders;
    QPointer<OnboardingModel> m_model;
    onboarding::OnboardingStepBar *m_bar;
    QVBoxLayout *m_pageHolder;
    QWidget *m_page = nullptr;
    QHBoxLayout *m_footer;
    QAbstractButton *m_main = nullptr;
    int m_shownStep = -1;
};

// The screen in front of the workspace while the local service is missing, too old, not yet
// allowed, failed, or being reached.
class SetupView : public QWidget {
    Q_OBJECT
public:
    explicit SetupView(Application *app, QWidget *parent = nullptr);
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Only a guard: the screen's buttons do nothing once the root has gone.
    Application *m_app;
    Runtime &m_runtime;
    QWidget *m_content = nullptr;
    int m_shownKind = -1;
};

class AppUpdater;
// A check for a newer release that the person started, answered in a message box.
void runUpdateCheck(AppUpdater *updater, QWidget *parent);

} // namespace quorvel
