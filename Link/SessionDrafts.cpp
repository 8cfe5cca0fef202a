/*
 * Holds drafts in a map and their ids in a list ordered by last change; set() updates both before
 * it notifies, so listeners find the same sessions in each.
 */
#include "Link/SessionDrafts.h"

namespace quorvel {

QString SessionDrafts::text(const QString &sessionId) const
{
    const auto it = m_texts.find(sessionId);
    return it == m_texts.end() ? QString() : it->second;
}

void SessionDrafts::set(const QString &text, const QString &sessionId)
{
    if (text == this->text(sessionId))
        return;
    const QStringList touchedBefore = m_touched;
    m_touched.removeAll(sessionId);
    if (text.isEmpty()) {
        m_texts.erase(sessionId);
    } else {
        m_texts[sessionId] = text;
        m_touched.append(sessionId);
        while (m_touched.size() > kLimit)
            m_texts.erase(m_touched.takeFirst());
    }
    emit textsChanged();
    // Typing on in the session changed last leaves the order as it was, so only the texts are
    // announced.
    if (m_touched != touchedBefore)
        emit touchedChanged();
}

} // namespace quorvel
