// The transformer tool: where a factory's transformer may stand, and its building with the power tunnel below.
#include "veltool_transformer.h"

#include <cstdio>

#include "bauer/builder_tools.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "obj/transformer.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "velfab.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr const char *UNDERGROUND_REFUSAL = "Cannot built this station/building\nin underground mode here.";
// Also the answer when the position has no surface ground, lies at the wrong depth or is under
// water, not just when the search finds no factory.
constexpr const char *NO_FACTORY = "Transformer only next to factory!";

// Shared by get_icon and init, so the icon goes empty under the same condition that makes init
// return false.
bool power_lines_available()
{
	return way_builder_t::waytype_available(powerline_wt, builder_tools::timeline_date());
}

/// The factory that a transformer at this ground serves: the one above it for an underground one.
const fabrik_t *factory_of(const leitung_t *transformer)
{
	const koord3d pos = transformer->get_pos();
	const grund_t *surface = karte_t::world->lookup_kartenboden(pos.get_2d());
	if (surface && surface->get_hoehe() != pos.z) {
		return fabrik_t::get_fab(pos.get_2d());
	}
	return tool_transformer_t::find_factory_beside(pos.get_2d());
}

} // namespace

fabrik_t *tool_transformer_t::find_factory_beside(koord k)
{
	// The first hit wins, so a square that touches two factories counts for one of them only. Both
	// work and has_transformer search through this method and therefore agree on which one it is.
	for (const koord &dir : koord::nsew) {
		if (fabrik_t *fab = fabrik_t::get_fab(k + dir)) {
			return fab;
		}
	}
	return nullptr;
}

// Nothing is looked up in the factory itself: the method walks the global lists of pumpe_t and
// senke_t and works out from each position which factory it serves. Both lists are needed because
// work builds a pumpe_t for a producer and a senke_t for any other factory.
bool tool_transformer_t::has_transformer(const fabrik_t *fab)
{
	for (const pumpe_t *p : pumpe_t::get_list()) {
		if (factory_of(p) == fab) {
			return true;
		}
	}
	for (const senke_t *s : senke_t::get_list()) {
		if (factory_of(s) == fab) {
			return true;
		}
	}
	return false;
}

image_id tool_transformer_t::get_icon(const player_t *) const
{
	return power_lines_available() ? icon : IMG_EMPTY;
}

const char *tool_transformer_t::get_tooltip(const player_t *) const
{
	const karte_t *world = karte_t::world;
	if (!world) {
		return nullptr;
	}
	const settings_t &sets = world->get_settings();
	const sint32 shift = sint32(world->get_ticks_per_world_month_shift()) - 18;
	// The monthly cost scales with the month length, with a shift of 18 as the base. A shift of 20
	// gives 2 here and multiplies the cost by 4; a shift of 16 gives -2 and the cost is shifted
	// right by 2 instead, since a negative left shift is undefined.
	const sint64 maintenance =
	    shift >= 0 ? sets.cost_maintain_transformer * (sint64(1) << shift) : sets.cost_maintain_transformer >> -shift;
	// Dividing by -100 turns a stored cost into a positive amount: -200000 is shown as 2000.
	snprintf(toolstr, sizeof(toolstr), "%s, %ld$ (%ld$)", translator::translate("Build drain"),
	    long(sets.cost_transformer / -100), long(maintenance / -100));
	return toolstr;
}

bool tool_transformer_t::init(player_t *)
{
	return power_lines_available();
}

const char *tool_transformer_t::check_pos(player_t *, koord3d pos)
{
	if (env_t::networkmode && grund_t::underground_mode == 1) {
		return UNDERGROUND_REFUSAL;
	}
	if (grund_t::underground_mode != 2) {
		return nullptr;
	}
	const karte_t *world = karte_t::world;
	const grund_t *surface = world ? world->lookup_kartenboden(pos.get_2d()) : nullptr;
	if (!surface) {
		return "";
	}
	// In the sliced view a position passes if it is the surface tile itself or if the slice lies
	// exactly one clearance below the surface. With a clearance of 1 and a surface at 3, only
	// level 2 qualifies.
	if (pos == surface->get_pos() ||
	    grund_t::underground_level + world->get_settings().way_height_clearance == surface->get_hoehe()) {
		return nullptr;
	}
	return "";
}

const char *tool_transformer_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	grund_t *surface = world ? world->lookup_kartenboden(pos.get_2d()) : nullptr;
	if (!surface) {
		return NO_FACTORY;
	}
	const settings_t &sets = world->get_settings();
	const sint8 clearance = sets.way_height_clearance;
	if (!sets.allow_underground_transformers && pos.z != surface->get_hoehe()) {
		return UNDERGROUND_REFUSAL;
	}
	sint8 height;
	bool underground;
	// In the full underground view the height of the click is not used; the depth follows from the
	// surface. A surface at 5 with a clearance of 2 gives height 3.
	if (!env_t::networkmode && grund_t::underground_mode == 1) {
		height = sint8(surface->get_hoehe() - clearance);
		underground = true;
	}
	else {
		height = pos.z;
		underground = height < surface->get_hoehe();
	}
	fabrik_t *fab = nullptr;
	if (underground) {
		if (height + clearance != surface->get_hoehe()) {
			return NO_FACTORY;
		}
		fab = fabrik_t::get_fab(pos.get_2d());
	}
	else {
		fab = find_factory_beside(pos.get_2d());
	}
	if (!fab) {
		return NO_FACTORY;
	}
	// Asked before anything is cleared or built, so a refusal here leaves the map as it was.
	if (has_transformer(fab)) {
		return "Only one transformer per factory!";
	}

	grund_t *gr = surface;
	if (!underground) {
		if (surface->get_grund_hang() != slope_t::flat || !surface->ist_natur()) {
			return "Transformer only on flat bare land!";
		}
		// Ask for all objects first, then delete: otherwise a refusal could come after part of the
		// square was already cleared.
		if (const char *refusal = surface->kann_alle_obj_entfernen(player)) {
			return refusal;
		}
		surface->obj_loesche_alle(player);
	}
	else {
		planquadrat_t *plan = world->access(pos.get_2d());
		if (surface->is_water()) {
			return NO_FACTORY;
		}
		// With a clearance of 2 the tunnel also needs the level above it. For height 3, both 3 and
		// 4 must be empty.
		if (plan->get_boden_in_hoehe(height) || (clearance == 2 && plan->get_boden_in_hoehe(sint16(height + 1)))) {
			return "Tile not empty.";
		}
		const tunnel_desc_t *tunnel_desc = tunnel_builder_t::get_tunnel_desc(powerline_wt, 0, 0);
		if (!tunnel_desc) {
			return UNDERGROUND_REFUSAL;
		}
		// From here on the map changes, so every refusal has to come before this line. The new
		// ground joins the square first, then receives the tunnel, and the transformer follows
		// below.
		gr = new tunnelboden_t(koord3d(pos.get_2d(), height), slope_t::flat);
		plan->boden_hinzufuegen(gr);
		gr->obj_add(new tunnel_t(gr->get_pos(), player, tunnel_desc));
		if (player) {
			player->add_maintenance(tunnel_desc->maintenance, tunnel_desc->get_finance_waytype());
		}
	}

	leitung_t *transformer;
	// A factory without a descriptor is treated as a consumer.
	if (fab->get_desc() && fab->get_desc()->is_electricity_producer()) {
		auto *supply = new pumpe_t(gr->get_pos(), player);
		supply->set_factory(fab);
		transformer = supply;
	}
	else {
		auto *demand = new senke_t(gr->get_pos(), player);
		demand->set_factory(fab);
		transformer = demand;
	}
	gr->obj_add(transformer);
	// Runs only after the factory is set and the object stands on its ground.
	transformer->finish_rd();
	gr->calc_image();
	return nullptr;
}
