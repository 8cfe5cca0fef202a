#pragma once

// One session the typed thread's agent offers when it asks which session is meant: its state
// dot, its title and, when the computer knows the session, its folder. A click answers with
// the title, as if the person had typed it. The shelf offers the same choices.

#include "Protocol/HighlightRecords.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QAbstractButton>

#include <optional>

namespace quorvel {

namespace ui {
class Dot;
}

class CommandCenterChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    CommandCenterChoiceButton(CommandCenterChoice choice, std::optional<Session> live, QWidget *parent = nullptr);

    const CommandCenterChoice &choice() const { return m_choice; }
    // The live session's colour when known, else the offered status's.
    static ui::ThemedColor dotColor(const CommandCenterChoice &choice, const std::optional<Session> &live);
    static bool dotHollow(const std::optional<Session> &live) { return live && live->hasBackgroundWork(); }
    // "Home" for the home folder, else the folder's last piece; none for an unknown session.
    static std::optional<QString> folderLine(const std::optional<Session> &live);

    ui::Dot *dot() const { return m_dot; }

signals:
    // A click, with the choice's title.
    void chosen(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CommandCenterChoice m_choice;
    ui::Dot *m_dot;
};

} // namespace quorvel
