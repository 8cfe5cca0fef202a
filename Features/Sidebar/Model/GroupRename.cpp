/*
 * Holds the group being renamed and the typed name, and passes both to the rename action on
 * confirm. A held group is what makes the alert visible, so each way out ends in dismiss, which
 * clears the group and leaves the name.
 */
#include "Features/Sidebar/Model/GroupRename.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

namespace quorvel {

namespace {

constexpr int kMaxNameLength = 60;

} // namespace

GroupRenameAlert::GroupRenameAlert(Rename rename, QObject *parent) : QObject(parent), m_rename(std::move(rename)) {}

void GroupRenameAlert::setGroup(std::optional<SessionGroup> group)
{
    setIfChanged(m_group, std::move(group), this, &GroupRenameAlert::groupChanged);
}

void GroupRenameAlert::setName(const QString &name)
{
    setIfChanged(m_name, name, this, &GroupRenameAlert::nameChanged);
}

void GroupRenameAlert::begin(const SessionGroup &group)
{
    // The name goes first because setting the group shows the alert, which then finds its field
    // already filled.
    setName(group.name());
    setGroup(group);
}

QString GroupRenameAlert::message() const
{
    return m_group ? message(*m_group) : QString();
}

QString GroupRenameAlert::message(const SessionGroup &group)
{
    return QStringLiteral("Clear it to go back to the folder's name, ") + group.folderName() + QLatin1Char('.');
}

void GroupRenameAlert::confirm()
{
    if (m_group && m_rename) {
        // Copy first: the action may start another rename or drop this one.
        const SessionGroup group = *m_group;
        m_rename(group, cleanedName(m_name, group.folderName()));
    }
    dismiss();
}

void GroupRenameAlert::cancel()
{
    dismiss();
}

void GroupRenameAlert::dismiss()
{
    setGroup(std::nullopt);
}

std::optional<QString> GroupRenameAlert::cleanedName(const QString &typed, const QString &folderName)
{
    // The second trim removes a space that the cut can leave at the new end.
    const QString cleaned = firstCharacters(typed.trimmed(), kMaxNameLength).trimmed();
    // No name tells the action to return to the folder's name, so typing that name counts as
    // clearing the field.
    if (cleaned.isEmpty() || cleaned == folderName)
        return std::nullopt;
    return cleaned;
}

} // namespace quorvel
