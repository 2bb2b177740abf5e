// The tabs of the game settings window: each a two-column table of number fields and check boxes over the fields of
// one settings record and the user's preferences.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "tpl/vector_tpl.h"

class settings_t;

/// What the tabs share. A tab's init() builds its entries from the values and read() writes back, in the same
/// order, the check boxes and the number fields that the player changed; the entries that init() left out are
/// skipped by read() too. Both walk the same description of the
/// rows, init() over a copy of the record, so that the two cannot disagree on the order.
class settings_stats_t {
public:
	static constexpr sint32 STEP_AUTO = gui_numberinput_t::AUTOLINEAR;
	static constexpr sint32 STEP_POWER2 = gui_numberinput_t::POWER2;

	/// True when the last init() found the new-world dialog open: some entries exist only then.
	bool is_for_new_world() const { return for_new_world; }
	/// In the order of creation; the tab's table owns them.
	const vector_tpl<gui_numberinput_t *> &get_number_fields() const { return number_fields; }
	const vector_tpl<button_t *> &get_check_boxes() const { return check_boxes; }

protected:
	/// Walks a tab's rows once: in building mode it creates them from the values it is given, in reading mode it
	/// stores the fields' values into the same variables. A tab describes its rows once for both.
	class rows_t {
	public:
		rows_t(settings_stats_t &stats, gui_aligned_container_t &table, bool building);
		~rows_t();

		bool building() const { return is_building; }

		/// A value shown and stored unchanged; the limits lie within its type.
		template <class T>
		void number(const char *key, T &value, sint32 min, sint32 max, sint32 step = STEP_AUTO, bool wrap = false)
		{
			sint32 read = 0;
			if (number_converted(key, sint64(value), min, max, step, wrap, read)) {
				value = T(read);
			}
		}
		/// A value shown converted. True in reading mode when the player changed the field since it was built or
		/// last read, with its value, clamped to its limits, in `read`.
		bool number_converted(
		    const char *key, sint64 shown, sint32 min, sint32 max, sint32 step, bool wrap, sint32 &read);
		void check(const char *key, bool &flag);
		/// A check box that is pressed for `shown`. True in reading mode, with its state in `read`.
		bool check_converted(const char *key, bool shown, bool &read);
		void divider();

		gui_aligned_container_t &get_table() { return table; }

	private:
		settings_stats_t &stats;
		gui_aligned_container_t &table;
		bool is_building;
		uint32 next_number = 0, next_check = 0;
	};

	/// Empties the tab and opens the table of its entries; `for_new_world` is decided here.
	void begin_init(gui_aligned_container_t &tab);
	/// Closes the table and sizes the tab.
	void end_init(gui_aligned_container_t &tab);

	bool for_new_world = false;
	vector_tpl<gui_numberinput_t *> number_fields;
	vector_tpl<button_t *> check_boxes;
	/// By number field: the value that the record holds as far as the field can tell, shown or last stored.
	vector_tpl<sint32> stored_values;
};

class settings_general_stats_t : public settings_stats_t, public gui_aligned_container_t, public action_listener_t {
public:
	/// The save-game versions that can be chosen.
	static constexpr int VERSION_COUNT = 20;
	static const char *const version[VERSION_COUNT];

	settings_general_stats_t();
	~settings_general_stats_t() override;
	void init(const settings_t *settings);
	void read(settings_t *settings);
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	gui_combobox_t &get_savegame() { return savegame; }

private:
	void rows(rows_t &rows, settings_t *settings);

	gui_combobox_t savegame;
};

class settings_display_stats_t : public settings_stats_t, public gui_aligned_container_t {
public:
	void init(const settings_t *settings);
	void read(settings_t *settings);

private:
	static void rows(rows_t &rows);
};

class settings_economy_stats_t : public settings_stats_t, public gui_aligned_container_t {
public:
	void init(const settings_t *settings);
	void read(settings_t *settings);

private:
	void rows(rows_t &rows, settings_t *settings);
};

class settings_routing_stats_t : public settings_stats_t, public gui_aligned_container_t {
public:
	void init(const settings_t *settings);
	void read(settings_t *settings);

private:
	static void rows(rows_t &rows, settings_t *settings);
};

class settings_costs_stats_t : public settings_stats_t, public gui_aligned_container_t {
public:
	void init(const settings_t *settings);
	void read(settings_t *settings);

private:
	static void rows(rows_t &rows, settings_t *settings);
};

/// Writes itself into the record of the last init() at every change of its landscape fields, and makes an open
/// new-world dialog redraw its preview when the height conversion, the water level or the mountains change.
class settings_climates_stats_t : public settings_stats_t, public gui_aligned_container_t, public action_listener_t {
public:
	void init(settings_t *settings);
	void read(settings_t *settings);
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	const gui_label_buf_t *get_summer_snowline_label() const { return summer_snowline_label; }

private:
	void rows(rows_t &rows, settings_t *settings);
	void show_summer_snowline(const settings_t *settings);

	settings_t *settings = nullptr;
	gui_label_buf_t *summer_snowline_label = nullptr;
};
