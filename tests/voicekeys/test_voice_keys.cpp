#include "LinkClients/FeatureClients.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"
#include "tests/link/LinkPeers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Waits for a request's answer; the sentence, or "ok".
template <class T>
QString answerOf(QFuture<FeatureResult<T>> future, int ms = 10000)
{
    // Waiting runs the event loop, which the link needs to receive the answer. Without this check
    // `result()` would block the very thread that has to deliver it, and the case would hang
    // instead of failing on "(no answer)".
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, ms))
        return QStringLiteral("(no answer)");
    return future.result().ok() ? QStringLiteral("ok") : future.result().sentence();
}

// A key file as the person left it beside the pairing record.
QString keyFile(const QTemporaryDir &folder, const char *name, const char *text)
{
    // The file is closed when the function returns, so its text is written out before the caller
    // uses the path. The path is returned even when opening failed, which is why the callers check
    // that the file exists.
    QFile file(folder.filePath(QString::fromLatin1(name)));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return file.fileName();
}

// The connected flag is taken at the moment of the call, so each hand-over pass builds its link
// entry anew.
VoiceKeyLink keyLink(MacLink &link)
{
    return {link.id(), link.daemon().name, link.isConnected(), link.client<MacVoiceKeys>()};
}

// A client as a link wires it, for the rules over several computers.
struct Computer {
    MacVoiceKeys keys;
    QString name;
    bool connected = true;
    std::vector<ClientFrame> sent;

    Computer(QString n, bool isConnected, bool offered, std::optional<QString> keyHint) : name(std::move(n)), connected(isConnected)
    {
        // These callbacks hold `this`, so a Computer has to stay where it was built: in a copy
        // they would still read and write the first object.
        keys.send = [this](const ClientFrame &f) { sent.push_back(f); };
        keys.isConnected = [this] { return connected; };
        keys.mac = [this] { return name; };
        keys.mayCarryKey = [] { return true; };
        if (offered) {
            keys.setOffered(true);
            // `keyHint` decides the role of this computer: with a hint it holds an OpenAI key,
            // with none it could keep one but has none yet. Without `offered` no list is received
            // at all, which is a third state.
            keys.received(std::vector {VoiceProviderInfo {QStringLiteral("openai"), QStringLiteral("OpenAI"), {QStringLiteral("talk")}, keyHint}});
        }
        // Drops whatever the set-up sent, so that the cases count just the frames they cause
        // themselves.
        sent.clear();
    }
    // `connected` is copied into the entry, so a change to it shows up in a new `link()` and not
    // in one taken earlier. The client is passed by pointer, and its later changes do show.
    VoiceKeyLink link() { return {name.toLower(), name, connected, &keys}; }
};

} // namespace

class TestVoiceKeys : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made in `init` and dropped in `cleanup`. A case that needs other arguments calls
    // `startService` again, which replaces the running one.
    std::unique_ptr<Standin> m_standin;
    ManualClock m_clock;

    bool startService(const QStringList &extraArgs = {})
    {
        m_standin = std::make_unique<Standin>(m_dir.path());
        Standin::Setup setup;
        // The id, name and token have to agree with those in `record()`, which describes this
        // service to the link.
        setup.script = QJsonDocument(QJsonObject {{"daemon", QJsonObject {{"name", "Studio"}, {"id", "studio"}, {"voice", 1}}},
                                                  {"tokens", QJsonArray {"dev-token"}}})
                           .toJson(QJsonDocument::Compact);
        setup.extraArgs = extraArgs;
        return m_standin->start(setup);
    }
    // The port and the public key are read from the running service, so this must come after
    // `startService`. Without `sealed` the record carries no key and the link has no sealed
    // channel.
    PairedDaemon record(bool sealed = true) const
    {
        PairedDaemon d;
        d.id = QStringLiteral("studio");
        d.name = QStringLiteral("Studio");
        d.host = QStringLiteral("127.0.0.1");
        d.port = m_standin->wsPort();
        d.token = QStringLiteral("dev-token");
        if (sealed) {
            d.key = m_standin->publicKeyBase64();
            d.e2e = true;
        }
        return d;
    }
    std::unique_ptr<MacLink> connectedLink(bool sealed = true)
    {
        auto link = std::unique_ptr<MacLink>(makeLink(record(sealed), &m_clock));
        link->setConnectionTimings(fastTimings());
        link->connect();
        // Being connected is not enough: the provider list is waited for separately, and the cases
        // look providers up without waiting again. A null result stands for either wait failing;
        // the callers check it, since QVERIFY cannot be used in a function that returns a value.
        if (!waitConnected(*link) || !QTest::qWaitFor([&] { return link->client<MacVoiceKeys>()->providers().has_value(); }, 10000))
            return nullptr;
        return link;
    }
    // Gives the frames of one type that the service has received so far. The log is not emptied by
    // reading, so counts in a case add up.
    QJsonArray received(const QString &type)
    {
        QJsonArray out;
        for (const QJsonValue &v : m_standin->control("GET", QStringLiteral("/test/received")).body.value("frames").toArray())
            if (v.toObject().value("type").toString() == type)
                out.append(v);
        return out;
    }
    // Where the service keeps a provider's key, inside the folder shared by all cases.
    QString keptKeyFile(const QString &provider) const { return m_dir.path() + QStringLiteral("/state/voice-%1.key").arg(provider); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // A key left by an earlier case would be there when the service starts, and the cases that
        // begin without a key would fail. So the files go first, for the two providers used here.
        QFile::remove(keptKeyFile(QStringLiteral("openai")));
        QFile::remove(keptKeyFile(QStringLiteral("gemini")));
        QVERIFY(startService());
    }
    void cleanup() { m_standin.reset(); }

    // ---- one computer, through its link ------------------------------------------------

    void keysAreKeptOwnerOnlyAndTokensMintedFromThem()
    {
        auto link = connectedLink();
        QVERIFY(link);
        MacVoiceKeys &keys = *link->client<MacVoiceKeys>();
        QVERIFY(keys.isOffered());
        // No hint means no key is kept, and a token request is then answered with a sentence
        // instead of a token.
        QVERIFY(!keys.provider(QStringLiteral("openai"))->key);
        QCOMPARE(answerOf(keys.token(QStringLiteral("openai"), QStringLiteral("talk"))),
            QStringLiteral("No OpenAI API key is kept on this computer."));

        QCOMPARE(answerOf(keys.setKey(QStringLiteral("sk-good-1234"), QStringLiteral("openai"))), QStringLiteral("ok"));
        // The hint shows the start and the last four characters: "sk-good-1234" becomes "sk-", an
        // ellipsis and "1234". The whole key is in the service's file, read next.
        QCOMPARE(*keys.provider(QStringLiteral("openai"))->key, QStringLiteral("sk-\u2026") + QStringLiteral("1234"));
        QFile kept(keptKeyFile(QStringLiteral("openai")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll().trimmed(), QByteArray("sk-good-1234"));
        // Masks out the owner's bits and requires that nothing is left, so neither the group nor
        // others may read or write the file.
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions {});

        QCOMPARE(answerOf(keys.setKey(QStringLiteral("bad-key"), QStringLiteral("openai"))), QStringLiteral("OpenAI did not accept that key."));
        QCOMPARE(answerOf(keys.setKey(std::nullopt, QStringLiteral("openai"))), QStringLiteral("ok"));
        QVERIFY(!QFileInfo::exists(keptKeyFile(QStringLiteral("openai"))));
        // Removal is a `voice.key` frame whose `key` is there and null. A field left out would be
        // undefined, for which `isNull()` is false.
        QVERIFY(received("voice.key").last().toObject().value("key").isNull());
    }

    void tokensAreReusedWithMoreThanThirtySecondsLeft()
    {
        auto link = connectedLink();
        QVERIFY(link);
        MacVoiceKeys &keys = *link->client<MacVoiceKeys>();
        QCOMPARE(answerOf(keys.setKey(QStringLiteral("sk-good-1234"), QStringLiteral("openai"))), QStringLiteral("ok"));
        const QString model = QStringLiteral("gpt-realtime-2.1-mini");
        auto first = keys.token(QStringLiteral("openai"), QStringLiteral("talk"), model);
        QCOMPARE(answerOf(first), QStringLiteral("ok"));
        // The expiry time is the reference for what follows. The fourth argument of `token()`
        // stands for the present moment, so an expiry of 12:10:00 and a moment of 12:09:29 leave
        // 31 s without waiting.
        const VoiceToken token = *first.result().value();
        QVERIFY(!token.isOnce());
        QVERIFY(token.token.startsWith(QStringLiteral("qvt.")));
        QCOMPARE(received("voice.token").size(), 1);

        // 31 s left: the same token, nothing sent.
        auto again = keys.token(QStringLiteral("openai"), QStringLiteral("talk"), model, token.expiresAt.addSecs(-31));
        // Finished before the event loop could run, so this token came from the cache.
        QVERIFY(again.isFinished());
        QCOMPARE(again.result().value()->token, token.token);
        // Another model, or none, is another cache key.
        QCOMPARE(answerOf(keys.token(QStringLiteral("openai"), QStringLiteral("talk"), std::nullopt, token.expiresAt.addSecs(-31))),
            QStringLiteral("ok"));
        QTRY_COMPARE(received("voice.token").size(), 2);
        // Without a model the field is left out of the frame, not sent as null.
        QVERIFY(!received("voice.token").last().toObject().contains("model"));
        // Exactly 30 s left: asked for again.
        QCOMPARE(answerOf(keys.token(QStringLiteral("openai"), QStringLiteral("talk"), model, token.expiresAt.addSecs(-30))),
            QStringLiteral("ok"));
        // 30 s is no longer enough, as the rule is more than thirty; a third frame goes out.
        QTRY_COMPARE(received("voice.token").size(), 3);
    }

    void onceTokensAreNotKept()
    {
        // Replaces the service from `init` by one that gives tokens for a single use, valid for
        // 120 s.
        QVERIFY(startService({QStringLiteral("--voice-token-once"), QStringLiteral("--voice-token-seconds"), QStringLiteral("120")}));
        auto link = connectedLink();
        QVERIFY(link);
        MacVoiceKeys &keys = *link->client<MacVoiceKeys>();
        QCOMPARE(answerOf(keys.setKey(QStringLiteral("sk-good-1234"), QStringLiteral("gemini"))), QStringLiteral("ok"));
        auto first = keys.token(QStringLiteral("gemini"), QStringLiteral("talk"));
        QCOMPARE(answerOf(first), QStringLiteral("ok"));
        QVERIFY(first.result().value()->isOnce());
        // The 120 s asked for, with one second of slack.
        QVERIFY(first.result().value()->expiresAt <= QDateTime::currentDateTimeUtc().addSecs(121));
        QCOMPARE(answerOf(keys.token(QStringLiteral("gemini"), QStringLiteral("talk"))), QStringLiteral("ok"));
        // Two equal requests sent two frames. The first token had far more than 30 s left, so one
        // that is not for single use would have been used again.
        QCOMPARE(received("voice.token").size(), 2);
    }

    void aNewerKeyRequestReplacesTheOlder()
    {
        auto link = connectedLink();
        QVERIFY(link);
        MacVoiceKeys &keys = *link->client<MacVoiceKeys>();
        auto older = keys.setKey(QStringLiteral("sk-one-1111"), QStringLiteral("openai"));
        auto newer = keys.setKey(QStringLiteral("sk-two-2222"), QStringLiteral("openai"));
        // The older request ends inside the second `setKey`, before any answer can arrive, so its
        // caller is not left waiting.
        QVERIFY(older.isFinished());
        QCOMPARE(older.result().sentence(), QStringLiteral("Replaced by a newer request."));
        QCOMPARE(answerOf(newer), QStringLiteral("ok"));
    }

    void aLateTimeOutNeverEndsItsSuccessor()
    {
        auto link = connectedLink();
        QVERIFY(link);
        MacVoiceKeys &keys = *link->client<MacVoiceKeys>();
        // The service stops answering `voice.key`, so just a time-out or a newer request can end
        // these futures.
        m_standin->control("POST", QStringLiteral("/test/quiet"), {{"types", QJsonArray {"voice.key"}}});
        keys.setAnswerTimeout(1000ms);
        auto older = keys.setKey(QStringLiteral("sk-one-1111"), QStringLiteral("openai"));
        // Sets the two time-outs apart: the older one is due at 1000 ms, the newer at 500 + 1000 =
        // 1500 ms.
        QTest::qWait(500);
        auto newer = keys.setKey(QStringLiteral("sk-two-2222"), QStringLiteral("openai"));
        QCOMPARE(older.result().sentence(), QStringLiteral("Replaced by a newer request."));
        // The older request's time-out has fired; the newer one still waits.
        QTest::qWait(700);
        // About 1200 ms have passed, which is after the older time-out and before the newer. A
        // time-out that did not check which request it belongs to would have ended this one.
        QVERIFY(!newer.isFinished());
        QCOMPARE(answerOf(newer), QStringLiteral("Studio did not answer."));
    }

    void aKeyTravelsOnlyWhereItIsSafe()
    {
        // This computer's own service on loopback, without the sealed channel: allowed.
        QVERIFY(startService({QStringLiteral("--no-sealed")}));
        auto plain = connectedLink(false);
        QVERIFY(plain);
        QVERIFY(!plain->isSealed());
        QCOMPARE(answerOf(plain->client<MacVoiceKeys>()->setKey(QStringLiteral("sk-good-1234"), QStringLiteral("openai"))), QStringLiteral("ok"));

        // Anywhere else without the sealed channel: refused at once, nothing sent.
        Computer far(QStringLiteral("Attic"), true, true, std::nullopt);
        // Stands for a connection that may not carry a key.
        far.keys.mayCarryKey = [] { return false; };
        auto refused = far.keys.setKey(QStringLiteral("sk-good-1234"), QStringLiteral("openai"));
        // The refusal comes at once, without an answer from the other side, and the sentence names
        // the computer.
        QVERIFY(refused.isFinished());
        QCOMPARE(refused.result().sentence(), QStringLiteral("The key was not sent: the connection to Attic is not encrypted."));
        QVERIFY(far.sent.empty());
        // Removing a key reveals nothing and still goes.
        far.keys.setKey(std::nullopt, QStringLiteral("openai"));
        QCOMPARE(far.sent.size(), size_t(1));
    }

    // ---- the hand-over of key files ----------------------------------------------------

    void aKeyFileMovesToTheServiceAndIsDeletedOnceListed()
    {
        QTemporaryDir folder;
        // The outer spaces and the "Bearer" prefix are there on purpose: the frame checked below
        // must carry the cleaned key.
        QFile file(keyFile(folder, "openai-key", "  Bearer sk-file-5678 \n"));
        QVERIFY(file.exists());
        VoiceKeyHandover handover(VoiceKeyHandover::keyFiles(folder.path()));
        auto link = connectedLink();
        QVERIFY(link);
        // Every change of the voice data starts another pass. Such passes must not send the key
        // again, which the single frame below confirms.
        QObject::connect(link.get(), &MacLink::voiceChanged, [&] { handover.handOver({keyLink(*link)}); });
        // The provider list arrived in `connectedLink()`, so the first pass cannot count on the
        // signal and is started by hand.
        handover.handOver({keyLink(*link)});
        QTRY_VERIFY(!QFileInfo::exists(file.fileName()));
        QCOMPARE(received("voice.key").size(), 1);
        // "  Bearer sk-file-5678 " with its line break arrives as "sk-file-5678".
        QCOMPARE(received("voice.key").first().toObject().value("key").toString(), QStringLiteral("sk-file-5678"));
        QVERIFY(handover.tried.count(QStringLiteral("openai")));
    }

    void aRefusedKeyFileStaysAndIsNotSentAgain()
    {
        QTemporaryDir folder;
        QFile file(keyFile(folder, "gemini-key", "bad-5678\n"));
        QVERIFY(file.exists());
        VoiceKeyHandover handover(VoiceKeyHandover::keyFiles(folder.path()));
        auto link = connectedLink();
        QVERIFY(link);
        handover.handOver({keyLink(*link)});
        QTRY_COMPARE(received("voice.key").size(), 1);
        // Gives the refusal time to come back, so that the next pass runs with the answer known.
        QTest::qWait(200);
        handover.handOver({keyLink(*link)});
        // A frame that should not be sent cannot be waited for, so this leaves it time to turn up
        // before the count.
        QTest::qWait(200);
        QCOMPARE(received("voice.key").size(), 1);
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    // The mend: an answer that does not list the key deletes nothing.
    void aListWithoutTheKeyKeepsTheFile()
    {
        QTemporaryDir folder;
        QFile file(keyFile(folder, "openai-key", "sk-file-5678\n"));
        QVERIFY(file.exists());
        VoiceKeyHandover handover(VoiceKeyHandover::keyFiles(folder.path()));
        auto link = connectedLink();
        QVERIFY(link);
        // The real answer is held back, so that the list pushed below is what the client gets
        // after sending the key.
        m_standin->control("POST", QStringLiteral("/test/quiet"), {{"types", QJsonArray {"voice.key"}}});
        handover.handOver({keyLink(*link)});
        QTRY_COMPARE(received("voice.key").size(), 1);
        // The pushed list names OpenAI without a key and leaves Gemini out.
        m_standin->control("POST", QStringLiteral("/test/push"),
            {{"frames", QJsonArray {QJsonObject {{"type", "voice"}, {"providers", QJsonArray {QJsonObject {{"id", "openai"},
                            {"name", "OpenAI"}, {"uses", QJsonArray {"talk"}}}}}}}}});
        // OpenAI looks the same before and after the push, so Gemini's disappearance is the sign
        // that the new list has arrived.
        QTRY_VERIFY(!link->client<MacVoiceKeys>()->provider(QStringLiteral("gemini")));
        QTest::qWait(200);
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    void aFileWhoseKeyIsHeldIsDeletedWithoutSending()
    {
        auto link = connectedLink();
        QVERIFY(link);
        QCOMPARE(answerOf(link->client<MacVoiceKeys>()->setKey(QStringLiteral("sk-good-1234"), QStringLiteral("openai"))), QStringLiteral("ok"));
        QTemporaryDir folder;
        // The file holds another key than the one kept. It is deleted all the same: what counts is
        // that the service holds a key for the provider, not that the two match.
        QFile file(keyFile(folder, "openai-key", "sk-other-9999\n"));
        QVERIFY(file.exists());
        VoiceKeyHandover handover(VoiceKeyHandover::keyFiles(folder.path()));
        handover.handOver({keyLink(*link)});
        QVERIFY(!QFileInfo::exists(file.fileName()));
        // This one frame is the `setKey` above; the hand-over sent none.
        QCOMPARE(received("voice.key").size(), 1);
    }

    void nothingGoesBeforeTheListIsKnownOrWhereItIsUnsafe()
    {
        QTemporaryDir folder;
        QFile file(keyFile(folder, "openai-key", "sk-file-5678\n"));
        QVERIFY(file.exists());
        VoiceKeyHandover handover(VoiceKeyHandover::keyFiles(folder.path()));
        // Built without being offered, so that no list is received, and then offered by hand: the
        // client can keep keys, but what it holds is not known yet.
        Computer unknown(QStringLiteral("Attic"), true, false, std::nullopt);
        unknown.keys.setOffered(true);
        unknown.sent.clear();
        handover.handOver({unknown.link()});
        QVERIFY(unknown.sent.empty());
        // Not marked as tried, so a pass after the list has arrived can still send the key.
        QVERIFY(handover.tried.empty());

        Computer plain(QStringLiteral("Attic"), true, true, std::nullopt);
        plain.keys.mayCarryKey = [] { return false; };
        handover.handOver({plain.link()});
        // Here the list is known and the attempt is refused by the client itself. It counts as
        // tried, yet no frame leaves and the file stays.
        QTRY_VERIFY(handover.tried.count(QStringLiteral("openai")));
        QTest::qWait(50);
        QVERIFY(plain.sent.empty());
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    // ---- the rules over several computers ----------------------------------------------

    void keyProblemText_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("places"); // per place: c(onnected)/d, k(eeps keys)/-, h(olds)/-
        QTest::addColumn<QString>("sentence");
        // With no places at all the advice is to add the key, the same as for a connected computer
        // that can keep it.
        QTest::newRow("none") << QStringLiteral("Google") << QString() << QStringLiteral("Add your Google API key in settings.");
        QTest::newRow("disconnected") << QStringLiteral("OpenAI") << QStringLiteral("d--") << QStringLiteral("Not connected to Studio.");
        // The first place is disconnected, but one connected place that keeps keys is enough, so
        // the missing connection is not mentioned.
        QTest::newRow("connected, keeps keys") << QStringLiteral("OpenAI") << QStringLiteral("d-- ck-")
                                               << QStringLiteral("Add your OpenAI API key in settings.");
        // Attic is connected but cannot keep keys, so the advice is to update it; the disconnected
        // Studio is passed over.
        QTest::newRow("connected, older service") << QStringLiteral("OpenAI") << QStringLiteral("d-- c--")
                                                  << QStringLiteral("Update Quorvel on Attic: run quorvel update there.");
    }
    void keyProblemText()
    {
        QFETCH(QString, company);
        QFETCH(QString, places);
        QFETCH(QString, sentence);
        std::vector<VoiceKeyPlace> list;
        // Places take these names in order, so a row can have two at most. The braces in the loop
        // are evaluated from left to right: the id and the name use the same index before `i++`
        // moves on.
        const QStringList names {QStringLiteral("Studio"), QStringLiteral("Attic")};
        int i = 0;
        for (const QString &p : places.split(' ', Qt::SkipEmptyParts))
            list.push_back({names[i].toLower(), names[i++], p[0] == 'c', p[1] == 'k', p[2] == 'h'});
        QCOMPARE(MacVoiceKeys::keyProblemText(company, list), sentence);
    }

    void linksForAKey()
    {
        Computer first(QStringLiteral("Studio"), true, true, std::nullopt);
        Computer second(QStringLiteral("Attic"), true, true, QStringLiteral("sk-\u20261234"));
        const std::vector<VoiceKeyLink> both {first.link(), second.link()};
        // Attic comes second in the list but holds the key, and that outweighs the order.
        QCOMPARE(MacVoiceKeys::linkForKey(QStringLiteral("openai"), both)->name, QStringLiteral("Attic"));
        QCOMPARE(MacVoiceKeys::linkKeepingKey(QStringLiteral("openai"), both)->name, QStringLiteral("Attic"));
        QCOMPARE(MacVoiceKeys::holderIds(MacVoiceKeys::places(QStringLiteral("openai"), both)), QStringList {QStringLiteral("attic")});
        second.connected = false;
        // Taken again because the entries in `both` still say that Attic is connected.
        const std::vector<VoiceKeyLink> firstOnly {first.link(), second.link()};
        // With the holder gone, `linkForKey` falls back to a connected computer that could keep
        // the key. `linkKeepingKey` has no such fallback and gives nothing.
        QCOMPARE(MacVoiceKeys::linkForKey(QStringLiteral("openai"), firstOnly)->name, QStringLiteral("Studio"));
        QVERIFY(!MacVoiceKeys::linkKeepingKey(QStringLiteral("openai"), firstOnly));
        // After the connection is lost no list is known, so nothing holds the key.
        second.connected = true;
        // The connected flag is set back to true first, so it is the forgotten list, not the flag,
        // that makes the key unknown.
        second.keys.connectionLost();
        QVERIFY(!MacVoiceKeys::places(QStringLiteral("openai"), {second.link()}).front().holdsKey);

        // The slot gets a function instead of a list. With no computers the problem is the
        // pairing, not the key.
        VoiceKeySlot slot {QStringLiteral("openai"), QStringLiteral("OpenAI"), [] { return std::vector<VoiceKeyLink> {}; }};
        QCOMPARE(slot.keyProblem(), std::optional<QString>(QStringLiteral("Pair a computer first: your API key is kept there.")));
        VoiceKeySlot kept {QStringLiteral("openai"), QStringLiteral("OpenAI"), [&] { return std::vector<VoiceKeyLink> {first.link()}; }};
        // A connected computer that can keep the key is no problem, even though it holds none yet.
        QVERIFY(!kept.keyProblem());
        QVERIFY(!kept.keptKey());
    }

    void forgetGivesTheLastFailure()
    {
        Computer first(QStringLiteral("Studio"), true, true, QStringLiteral("sk-\u20261111"));
        Computer second(QStringLiteral("Attic"), true, true, QStringLiteral("sk-\u20262222"));
        VoiceKeySlot slot {QStringLiteral("openai"), QStringLiteral("OpenAI"), [&] { return std::vector<VoiceKeyLink> {first.link(), second.link()}; }};
        // Both hold a key; the first in order is the one reported.
        QCOMPARE(slot.keptKey()->second, QStringLiteral("Studio"));
        auto forgetting = start(slot.forget());
        // The first frame has gone out by the time `start` returns, before any event loop has run.
        QCOMPARE(first.sent.size(), size_t(1));
        QVERIFY(first.keys.refused(QStringLiteral("voice.key"), std::nullopt, QStringLiteral("Studio cannot forget it.")));
        // A refusal by the first computer does not stop the round: the second is asked as well.
        QTRY_COMPARE(second.sent.size(), size_t(1));
        // A list without a hint tells the client that the key is gone, which ends the second
        // request well.
        second.keys.received(std::vector {VoiceProviderInfo {QStringLiteral("openai"), QStringLiteral("OpenAI"), {QStringLiteral("talk")}, {}}});
        QTRY_VERIFY(forgetting.done());
        // The later success does not hide the earlier failure.
        QCOMPARE(*forgetting, std::optional<QString>(QStringLiteral("Studio cannot forget it.")));
    }

    void cleansKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key"); // empty: none
        QTest::newRow("spaces and a final line break") << QStringLiteral("  sk-abc123 \n") << QStringLiteral("sk-abc123");
        QTest::newRow("bearer prefix") << QStringLiteral("Bearer sk-abc123") << QStringLiteral("sk-abc123");
        QTest::newRow("bearer in any case") << QStringLiteral("bEaReR   sk-abc123  ") << QStringLiteral("sk-abc123");
        // The prefix with nothing after it is no key; the word itself must not be taken for one.
        QTest::newRow("bearer alone") << QStringLiteral("BEARER") << QString();
        QTest::newRow("bearer and spaces") << QStringLiteral("bearer    ") << QString();
        // White space inside is not removed to make a key out of the pieces; the whole text is
        // turned down.
        QTest::newRow("space inside") << QStringLiteral("sk-abc 123") << QString();
        QTest::newRow("line break inside") << QStringLiteral("sk-abc\n123") << QString();
        // What remains after the prefix is checked in the same way.
        QTest::newRow("bearer, then a line break inside") << QStringLiteral("Bearer sk-abc\n123") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral(" \t\n") << QString();
        // Case is ignored for the prefix alone; the key keeps its own.
        QTest::newRow("case kept") << QStringLiteral("AIzaSyXyZ") << QStringLiteral("AIzaSyXyZ");
    }
    void cleansKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        // No key is compared as an empty string, as the rows write it.
        QCOMPARE(cleanAPIKey(text).value_or(QString()), key);
    }
};

QTEST_GUILESS_MAIN(TestVoiceKeys)
#include "test_voice_keys.moc"
