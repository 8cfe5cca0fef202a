// Of the application it uses: `computers()`, `keymap()`, `links()`, `presentation()`, `runtime()`.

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

// Keymap and computers are dereferenced here and must exist before this context. The four link
// signals all become one `changed`; nothing from the presentation, the runtime or the keymap is
// relayed.
AppComputersContext::AppComputersContext(Application *app, QObject *parent)
    : ComputersContext(parent), m_links(app->links()), m_presentation(app->presentation()), m_runtime(app->runtime()),
      m_keymap(*app->keymap()), m_computers(*app->computers())
{
    for (auto signal : {&Links::remoteComputersChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged,
                        &Links::localLinkChanged})
        connect(&m_links, signal, this, &ComputersContext::changed);
}

std::vector<QString> AppComputersContext::computerIds() const { return m_links.computerIds(); }
std::vector<MacLink *> AppComputersContext::allLinks() const { return m_links.allLinks(); }
MacLink *AppComputersContext::localLink() const { return m_links.localLink(); }
// Lookups by id go through the computers controller, whereas the lists and the local link come
// straight from `Links`.
MacLink *AppComputersContext::remoteLink(const QString &computerId) const { return m_computers.remoteLink(computerId); }

// No shown link gives an empty optional, so callers need not deal with a null link.
std::optional<QString> AppComputersContext::shownId() const
{
    MacLink *shown = m_links.shownLink();
    return shown ? std::optional<QString>(shown->id()) : std::nullopt;
}

// Returns a reference to the list held by `Links`, not a copy. Copy it before calling something
// that may change the computers, such as `removeComputer`.
const std::vector<RemoteComputer> &AppComputersContext::remoteComputers() const { return m_links.remoteComputers(); }
QString AppComputersContext::computerName(const QString &computerId) const { return m_computers.computerName(computerId); }
ComputerTile::Ink AppComputersContext::ink(const QString &computerId) const { return m_computers.ink(computerId); }
DaemonDiscovery *AppComputersContext::discovery() const { return m_computers.discovery(); }
std::optional<QString> AppComputersContext::computerShortcut(int index) const { return m_keymap.computerShortcut(index); }
QString AppComputersContext::menuHint(const QString &command) const { return m_keymap.menuHint(command); }
LocalDaemon AppComputersContext::localDaemon() const { return m_runtime.daemon(); }
std::optional<PairPhoneSheetDemo> AppComputersContext::demoPairing() const { return m_presentation.demoPairing(); }

// An empty optional is passed on as it is; the controller decides what to show then.
void AppComputersContext::showComputer(const std::optional<QString> &computerId) { m_computers.showComputer(computerId); }
void AppComputersContext::moveComputer(const QString &computerId, int offset) { m_computers.moveComputer(computerId, offset); }
void AppComputersContext::removeComputer(const QString &computerId) { m_computers.removeComputer(computerId); }
// The id is read from the record the controller gives back, not from the one passed in.
QString AppComputersContext::addComputer(const PairedDaemon &record) { return m_computers.addComputer(record).daemon.id; }

void AppComputersContext::restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink)
{
    m_computers.restyleComputer(computerId, nickname, ink);
}

// These setters only change the presentation's state. The sheets themselves are built by the
// functions below.
void AppComputersContext::setAddingComputer(bool on) { m_presentation.setAddingComputer(on); }
void AppComputersContext::setPairingPhone(bool on) { m_presentation.setPairingPhone(on); }
void AppComputersContext::setRestylingComputer(const std::optional<QString> &computerId) { m_presentation.setRestylingComputer(computerId); }

QWidget *makeAddComputerSheet(ComputersContext *sheets, QWidget *parent)
{
    return new AddComputerSheet(sheets, true, parent);
}

QWidget *makeComputerRestyleSheet(Application *app, ComputersContext *sheets, QWidget *parent)
{
    // The computer's id is read once, while the sheet is being made, so a later change of
    // `restylingComputer` does not reach an open sheet. With none set the id is empty.
    return makeRestyleComputerSheet(sheets, app->presentation().restylingComputer().value_or(QString()),
                                    [app] { app->presentation().setRestylingComputer(std::nullopt); }, parent);
}

QWidget *makePairPhoneSheet(Application *app, QWidget *parent)
{
    MacLink *local = app->links().localLink();
    // Without a local link there is no daemon name to show, and this wording stands in for it.
    const QString name = local ? local->daemon().name : QStringLiteral("this computer");
    // The name, the daemon and the demo pairing are read once here, so a sheet already open is not
    // updated from this function.
    auto *sheet = new PairPhoneSheet(name, app->runtime().daemon(), app->presentation().demoPairing(), parent);
    // Dismissing the sheet resets the presentation's flag; nothing here deletes the sheet. With
    // `app` as the context object, the connection ends if the application is destroyed first.
    QObject::connect(sheet, &PairPhoneSheet::dismissed, app, [app] { app->presentation().setPairingPhone(false); });
    return sheet;
}

} // namespace quorvel
