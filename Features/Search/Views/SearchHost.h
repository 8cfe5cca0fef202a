#pragma once

// What the search palette needs of the application: the shown computer's link, the palette's
// actions (built anew from the application's state), running one, opening a row, and closing
// the palette. The palette sits below the application layer, so the application implements
// it (App/SearchViews.cpp) and tests may give their own.

#include "Features/Search/Model/SearchResults.h"

#include <QObject>

namespace quorvel {

class MacLink;

class SearchHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MacLink *shownLink() const = 0;
    // The shown link's sessions as the sidebar lists them: a toolbox terminal's session stays
    // with its tab, not among the sessions.
    virtual std::vector<Session> listedSessions(const std::vector<Session> &sessions) const = 0;
    virtual std::vector<SearchResults::Command> actions() const = 0;
    // Called after the palette has closed.
    virtual void run(const SearchResults::Command &command) = 0;
    virtual void openItem(const SearchResults::Item &item, bool resume) = 0;
    virtual bool isOpen() const = 0;
    // A working session's design word ("Planning", "Designing", "Building"), if any.
    virtual std::optional<QString> designWord(const Session &session) const = 0;
    virtual void close() = 0;

signals:
    // The shown link or the state the actions read changed.
    void changed();
};

} // namespace quorvel
