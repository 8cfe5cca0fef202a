#pragma once

// One session the typed thread's agent offers when it asks which session is meant: its state
// dot, its title and, when the computer knows the session, its folder. A click answers with
// the title, as if the person had typed it. The shelf offers the same choices.

#include "Protocol/HighlightRecords.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace quorvel {

namespace ui {
class Dot;
}

class CommandCenterChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    CommandCenterChoiceButton(CommandCenterChoice choice, std::optional<Session> live, std::function<void(const QString &)> choose,
                              QWidget *parent = nullptr);

    const CommandCenterChoice &choice() const { return m_choice; }
    // The live session's colour when known, else the offered status's.
    static ui::ThemedColor dotColor(const CommandCenterChoice &choice, const std::optional<Session> &live);
    static bool dotHollow(const std::optional<Session> &live) { return live && live->hasBackgroundWork(); }
    // "Home" for the home folder, else the folder's last piece; none for an unknown session.
    static std::optional<QString> folderLine(const std::optional<Session> &live);

    ui::Dot *dot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommandCenterChoice m_choice;
    std::function<void(const QString &)> m_choose;
    ui::Dot *m_dot;
};

} // namespace quorvel
