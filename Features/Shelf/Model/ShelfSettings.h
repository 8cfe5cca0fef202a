#pragma once

// The session shelf's settings (on/off, menu bar, placement), read from the person's settings,
// and the controller that owns its panels.

#include "Features/System/Model/SettingsStore.h"

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class ShelfSettings : public QObject {
    Q_OBJECT

public:
    static inline const QString onKey = QStringLiteral("quorvel.mac.shelf.on");
    static inline const QString menuBarKey = QStringLiteral("quorvel.mac.shelf.menuBar");
    static inline const QString positionKey = QStringLiteral("quorvel.mac.shelf.position");
    static inline const QString sideKey = QStringLiteral("quorvel.mac.shelf.side");
    static inline const QString alongKey = QStringLiteral("quorvel.mac.shelf.along");
    static inline const QString heightKey = QStringLiteral("quorvel.mac.shelf.height");

    explicit ShelfSettings(SettingsStore *defaults, QObject *parent = nullptr) : QObject(parent), m_defaults(defaults)
    {
        m_isOn = defaults->boolValue(onKey, false);
        m_inMenuBar = defaults->boolValue(menuBarKey, false);
        m_position = defaults->value(positionKey).toString();
        m_side = defaults->value(sideKey).toString();
        bool ok = false;
        const double along = defaults->value(alongKey).toDouble(&ok);
        if (ok)
            m_along = along;
    }

    SettingsStore *defaults() const { return m_defaults; }
    bool isOn() const { return m_isOn; }
    void setOn(bool on)
    {
        m_defaults->setBool(onKey, on);
        if (m_isOn == on)
            return;
        m_isOn = on;
        emit isOnChanged();
    }
    bool inMenuBar() const { return m_inMenuBar; }
    const QString &position() const { return m_position; }
    const QString &side() const { return m_side; }
    std::optional<double> along() const { return m_along; }

signals:
    void isOnChanged();

private:
    SettingsStore *m_defaults;
    bool m_isOn = false;
    bool m_inMenuBar = false;
    QString m_position;
    QString m_side;
    std::optional<double> m_along;
};

class ShelfController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
};

} // namespace quorvel
