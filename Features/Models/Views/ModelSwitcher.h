#pragma once

// The person's model choice while it is applied to one session, and the last failure. Made
// by the model popover when it opens; the pending switch itself is the link's, so it outlives
// the popover. Bound to the link, hence in the views layer, though it draws nothing.

#include "Link/ModelPicker.h"
#include "Link/MacLink.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace quorvel {


class ModelSwitcher : public QObject {
    Q_OBJECT
public:
    ModelSwitcher(MacLink *link, QString sessionId, QObject *parent = nullptr);

    MacLink *link() const { return m_link; }
    const QString &sessionId() const { return m_sessionId; }
    const std::optional<ModelPicker::Selection> &draft() const { return m_draft; }
    const std::optional<QString> &error() const { return m_error; }
    void setDraft(std::optional<ModelPicker::Selection> draft);
    void setError(std::optional<QString> error);

    std::optional<ModelPicker> picker() const;
    bool isSwitching() const;
    // The pending switch, else the draft, else what the session runs, else nothing.
    ModelPicker::Selection selection() const;
    bool canChoose() const;

    void chooseModel(const QString &model);
    void chooseEffort(const QString &effort);
    // False when the link reported a failure, which is then in error().
    QCoro::Task<bool> apply();

signals:
    void draftChanged();
    void errorChanged();

private:
    QPointer<MacLink> m_link;
    QString m_sessionId;
    std::optional<ModelPicker::Selection> m_draft;
    std::optional<QString> m_error;
};

} // namespace quorvel
