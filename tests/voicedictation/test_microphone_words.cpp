// The words for a microphone that is there but does not start: they say it failed and why,
// never that the computer has no microphone.

#include "Features/Voice/Engine/SystemSpeech.h"

#include <QtTest>

using namespace quorvel;

class TestMicrophoneWords : public QObject {
    Q_OBJECT

private slots:
    void aMicrophoneThatWillNotStartSaysSo_data()
    {
        QTest::addColumn<QAudio::Error>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("open") << QAudio::OpenError << QStringLiteral("Microphone failed: the sound system would not open it.");
        QTest::newRow("io") << QAudio::IOError << QStringLiteral("Microphone failed: its sound could not be read.");
        QTest::newRow("underrun") << QAudio::UnderrunError << QStringLiteral("Microphone failed: its sound stopped coming.");
        QTest::newRow("fatal") << QAudio::FatalError << QStringLiteral("Microphone failed: the sound system stopped working.");
    }
    void aMicrophoneThatWillNotStartSaysSo()
    {
        QFETCH(QAudio::Error, error);
        QFETCH(QString, words);
        const QString said = microphoneFailure(error);
        QCOMPARE(said, words);
        QVERIFY(!said.contains(QStringLiteral("no microphone")));
    }
};

QTEST_GUILESS_MAIN(TestMicrophoneWords)
#include "test_microphone_words.moc"
