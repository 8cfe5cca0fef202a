#include "App/SettingsWindow.h"

#include "App/AppState.h"
#include "App/Placeholder.h"
#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "UI/Icons.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace quorvel {

SettingsWindow::SettingsWindow(AppState *app, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setIconSize(QSize(16, 16));
    layout->addWidget(m_tabs);

    using ui::Iconoir;
    m_tabs->addTab(new Placeholder(QStringLiteral("KeyboardSettingsView"), m_tabs), ui::icons::icon(Iconoir::keyCommand, 16),
                   QStringLiteral("Keyboard"));
    m_tabs->addTab(new Placeholder(QStringLiteral("ShelfSettingsView"), m_tabs), ui::icons::icon(Iconoir::moreVert, 16),
                   QStringLiteral("Session Shelf"));
    m_tabs->addTab(new Placeholder(QStringLiteral("SharingSettingsView"), m_tabs), ui::icons::icon(Iconoir::globe, 16),
                   QStringLiteral("Sharing"));

    // The Sidebar page is one stored switch that the sidebar reads as well.
    auto *sidebarPage = new SidebarSettingsView(m_tabs);
    m_showsTools = sidebarPage->toggle();
    m_tabs->addTab(sidebarPage, ui::icons::icon(Iconoir::sidebarExpand, 16), QStringLiteral("Sidebar"));
    m_tabs->setCurrentIndex(0);
    resize(640, 480);
    Q_UNUSED(app);
}

} // namespace quorvel
