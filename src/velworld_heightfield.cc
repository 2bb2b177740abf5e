// A new world from a height map image, read whole before the old world is touched.
#include <memory>

#include "dataobj/environment.h"
#include "dataobj/height_map_loader.h"
#include "dataobj/translator.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "veldebug.h"
#include "velworld.h"

bool karte_t::load_heightfield(settings_t *sets)
{
	height_map_loader_t loader(env_t::new_height_map_conversion);
	std::unique_ptr<sint8[]> heights;
	sint16 w = 0, h = 0;
	if (!loader.get_height_data_from_file(sets->heightfield.c_str(), sint8(sets->groundwater), heights, w, h, false)) {
		dbg->error("karte_t::load_heightfield()", "Cant open file '%s'", sets->heightfield.c_str());
		create_win(new news_img(translator::translate("\nCan't open heightfield file.\n")), w_info, magic_none);
		return false;
	}
	sets->size_x = w;
	sets->size_y = h;
	init(sets, heights.get());
	return true;
}
