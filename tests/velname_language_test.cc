// Convoys and factories are named in the game's name language, not in the player's own, so that the machines
// of a network game agree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velfab.h"
#include "velworld.h"

namespace {

const std::string PROGRAM = VELU_PROGRAM_DIR;

ISOLATED_TEST(NameLanguage, ConvoysAndFactoriesTakeTheGamesNameLanguage)
{
	tstrncpy(env_t::program_dir, PROGRAM.c_str(), sizeof(env_t::program_dir));
	const scoped_chdir_t in_program_folder(PROGRAM);
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load((PROGRAM + "velpak64/").c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	ASSERT_TRUE(translator::load((PROGRAM + "velpak64/").c_str()));

	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 32;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.use_timeline = 0;
	// The game is made in German: its names are German.
	translator::set_language("de");
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	player_t *player = world->get_player(0);
	const building_desc_t *kind = hausbauer_t::get_desc("road_depot");
	ASSERT_NE(kind, nullptr);
	grund_t *gr = world->lookup_surface(koord(5, 5));
	auto *depot = new strassendepot_t(gr->get_pos(), player, kind->get_tile(0, 0, 0));
	gr->obj_add(depot);
	fabrik_t *mine = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("coal_mine"), -1, 0,
	    world->lookup_surface(koord(20, 20))->get_pos(), world->get_public_player());
	ASSERT_NE(mine, nullptr);

	const int german = translator::get_language("de");
	ASSERT_GE(german, 0);
	ASSERT_STRNE(
	    translator::translate("city_bus", german), translator::translate("city_bus", translator::get_language("en")));
	// The player reads English; the game names in German when it is a network game.
	translator::set_language("en");
	const struct {
		bool networked;
		const char *iso;
	} cases[] = {{true, "de"}, {false, "en"}};
	for (const auto &[networked, iso] : cases) {
		SCOPED_TRACE(iso);
		env_t::networkmode = networked;
		const int language = translator::get_language(iso);
		tool_change_depot_t tool;
		const std::string command = "a," + std::string(depot->get_pos().get_str()) + ",0,city_bus";
		tool.default_param = command.c_str();
		tool.flags = tool_t::WFL_LOCAL;
		EXPECT_FALSE(tool.init(player));
		ASSERT_FALSE(depot->get_convoy_list().empty());
		const convoihandle_t cnv = depot->get_convoy_list().back();
		EXPECT_EQ(std::string(cnv->get_name()),
		    "(" + std::to_string(cnv.get_id()) + ") " + translator::translate("city_bus", language));
		EXPECT_STREQ(mine->get_name(), translator::translate("coal_mine", language));
		// Renaming it to the kind's name in that language gives it back its kind's name.
		mine->set_name(translator::translate("coal_mine", language));
		EXPECT_STREQ(mine->get_name(), translator::translate("coal_mine", language));
	}
	env_t::networkmode = false;
}

} // namespace
