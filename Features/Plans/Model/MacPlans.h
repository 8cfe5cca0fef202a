#pragma once

// The plan-file client of one computer: the latest plan file of every followed session, the
// person's edits sent back, and why the service refused an edit.

#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/PlanRecords.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace quorvel {

class MacPlans : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered WRITE setOffered NOTIFY isOfferedChanged)

public:
    // The longest plan text sent in one write, in user-perceived characters.
    static constexpr qsizetype maxWriteCharacters = 200000;
    // The session's refusal when a plan is longer than that: nothing is sent.
    static constexpr const char *kTooLong = "This plan is over 200,000 characters, so it was not saved.";

    explicit MacPlans(QObject *parent = nullptr);
    // Offered, holding the given files by session; sends nothing.
    static MacPlans *demo(const std::vector<PlanFile> &files, QObject *parent = nullptr);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };

    bool isOffered() const { return m_offered; }
    // Every welcome: when offered, every followed session is subscribed again.
    void setOffered(bool offered);
    bool isDemo() const { return m_demo; }

    const std::map<QString, PlanFile> &files() const { return m_files; }
    const std::map<QString, QString> &refusals() const { return m_refusals; }

    void follow(const QString &sessionId);
    void unfollow(const QString &sessionId);
    void write(const QString &text, const QString &sessionId);

    void received(const PlanFile &file);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;
    void forget(const QString &sessionId);

signals:
    void isOfferedChanged();
    void filesChanged();
    void refusalsChanged();

private:
    bool removeRefusal(const QString &sessionId);

    bool m_offered = false;
    std::map<QString, PlanFile> m_files;
    std::map<QString, QString> m_refusals;
    std::map<QString, int> m_followers;
    qint64 m_writes = 0;
    std::map<QString, QString> m_writing;
    bool m_demo = false;
};

} // namespace quorvel
