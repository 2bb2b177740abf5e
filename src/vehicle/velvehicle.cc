#include "vehicle/velvehicle.h"

#include "boden/grund.h"
#include "velworld.h"

void vehicle_base_t::leave_tile()
{
	if (karte_t::world) {
		if (grund_t *gr = karte_t::world->lookup(get_pos())) {
			gr->obj_remove(this);
		}
	}
}
