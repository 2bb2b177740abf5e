/*
 * Builds trees of descriptor nodes in memory, whose child slots hold the name, the author and then
 * image lists. A builder sets the fields of its node, makes the children through text() and
 * list(), and hands the node to keep(), which stores it and returns a plain pointer. The children
 * are plain pointers too, so a tree can be used only while its factory lives. list() is told the
 * slot it will stand in, because the image numbers derive from it.
 */
#include "support/way_fixture.h"

#include <algorithm>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "descriptor/skin_desc.h"

obj_desc_t *desc_factory_t::text(const std::string &s)
{
	auto t = std::make_unique<text_desc_t>();
	t->text = s;
	return keep(std::move(t));
}

// A hole stays in the list as null and is counted, so the entries after it keep their index: child
// 2 with three entries and the hole (2, 1) gives 200, null, 202. A count above 100 would run into
// the numbers of the next child.
obj_desc_t *desc_factory_t::list(size_t child, uint16 count, const std::vector<std::pair<size_t, uint16>> &holes)
{
	auto l = std::make_unique<image_list_t>();
	l->count = count;
	for (uint16 i = 0; i < count; i++) {
		if (std::ranges::find(holes, std::pair(child, i)) != holes.end()) {
			l->children.push_back(nullptr);
			continue;
		}
		auto img = std::make_unique<image_t>();
		img->imageid = image(child, i);
		l->children.push_back(keep(std::move(img)));
	}
	return keep(std::move(l));
}

way_desc_t *desc_factory_t::way(const std::string &name, waytype_t wt, sint32 speed, uint8 system_type,
    const way_options_t &o)
{
	auto d = std::make_unique<way_desc_t>();
	d->wtype = static_cast<uint8>(wt);
	d->topspeed = speed;
	d->styp = system_type;
	d->price = 1000;
	d->maintenance = 100;
	d->seasons = o.seasons ? 1 : 0;
	d->front_images = o.front;
	d->children = {text(name), text("Author")};
	auto add_lists = [&](size_t first) {
		d->children.resize(first + 3, nullptr);
		d->children[first] = list(first, o.flat, o.holes);
		d->children[first + 1] = list(first + 1, o.slope, o.holes);
		d->children[first + 2] = list(first + 2, o.diagonal, o.holes);
	};
	add_lists(2);
	// Takes slot 5, so that the optional lists start at 6.
	d->children.push_back(nullptr); // the cursor
	if (o.seasons) {
		add_lists(6);
	}
	if (o.front) {
		// Slots 6 to 8 belong to the seasonal lists if there are any; the front lists then move to
		// 9 to 11, and their own seasonal lists follow at 12 to 14.
		add_lists(o.seasons ? 9 : 6);
		if (o.seasons) {
			add_lists(12);
		}
	}
	return keep(std::move(d));
}

crossing_desc_t *desc_factory_t::crossing(const std::string &name, waytype_t wt1, waytype_t wt2, sint32 speed1,
    sint32 speed2)
{
	auto d = std::make_unique<crossing_desc_t>();
	d->waytype1 = wt1;
	d->waytype2 = wt2;
	d->topspeed1 = speed1;
	d->topspeed2 = speed2;
	d->children = {text(name), text("Author")};
	for (size_t child = 2; child < 10; child++) {
		d->children.push_back(list(child, 2, {}));
	}
	return keep(std::move(d));
}

way_obj_desc_t *desc_factory_t::way_obj(const std::string &name, waytype_t wt, sint32 speed, bool overhead)
{
	auto d = std::make_unique<way_obj_desc_t>();
	d->wtype = static_cast<uint8>(wt);
	d->own_wtype = overhead ? overheadlines_wt : ignore_wt;
	d->topspeed = speed;
	d->price = 500;
	d->maintenance = 10;
	d->children = {text(name), text("Author")};
	const uint16 counts[] = {16, 16, 4, 4, 4, 4};
	// The bound goes with counts: six lists for children 2 to 7.
	for (size_t child = 2; child < 8; child++) {
		d->children.push_back(list(child, counts[child - 2], {}));
	}
	return keep(std::move(d));
}

tunnel_desc_t *desc_factory_t::tunnel(const std::string &name, waytype_t wt, sint32 speed)
{
	auto d = std::make_unique<tunnel_desc_t>();
	d->wtype = static_cast<uint8>(wt);
	d->topspeed = speed;
	d->price = 2000;
	d->maintenance = 300;
	d->b_portals = 1;
	d->children = {text(name), text("Author"), list(2, 16, {}), list(3, 16, {})};
	return keep(std::move(d));
}

bridge_desc_t *desc_factory_t::bridge(const std::string &name, waytype_t wt, sint32 speed,
    const std::vector<int> &back_kinds, const std::vector<int> &front_kinds)
{
	auto d = std::make_unique<bridge_desc_t>();
	d->wtype = static_cast<uint8>(wt);
	d->topspeed = speed;
	d->price = 3000;
	d->maintenance = 400;
	d->pillars = 2;
	d->offset = 2;
	// Turns the kinds wanted into the entries to leave out: {0, 5} gives 22 holes, and the list
	// keeps its 24 entries, so a kind is still its own index.
	auto holes_except = [](size_t child, const std::vector<int> &kinds) {
		std::vector<std::pair<size_t, uint16>> holes;
		for (uint16 k = 0; k < 24; k++) {
			if (std::ranges::find(kinds, int(k)) == kinds.end()) {
				holes.emplace_back(child, k);
			}
		}
		return holes;
	};
	d->children = {text(name), text("Author"), list(2, 24, holes_except(2, back_kinds)),
	    list(3, 24, holes_except(3, front_kinds))};
	return keep(std::move(d));
}

roadsign_desc_t *desc_factory_t::sign(const std::string &name, waytype_t wt, uint16 flags, uint16 images)
{
	auto d = std::make_unique<roadsign_desc_t>();
	d->wtype = static_cast<uint8>(wt);
	d->flags = flags;
	d->price = 700;
	d->children = {text(name), text("Author"), list(2, images, {})};
	return keep(std::move(d));
}

void desc_factory_t::add_cursor(obj_desc_t *desc, size_t slot, const std::string &name)
{
	auto skin = std::make_unique<skin_desc_t>();
	skin->children = {text(name), text("Author"), list(90, 2, {})};
	// Slots skipped by the growth become null; a slot that exists is overwritten.
	if (desc->children.size() <= slot) {
		desc->children.resize(slot + 1, nullptr);
	}
	desc->children[slot] = keep(std::move(skin));
}
