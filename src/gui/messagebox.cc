/*
 * Builds the news windows in layers: the base puts the translated text into the info area and
 * sizes the window, and the derived classes embed a picture or a small map view beside it. A
 * missing picture leaves a window with text only.
 */
#include "gui/messagebox.h"

#include <algorithm>

#include "boden/grund.h"

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "velplan.h"
#include "velskin.h"
#include "velworld.h"

news_window::news_window(const char *text, FLAGGED_PIXVAL color)
    : base_infowin_t(translator::translate("Meldung")), title_color(color)
{
	info_text.clear();
	info_text.append(translator::translate(text));
	recalc_size();
}

fatal_news::fatal_news(const char *text) : news_window(text, env_t::default_window_title_color)
{
	// The base constructor has already sized the window for the old text width, so the size must
	// be worked out again.
	info_text_area.set_width(display_get_width() / 2);
	recalc_size();
}

news_img::news_img(const char *text) : news_window(text, env_t::default_window_title_color)
{
	const skin_desc_t *symbol = skinverwaltung_t::meldungsymbol;
	if (symbol && symbol->get_count() > 0 && symbol->get_image_id(0) != IMG_EMPTY) {
		init(symbol->get_image_id(0));
	}
}

news_img::news_img(const char *text, image_id image, FLAGGED_PIXVAL color) : news_window(text, color)
{
	init(image);
}

void news_img::init(image_id image)
{
	if (image == IMG_EMPTY) {
		return;
	}
	picture.set_image(image, true);
	picture.set_size(picture.get_min_size());
	set_embedded(&picture);
}

namespace {

koord3d surface_at(koord position)
{
	// No world, no square or no ground each end in koord3d::invalid, which map_rotate90() tests
	// for.
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(position) : nullptr;
	const grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
	return gr ? gr->get_pos() : koord3d::invalid;
}

} // namespace

// The view keeps a ratio of 8 to 7 with a lower limit: a raster width of 128 gives 128 by 112, one
// of 32 gives 64 by 56.
news_loc::news_loc(const char *text, koord position, FLAGGED_PIXVAL color)
    : news_window(text, color),
      view(surface_at(position), scr_size(std::max<scr_coord_val>(64, base_tile_raster_width),
                                     std::max<scr_coord_val>(56, base_tile_raster_width * 7 / 8)))
{
	set_embedded(&view);
}

void news_loc::map_rotate90(sint16 size_y)
{
	koord3d pos = view.get_location();
	if (pos == koord3d::invalid) {
		return; // a message about no place stays so
	}
	pos.rotate90(size_y);
	view.set_location(pos);
}
