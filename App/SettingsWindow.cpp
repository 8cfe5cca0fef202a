// Of the application it uses nothing itself: it hands it to the views it makes.

#include "App/SettingsWindow.h"

#include "App/Application.h"
#include "App/AppViews.h"
#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "UI/Controls/TabStrip.h"
#include "UI/Icons.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace quorvel {

SettingsWindow::SettingsWindow(Application *app, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new ui::TabView(QStringLiteral("Settings"), this);
    layout->addWidget(m_tabs);

    using ui::Iconoir;
    const auto page = [&](const MakeView &make, Iconoir icon, const QString &title) {
        m_tabs->addTab(make(app, m_tabs), icon, title);
    };
    page(makeKeyboardSettings, Iconoir::keyCommand, QStringLiteral("Keyboard"));
    page(makeShelfSettings, Iconoir::moreVert, QStringLiteral("Session Shelf"));
    page(makeSharingSettings, Iconoir::globe, QStringLiteral("Sharing"));

    // The Sidebar page is one stored switch that the sidebar reads as well.
    auto *sidebarPage = new SidebarSettingsView(m_tabs);
    m_showsTools = sidebarPage->toggle();
    m_tabs->addTab(sidebarPage, Iconoir::sidebarExpand, QStringLiteral("Sidebar"));
    m_tabs->setCurrentIndex(0);
    resize(640, 480);
    // Escape closes the window, as Close does; a key being recorded claims it first.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

} // namespace quorvel
