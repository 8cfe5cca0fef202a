#pragma once

// The plan-file client of one computer: the latest plan file of every followed session, the
// person's edits sent back, and why the service refused an edit.

#include "Link/LinkClient.h"
#include "Protocol/PlanRecords.h"

#include <QString>

#include <map>
#include <optional>
#include <set>

namespace quorvel {

// A session's plan as kept: the file, and the plan's full length when its text was cut short
// on the way in (LinkBudget::capText).
struct KeptPlan : PlanFile {
    std::optional<qint64> cutFrom;
};

qint64 heapBytes(const KeptPlan &plan);
template <>
inline constexpr bool held::kCountsFields<KeptPlan> = true;

class MacPlans : public LinkClient {
    Q_OBJECT

public:
    // The longest plan text sent in one write, in user-perceived characters.
    static constexpr qsizetype maxWriteCharacters = 200000;
    // The session's refusal when a plan is longer than that: nothing is sent.
    static constexpr const char *kTooLong = "This plan is over 200,000 characters, so it was not saved.";
    // The session's refusal when the plan kept here was cut short (LinkBudget::capText).
    static constexpr const char *kTooLongToEdit = "This plan is too long to edit here, so it was not saved.";

    explicit MacPlans(QObject *parent = nullptr);

    // Every welcome: when offered, every followed session is subscribed again.
    void setOffered(bool offered);

    const std::map<QString, KeptPlan> &files() const { return m_files.all(); }
    const std::map<QString, QString> &refusals() const { return m_refusals; }
    // The plan's full length when the one kept here was cut short (LinkBudget::capText): it is
    // then read-only here, and nothing is written, copied or built from it.
    std::optional<qint64> cutLength(const QString &sessionId) const;

    void follow(const QString &sessionId);
    void unfollow(const QString &sessionId);
    void write(const QString &text, const QString &sessionId);

    void received(const PlanFile &file);
    void forget(const QString &sessionId);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // Its plan goes with it.
    void sessionGone(const QString &sessionId) override;

signals:
    void filesChanged();
    void refusalsChanged();

protected:
    void dropConnectionState() override;

private:
    bool removeRefusal(const QString &sessionId);
    // Forgets the session's plan and what it was charged; true when one was kept.
    bool dropFile(const QString &sessionId);

    HeldStore<QString, KeptPlan>::Rules fileRules();

    HeldStore<QString, KeptPlan> m_files {sharedBudget(), fileRules()};
    std::map<QString, QString> m_refusals;
    std::map<QString, int> m_followers;
    std::map<QString, QString> m_writing;
};

} // namespace quorvel
