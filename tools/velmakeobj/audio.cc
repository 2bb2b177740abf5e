/*
 * Computes sounds sample by sample and packs samples or note texts into the bytes of WAV and MIDI
 * files. synthesize yields samples that wav_file can wrap. midi_file turns each voice into events
 * through midi_key, put_delta and add_voice, then frames them with track_chunk. Nothing is written
 * to disk: results are returned, and an empty one signals input that was not understood.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "draw.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Lowest byte first, as WAV wants: 22050 (0x5622) in 4 bytes gives 22 56 00 00.
void put_le(std::string &out, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++) {
		out += char(value >> (8 * i));
	}
}

// Highest byte first, as MIDI wants: 96 in 2 bytes gives 00 60.
void put_be(std::string &out, uint32_t value, int bytes)
{
	for (int i = bytes - 1; i >= 0; i--) {
		out += char(value >> (8 * i));
	}
}

/// Noise in -1 to 1, the same for the same index.
double noise(int i, int seed)
{
	return hash_noise(i, 0, seed) * 2 - 1;
}

} // namespace

std::vector<short> synthesize(const std::string &kind, double seconds, double pitch, int seed)
{
	// At least one sample, so that a known kind never returns the empty result that stands for an
	// unknown one.
	const int n = std::max(1, int(seconds * SAMPLE_RATE));
	std::vector<double> wave(n);
	double low = 0, phase = 0;
	for (int i = 0; i < n; i++) {
		const double t = double(i) / SAMPLE_RATE, f = double(i) / n;
		// Fades in over the first 5 ms and out over the last 20 ms, so the sound does not start or
		// stop with a jump.
		const double fade = std::min(1.0, std::min(t * 200, (seconds - t) * 50));
		double v = 0;
		if (kind == "click") {
			v = std::sin(TWO_PI * 1800 * pitch * t) * std::exp(-t * 90);
		}
		else if (kind == "error") {
			v = (std::fmod(t * 220 * pitch, 1.0) < 0.5 ? 0.5 : -0.5) * (f < 0.45 || f > 0.55 ? 1 : 0);
		}
		else if (kind == "cash") {
			v = (std::sin(TWO_PI * 2093 * pitch * t) + 0.6 * std::sin(TWO_PI * 2637 * pitch * t)) * std::exp(-t * 8) *
			    0.6;
		}
		else if (kind == "bell") {
			// The decay restarts every half second while the tones run on with t, which gives
			// repeated strokes.
			const double ring = std::fmod(t, 0.5);
			v = (std::sin(TWO_PI * 880 * pitch * t) + 0.5 * std::sin(TWO_PI * 1320 * pitch * t)) * std::exp(-ring * 9) *
			    0.6;
		}
		else if (kind == "horn") {
			v = 0.4 * (std::sin(TWO_PI * 330 * pitch * t) + std::sin(TWO_PI * 415 * pitch * t)) *
			    (f < 0.85 ? 1 : (1 - f) / 0.15);
		}
		else if (kind == "whistle") {
			v = 0.6 * std::sin(TWO_PI * (1000 * pitch + 40 * std::sin(TWO_PI * 6 * t)) * t) + 0.1 * noise(i, seed);
		}
		else if (kind == "engine" || kind == "ship" || kind == "factory") {
			const double rate = (kind == "ship" ? 8 : kind == "factory" ? 4 : 30) * pitch;
			phase += TWO_PI * rate / SAMPLE_RATE;
			// A low-pass filter: low moves a fraction of the way to each new noise value. It
			// carries over from sample to sample, and a smaller fraction, such as 0.02 for wind,
			// sounds duller.
			low += (noise(i, seed) - low) * 0.08;
			v = (0.6 * std::sin(phase) * std::sin(phase * 0.5) + 0.8 * low) * (0.7 + 0.3 * std::sin(phase));
		}
		else if (kind == "steam") {
			const double chuff = std::fmod(t * 4 * pitch, 1.0);
			low += (noise(i, seed) - low) * 0.3;
			v = low * std::exp(-chuff * 12);
		}
		else if (kind == "jet") {
			low += (noise(i, seed) - low) * 0.15;
			v = low * (0.5 + 0.5 * f);
		}
		else if (kind == "sea" || kind == "water") {
			low += (noise(i, seed) - low) * (kind == "sea" ? 0.05 : 0.2);
			v = low * (0.6 + 0.4 * std::sin(TWO_PI * t / (kind == "sea" ? 3.0 : 1.0)));
		}
		else if (kind == "wind") {
			low += (noise(i, seed) - low) * 0.02;
			v = 2 * low * (0.6 + 0.4 * std::sin(TWO_PI * t / 2.3));
		}
		else if (kind == "birds") {
			// Each third of a second has its own hashed offset, so the chirps, at most 0.12 / 3 s
			// = 40 ms long, come unevenly.
			const double chirp = std::fmod(t * 3 + hash_noise(int(t * 3), 1, seed), 1.0);
			v = chirp < 0.12 ? 0.5 * std::sin(TWO_PI * (3000 + 8000 * chirp) * pitch * t) : 0;
		}
		else if (kind == "crickets") {
			v = std::fmod(t * 12, 1.0) < 0.4 ? 0.3 * std::sin(TWO_PI * 4200 * pitch * t) : 0;
		}
		else {
			return {};
		}
		wave[i] = v * fade;
	}
	// Scales the loudest sample to 20000, so factors on a whole formula do not change the
	// loudness. The tiny start value avoids a division by zero when all is silent.
	double peak = 1e-9;
	for (double v : wave) {
		peak = std::max(peak, std::abs(v));
	}
	std::vector<short> samples(n);
	for (int i = 0; i < n; i++) {
		samples[i] = short(std::lround(wave[i] / peak * 20000));
	}
	return samples;
}

std::string wav_file(const std::vector<short> &samples)
{
	std::string out = "RIFF";
	// The size counts what follows this field: 100 samples give 236 here, 200 for the data and a
	// file of 244 bytes.
	put_le(out, 36 + samples.size() * 2, 4);
	out += "WAVEfmt ";
	put_le(out, 16, 4);
	put_le(out, 1, 2);
	put_le(out, 1, 2);
	put_le(out, SAMPLE_RATE, 4);
	put_le(out, SAMPLE_RATE * 2, 4);
	put_le(out, 2, 2);
	put_le(out, 16, 2);
	out += "data";
	put_le(out, samples.size() * 2, 4);
	for (short s : samples) {
		put_le(out, uint16_t(s), 2);
	}
	return out;
}

namespace {

/// The MIDI key of a note like C4 or F#5; -1 for a rest, -2 when it cannot be read.
int midi_key(const std::string &note)
{
	if (note == "R") {
		return -1;
	}
	// Semitones above C, because the octave number changes at C and not at A.
	static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A to G
	if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
		return -2;
	}
	int key = steps[note[0] - 'A'];
	size_t at = 1;
	if (note[at] == '#') {
		key++;
		at++;
	}
	else if (note[at] == 'b') {
		key--;
		at++;
	}
	if (at >= note.size() || !isdigit(static_cast<unsigned char>(note[at]))) {
		return -2;
	}
	// C4 gives 12 * 5 + 0 = 60 and F#5 gives 12 * 6 + 6 = 78.
	return 12 * (note[at] - '0' + 1) + key;
}

// Writes seven bits per byte, high group first, with the top bit set on all but the last byte: 200
// becomes 81 48. The buffer has room for four groups, so ticks must stay below 2^28.
void put_delta(std::string &out, uint32_t ticks)
{
	uint32_t buffer = ticks & 0x7F;
	while ((ticks >>= 7) != 0) {
		buffer = (buffer << 8) | 0x80 | (ticks & 0x7F);
	}
	for (;;) {
		out += char(buffer & 0xFF);
		if (!(buffer & 0x80)) {
			break;
		}
		buffer >>= 8;
	}
}

/// The events of one voice on a channel; false when a note cannot be read.
bool add_voice(std::string &track, const std::string &voice, int channel, int velocity)
{
	constexpr int TICKS_PER_BEAT = 96;
	std::istringstream words(voice);
	uint32_t pending = 0;
	for (std::string word; words >> word;) {
		const size_t colon = word.find(':');
		const int key = midi_key(word.substr(0, colon));
		const double beats = colon == std::string::npos ? 1 : std::atof(word.c_str() + colon + 1);
		// A length that is not a number reads as 0 and is refused here too. The track may already
		// hold earlier notes then, so the caller must drop it.
		if (key == -2 || beats <= 0) {
			return false;
		}
		const uint32_t length = uint32_t(beats * TICKS_PER_BEAT);
		// A rest writes nothing; its length becomes the delay before the next note. In "C4 R:2
		// E4", E4 starts 192 ticks after C4 ends.
		if (key < 0) {
			pending += length;
			continue;
		}
		put_delta(track, pending);
		track += char(0x90 | channel);
		track += char(key);
		track += char(velocity);
		put_delta(track, length);
		track += char(0x80 | channel);
		track += char(key);
		track += char(0);
		pending = 0;
	}
	return true;
}

std::string track_chunk(const std::string &events)
{
	std::string chunk = "MTrk";
	// The 4 extra bytes are the end-of-track event added below. That string needs its explicit
	// length because it starts with a zero byte.
	put_be(chunk, events.size() + 4, 4);
	chunk += events;
	chunk += std::string("\x00\xFF\x2F\x00", 4);
	return chunk;
}

} // namespace

std::string midi_file(const std::string &melody, const std::string &bass, int tempo_bpm, int program)
{
	std::string tempo;
	put_delta(tempo, 0);
	tempo += std::string("\xFF\x51\x03", 3);
	// Microseconds per beat: 120 bpm gives 500000, stored as 07 A1 20.
	put_be(tempo, 60000000 / std::max(tempo_bpm, 1), 3);

	std::string lead = std::string("\x00", 1) + char(0xC0) + char(program & 0x7F);
	std::string low = std::string("\x00", 1) + char(0xC1) + char(32);
	if (!add_voice(lead, melody, 0, 90) || !add_voice(low, bass, 1, 70)) {
		return {};
	}
	std::string out = "MThd";
	put_be(out, 6, 4);
	put_be(out, 1, 2);
	put_be(out, 3, 2);
	// Must equal TICKS_PER_BEAT in add_voice, or the tune plays at another speed.
	put_be(out, 96, 2);
	return out + track_chunk(tempo) + track_chunk(lead) + track_chunk(low);
}
