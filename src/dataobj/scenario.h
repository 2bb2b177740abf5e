#pragma once

#include "veltypes.h"

class karte_t;
class loadsave_t;

/// The rules and goals of a scripted game. A free game has a scenario without script.
class scenario_t {
public:
	enum scenario_kind : uint16 { SCRIPTED = 7, SCRIPTED_NETWORK = 8 };

	explicit scenario_t(karte_t *world) : world(world) {}

	/// 0 for a free game.
	uint16 get_what_scenario() const { return what_scenario; }
	bool is_scripted() const { return what_scenario == SCRIPTED || what_scenario == SCRIPTED_NETWORK; }
	void stop() { what_scenario = 0; }
	bool has_loading_failed() const { return loading_failed; }
	/// The block of a free game; a scripted one is reported to the stream as not readable here.
	void rdwr(loadsave_t *file);

private:
	uint16 what_scenario = 0;
	karte_t *world;
	bool loading_failed = false;
};
