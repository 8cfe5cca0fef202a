#pragma once

// The foot of the sidebar's word about new versions: the application's row above the
// command-line tool's row, each taking no space while its updater has nothing to say.

#include "Features/Onboarding/Model/CLIUpdate.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QVariantAnimation;

namespace quorvel {

class AppUpdater;
class CLIUpdater;

namespace onboarding {

// A capsule button of the update bar's rows.
class UpdateBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit UpdateBarButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
};

// An icon, a title over a detail, and a trailing view, on the surface under a hairline.
class UpdateRow : public QWidget {
    Q_OBJECT
public:
    UpdateRow(ui::Iconoir symbol, ui::ThemedColor tint, const QString &title, const QString &detail, QWidget *trailing, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    QString m_detail;
};

// A text over a track that sweeps back and forth.
class SweepRow : public QWidget {
    Q_OBJECT
public:
    explicit SweepRow(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
};

// The command-line tool's row for one state; none for `none`. The two actions are the Update
// or Try Again button's and the Restart button's.
QWidget *makeCLIUpdateRow(const CLIUpdate::Row &row, std::function<void()> install, std::function<void()> restartNow,
                          QWidget *parent = nullptr);

// What the update bar asks before restarting the tool while a session works.
class UpdateBarHost {
public:
    // True when the person chose to restart anyway.
    virtual bool confirmsRestart(QWidget *parent) = 0;

protected:
    ~UpdateBarHost() = default;
};

// The standard question: a message box whose Restart Anyway answers true.
bool askToRestartAnyway(QWidget *parent);

class UpdateBar : public QWidget {
    Q_OBJECT
public:
    // The host outlives the bar.
    UpdateBar(AppUpdater *app, CLIUpdater *cli, UpdateBarHost *host, QWidget *parent = nullptr);
    QWidget *appRow() const { return m_appRow; }
    QWidget *cliRow() const { return m_cliRow; }

private:
    void refresh();
    void restart(bool force);

    QPointer<AppUpdater> m_app;
    QPointer<CLIUpdater> m_cli;
    UpdateBarHost *m_host;
    QVBoxLayout *m_layout;
    QWidget *m_appRow = nullptr;
    QWidget *m_cliRow = nullptr;
    bool m_asking = false;
};

} // namespace onboarding
} // namespace quorvel
