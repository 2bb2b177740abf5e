// Temporary bodies of the station and depot members that the convoys call, until the stations and depots bring
// their own.
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"

void haltestelle_t::request_loading(convoihandle_t cnv)
{
	// Without a loading queue the convoy does its stop work at once.
	if (cnv.is_bound()) {
		cnv->hat_gehalten(self);
	}
}

void haltestelle_t::book(sint64, int) {}

uint32 haltestelle_t::liefere_an(ware_t ware)
{
	return ware.get_amount();
}

void haltestelle_t::fetch_goods(slist_tpl<ware_t> &, const goods_desc_t *, uint32, const vector_tpl<halthandle_t> &) {}

void haltestelle_t::recalc_status() {}

bool haltestelle_t::book_departure(uint32, uint32, uint32, convoihandle_t)
{
	return true;
}

bool haltestelle_t::find_free_position(waytype_t, convoihandle_t, obj_t::typ)
{
	return true;
}

uint8 haltestelle_t::get_empty_lane(const grund_t *, convoihandle_t)
{
	return 3;
}

bool haltestelle_t::reserve_position(grund_t *, convoihandle_t)
{
	return true;
}

bool haltestelle_t::unreserve_position(grund_t *, convoihandle_t)
{
	return true;
}

bool haltestelle_t::is_reservable(const grund_t *, convoihandle_t)
{
	return true;
}

bool haltestelle_t::get_pax_enabled() const
{
	return true;
}

bool haltestelle_t::get_mail_enabled() const
{
	return true;
}

bool haltestelle_t::get_ware_enabled() const
{
	return true;
}

void depot_t::convoi_arrived(convoihandle_t, bool) {}

bool depot_t::start_convoi(convoihandle_t cnv, bool)
{
	if (!cnv.is_bound()) {
		return false;
	}
	cnv->start();
	return true;
}
