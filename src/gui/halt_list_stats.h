// One row of a list of stations: status, name with the kinds of stop, the goods it takes and what waits there.
#pragma once

#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "velhalt.h"

class gui_halt_type_images_t;

/// Takes its texts from the station at every frame; invalid once the station is gone.
class halt_list_stats_t : public gui_aligned_container_t, public gui_scrolled_list_t::scrollitem_t {
public:
	explicit halt_list_stats_t(halthandle_t halt);

	const char *get_text() const override { return halt.is_bound() ? halt->get_name() : ""; }
	bool is_valid() const override { return halt.is_bound(); }
	/// Left release opens the station window (not with Ctrl alone), right release moves the main view there.
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	halthandle_t get_halt() const { return halt; }
	const char *get_freight_text() const { return label_cargo.get_text_pointer(); }
	bool shows_cargo(int i) const { return img_enabled[i].is_visible(); }
	gui_colorbox_t &get_status_box() { return indicator; }

private:
	halthandle_t halt;
	gui_label_buf_t label_name;
	gui_label_buf_t label_cargo;
	gui_image_t img_enabled[3];
	gui_colorbox_t indicator;
};
