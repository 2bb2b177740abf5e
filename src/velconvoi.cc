#include "velconvoi.h"

#include "velworld.h"

convoi_t::convoi_t(player_t *owner) : self(this), owner(owner)
{
	if (karte_t::world) {
		karte_t::world->add_convoi(self);
	}
}

// Until the convoy keeps its own vehicles and schedule (src/stubs_stations.cc).
void stations_stub_forget(const convoi_t *cnv);

convoi_t::~convoi_t()
{
	stations_stub_forget(this);
	if (karte_t::world) {
		karte_t::world->rem_convoi(self);
	}
	self.detach();
}

void convoi_t::destroy()
{
	delete this;
}
