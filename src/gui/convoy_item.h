// A convoy as an entry of lists and choosers: its name in its state's colour; editing the entry renames it.
#pragma once

#include "gui/components/gui_scrolled_list.h"
#include "velconvoi.h"

/// The colour that tells a convoy's state at a glance.
PIXVAL convoy_status_color(const convoi_t &cnv);

class convoy_scrollitem_t : public gui_scrolled_list_t::const_text_scrollitem_t {
public:
	explicit convoy_scrollitem_t(convoihandle_t cnv) : const_text_scrollitem_t(nullptr, 0), cnv(cnv) {}

	PIXVAL get_color() const override;
	const char *get_text() const override { return cnv.is_bound() ? cnv->get_name() : ""; }
	/// Sends the rename for the convoy's owner; an empty or unchanged text sends nothing.
	void set_text(const char *text) override;
	bool is_editable() const override { return true; }
	bool is_valid() const override { return cnv.is_bound(); }
	void draw(scr_coord offset) override;

	convoihandle_t get_convoy() const { return cnv; }

private:
	convoihandle_t cnv;
};
