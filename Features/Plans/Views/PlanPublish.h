#pragma once

// The plan bar's publish button: the plan's share link state, and the popover (the publishing
// feature's, for a plan) that it toggles through the host's one open plan popover.

#include "Features/Publishing/Views/PublishPopover.h"
#include "Protocol/PublishingRecords.h"

#include <QPointer>
#include <QPushButton>

#include <optional>

namespace quorvel {

class MacLink;
class PlanHost;

namespace views {

class PlanPublishButton : public QPushButton {
    Q_OBJECT
public:
    explicit PlanPublishButton(PlanHost *host, QWidget *parent = nullptr);

    // Every redraw of the bar.
    void show(const QString &sessionId, bool hasFile);
    std::optional<PublishedLink> link() const;
    PublishPopover *popover() const { return m_popover; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showPopover(bool shown);

    PlanHost *m_host;
    QString m_sessionId;
    bool m_available = false;
    QPointer<PublishPopover> m_popover;
};

} // namespace views
} // namespace quorvel
