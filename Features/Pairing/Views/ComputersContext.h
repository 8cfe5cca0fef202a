#pragma once

// What the computer views (the rail, the add, restyle and pair-phone sheets) read from the
// application and ask of it. The application state lives above the feature views, so it
// hands them this interface (AppComputersContext implements it over Application). changed()
// fires after any value read here changed.

#include "Connection/DaemonDiscovery.h"
#include "Connection/LocalDaemon.h"
#include "Features/Pairing/Model/ComputerStore.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

class MacLink;

class ComputersContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- read --------------------------------------------------------------------------------
    virtual std::vector<QString> computerIds() const = 0;
    virtual std::vector<MacLink *> allLinks() const = 0;
    virtual MacLink *localLink() const = 0;
    virtual MacLink *remoteLink(const QString &computerId) const = 0;
    // The id of the link the window shows.
    virtual std::optional<QString> shownId() const = 0;
    virtual const std::vector<RemoteComputer> &remoteComputers() const = 0;
    virtual QString computerName(const QString &computerId) const = 0;
    virtual ComputerTile::Ink ink(const QString &computerId) const = 0;
    virtual DaemonDiscovery *discovery() const = 0;
    // The keys that show the computer at a place of the rail, when the keymap binds them.
    virtual std::optional<QString> computerShortcut(int index) const = 0;
    // " (keys)" of a command when it is bound, else nothing.
    virtual QString menuHint(const QString &command) const = 0;
    // The local service's control client.
    virtual LocalDaemon localDaemon() const = 0;
    virtual std::optional<PairPhoneSheetDemo> demoPairing() const = 0;

    // ---- ask ---------------------------------------------------------------------------------
    virtual void showComputer(const std::optional<QString> &computerId) = 0;
    virtual void moveComputer(const QString &computerId, int offset) = 0;
    virtual void removeComputer(const QString &computerId) = 0;
    virtual QString addComputer(const PairedDaemon &record) = 0;
    virtual void restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink) = 0;
    virtual void setAddingComputer(bool on) = 0;
    virtual void setPairingPhone(bool on) = 0;
    virtual void setRestylingComputer(const std::optional<QString> &computerId) = 0;

signals:
    void changed();
};

} // namespace quorvel
