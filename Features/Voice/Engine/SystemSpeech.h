#pragma once

// Dictation on this computer: the default audio input captured in the device's own format
// through Qt Multimedia (PulseAudio or PipeWire), and pocketsphinx with Debian's en-us model
// as the recognizer, decoding on a thread of its own.

#include "Features/Voice/Model/SpeechTranscriber.h"

#include <QAudio>

namespace quorvel {

std::unique_ptr<SpeechRecognizer> makePocketsphinxRecognizer(QString modelFolder = {});
std::unique_ptr<SpeechCapture> makeSystemSpeechCapture();

// What the person reads when the audio input is there but does not start.
QString microphoneFailure(QAudio::Error error);

// The transcriber over the two above, for the application's Dictation.
SpeechTranscriber *makeSystemTranscriber(QObject *parent);

} // namespace quorvel
