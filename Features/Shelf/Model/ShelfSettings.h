#pragma once

// The session shelf's settings (on/off, menu bar, placement), read from the person's settings
// once at creation and written back on every assignment, equal or not. Observers hear only of
// a value that changed.

#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Features/System/Model/Setting.h"

#include <QObject>
#include <QString>

namespace quorvel {

namespace settings {
inline const Setting<bool> shelfOn {"quorvel.mac.shelf.on", true};
inline const Setting<bool> shelfInMenuBar {"quorvel.mac.shelf.menuBar", false};
// ShelfPlacement's raw names of the position and the side.
inline const Setting<QString> shelfPosition {"quorvel.mac.shelf.position", QString()};
inline const Setting<QString> shelfSide {"quorvel.mac.shelf.side", QString()};
// Where along its edge the strip sits, 0 (bottom) to 1 (top).
inline const Setting<double> shelfAlong {"quorvel.mac.shelf.along", 0.5};
// Older, read only: "top", "middle" or "bottom" on the edge.
inline const Setting<QString> shelfHeight {"quorvel.mac.shelf.height", QString()};
} // namespace settings

class ShelfSettings : public QObject {
    Q_OBJECT

public:
    explicit ShelfSettings(SettingsStore *defaults, QObject *parent = nullptr);

    SettingsStore *defaults() const { return m_defaults; }

    bool isOn() const { return m_isOn; }
    void setOn(bool on);
    bool inMenuBar() const { return m_inMenuBar; }
    void setInMenuBar(bool value);
    ShelfPlacement::Position position() const { return m_position; }
    void setPosition(ShelfPlacement::Position value);
    ShelfPlacement::Side side() const { return m_side; }
    void setSide(ShelfPlacement::Side value);
    double along() const { return m_along; }
    void setAlong(double value);

    ShelfPlacement::Settings placement() const { return {m_position, m_side, m_along}; }

    // The `along` an older height word stands for; none for any other text.
    static std::optional<double> alongForHeight(const QString &height);

signals:
    void isOnChanged();
    void inMenuBarChanged();
    void positionChanged();
    void sideChanged();
    void alongChanged();

private:
    SettingsStore *m_defaults;
    bool m_isOn = true;
    bool m_inMenuBar = false;
    ShelfPlacement::Position m_position = ShelfPlacement::Position::edge;
    ShelfPlacement::Side m_side = ShelfPlacement::Side::right;
    double m_along = 0.5;
};

} // namespace quorvel
