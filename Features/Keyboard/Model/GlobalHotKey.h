#pragma once

// A key combination that works while another application has the keyboard. Made empty; the
// shelf registers it at start.

#include <QObject>

#include <functional>

namespace quorvel {

class GlobalHotKey : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isRegistered() const { return m_registered; }
    std::function<void()> pressed = [] {};

protected:
    bool m_registered = false;
};

} // namespace quorvel
