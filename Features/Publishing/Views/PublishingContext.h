#pragma once

// What the publishing views need of the application: this computer's own publishing and
// comments clients (whatever computer the window shows), whether another computer is shown,
// and which group's publish popover is open. The application implements it over its state
// (AppPublishingContext.h); tests hand in the clients of a link they made.

#include "Features/Comments/Model/MacComments.h"
#include "Features/Publishing/Model/MacPublishing.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>

namespace quorvel {

class PublishingContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual MacPublishing *publishing() const = 0;
    virtual MacComments *comments() const = 0;
    virtual bool showsOtherComputer() const = 0;
    virtual std::optional<QString> popoverGroup() const = 0;
    virtual void setPopoverGroup(const std::optional<QString> &group) = 0;
    // The name a canvas link's canvas goes by in the window (its tab's name), when its folder
    // is on this computer; none for a plan, or a canvas this computer does not hold.
    virtual std::optional<QString> canvasName(const PublishedLink &link) const = 0;

signals:
    // The clients, the shown computer or the open popover changed.
    void changed();
};

// A context over clients given once.
class FixedPublishingContext final : public PublishingContext {
public:
    FixedPublishingContext(MacPublishing *publishing, MacComments *comments, QObject *parent = nullptr)
        : PublishingContext(parent), m_publishing(publishing), m_comments(comments)
    {
    }
    MacPublishing *publishing() const override { return m_publishing; }
    MacComments *comments() const override { return m_comments; }
    bool showsOtherComputer() const override { return m_other; }
    void setShowsOtherComputer(bool other)
    {
        m_other = other;
        emit changed();
    }
    std::optional<QString> popoverGroup() const override { return m_group; }
    // The canvas names given, by link token.
    std::optional<QString> canvasName(const PublishedLink &link) const override
    {
        const auto it = m_canvasNames.find(link.token);
        return it != m_canvasNames.end() ? std::optional(it->second) : std::nullopt;
    }
    void setCanvasNames(std::map<QString, QString> names)
    {
        m_canvasNames = std::move(names);
        emit changed();
    }
    void setPopoverGroup(const std::optional<QString> &group) override
    {
        if (group == m_group)
            return;
        m_group = group;
        emit changed();
    }

private:
    QPointer<MacPublishing> m_publishing;
    QPointer<MacComments> m_comments;
    bool m_other = false;
    std::optional<QString> m_group;
    std::map<QString, QString> m_canvasNames;
};

} // namespace quorvel
