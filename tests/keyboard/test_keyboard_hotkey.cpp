// The global hot key against a private X server: grabs on the root window, presses from
// xdotool (XTEST), and a second X client that competes for the same keys.

#include "Features/Keyboard/Model/GlobalHotKey.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "tests/support/TestSupport.h"

#include "Xvfb.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

using namespace quorvel;

namespace {

test::Xvfb *server = nullptr;

KeyCombo combo(const char *text) { return *KeyCombo::fromText(QString::fromLatin1(text)); }

xcb_connection_t *ownConnection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// Every event the server sent before this call has been handled once it returns: the reply
// of a round trip comes after them.
void settle()
{
    xcb_connection_t *c = ownConnection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Another client of the same server, as another application would be.
class OtherClient {
public:
    OtherClient() : m_c(xcb_connect(server->display().toLatin1().constData(), nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_c); }
    bool connected() const { return !xcb_connection_has_error(m_c); }
    // Grabs X key code `keycode` with Ctrl+Alt; true when the server granted it.
    bool grab(quint8 keycode)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const auto cookie = xcb_grab_key_checked(m_c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_c, cookie);
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *m_c;
};

// X key codes of the us map that Xvfb starts with.
constexpr quint8 kS = 39, kG = 42;

} // namespace

class TestKeyboardHotKey : public QObject {
    Q_OBJECT

private slots:
    void pressFiresOnceAlsoWithNumLock()
    {
        GlobalHotKey key;
        int presses = 0;
        key.pressed = [&] { ++presses; };
        QVERIFY(key.registerCombo(combo("opt+cmd+s")));
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        QTRY_COMPARE(presses, 1);
        settle();
        QCOMPARE(presses, 1);
        QVERIFY(key.pressTime() != 0);

        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        QTRY_COMPARE(presses, 2);
        settle();
        QCOMPARE(presses, 2);
    }

    void registeringAgainReleasesTheOldCombo()
    {
        GlobalHotKey key;
        int presses = 0;
        key.pressed = [&] { ++presses; };
        QVERIFY(key.registerCombo(combo("opt+cmd+s")));
        QVERIFY(key.registerCombo(combo("opt+cmd+g")));
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        settle();
        QCOMPARE(presses, 0);
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+g")}));
        QTRY_COMPARE(presses, 1);
        OtherClient other;
        QVERIFY(other.connected());
        QVERIFY(other.grab(kS));
        QVERIFY(!other.grab(kG));
    }

    void comboAnotherClientHoldsIsRefused()
    {
        OtherClient other;
        QVERIFY(other.grab(kG));
        GlobalHotKey key;
        QVERIFY(!key.registerCombo(combo("opt+cmd+g")));
        QVERIFY(!key.isRegistered());
    }

    void noShortcutUngrabs()
    {
        GlobalHotKey key;
        int presses = 0;
        key.pressed = [&] { ++presses; };
        QVERIFY(key.registerCombo(combo("opt+cmd+s")));
        QVERIFY(!key.registerCombo(std::nullopt));
        QVERIFY(!key.isRegistered());
        OtherClient other;
        QVERIFY(other.grab(kS));
    }

    // The shelf's key follows the keymap: a new combo moves the grab, no shortcut ungrabs it,
    // and another action's change leaves it alone.
    void followsTheKeymap()
    {
        const auto catalog = KeymapCatalog::decode(test::jq(
            "{'version': 1, 'sections': [{'id': 'talk', 'title': 'Talk', 'note': ''}],"
            " 'actions': [{'id': 'shelf.toggle', 'title': 'Open Session Shelf', 'section': 'talk', 'mac': 'opt+cmd+s'},"
            "  {'id': 'talk.toggle', 'title': 'Talk', 'section': 'talk', 'mac': 'opt+cmd+t'}]}"));
        QVERIFY(catalog);
        KeymapSettings keys(*catalog);
        GlobalHotKey key;
        int presses = 0;
        key.pressed = [&] { ++presses; };
        key.follow(&keys, QStringLiteral("shelf.toggle"));
        QVERIFY(key.isRegistered());
        QVERIFY(server->xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        QTRY_COMPARE(presses, 1);

        keys.set(combo("opt+cmd+g"), QStringLiteral("shelf.toggle"));
        {
            OtherClient other;
            QVERIFY(other.grab(kS));
            QVERIFY(!other.grab(kG));
        }
        keys.set(combo("opt+cmd+y"), QStringLiteral("talk.toggle"));
        QVERIFY(key.isRegistered());
        keys.set(std::nullopt, QStringLiteral("shelf.toggle"));
        QVERIFY(!key.isRegistered());
        OtherClient other;
        QVERIFY(other.grab(kG));
    }

    void keysWithoutACodeAreNotGrabbed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << "opt+cmd+digits";
        QTest::newRow("e acute") << QString::fromUtf8("opt+cmd+é");
    }

    void keysWithoutACodeAreNotGrabbed()
    {
        QFETCH(QString, text);
        GlobalHotKey key;
        QVERIFY(key.registerCombo(combo("opt+cmd+s")));
        QVERIFY(!key.registerCombo(KeyCombo::fromText(text)));
        OtherClient other;
        QVERIFY(other.grab(kS)); // the old grab went first
    }
};

int main(int argc, char **argv)
{
    test::Xvfb xvfb;
    if (!xvfb.start())
        qFatal("Xvfb did not start");
    xvfb.useInThisProcess();
    server = &xvfb;
    QGuiApplication app(argc, argv);
    TestKeyboardHotKey test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keyboard_hotkey.moc"
