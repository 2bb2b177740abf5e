/*
 * Keeps the sound and music settings in env_t and hands play requests to the dr_ functions of the
 * sound and music drivers. midi_init() fills the title list and sets max_midi, on which the other
 * music functions rely. Skipping only adjusts current_midi and sets new_midi; the next
 * check_midi() picks the track and starts it. A skip while muted still changes the current track,
 * which midi_set_mute() then starts when the music is turned on again.
 */
#include "velsound.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "music/music.h"
#include "sound/sound.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velsys.h"

// The range checks below use the enum's count to index env_t::specific_volume, so both counts must
// agree.
static_assert(int(MAX_SOUND_TYPES) == env_t::MAX_SOUND_TYPES);

namespace {

constexpr int MAX_MIDI = 128;

// The highest track index, not the count: 2 for tracks 0 to 2, and -1 while nothing is loaded.
int max_midi = -1;
int current_midi = -1;
bool new_midi = false;
std::array<std::string, MAX_MIDI> midi_title;

/// Cuts blanks and control characters off the end, never a byte of a multi-byte character.
void trim_end(std::string &text)
{
	// Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
	// cut as if they were blanks.
	while (!text.empty() && (unsigned char)text.back() <= 32) {
		text.pop_back();
	}
}

/// Reads one line of any length, without its line break; false at the end of the file.
bool read_whole_line(FILE *file, std::string &line, bool &ended_by_break)
{
	line.clear();
	ended_by_break = false;
	int c;
	while ((c = fgetc(file)) != EOF) {
		if (c == '\n') {
			ended_by_break = true;
			return true;
		}
		line += char(c);
	}
	// A last line without a line break still counts; the call after it reports the end.
	return !line.empty();
}

/// The next line that is not a comment.
bool read_content_line(FILE *file, std::string &line, bool &ended_by_break)
{
	while (read_whole_line(file, line, ended_by_break)) {
		if (line.empty() || line[0] != '#') {
			return true;
		}
	}
	return false;
}

/// Cuts a text to at most `limit` bytes at a character boundary.
void cut_to(std::string &text, size_t limit)
{
	if (text.size() <= limit) {
		return;
	}
	size_t end = limit;
	// Steps back while the first byte to be cut continues a character. With limit 255 and a
	// two-byte character at 254 and 255, end becomes 254 and the whole character goes.
	while (end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80) {
		end--;
	}
	text.resize(end);
}

void play_track(int track)
{
	if (track > max_midi) {
		dbg->warning("midi_play()", "MIDI index %d too high (total loaded: %d)", track, max_midi);
		return;
	}
	// Also returns when nothing is loaded, so the random draw below is not reached with a max_midi
	// of -1.
	if (midi_get_mute()) {
		return;
	}
	if (track < 0) {
		track = int(vel_async_rand(uint32(max_midi)));
	}
	dr_play_midi(track);
}

} // namespace

void sound_set_global_volume(int volume)
{
	env_t::global_volume = sint16(volume);
}

int sound_get_global_volume()
{
	return env_t::global_volume;
}

void sound_set_specific_volume(int volume, sound_type_t type)
{
	if (type >= 0 && type < MAX_SOUND_TYPES) {
		env_t::specific_volume[type] = uint16(volume);
	}
}

int sound_get_specific_volume(sound_type_t type)
{
	return type >= 0 && type < MAX_SOUND_TYPES ? env_t::specific_volume[type] : 0;
}

void sound_set_mute(bool mute)
{
	env_t::global_mute_sound = mute;
}

bool sound_get_mute()
{
	return env_t::global_mute_sound;
}

void sound_set_shuffle_midi(bool shuffle)
{
	env_t::shuffle_midi = shuffle;
}

bool sound_get_shuffle_midi()
{
	return env_t::shuffle_midi;
}

void sound_play(uint16 sample, uint8 volume, sound_type_t type)
{
	if (sample == NO_SOUND_SAMPLE || env_t::global_mute_sound) {
		return;
	}
	// Three factors of 255 give 16581375, which the shift turns into 253.
	const uint32 loudness = uint32(env_t::global_volume) * volume * uint32(sound_get_specific_volume(type));
	dr_play_sample(sample, int(loudness >> 16));
}

bool midi_init(const char *folder)
{
	const std::string tab_path = std::string(folder) + "music/music.tab";
	unique_file_t tab(dr_fopen(tab_path.c_str(), "rb"));
	if (!tab) {
		dbg->warning("midi_init()", "can't open file '%s' for reading.", tab_path.c_str());
		return false;
	}
	FILE *file = tab.get();
	std::string file_line, title;
	bool file_break, title_break;
	int loaded = 0;
	while (loaded < MAX_MIDI && read_content_line(file, file_line, file_break)) {
		// Entries are pairs of lines, path and title. The title is read before the path is judged,
		// so a skipped entry takes its title along and the pairs stay aligned.
		if (!read_content_line(file, title, title_break)) {
			break;
		}
		trim_end(file_line);
		if (file_line.size() < 3) {
			continue;
		}
		const std::string path = std::string(folder) + file_line;
		trim_end(title);
		cut_to(title, 255);
		printf("  Reading MIDI file '%s' - %s\n", path.c_str(), title.c_str());
		const int index = dr_load_midi(path.c_str());
		// An index that is not above the highest so far adds no track, and its title is dropped.
		if (index > max_midi && index < MAX_MIDI) {
			max_midi = index;
			midi_title[index] = title;
			loaded++;
		}
	}
	if (max_midi >= 0) {
		current_midi = 0;
	}
	return max_midi >= 0;
}

void midi_play(int track)
{
	play_track(track);
}

void midi_stop()
{
	if (!midi_get_mute()) {
		dr_stop_midi();
	}
}

bool midi_get_mute()
{
	return env_t::mute_midi || max_midi == -1;
}

void midi_set_mute(bool mute)
{
	if (!mute && max_midi >= 0) {
		if (env_t::mute_midi) {
			// Must be cleared first, as play_track() does nothing while midi_get_mute() is true.
			env_t::mute_midi = false;
			play_track(current_midi);
		}
		dr_set_midi_volume(env_t::midi_volume);
		return;
	}
	if (!env_t::mute_midi) {
		dr_stop_midi();
	}
	env_t::mute_midi = true;
}

void sound_set_midi_volume(int volume)
{
	if (!env_t::mute_midi && max_midi >= 0) {
		dr_set_midi_volume(volume);
	}
	// Stored even while muted; midi_set_mute() passes it to the driver on unmuting.
	env_t::midi_volume = sint16(volume);
}

int sound_get_midi_volume()
{
	return env_t::midi_volume;
}

const char *sound_get_midi_title(int track)
{
	if (track < 0 || track > max_midi) {
		return "Invalid MIDI index!";
	}
	return midi_title[track].c_str();
}

int get_current_midi()
{
	return current_midi;
}

void midi_next_track()
{
	new_midi = true;
}

void midi_last_track()
{
	// One step too far back, because check_midi() adds one when not shuffling. With max_midi 4,
	// track 3 becomes 1 and then 2, while track 0 becomes 3 and then 4.
	current_midi = current_midi == 0 ? max_midi - 1 : current_midi - 2;
	new_midi = true;
}

void check_midi()
{
	if (new_midi || (!midi_get_mute() && dr_midi_pos() < 0)) {
		if (env_t::shuffle_midi && max_midi > 1) {
			// Draws from one track fewer and steps over the current one, so that it is not
			// repeated. With max_midi 4 and track 2 current, draws of 0 and 1 stand, while 2 and 3
			// become 3 and 4.
			int i = int(vel_async_rand(uint32(max_midi)));
			if (i >= current_midi) {
				i++;
			}
			current_midi = i;
		}
		else {
			current_midi = current_midi + 1 > max_midi ? 0 : current_midi + 1;
		}
		if (!midi_get_mute()) {
			play_track(current_midi);
			dbg->message("check_midi()", "Playing MIDI %d", current_midi);
		}
	}
	new_midi = false;
}

void close_midi()
{
	if (max_midi >= 0) {
		dr_destroy_midi();
	}
}
