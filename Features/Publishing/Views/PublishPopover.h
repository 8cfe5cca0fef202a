#pragma once

// The canvas bar's publish button and its popover: publish a canvas folder to a secret link,
// copy or open the link, choose what it shows and when it expires, unpublish it. Both read
// this computer's publishing client each time its list changes and keep no copy of it.

#include "Protocol/FeatureFailure.h"
#include "Protocol/PublishingRecords.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include <chrono>
#include <optional>

class QLabel;
class QMessageBox;
class QToolButton;

namespace quorvel {

class MacPublishing;
class PublishingContext;
class Watcher;
namespace ui {
class CapsuleButton;
class ElidedLabel;
class MiniSpinner;
class SegmentSwitch;
} // namespace ui
namespace publishkit {
class StateDot;
}

class PublishPopover : public QFrame {
    Q_OBJECT
public:
    PublishPopover(MacPublishing *publishing, QString group, std::optional<QString> canvas, QString folder, QWidget *parent = nullptr);
    // A session's plan: the same controls, without the choice of revisions.
    struct PlanTarget {
        QString sessionId;
    };
    PublishPopover(MacPublishing *publishing, PlanTarget plan, QWidget *parent = nullptr);
    bool isPlan() const { return m_plan.has_value(); }
    // How long "Copied" stays; tests shorten it.
    std::chrono::milliseconds copiedFor {1500};

    std::optional<PublishedLink> link() const;
    bool isWorking() const { return m_working; }
    const std::optional<QString> &problem() const { return m_problem; }
    bool isCopied() const { return m_copied; }

    // The actions, as the controls run them.
    void publish();
    void chooseScope(PublishScope scope);
    void chooseExpiry(PublishExpiry expiry);
    void copyLink();
    void openLink();
    // Shows the confirmation; Unpublish there takes the link down.
    QMessageBox *askToUnpublish();

    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    // `makesLink`: the request publishes anew, so its answer should hold this canvas's link.
    void run(QFuture<FeatureResult<std::vector<PublishedLink>>> request, bool makesLink = false);
    QFuture<FeatureResult<std::vector<PublishedLink>>> publishRequest(PublishScope scope, std::optional<PublishExpiry> expiry);

    QPointer<MacPublishing> m_publishing;
    QString m_group;
    std::optional<QString> m_canvas;
    QString m_folder;
    std::optional<PlanTarget> m_plan;
    PublishScope m_scope = PublishScope::newest;
    bool m_working = false;
    // A publish answered without this canvas's link waits for it until the answer time.
    bool m_awaitsLink = false;
    int m_requestNumber = 0;
    std::optional<QString> m_problem;
    bool m_copied = false;

    Watcher *m_watch = nullptr;
    ui::MiniSpinner *m_spinner = nullptr;
    QWidget *m_stateMark = nullptr;
    publishkit::StateDot *m_stateDot = nullptr;
    QLabel *m_stateWord = nullptr;
    QWidget *m_linkRow = nullptr;
    ui::ElidedLabel *m_address = nullptr;
    QPushButton *m_copy = nullptr;
    ui::SegmentSwitch *m_picker = nullptr;
    QWidget *m_expiryRow = nullptr;
    QWidget *m_planShows = nullptr;
    QToolButton *m_expiry = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_problemLine = nullptr;
    QLabel *m_summary = nullptr;
    ui::CapsuleButton *m_publish = nullptr;
    QPushButton *m_unpublish = nullptr;
    ui::CapsuleButton *m_open = nullptr;
};

// The look of a publish button: globe and word on a grey pill, green once published, red when
// its upload failed.
QSize publishButtonSize(const QString &text, const std::optional<PublishedLink> &link);
// The least a publish button is laid out at in a bar short of room: its globe alone.
QSize publishButtonLeast();
// The border of a published link's button is green at `publishedBorder` opacity: the canvas's
// button draws it at 0.35, the plan's at 0.45.
void paintPublishButton(QPushButton *button, const std::optional<PublishedLink> &link, qreal publishedBorder);
// Its progress mark, a mini spinner after the word, shown only while the link uploads; called
// again whenever the link or the word changes.
void showPublishProgress(QPushButton *button, const std::optional<PublishedLink> &link);

class PublishButton : public QPushButton {
    Q_OBJECT
public:
    PublishButton(PublishingContext *context, QString group, std::optional<QString> canvas, QString folder, QWidget *parent = nullptr);
    ~PublishButton() override;

    std::optional<PublishedLink> link() const;
    PublishPopover *popover() const { return m_popover; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showPopover(bool shown);

    QPointer<PublishingContext> m_context;
    QString m_group;
    std::optional<QString> m_canvas;
    QString m_folder;
    Watcher *m_watch = nullptr;
    QPointer<PublishPopover> m_popover;
    // The popover has closed and the open flag is about to follow: nothing opens it again
    // meanwhile.
    bool m_closing = false;
};

} // namespace quorvel
