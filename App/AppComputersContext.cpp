#include "App/AppComputersContext.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/ComputersController.h"
#include "App/AppViews.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Features/Pairing/Views/ComputerStyleForm.h"
#include "Features/Pairing/Views/PairPhoneSheet.h"
#include "Link/MacLink.h"

namespace quorvel {

AppComputersContext::AppComputersContext(Application *app, QObject *parent) : ComputersContext(parent), m_app(app)
{
    for (auto signal : {&Links::remoteComputersChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged,
                        &Links::localLinkChanged})
        connect(&app->links(), signal, this, &ComputersContext::changed);
}

std::vector<QString> AppComputersContext::computerIds() const { return m_app->links().computerIds(); }
std::vector<MacLink *> AppComputersContext::allLinks() const { return m_app->links().allLinks(); }
MacLink *AppComputersContext::localLink() const { return m_app->links().localLink(); }
MacLink *AppComputersContext::remoteLink(const QString &computerId) const { return m_app->computers()->remoteLink(computerId); }

std::optional<QString> AppComputersContext::shownId() const
{
    MacLink *shown = m_app->links().shownLink();
    return shown ? std::optional<QString>(shown->id()) : std::nullopt;
}

const std::vector<RemoteComputer> &AppComputersContext::remoteComputers() const { return m_app->links().remoteComputers(); }
QString AppComputersContext::computerName(const QString &computerId) const { return m_app->computers()->computerName(computerId); }
ComputerTile::Ink AppComputersContext::ink(const QString &computerId) const { return m_app->computers()->ink(computerId); }
DaemonDiscovery *AppComputersContext::discovery() const { return m_app->computers()->discovery(); }
std::optional<QString> AppComputersContext::computerShortcut(int index) const { return m_app->keymap()->computerShortcut(index); }
QString AppComputersContext::menuHint(const QString &command) const { return m_app->keymap()->menuHint(command); }
LocalDaemon AppComputersContext::localDaemon() const { return m_app->runtime().daemon(); }
std::optional<PairPhoneSheetDemo> AppComputersContext::demoPairing() const { return m_app->presentation().demoPairing(); }

void AppComputersContext::showComputer(const std::optional<QString> &computerId) { m_app->computers()->showComputer(computerId); }
void AppComputersContext::moveComputer(const QString &computerId, int offset) { m_app->computers()->moveComputer(computerId, offset); }
void AppComputersContext::removeComputer(const QString &computerId) { m_app->computers()->removeComputer(computerId); }
QString AppComputersContext::addComputer(const PairedDaemon &record) { return m_app->computers()->addComputer(record).daemon.id; }

void AppComputersContext::restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink)
{
    m_app->computers()->restyleComputer(computerId, nickname, ink);
}

void AppComputersContext::setAddingComputer(bool on) { m_app->presentation().setAddingComputer(on); }
void AppComputersContext::setPairingPhone(bool on) { m_app->presentation().setPairingPhone(on); }
void AppComputersContext::setRestylingComputer(const std::optional<QString> &computerId) { m_app->presentation().setRestylingComputer(computerId); }

QWidget *makeAddComputerSheet(ComputersContext *sheets, QWidget *parent)
{
    return new AddComputerSheet(sheets, true, parent);
}

QWidget *makeComputerRestyleSheet(Application *app, ComputersContext *sheets, QWidget *parent)
{
    return makeRestyleComputerSheet(sheets, app->presentation().restylingComputer().value_or(QString()),
                                    [app] { app->presentation().setRestylingComputer(std::nullopt); }, parent);
}

QWidget *makePairPhoneSheet(Application *app, QWidget *parent)
{
    MacLink *local = app->links().localLink();
    const QString name = local ? local->daemon().name : QStringLiteral("this computer");
    auto *sheet = new PairPhoneSheet(name, app->runtime().daemon(), app->presentation().demoPairing(), parent);
    QObject::connect(sheet, &PairPhoneSheet::dismissed, app, [app] { app->presentation().setPairingPhone(false); });
    return sheet;
}

} // namespace quorvel
