// The keyboard feature's views over the application state: the settings page and the shortcut
// sheet (App/AppViews.h).
// Of the application it uses: `keymap()`, `presentation()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/AppViews.h"
#include "Features/Keyboard/Views/KeyboardSettingsView.h"
#include "Features/Keyboard/Views/ShortcutSheet.h"

#include <QAction>
#include <QPointer>

namespace quorvel {

namespace {

QAction *settingsAction(QWidget *from)
{
    const auto actions = from->window()->findChildren<QAction *>();
    for (QAction *a : actions)
        if (a->property("actionId").toString() == QLatin1String("settings"))
            return a;
    return nullptr;
}

} // namespace

QWidget *makeKeyboardSettings(Application *app, QWidget *parent)
{
    return new KeyboardSettingsView(app->keymap(), app->presentation().hasDebugFeatures, parent);
}

QWidget *makeShortcutSheet(Application *app, QWidget *parent)
{
    QPointer<Application> state(app);
    QPointer<QWidget> host(parent);
    auto *sheet = new ShortcutSheet(app->keymap(), app->presentation().hasDebugFeatures, parent);
    QObject::connect(sheet, &ShortcutSheet::closeAsked, app, [state] {
        if (state)
            state->presentation().setShowingShortcuts(false);
    });
    // First close, then open; the sheet may be gone after closing.
    QObject::connect(sheet, &ShortcutSheet::settingsAsked, app, [state, host] {
        if (state)
            state->presentation().setShowingShortcuts(false);
        if (QAction *open = host ? settingsAction(host) : nullptr)
            open->trigger();
    });
    return sheet;
}

} // namespace quorvel
