#pragma once

#include "AudioDevices.h"

#include <memory>

/// The default sound input and output of the sound server (PulseAudio or
/// PipeWire) through Qt Multimedia.
std::unique_ptr<AudioDevices> createQtAudioDevices();
