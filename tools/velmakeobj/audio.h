// Sounds and tunes made in code: WAV samples and MIDI files.
#pragma once

#include <string>
#include <vector>

/// 16-bit mono samples at SAMPLE_RATE.
constexpr int SAMPLE_RATE = 22050;

/// click, horn, engine, steam, bell, cash, error, whistle, sea, wind, birds, crickets, water, factory, ship, jet.
/// Empty for an unknown kind.
std::vector<short> synthesize(const std::string &kind, double seconds, double pitch, int seed);
std::string wav_file(const std::vector<short> &samples);

/// A tune as "NOTE:BEATS ..." with notes like C4, F#5 or R for a rest; empty when a note cannot be read.
std::string midi_file(const std::string &melody, const std::string &bass, int tempo_bpm, int program);
