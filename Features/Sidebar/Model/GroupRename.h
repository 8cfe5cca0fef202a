#pragma once

// Renaming a group: the state of the alert that asks for the new name, and the rule that turns
// the typed text into the name handed on. The sidebar's alert view shows it while a group is
// held and calls confirm() or cancel(); dismissing it any other way calls dismiss().

#include "Features/Sidebar/Model/SessionGroups.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class GroupRenameAlert : public QObject {
    Q_OBJECT

public:
    // Carries out the rename; no name means the group goes back to its folder's name.
    using Rename = std::function<void(const SessionGroup &, const std::optional<QString> &)>;

    explicit GroupRenameAlert(Rename rename, QObject *parent = nullptr);

    // Set, the alert shows; none, it is hidden.
    const std::optional<SessionGroup> &group() const { return m_group; }
    void setGroup(std::optional<SessionGroup> group);
    bool isShown() const { return m_group.has_value(); }

    // The content of the text field; kept when the alert is dismissed.
    const QString &name() const { return m_name; }
    void setName(const QString &name);

    // Starts a rename: the field gets the group's shown name, then the group is held.
    void begin(const SessionGroup &group);

    static QString title() { return QStringLiteral("Rename Group"); }
    static QString fieldTitle() { return QStringLiteral("Name"); }
    static QString cancelTitle() { return QStringLiteral("Cancel"); }
    static QString renameTitle() { return QStringLiteral("Rename"); }
    // Empty while no group is held.
    QString message() const;
    static QString message(const SessionGroup &group);

    // "Rename": hands on the cleaned name, then hides the alert.
    void confirm();
    // "Cancel": hides the alert, nothing else.
    void cancel();
    // Any other dismissal.
    void dismiss();

    // Trimmed, cut to 60 characters as the person sees them, trimmed again; empty or equal to
    // the folder name gives none.
    static std::optional<QString> cleanedName(const QString &typed, const QString &folderName);

signals:
    void groupChanged();
    void nameChanged();

private:
    Rename m_rename;
    std::optional<SessionGroup> m_group;
    QString m_name;
};

} // namespace quorvel
