// The convoy world with a city car kind and a pedestrian kind, and helpers to put them on its roads.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "descriptor/obj_desc.h"
#include "vehicle/convoy_support.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"

/// "Car" of 50 km/h and the still figure "Walker", both available at every date.
class traffic_world_test_t : public convoy_world_test_t {
protected:
	traffic_world_test_t()
	{
		car = citycar("Car", 640, 1);
		walker = std::make_unique<pedestrian_desc_t>();
		walker->children = {name_text("Walker"), nullptr, nullptr};
		walker->distribution_weight = 1;
		pedestrian_t::register_desc(walker.get());
		private_car_t::build_timeline_list(world.get());
		pedestrian_t::build_timeline_list(world.get());
	}
	~traffic_world_test_t() override
	{
		world.reset();
		private_car_t::reset();
		pedestrian_t::reset();
	}

	citycar_desc_t *citycar(const std::string &name, uint16 topspeed, uint16 weight)
	{
		auto d = std::make_unique<citycar_desc_t>();
		d->children = {name_text(name), nullptr, nullptr};
		d->topspeed = topspeed;
		d->distribution_weight = weight;
		citycar_desc_t *raw = d.get();
		cars.push_back(std::move(d));
		private_car_t::register_desc(raw);
		return raw;
	}

	/// A car on (x, y), in the ground's object list and the world's sync list, as the game places one.
	private_car_t *car_at(sint16 x, sint16 y)
	{
		grund_t *gr = surface(x, y);
		auto *c = new private_car_t(gr, koord::invalid);
		gr->obj_add(c);
		world->sync_add(c);
		return c;
	}

	/// Steps the car in frames of 64 ticks until done() or the limit, or until the sync list would delete it;
	/// the frame of the end, -1 at the limit.
	template <class done_t>
	int drive(private_car_t *c, int max_frames, done_t done)
	{
		for (int frame = 0; frame < max_frames; frame++) {
			if (done()) {
				return frame;
			}
			if (c->sync_step(64) == sync_steppable::SYNC_DELETE) {
				return frame;
			}
		}
		return -1;
	}

	obj_desc_t *name_text(const std::string &s)
	{
		auto t = std::make_unique<text_desc_t>();
		t->text = s;
		obj_desc_t *raw = t.get();
		texts.push_back(std::move(t));
		return raw;
	}

	citycar_desc_t *car = nullptr;
	std::unique_ptr<pedestrian_desc_t> walker;
	std::vector<std::unique_ptr<citycar_desc_t>> cars;
	std::vector<std::unique_ptr<text_desc_t>> texts;
};
