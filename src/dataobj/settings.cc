#include "dataobj/settings.h"

#include "dataobj/environment.h"

settings_t::settings_t()
    : just_in_time(env_t::just_in_time), ai_construction_speed(env_t::default_ai_construction_speed)
{
	set_default_climates();
	locality_factor_table[0].factor = 100;
	default_player_color.fill({NO_PLAYER_COLOR, NO_PLAYER_COLOR});

	// The clearance has to suit the pak set's bridges, whatever else is reset.
	const sint8 clearance = env_t::default_settings.way_height_clearance;
	if (clearance >= 0 && clearance <= 2) {
		way_height_clearance = clearance;
	}
}

void settings_t::set_default_climates()
{
	climate_borders = {0, -3, -2, 3, 6, 8, 10, 10};
	winter_snowline = 7;
}
