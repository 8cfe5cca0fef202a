#pragma once

// The session shelf's settings (on/off, menu bar, placement), read from the person's settings
// once at creation and written back on every assignment, equal or not. Observers hear only of
// a value that changed.

#include "Features/Shelf/Model/ShelfPlacement.h"
#include "Features/System/Model/SettingsStore.h"

#include <QObject>
#include <QString>

namespace quorvel {

class ShelfSettings : public QObject {
    Q_OBJECT

public:
    static inline const QString onKey = QStringLiteral("quorvel.mac.shelf.on");
    static inline const QString menuBarKey = QStringLiteral("quorvel.mac.shelf.menuBar");
    static inline const QString positionKey = QStringLiteral("quorvel.mac.shelf.position");
    static inline const QString sideKey = QStringLiteral("quorvel.mac.shelf.side");
    static inline const QString alongKey = QStringLiteral("quorvel.mac.shelf.along");
    // Older, read only: "top", "middle" or "bottom" on the edge.
    static inline const QString heightKey = QStringLiteral("quorvel.mac.shelf.height");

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
