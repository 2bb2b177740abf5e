#include "velconvoi.h"

#include "velworld.h"

convoi_t::convoi_t(player_t *owner) : self(this), owner(owner)
{
	if (karte_t::world) {
		karte_t::world->add_convoi(self);
	}
}

convoi_t::~convoi_t()
{
	if (karte_t::world) {
		karte_t::world->rem_convoi(self);
	}
	self.detach();
}

void convoi_t::destroy()
{
	delete this;
}
