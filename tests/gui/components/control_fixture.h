// A display with a theme of plain coloured pieces, events to send to controls, and a listener that records.
#pragma once

#include <string>
#include <vector>

#include "dataobj/loadsave.h"
#include "gui/components/gui_action_creator.h"
#include "support/display_fixture.h"
#include "velevent.h"
#include "velversion.h"

/// Every theme piece is a solid square of a colour of its own (see the constants), so that a test can tell from
/// a pixel which piece was drawn.
class control_test_t : public display_test_t {
protected:
	explicit control_test_t(scr_size size = {640, 480});
	~control_test_t() override;

	/// A square of a screen colour.
	image_id solid_image(scr_size size, PIXVAL color);

	// The colours of the pieces. Buttons: normal, pressed, disabled.
	static constexpr PIXVAL BUTTON[3] = {0x0101, 0x0102, 0x0103};
	static constexpr PIXVAL CHECK[3] = {0x0201, 0x0202, 0x0203};
	static constexpr PIXVAL ARROW[3] = {0x0301, 0x0302, 0x0303};
	static constexpr PIXVAL POS[3] = {0x0401, 0x0402, 0x0403};
	static constexpr PIXVAL EDIT = 0x0501;
	static constexpr PIXVAL LISTBOX = 0x0502;
	static constexpr PIXVAL BACK = 0x0503;
	static constexpr PIXVAL SCROLL_BACK = 0x0601;
	static constexpr PIXVAL SCROLL_KNOB = 0x0602;
	static constexpr PIXVAL DIVIDER = 0x0603;
};

/// An event with positions relative to the control.
event_t make_event(event_class_t ev_class, uint64 code, scr_coord mouse, scr_coord click, sint32 buttons = 0,
    sint32 modifiers = 0);
inline event_t make_event(event_class_t ev_class, uint64 code, scr_coord at = scr_coord(0, 0), sint32 buttons = 0)
{
	return make_event(ev_class, code, at, at, buttons);
}
inline event_t key_event(uint64 code, sint32 modifiers = 0)
{
	return make_event(EVC_KEY, code, scr_coord(0, 0), scr_coord(0, 0), 0, modifiers);
}

/// Press, then release, of the left button at one place.
template <class C>
void click(C &control, scr_coord at)
{
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, at, at, 1);
	control.infowin_event(&press);
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, at, at, 0);
	control.infowin_event(&release);
}

/// Keeps every value it hears; answers as told.
class recorder_t : public action_listener_t {
public:
	bool action_triggered(gui_action_creator_t *creator, value_t value) override
	{
		creators.push_back(creator);
		values.push_back(value.i);
		pointers.push_back(value.p);
		return answer;
	}
	std::vector<gui_action_creator_t *> creators;
	std::vector<sint64> values;
	std::vector<const void *> pointers;
	bool answer = false;
};

/// Writes a record with `write` and reads it back with `read`.
template <class W, class R>
void save_and_load(const std::string &path, W write, R read)
{
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		write(file);
		ASSERT_EQ(file.close(), nullptr);
	}
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	read(file);
	ASSERT_EQ(file.close(), nullptr);
}
