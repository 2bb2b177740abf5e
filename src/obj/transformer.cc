/*
 * Links factories to power nets through supply and demand transformers. Each transformer keeps its
 * own share and adds it to the totals of its net, so every change of net or amount must pass
 * through the setters, which correct the totals by the difference. finish_rd finds the factory,
 * starts the maintenance and enters the object in the list of its class; the destructors undo
 * this. step_all then walks those lists, to update the supply images on one side and to count and
 * pay for delivered energy on the other.
 */
#include "obj/transformer.h"

#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/powernet.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "velfab.h"
#include "velskin.h"

namespace {

// An item not in the list is ignored, which matters for a transformer destroyed before finish_rd
// entered it.
template <class T>
void remove_from(std::vector<T *> &list, T *item)
{
	if (auto it = std::ranges::find(list, item); it != list.end()) {
		list.erase(it);
	}
}

image_id skin_image(const skin_desc_t *skin, uint32 index)
{
	return skin ? skin->get_image_id(index) : IMG_EMPTY;
}

// The snowy pair follows the normal pair, so the offset applies only if the skin has all four
// images.
uint32 snow_offset(const skin_desc_t *skin, bool snowy)
{
	return skin && skin->get_images().get_count() >= 4 && snowy ? 2 : 0;
}

/// The factory that a transformer at pos serves: beside it on the surface, above it underground.
fabrik_t *factory_of(const grund_t *gr, koord3d pos)
{
	if (gr && !gr->ist_karten_boden()) {
		return fabrik_t::get_fab(pos.get_2d());
	}
	// With several factories around, the first in this order wins: north, south, east, west.
	for (const koord d : {koord(0, -1), koord(0, 1), koord(1, 0), koord(-1, 0)}) {
		if (fabrik_t *fab = fabrik_t::get_fab(pos.get_2d() + d)) {
			return fab;
		}
	}
	return nullptr;
}

void detach(fabrik_t *fab, const leitung_t *transformer)
{
	// The factory may by now be linked to another transformer, whose link must stay.
	if (fab && fab->get_transformer_connected() == transformer) {
		fab->set_transformer_connected(nullptr);
	}
}

} // namespace

// Supply

pumpe_t::pumpe_t(koord3d pos, player_t *owner) : leitung_t(pos, owner)
{
	player_t::book_construction_costs(owner, welt()->get_settings().cost_transformer, pos.get_2d(), powerline_wt);
}

pumpe_t::pumpe_t(loadsave_t *file) : leitung_t(koord3d::invalid, nullptr)
{
	rdwr(file);
}

pumpe_t::~pumpe_t()
{
	detach(fab, this);
	// The supply has to leave the net here: once this destructor has finished, a call of set_net
	// from the base class no longer reaches the override below.
	if (powernet_t *n = get_net()) {
		n->add_supply(-static_cast<sint64>(power_supply));
	}
	remove_from(pumpe_list, this);
	if (karte_t::world && get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(-welt()->get_settings().cost_maintain_transformer, powerline_wt);
		}
	}
}

// Moves the supply from the old net to the new one. The old net must be read before the base class
// replaces it; null on either side just skips that half.
void pumpe_t::set_net(powernet_t *new_net)
{
	if (powernet_t *old = get_net()) {
		old->add_supply(-static_cast<sint64>(power_supply));
	}
	leitung_t::set_net(new_net);
	if (new_net) {
		new_net->add_supply(power_supply);
	}
}

void pumpe_t::set_power_supply(uint32 p)
{
	if (powernet_t *n = get_net()) {
		// Widening before the subtraction lets a drop come out negative: from 300 to 100 adds
		// -200, where 32 bits unsigned would wrap.
		n->add_supply(static_cast<sint64>(p) - power_supply);
	}
	power_supply = p;
}

uint32 pumpe_t::get_power_consumption() const
{
	return get_net() ? get_net()->get_supply_use() : 0;
}

void pumpe_t::finish_rd()
{
	leitung_t::finish_rd();
	if (get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(welt()->get_settings().cost_maintain_transformer, powerline_wt);
		}
	}
	// The base class must have joined a net by now, because the step above is the last that could
	// do so.
	assert(get_net());
	// A factory set beforehand through set_factory is kept; the search is only for a transformer
	// without one.
	if (!fab) {
		fab = factory_of(welt()->lookup(get_pos()), get_pos());
	}
	if (fab) {
		fab->set_transformer_connected(this);
	}
	{
		std::lock_guard<std::mutex> lock(pumpe_list_mutex);
		pumpe_list.insert(pumpe_list.begin(), this);
	}
	std::lock_guard<std::recursive_mutex> lock(calc_image_mutex);
	set_image_internal(skin_image(skinverwaltung_t::pumpe, 0));
	clear_front_flag();
}

void pumpe_t::step(uint32 delta_t)
{
	if (delta_t == 0 || !fab) {
		return;
	}
	// The index is 0 idle, 1 supplying, and 2 more in snow: a supplying transformer under snow
	// shows image 3.
	const image_id next = skin_image(skinverwaltung_t::pumpe,
	    (power_supply ? 1 : 0) + snow_offset(skinverwaltung_t::pumpe, is_snowy()));
	if (next != get_image()) {
		set_image_internal(next);
		set_flag(dirty);
	}
}

void pumpe_t::step_all(uint32 delta_t)
{
	for (pumpe_t *p : pumpe_list) {
		p->step(delta_t);
	}
}

void pumpe_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "pumpe_t");
	leitung_t::rdwr(file);
	if (file->get_version_number() >= 120004) {
		file->rdwr_long(power_supply);
	}
}

void pumpe_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	buf.printf(translator::translate("Net ID: %p"), reinterpret_cast<void *>(uintptr_t(get_net() ? get_net()->get_id() : 0)));
	buf.append("\n");
	buf.printf(translator::translate("Generation: %.0f MW"), double(power_supply >> powernet_t::POWER_TO_MW));
	buf.append("\n");
	// The share is 16.16 fixed point, so 32768 * 100 >> 16 prints 50.
	buf.printf(translator::translate("Usage: %.0f %%"), double((uint64(get_power_consumption()) * 100) >> 16));
	buf.append("\n");
}

// Demand

senke_t::senke_t(koord3d pos, player_t *owner) : leitung_t(pos, owner)
{
	player_t::book_construction_costs(owner, welt()->get_settings().cost_transformer, pos.get_2d(), powerline_wt);
	welt()->sync_add(this);
}

senke_t::senke_t(loadsave_t *file) : leitung_t(koord3d::invalid, nullptr)
{
	rdwr(file);
	welt()->sync_add(this);
}

// Whole units of energy are paid first, while the owner and position can still be used; a
// remainder below 2048 is dropped with the object.
senke_t::~senke_t()
{
	if (energy_acc >= 2048) {
		pay_revenue();
	}
	detach(fab, this);
	if (karte_t::world) {
		welt()->sync_remove(this);
	}
	if (powernet_t *n = get_net()) {
		n->add_demand(-static_cast<sint64>(power_demand));
	}
	remove_from(senke_list, this);
	if (karte_t::world && get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(-welt()->get_settings().cost_maintain_transformer, powerline_wt);
		}
	}
}

// Keeps the demand totals right in the same way as the supply side: off the old net, then onto the
// new.
void senke_t::set_net(powernet_t *new_net)
{
	if (powernet_t *old = get_net()) {
		old->add_demand(-static_cast<sint64>(power_demand));
	}
	leitung_t::set_net(new_net);
	if (new_net) {
		new_net->add_demand(power_demand);
	}
}

void senke_t::set_power_demand(uint32 d)
{
	if (powernet_t *n = get_net()) {
		n->add_demand(static_cast<sint64>(d) - power_demand);
	}
	power_demand = d;
}

uint32 senke_t::get_power_satisfaction() const
{
	return get_net() ? get_net()->get_demand_met() : 0;
}

void senke_t::finish_rd()
{
	leitung_t::finish_rd();
	if (get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(welt()->get_settings().cost_maintain_transformer, powerline_wt);
		}
	}
	assert(get_net());
	if (!fab) {
		fab = factory_of(welt()->lookup(get_pos()), get_pos());
	}
	if (fab) {
		fab->set_transformer_connected(this);
	}
	{
		std::lock_guard<std::mutex> lock(senke_list_mutex);
		senke_list.insert(senke_list.begin(), this);
	}
	std::lock_guard<std::recursive_mutex> lock(calc_image_mutex);
	set_image_internal(skin_image(skinverwaltung_t::senke, 0));
	clear_front_flag();
}

// Turns the met share into the lit part of a 1024 cycle. Between the limits it is share / 64, so
// 32768 gives 512, half the time. The ends are clamped: a tiny supply still shows 128, and
// anything short of full stops at 896, so a shortage stays visible as a dark gap.
uint32 senke_t::lit_time(uint32 share)
{
	if (share > 65535) {
		return 1024;
	}
	if (share > 57343) {
		return 896;
	}
	if (share > 8192) {
		return share / 64;
	}
	return share > 0 ? 128 : 0;
}

sync_steppable::sync_result senke_t::sync_step(uint32 delta_t)
{
	if (!fab) {
		return SYNC_DELETE;
	}
	blink_phase += delta_t;
	blink_wait += delta_t;
	// Limits image changes to one per more than 64 ticks. With steps of 50 the first returns here;
	// the second reaches 100, goes on and leaves 36.
	if (blink_wait <= 64) {
		return SYNC_OK;
	}
	// The phase stays below 1024, so a lit time of 1024 is lit throughout and 0 is dark
	// throughout.
	blink_phase %= 1024;
	blink_wait %= 64;
	const uint32 lit = lit_time(get_power_satisfaction());
	const image_id next = skin_image(skinverwaltung_t::senke,
	    (blink_phase < lit ? 1 : 0) + snow_offset(skinverwaltung_t::senke, is_snowy()));
	if (next != get_image()) {
		set_image_internal(next);
		set_flag(dirty);
	}
	return SYNC_OK;
}

// Books one unit for each 2048 of energy and keeps the rest: 5000 pays 2 and leaves 904. Without a
// world or an owner the whole units are removed unpaid.
void senke_t::pay_revenue()
{
	if (player_t *owner = karte_t::world && get_owner_nr() != player_t::PLAYER_UNOWNED ? get_owner() : nullptr) {
		owner->book_revenue(static_cast<sint64>(energy_acc >> 11), get_pos().get_2d(), powerline_wt, 2);
	}
	energy_acc &= 2047;
}

// Adds up energy at each call but pays only when the shared timer passes 10240. At 10000, a step
// of 500 makes payment due and leaves 260 on the timer.
void senke_t::step_all(uint32 delta_t)
{
	const uint32 t = payment_timer + delta_t;
	payment_timer = t % 10240;
	const bool due = t >= 10240;
	for (senke_t *s : senke_list) {
		if (delta_t && s->fab) {
			// The product is built in 64 bits, then the shift removes the fraction of the share
			// and a factor of 1024 ticks. Full supply over 1024 ticks thus adds the demand itself.
			s->energy_acc += (uint64(delta_t) * s->power_demand * s->get_power_satisfaction()) >>
			                 (powernet_t::FRACTION_PRECISION + 10);
		}
		// Smaller amounts stay in the account until a later payment.
		if (due && s->energy_acc >= 2048) {
			s->pay_revenue();
		}
	}
}

void senke_t::static_rdwr(loadsave_t *file)
{
	if (file->get_version_number() >= 120004) {
		file->rdwr_long(payment_timer);
	}
}

void senke_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "senke_t");
	leitung_t::rdwr(file);
	if (file->get_version_number() >= 120004) {
		// The file stores a signed 64-bit number, so the value passes through a signed copy in
		// both directions.
		sint64 acc = static_cast<sint64>(energy_acc);
		file->rdwr_longlong(acc);
		energy_acc = static_cast<uint64>(acc);
		file->rdwr_long(power_demand);
	}
}

void senke_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	buf.printf(translator::translate("Net ID: %p"), reinterpret_cast<void *>(uintptr_t(get_net() ? get_net()->get_id() : 0)));
	buf.append("\n");
	buf.printf(translator::translate("Demand: %.0f MW"), double(power_demand >> powernet_t::POWER_TO_MW));
	buf.append("\n");
	buf.printf(translator::translate("Supplied: %.0f %%"), double((uint64(get_power_satisfaction()) * 100) >> 16));
	buf.append("\n");
}
