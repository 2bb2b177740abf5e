// Way, crossing and power descriptors built in memory, whose images are numbers that tell where they came from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "descriptor/bridge_desc.h"
#include "descriptor/crossing_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/way_desc.h"
#include "veltypes.h"

/// Image entry i of child list c is c * 100 + i. Registers nothing and owns every node it makes.
class desc_factory_t {
public:
	struct way_options_t {
		uint16 flat = 16, slope = 4, diagonal = 4;
		bool seasons = false;
		bool front = false;
		/// Entries left empty in the lists, as (child, entry).
		std::vector<std::pair<size_t, uint16>> holes;
	};

	static constexpr image_id image(size_t child, uint16 entry) { return static_cast<image_id>(child * 100 + entry); }

	way_desc_t *way(const std::string &name, waytype_t wt, sint32 speed, uint8 system_type = 0)
	{
		return way(name, wt, speed, system_type, way_options_t{});
	}
	way_desc_t *way(const std::string &name, waytype_t wt, sint32 speed, uint8 system_type, const way_options_t &o);
	/// Along ways of wt; an overhead line when `overhead`. Children 2 to 7 as the descriptor reads them.
	way_obj_desc_t *way_obj(const std::string &name, waytype_t wt, sint32 speed, bool overhead = true);
	/// With broad portals: back images child 2 and front images child 3, sixteen each.
	tunnel_desc_t *tunnel(const std::string &name, waytype_t wt, sint32 speed);
	/// Background images in child 2 and foreground images in child 3 for the kinds listed, at entry = kind.
	bridge_desc_t *bridge(const std::string &name, waytype_t wt, sint32 speed, const std::vector<int> &back_kinds,
	    const std::vector<int> &front_kinds);
	/// A sign of the flags with `images` images in child 2.
	roadsign_desc_t *sign(const std::string &name, waytype_t wt, uint16 flags, uint16 images);
	/// Gives the descriptor a cursor skin of two images (cursor and icon) in the child slot, as the building tools
	/// want it. A bridge goes by the name of its cursor.
	void add_cursor(obj_desc_t *desc, size_t slot, const std::string &name = "cursor");
	/// With open and closed images, entry 1 the snow image.
	crossing_desc_t *crossing(const std::string &name, waytype_t wt1, waytype_t wt2, sint32 speed1, sint32 speed2);

private:
	obj_desc_t *text(const std::string &s);
	obj_desc_t *list(size_t child, uint16 count, const std::vector<std::pair<size_t, uint16>> &holes);
	template <class T>
	T *keep(std::unique_ptr<T> p)
	{
		T *raw = p.get();
		store.push_back(std::move(p));
		return raw;
	}

	std::vector<std::unique_ptr<obj_desc_t>> store;
};
