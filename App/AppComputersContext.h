/*
 * Declares the adapter through which the computer sheets read the application's computers and ask
 * for changes to them. It implements the ComputersContext interface, so the views depend on that
 * and not on the application. The queries are const; the calls that change something are not. What
 * it works on is held by reference, so it must not be used once the application's own objects are
 * gone.
 */
#pragma once

// The computer views' window onto the application state, and the makers of their sheets.
// Of the application it uses: `computers()`, `keymap()`, `links()`, `presentation()`, `runtime()`.

#include "Features/Pairing/Views/ComputersContext.h"

namespace quorvel {

class Application;
class ComputersController;
class KeymapSettings;
class Links;
class Presentation;
class Runtime;

class AppComputersContext final : public ComputersContext {
    Q_OBJECT

public:
    explicit AppComputersContext(Application *app, QObject *parent = nullptr);

    std::vector<QString> computerIds() const override;
    std::vector<MacLink *> allLinks() const override;
    MacLink *localLink() const override;
    MacLink *remoteLink(const QString &computerId) const override;
    std::optional<QString> shownId() const override;
    const std::vector<RemoteComputer> &remoteComputers() const override;
    QString computerName(const QString &computerId) const override;
    ComputerTile::Ink ink(const QString &computerId) const override;
    DaemonDiscovery *discovery() const override;
    std::optional<QString> computerShortcut(int index) const override;
    QString menuHint(const QString &command) const override;
    LocalDaemon localDaemon() const override;
    std::optional<PairPhoneSheetDemo> demoPairing() const override;

    void showComputer(const std::optional<QString> &computerId) override;
    void moveComputer(const QString &computerId, int offset) override;
    void removeComputer(const QString &computerId) override;
    QString addComputer(const PairedDaemon &record) override;
    void restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink) override;
    void setAddingComputer(bool on) override;
    void setPairingPhone(bool on) override;
    void setRestylingComputer(const std::optional<QString> &computerId) override;

private:
    // References, so the constructor has to bind all five in its initializer list and none can be
    // swapped or empty later; the objects behind them stay owned elsewhere.
    Links &m_links;
    Presentation &m_presentation;
    Runtime &m_runtime;
    KeymapSettings &m_keymap;
    ComputersController &m_computers;
};

} // namespace quorvel
