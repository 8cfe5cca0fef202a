#!/usr/bin/python3
# An accessibility client, as a screen reader is one: it finds the accessibility bus through the
# session bus and reads every application's tree over and over (each node's name, role, state
# and children), printing "pass N nodes M" after each whole reading, until it is stopped.

import dbus
import dbus.bus

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"


def read(bus, name, path, depth, seen):
    if depth > 80 or (name, path) in seen:
        return 0
    seen.add((name, path))
    node = bus.get_object(name, path, introspect=False)
    try:
        node.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES, timeout=10)
        node.GetRole(dbus_interface=ACCESSIBLE, timeout=10)
        node.GetState(dbus_interface=ACCESSIBLE, timeout=10)
        children = node.GetChildren(dbus_interface=ACCESSIBLE, timeout=10)
    except dbus.DBusException:
        # An object gone between two questions is an answer too.
        return 1
    count = 1
    for child_name, child_path in children:
        count += read(bus, str(child_name), str(child_path), depth + 1, seen)
    return count


def main():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))
    own = bus.get_unique_name()
    passes = 0
    while True:
        seen = set()
        count = 0
        for name in bus.list_names():
            if name.startswith(":") and name != own:
                count += read(bus, str(name), ROOT, 0, seen)
        passes += 1
        print("pass %d nodes %d" % (passes, count), flush=True)


if __name__ == "__main__":
    main()
