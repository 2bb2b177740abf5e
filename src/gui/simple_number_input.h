// Dialogs of one number that a construction tool reads: the spacing of way objects and the height offset of
// elevated ways. Written straight into the tool on this machine.
#pragma once

#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

class player_t;
class tool_build_way_t;
class tool_build_wayobj_t;

class simple_number_input_frame_t : public gui_frame_t, public action_listener_t {
public:
	simple_number_input_frame_t(const char *title, const char *label, unsigned char min, unsigned char max,
	    unsigned char value);

	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	/// Called with each new value.
	virtual void register_val(unsigned char value) = 0;

	gui_numberinput_t input;

protected:
	unsigned char initial;

private:
	gui_label_t label;
};

class wayobj_spacing_frame_t : public simple_number_input_frame_t {
public:
	wayobj_spacing_frame_t(player_t *player, tool_build_wayobj_t *tool);
	void register_val(unsigned char value) override;
	const char *get_help_filename() const override { return "wayobj_spacing.txt"; }

private:
	tool_build_wayobj_t *tool;
};

class height_offset_frame_t : public simple_number_input_frame_t {
public:
	height_offset_frame_t(player_t *player, tool_build_way_t *tool);
	void register_val(unsigned char value) override;
	const char *get_help_filename() const override { return "height_offset.txt"; }

private:
	tool_build_way_t *tool;
};
