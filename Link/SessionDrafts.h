#pragma once

// Each session's unsent composer text while the application runs, for one computer. Every
// composer of a session reads and writes the same draft, so typing in one shows in the other.
// Only the 100 sessions whose text changed most recently keep theirs. Nothing goes to disk.

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

namespace quorvel {

class SessionDrafts : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kLimit = 100;

    explicit SessionDrafts(QObject *parent = nullptr) : QObject(parent) {}

    // Only non-empty texts are held.
    const std::map<QString, QString> &texts() const { return m_texts; }
    // Ids with a draft, oldest change first.
    const QStringList &touched() const { return m_touched; }

    QString text(const QString &sessionId) const;
    // The same text does nothing; an empty one removes the draft.
    void set(const QString &text, const QString &sessionId);

signals:
    void textsChanged();
    void touchedChanged();

private:
    std::map<QString, QString> m_texts;
    QStringList m_touched;
};

} // namespace quorvel
