/*
 * Tests the version comparison, the build stamp and the health probe. The first two are plain
 * functions driven by tables of inputs and results. The probe is run against a LoopbackHttp server
 * in the same thread, so QCoro::waitFor, which turns the event loop, lets client and server take
 * their turns.
 */
#include "Connection/DaemonDiscovery.h"
#include "Connection/HealthCheck.h"

#include "LoopbackHttp.h"
#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace quorvel;
using quorvel::test::jq;
using quorvel::test::LoopbackHttp;

class TestHealthCheck : public QObject {
    Q_OBJECT
private slots:
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("atLeast");

        QTest::newRow("equal") << "0.1.10" << "0.1.10" << true;
        QTest::newRow("older patch") << "0.1.9" << "0.1.10" << false;
        QTest::newRow("newer minor, shorter") << "0.2" << "0.1.10" << true;
        QTest::newRow("trailing zero") << "0.1.10.0" << "0.1.10" << true;
        // A suffix after the number does not lower it: this and the next row count as 0.1.10. A
        // letter in front, as in "v0.1.10", makes the comparison fail.
        QTest::newRow("pre-release suffix") << "0.1.10-beta" << "0.1.10" << true;
        QTest::newRow("build note") << "0.1.10 (45)" << "0.1.10" << true;
        QTest::newRow("leading v") << "v0.1.10" << "0.1.10" << false;
        QTest::newRow("empty version") << "" << "0.1.10" << false;
        // The shorter side is filled up with zeros, so 0.1 is compared as 0.1.0.
        QTest::newRow("missing position is zero") << "0.1" << "0.1.0" << true;
        QTest::newRow("empty minimum") << "1.0.0" << "" << false;
        QTest::newRow("numbers, not text") << "1.0.12" << "1.0.3" << true;
        QTest::newRow("older major") << "0.9.99" << "1.0.3" << false;
        QTest::newRow("empty pieces dropped") << "1..0.13" << "1.0.12" << true;
        // Skipping the piece leaves 1.2, equal to the minimum. Read as zero it would make 1.0.2,
        // which is lower, and the row would fail.
        QTest::newRow("piece beyond 64 bits skipped") << "1.99999999999999999999.2" << "1.2" << true;
        QTest::newRow("non-ASCII digit piece skipped") << QStringLiteral(u"1.\u0663.5") << "1.5" << true;
        // A text without a number is not version 0, or this row would be equal and pass.
        QTest::newRow("only dots") << "..." << "0" << false;
    }
    void comparesVersions()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, atLeast);
        QCOMPARE(versionAtLeast(version, minimum), atLeast);
    }

    void readsBuildStamp_data()
    {
        QTest::addColumn<QVariant>("commit");
        QTest::addColumn<bool>("unstamped");
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("not text") << QVariant(42) << true;
        QTest::newRow("empty") << QVariant(QString()) << true;
        QTest::newRow("spaces and tabs") << QVariant(QString(" \t  \t")) << true;
        QTest::newRow("a commit") << QVariant(QString("bda2163f7f32")) << false;
        QTest::newRow("padded commit") << QVariant(QString("\t abc ")) << false;
        // Spaces and tabs are what is trimmed, so a lone line feed still counts as a commit.
        QTest::newRow("line break is not trimmed") << QVariant(QString("\n")) << false;
    }
    void readsBuildStamp()
    {
        QFETCH(QVariant, commit);
        QFETCH(bool, unstamped);
        QCOMPARE(isUnstampedCommit(commit), unstamped);
    }

    void buildStampFollowsTheBuild()
    {
        // The test cannot know whether this build was stamped, so it checks only that the
        // functions agree and that a second call gives the same answer.
        QCOMPARE(hasBuildStamp(), !isUnstampedCommit(buildCommit()));
        QCOMPARE(hasBuildStamp(), hasBuildStamp());
        QCOMPARE(isUnstampedBuild(), !hasBuildStamp());
    }

    void probesHealth_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("gives");

        // The 404 and 500 rows send this same readable body, so the status alone makes them fail.
        const QByteArray info = jq("{'id':'d-1','name':'Studio','version':'0.1.12','os':'linux','key':'AAAA','term':1}");
        QTest::newRow("200 with a description") << 200 << info << true;
        QTest::newRow("200 with another body") << 200 << jq("{'ok':true}") << false;
        QTest::newRow("200 not JSON") << 200 << QByteArray("up") << false;
        QTest::newRow("204") << 204 << QByteArray() << false;
        QTest::newRow("404 with a description") << 404 << info << false;
        QTest::newRow("500") << 500 << info << false;
    }
    void probesHealth()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, gives);

        LoopbackHttp server;
        QVERIFY(server.listen());
        server.answer("GET", "/health", status, body);
        QNetworkAccessManager session;

        const auto info = QCoro::waitFor(DaemonDiscovery::probeHealth("127.0.0.1", server.port(), &session));
        QCOMPARE(info.has_value(), gives);
        if (gives) {
            QCOMPARE(info->id, QString("d-1"));
            QCOMPARE(info->version, QString("0.1.12"));
            QCOMPARE(info->os, std::optional<QString>("linux"));
            QCOMPARE(info->term, std::optional<qint64>(1));
        }
        // Exactly one request, so a bad answer is not tried again.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].method, QByteArray("GET"));
        QCOMPARE(server.requests()[0].path, QByteArray("/health"));
        QVERIFY(server.requests()[0].body.isEmpty());
    }

    void healthWithNothingListening()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        // Read before close(), because a closed server reports port 0.
        const quint16 port = server.port();
        server.close();
        QNetworkAccessManager session;
        QCOMPARE(QCoro::waitFor(probeHealth("127.0.0.1", port, &session)), std::nullopt);
    }

    void healthWithNoAnswer()
    {
        LoopbackHttp server;
        QVERIFY(server.listen());
        // The server reads the request and keeps the connection open, so the probe has to give up
        // by itself for waitFor to return.
        server.answer("GET", "/health", LoopbackHttp::Answer {200, {}, true});
        QNetworkAccessManager session;
        QCOMPARE(QCoro::waitFor(probeHealth("127.0.0.1", server.port(), &session)), std::nullopt);
        QCOMPARE(server.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHealthCheck)
#include "test_health_check.moc"
