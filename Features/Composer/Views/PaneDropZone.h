#pragma once

// Every session pane is a drop target: files and images dropped on it go to the session's
// attachment inbox for its composer to take; a session dropped on it joins the group of the
// pane's session at that session's place. While an accepted drag hovers, the overlay says
// what a drop will do.

#include "Features/Composer/Model/PaneDrop.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Link/MacLink.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMimeData;

namespace quorvel::views {

// What the drop zone reads of its pane.
class PaneDropHost {
public:
    virtual ~PaneDropHost() = default;
    // The pane's session as last reported.
    virtual Session paneSession() const = 0;
};

class PaneDropZone : public QObject {
    Q_OBJECT
public:
    // Installs itself on the pane and makes it accept drops; the host outlives the zone.
    PaneDropZone(MacLink *link, QWidget *pane, const PaneDropHost *host);

    // What a drag over the pane is.
    std::optional<PaneDrop::Hover> hover(const QMimeData *mime) const;
    // Takes a drop; false when the pane refuses it.
    bool perform(const QMimeData *mime);

Q_SIGNALS:
    // Set while something the pane accepts hovers; cleared when it leaves or drops.
    void hoverChanged(std::optional<PaneDrop::Hover> hover);
    // One attachment dropped for the session, to go into its inbox.
    void attachmentDropped(const QString &sessionId, PendingAttachment item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<MacLink> m_link;
    QPointer<QWidget> m_pane;
    const PaneDropHost *m_host;
};

// What covers a pane during a drag: a gold border for a session, the attach card for files.
class PaneDropOverlay : public QWidget {
    Q_OBJECT
public:
    PaneDropOverlay(PaneDrop::Hover hover, QString sessionName, std::optional<QString> computer, QWidget *parent = nullptr);
    const PaneDrop::Hover &hover() const { return m_hover; }
    QString title() const;
    QString hintText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followParent();
    PaneDrop::Hover m_hover;
    QString m_sessionName;
    std::optional<QString> m_computer;
    ToneLabel *m_title = nullptr;
    ToneLabel *m_hint = nullptr;
};

} // namespace quorvel::views
