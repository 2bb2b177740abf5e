/*
 * Shows the sound and music settings and puts each change into effect at once. The constructor
 * fills the controls from the sound system's current values and registers the frame as their
 * listener; action_triggered then recognises a control by its address and passes the new value on.
 * The frame keeps no settings of its own beyond what the controls display: check boxes are read
 * back after a change, and the track's title is fetched again at each draw.
 */
#include "gui/sound_frame.h"

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "utils/cbuffer_t.h"

namespace {

// Indexed by sound type, so the order must follow sound_type_t. A kind added there without a name
// here would leave a null entry.
const char *const specific_volume_names[MAX_SOUND_TYPES] = {
    "TOOL_SOUND", "TRAFFIC_SOUND", "AMBIENT_SOUND", "FACTORY_SOUND", "CROSSING_SOUND", "CASH_SOUND"};

// A knob of 32 in 287 leaves the positions 0 to 255, the range of every volume.
constexpr sint32 KNOB = 32, TOTAL = 287;

void init_volume(scrollbar_t &bar, int volume, action_listener_t *listener)
{
	bar.set_knob(KNOB, TOTAL);
	bar.set_knob_offset(volume);
	bar.add_listener(listener);
}

} // namespace

sound_frame_t::sound_frame_t()
    : gui_frame_t(translator::translate("Sound settings")), sound_volume(scrollbar_t::horizontal),
      music_volume(scrollbar_t::horizontal), song_name(gui_theme_t::gui_color_text)
{
	set_table_layout(1, 0);

	sound_mute.init(button_t::checkbox | button_t::keeps_state, "mute sound");
	sound_mute.pressed = sound_get_mute();
	sound_mute.add_listener(this);
	add_component(&sound_mute);

	add_table(2, 0);
	new_component<gui_label_t>("Sound volume:");
	init_volume(sound_volume, sound_get_global_volume(), this);
	add_component(&sound_volume);
	new_component<gui_label_t>("Sound range:");
	sound_range.init(sint32(env_t::sound_distance_scaling), 1, 32, 1, true);
	sound_range.add_listener(this);
	add_component(&sound_range);
	for (int kind = 0; kind < MAX_SOUND_TYPES; kind++) {
		new_component<gui_label_t>(specific_volume_names[kind]);
		kind_volumes[kind] = std::make_unique<scrollbar_t>(scrollbar_t::horizontal);
		init_volume(*kind_volumes[kind], sound_get_specific_volume(sound_type_t(kind)), this);
		add_component(kind_volumes[kind].get());
	}
	end_table();

	new_component<gui_divider_t>();

	music_mute.init(button_t::checkbox | button_t::keeps_state, "disable midi");
	music_mute.pressed = midi_get_mute();
	music_mute.add_listener(this);
	add_component(&music_mute);

	add_table(2, 0);
	new_component<gui_label_t>("Music volume:");
	init_volume(music_volume, sound_get_midi_volume(), this);
	add_component(&music_volume);
	end_table();

	new_component<gui_label_t>("Currently playing:");

	add_table(3, 1);
	previous_track.init(button_t::arrow_left, nullptr);
	previous_track.add_listener(this);
	add_component(&previous_track);
	next_track.init(button_t::arrow_right, nullptr);
	next_track.add_listener(this);
	add_component(&next_track);
	update_song_name();
	add_component(&song_name);
	end_table();

	shuffle.init(button_t::checkbox | button_t::keeps_state, "shuffle midis");
	shuffle.pressed = sound_get_shuffle_midi();
	shuffle.add_listener(this);
	add_component(&shuffle);

	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void sound_frame_t::update_song_name()
{
	cbuffer_t &buf = song_name.buf();
	const int current = get_current_midi();
	// A negative number means that there is no track to name. Tracks count from 0 but are shown
	// from 1, so track 2 appears as "3 - title".
	if (current < 0) {
		buf.append(translator::translate("Music playing disabled/not available"));
	}
	else {
		buf.printf("%d - %s", current + 1, sound_get_midi_title(current));
	}
	song_name.update();
}

void sound_frame_t::draw(scr_coord pos, scr_size size)
{
	// Refreshed before the frame paints, so that a track change made outside this window shows at
	// the next draw.
	update_song_name();
	gui_frame_t::draw(pos, size);
}

bool sound_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &next_track || creator == &previous_track) {
		// The old track stops before another is chosen, and the label is refreshed last so that it
		// names the new one.
		midi_stop();
		if (creator == &next_track) {
			midi_next_track();
		}
		else {
			midi_last_track();
		}
		check_midi();
		update_song_name();
	}
	else if (creator == &shuffle) {
		sound_set_shuffle_midi(!sound_get_shuffle_midi());
		shuffle.pressed = sound_get_shuffle_midi();
	}
	else if (creator == &sound_mute) {
		sound_set_mute(!sound_mute.pressed);
		// Reading the state back makes the box show what the sound system holds, even if it did
		// not take the change.
		sound_mute.pressed = sound_get_mute();
	}
	else if (creator == &music_mute) {
		midi_set_mute(!music_mute.pressed);
		music_mute.pressed = midi_get_mute();
		previous_track.enable(!music_mute.pressed);
	}
	else if (creator == &sound_volume) {
		sound_set_global_volume(int(value.i));
	}
	else if (creator == &music_volume) {
		sound_set_midi_volume(int(value.i));
	}
	else if (creator == &sound_range) {
		// The input was given the limits 1 to 32, so the value is positive and survives the cast
		// to unsigned.
		env_t::sound_distance_scaling = uint32(value.i);
	}
	else {
		// What remains is a bar of one kind, whose index doubles as the sound type. An unknown
		// creator matches none and changes nothing.
		for (int kind = 0; kind < MAX_SOUND_TYPES; kind++) {
			if (creator == kind_volumes[kind].get()) {
				sound_set_specific_volume(int(value.i), sound_type_t(kind));
			}
		}
	}
	return true;
}
