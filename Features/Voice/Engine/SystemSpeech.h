#pragma once

// Dictation on this computer: the default audio input captured in the device's own format
// through Qt Multimedia (PulseAudio or PipeWire), and pocketsphinx with Debian's en-us model
// as the recognizer, decoding on a thread of its own.

#include "Features/Voice/Model/SpeechTranscriber.h"

namespace quorvel {

std::unique_ptr<SpeechRecognizer> makePocketsphinxRecognizer(QString modelFolder = {});
std::unique_ptr<SpeechCapture> makeSystemSpeechCapture();

// The transcriber over the two above, for the application's Dictation.
SpeechTranscriber *makeSystemTranscriber(QObject *parent);

} // namespace quorvel
