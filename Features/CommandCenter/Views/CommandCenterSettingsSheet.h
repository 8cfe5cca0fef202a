#pragma once

// The command center's settings: provider and model, the typed thread's agent, the provider's
// key (kept by a computer's service, never by the application) and the spoken transcript.
// It owns no settings: every choice goes through CommandCenterSettingsViewModel.

#include "Protocol/Required.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class CommandCenterController;
class CommandCenterSettingsViewModel;
class MacLink;
class SettingsStore;

namespace ui {
class MenuPicker;
class SegmentSwitch;
class MiniSpinner;
class Overline;
}

// What the sheet reads and asks of the application; its hooks are required.
struct CommandCenterSettingsContext {
    CommandCenterController *controller = nullptr;
    // Without one the application's own settings are used.
    SettingsStore *defaults = nullptr;
    Required<MacLink *()> shownLink;
    Required<void()> done;
};

class CommandCenterSettingsSheet : public QWidget {
    Q_OBJECT

public:
    explicit CommandCenterSettingsSheet(CommandCenterSettingsContext context, QWidget *parent = nullptr);

    CommandCenterSettingsViewModel *model() const { return m_model; }
    bool isDemo() const { return m_isDemo; }
    // The confirmation of "Delete Transcript…" while it is shown.
    QMessageBox *deleteConfirmation() const { return m_confirm; }

    // Where the sentences say the key is kept: a paired computer's name, or none for this
    // computer.
    std::optional<QString> keeperName() const;
    static QString keptSentence(const std::optional<QString> &keeper);
    static QString pasteSentence(const QString &company, const QString &address, const std::optional<QString> &keeper);
    static QString goesSentence(const std::optional<QString> &keeper);
    static QString keyPage(const QString &provider);

public slots:
    void scheduleRefresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh();
    void runConnect();
    void askDelete();

    CommandCenterSettingsContext m_context;
    CommandCenterSettingsViewModel *m_model;
    bool m_isDemo = false;
    bool m_refreshQueued = false;

    QWidget *m_typing = nullptr;
    ui::MenuPicker *m_agentPicker = nullptr;
    QLabel *m_typingText = nullptr;
    QLabel *m_typingProblem = nullptr;

    ui::SegmentSwitch *m_providerSwitch = nullptr;
    QLabel *m_choose = nullptr;
    QLabel *m_intro = nullptr;
    QLabel *m_demoText = nullptr;
    QWidget *m_kept = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_keptError = nullptr;
    QLabel *m_keptText = nullptr;
    QWidget *m_entry = nullptr;
    QLineEdit *m_field = nullptr;
    ui::MiniSpinner *m_spinner = nullptr;
    QPushButton *m_connect = nullptr;
    QLabel *m_entryProblem = nullptr;
    QLabel *m_pasteText = nullptr;

    ui::SegmentSwitch *m_modelSwitch = nullptr;
    QLabel *m_modelName = nullptr;
    QLabel *m_modelText = nullptr;
    QLabel *m_costText = nullptr;
    ui::Overline *m_goesCaption = nullptr;
    QLabel *m_goesText = nullptr;
    QLabel *m_billingText = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_done = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quorvel
