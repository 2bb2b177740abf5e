// The "Vehicle details" tab of the convoy window: the convoy's totals, selling and withdrawing it, one row a vehicle.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_textarea.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"

class karte_t;
class loadsave_t;
class vehicle_t;

/// One vehicle: its picture, age, value, power, friction, the income it can earn and what it carries.
class gui_vehicleinfo_t : public gui_aligned_container_t {
public:
	/// `speed` in km/h is the speed the income estimate assumes.
	gui_vehicleinfo_t(vehicle_t *v, sint32 speed, karte_t *world);
	void update_labels();
	void draw(scr_coord offset) override;
	/// What the vehicle carries, as the row shows it.
	const char *get_cargo_text() const { return cargo.get_str(); }

private:
	vehicle_t *veh;
	cbuffer_t cargo;
	gui_label_buf_t value_label, friction_label;
};

class convoi_detail_t : public gui_aligned_container_t, public action_listener_t {
public:
	explicit convoi_detail_t(convoihandle_t cnv = convoihandle_t());
	void init(convoihandle_t cnv);
	void update_labels();
	void draw(scr_coord offset) override;
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	/// The scroll position alone.
	void rdwr(loadsave_t *file);

	button_t sale_button, withdraw_button;
	gui_label_buf_t power, odometer, count, value, bonus;

private:
	bool commands_allowed() const;

	convoihandle_t cnv;
	gui_aligned_container_t list;
	gui_scrollpane_t scroll;
};
