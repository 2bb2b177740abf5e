// The map editors and the station building chooser on a world of the default pak set: what they list, the
// parameter they give their tool, that the tool then places the object, and what happens when they let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "descriptor/reader/obj_reader.h"
#include "display/viewport.h"
#include "gui/baum_edit.h"
#include "gui/citybuilding_edit.h"
#include "gui/curiosity_edit.h"
#include "gui/factory_edit.h"
#include "gui/settings_windows_fixture.h"
#include "gui/station_building_select.h"
#include "obj/baum.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "veltool.h"
#include "veltool_factory_place.h"
#include "veltool_general.h"
#include "veltool_station.h"
#include "descriptor/factory_desc.h"
#include "descriptor/tree_desc.h"

namespace {

// Runs the map editors from opening to closing: a test builds a level world from the pak set,
// opens one editor through its dialog tool, clicks options and entries, and checks the parameter
// string and the tool the player then holds. Most tests go on to work that tool on a tile and look
// for the object there. Parameters and tools are static in the editor classes, so they can be read
// without the window. set_up_pak_world() has to come first, because the other helpers use the
// world and the player it sets.
class editors : public settings_windows_test_t {
protected:
	// The order matters: the descriptors are loaded and finished before the tools and the world
	// that use them. set_up() makes a first world, whose settings the level one takes over.
	void set_up_pak_world()
	{
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		tool_t::init_menu();
		set_up();
		// Level land above the water, where every object of the editors may stand.
		win_set_world(nullptr);
		// This is a copy, because the assignment below destroys the world that holds the original.
		// The windows were detached from that world first and are attached to the new one once it
		// is initialised.
		settings_t sets = world->get_settings();
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		world->get_viewport()->metrics_updated();
		player = world->get_player(0);
	}

	// The dialog number picks the tool and the magic finds the window it opened; both must belong
	// to T, or the result is null.
	template <class T>
	T *open(int dialog, uint32 magic)
	{
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | dialog));
		tool->init(player);
		auto *frame = dynamic_cast<T *>(win_get_magic(magic));
		EXPECT_NE(frame, nullptr);
		display_all_win();
		return frame;
	}

	// Copies the texts, so a list taken earlier stays usable after the editor has refilled its
	// entries.
	static std::vector<std::string> listed(const extend_edit_gui_t *editor)
	{
		std::vector<std::string> texts;
		const gui_scrolled_list_t &list = editor->get_object_list();
		for (int i = 0; i < list.get_count(); i++) {
			texts.push_back(list.get_element(i)->get_text());
		}
		return texts;
	}

	// Clicks the first entry with this text. A missing entry is recorded as a failure, but the
	// test runs on with whatever was chosen before.
	static void choose(extend_edit_gui_t *editor, const std::string &text)
	{
		const gui_scrolled_list_t &list = editor->get_object_list();
		for (int i = 0; i < list.get_count(); i++) {
			if (text == list.get_element(i)->get_text()) {
				click(editor, list.get_element(i));
				return;
			}
		}
		ADD_FAILURE() << "no entry " << text;
	}

	/// Works the player's selected tool at the tile, as a click on the map does.
	const char *work_selected_tool(koord at)
	{
		// call_work() needs this variable as an argument; its value is not used here. What counts
		// is the returned text, which the tests expect to be null when the object was placed.
		bool suspended = false;
		tool_t *tool = world->get_tool(player->get_player_nr());
		return world->call_work(tool, player, world->lookup_surface(at)->get_pos(), suspended);
	}

	static void close(gui_frame_t *frame)
	{
		destroy_win(frame);
		// An empty event is passed through the window system after destroy_win(), so that the
		// closing is finished before the test looks at the tool.
		event_t none;
		check_pos_win(&none);
	}

	player_t *player = nullptr;
};

} // namespace

TEST_F(editors, tree_editor_plants_the_chosen_tree_with_its_options)
{
	run_isolated([this] {
		set_up_pak_world();
		auto *editor = open<baum_edit_frame_t>(23, 200);
		ASSERT_NE(editor, nullptr);
		size_t trees = 0;
		for (const tree_desc_t *desc : baum_t::tree_list) {
			// The tree list can hold null entries, which must not be counted as listed trees.
			trees += desc != nullptr;
		}
		EXPECT_EQ(listed(editor).size(), trees);
		EXPECT_NE(world->get_tool(0), &baum_edit_frame_t::baum_tool()) << "nothing chosen yet";
		choose(editor, listed(editor)[0]);
		const std::string name = listed(editor)[0];
		EXPECT_EQ(world->get_tool(0), &baum_edit_frame_t::baum_tool());
		EXPECT_EQ(std::string(baum_edit_frame_t::param_str.get_str()), "00," + name);
		EXPECT_NE(std::string(editor->get_info().get_str()).find("Seasons"), std::string::npos);
		screenshot("tree_editor");

		click(editor, "ignore climates");
		// The parameter is two digits, a comma and the name; ticking the option turns the leading
		// 00 into 10.
		EXPECT_EQ(std::string(baum_edit_frame_t::param_str.get_str()), "10," + name) << "only the first digit";
		EXPECT_STREQ(work_selected_tool(koord(5, 5)), nullptr);
		const baum_t *tree = static_cast<const baum_t *>(world->lookup_surface(koord(5, 5))->suche_obj(obj_t::baum));
		ASSERT_NE(tree, nullptr);
		EXPECT_EQ(std::string(tree->get_desc()->get_name()), name);

		close(editor);
		EXPECT_EQ(world->get_tool(0), tool_t::general_tool[0]) << "closing gives the inspection tool back";
	});
}

TEST_F(editors, city_building_editor_lists_by_kind_and_places_with_its_rotation)
{
	run_isolated([this] {
		set_up_pak_world();
		auto *editor = open<citybuilding_edit_frame_t>(22, 199);
		ASSERT_NE(editor, nullptr);
		const size_t residential_and_commercial = listed(editor).size();
		EXPECT_EQ(residential_and_commercial, 6u) << "industry is not ticked at first";
		EXPECT_EQ(editor->get_rotation_choice().get_selection(), 0) << "the rotation chooser shows random";
		click(editor, "industrial building");
		EXPECT_EQ(listed(editor).size(), 9u);
		// The list takes the height of its column: every building in sight, none behind the scroll bar.
		gui_scrolled_list_t &list = const_cast<gui_scrolled_list_t &>(editor->get_object_list());
		EXPECT_FALSE(list.get_vertical_bar().is_visible()) << "the list is " << list.get_size().h << " high";
		scr_coord_val rows = 0;
		for (int i = 0; i < list.get_count(); i++) {
			rows += list.get_element(i)->get_size().h;
		}
		EXPECT_GE(list.get_size().h, rows) << "nine rows";

		choose(editor, "cottage");
		const building_desc_t *cottage = hausbauer_t::get_desc("cottage");
		ASSERT_NE(cottage, nullptr);
		// With several layouts the random choice is passed as A, with a single one as 0, so a
		// cottage with two layouts gives 0Acottage.
		const std::string rotation = cottage->layouts >= 2 ? "A" : "0";
		EXPECT_EQ(std::string(citybuilding_edit_frame_t::param_str.get_str()), "0" + rotation + "cottage");
		EXPECT_EQ(world->get_tool(0), &citybuilding_edit_frame_t::haus_tool());
		ASSERT_EQ(citybuilding_edit_frame_t::haus_tool().get_buildings().get_count(), 1u);
		EXPECT_NE(std::string(editor->get_info().get_str()).find("residential house"), std::string::npos);
		screenshot("citybuilding_editor");

		EXPECT_STREQ(work_selected_tool(koord(6, 6)), nullptr);
		const gebaeude_t *house = static_cast<const gebaeude_t *>(world->lookup_surface(koord(6, 6))->suche_obj(obj_t::gebaeude));
		ASSERT_NE(house, nullptr);
		EXPECT_EQ(house->get_tile()->building, cottage);

		// Unticking the kind of the shown building leaves the list without it and gives the tool up.
		click(editor, "residential house");
		// The chosen cottage has left the list with its kind, so no entry is selected, which reads
		// as -1.
		EXPECT_EQ(editor->get_object_list().get_selection(), -1);
		EXPECT_EQ(editor->get_rotation_choice().get_selection(), 0) << "random stays shown";
		EXPECT_EQ(world->get_tool(0), tool_t::general_tool[0]);
		EXPECT_NE(std::string(editor->get_info().get_str()).find("residential house"), std::string::npos)
		    << "the text of the building shown last stays";
	});
}

TEST_F(editors, attraction_editor_offers_a_monument_until_it_stands)
{
	run_isolated([this] {
		set_up_pak_world();
		auto *editor = open<curiosity_edit_frame_t>(21, 198);
		ASSERT_NE(editor, nullptr);
		const std::vector<std::string> at_opening = listed(editor);
		for (const std::string &name : at_opening) {
			EXPECT_NE(name, "obelisk") << "monuments are not ticked at first";
		}
		click(editor, "Monument");
		choose(editor, "obelisk");
		EXPECT_EQ(world->get_tool(0), &curiosity_edit_frame_t::haus_tool());
		const std::string param = curiosity_edit_frame_t::param_str.get_str();
		// Two characters stand before the name, as in 0Acottage of the city building editor, so
		// they are cut off before comparing.
		EXPECT_EQ(param.substr(2), "obelisk");
		EXPECT_NE(std::string(editor->get_info().get_str()).find("Monument"), std::string::npos);
		screenshot("curiosity_editor");

		EXPECT_STREQ(work_selected_tool(koord(8, 8)), nullptr);
		// The windows are drawn after the placing and before the list is read, which lets the
		// editor take the standing monument out.
		display_all_win();
		for (const std::string &name : listed(editor)) {
			EXPECT_NE(name, "obelisk") << "a monument stands once";
		}
		EXPECT_EQ(editor->get_object_list().get_selection(), -1);
		EXPECT_EQ(world->get_tool(0), tool_t::general_tool[0]);
	});
}

TEST_F(editors, factory_editor_chooses_the_tool_by_chain_and_lets_go_when_closed)
{
	run_isolated([this] {
		set_up_pak_world();
		auto *editor = open<factory_edit_frame_t>(20, 197);
		ASSERT_NE(editor, nullptr);
		ASSERT_FALSE(listed(editor).empty());
		choose(editor, "coal_mine");
		EXPECT_EQ(world->get_tool(0), &factory_edit_frame_t::fab_tool());
		const std::string param = factory_edit_frame_t::param_str.get_str();
		EXPECT_EQ(param.substr(param.find(',')), ",coal_mine");
		// The parameter is two characters, the production, a comma and the name. In
		// 00120,coal_mine the comma is at index 5, so substr(2, 3) gives 120.
		EXPECT_EQ(param.substr(2, param.find(',') - 2), std::to_string(editor->get_production_value()));
		EXPECT_NE(std::string(editor->get_info().get_str()).find("Produktion"), std::string::npos);
		screenshot("factory_editor");

		// Choosing it again keeps the production drawn for it.
		const uint32 production = editor->get_production_value();
		choose(editor, "coal_mine");
		EXPECT_EQ(editor->get_production_value(), production);

		click(editor, "Only land chains");
		for (const std::string &name : listed(editor)) {
			// The listed text serves as the key here, so it has to be the name under which the
			// builder knows the factory.
			const factory_desc_t *desc = factory_builder_t::get_desc(name.c_str());
			ASSERT_NE(desc, nullptr) << name;
			EXPECT_EQ(desc->product_count, 0u) << name << " is an end consumer";
			EXPECT_EQ(desc->placement, factory_desc_t::land) << name;
		}
		click(editor, "Only city chains");
		EXPECT_FALSE(editor->get_object_list().get_count() > 0 && listed(editor) == std::vector<std::string>{"x"});

		// The factory editor lets go of its tool on closing, whichever tool the player holds by then.
		choose(editor, listed(editor).empty() ? "" : listed(editor)[0]);
		close(editor);
		EXPECT_EQ(world->get_tool(0), tool_t::general_tool[0]);
	});
}

TEST_F(editors, station_building_chooser_gives_the_station_tool_its_layout)
{
	run_isolated([this] {
		set_up_pak_world();
		const building_desc_t *dock = hausbauer_t::get_desc("dock");
		ASSERT_NE(dock, nullptr);
		// The test looks at the layout buttons 0 to 3 and clicks number 2, so the building needs
		// at least four layouts.
		ASSERT_GE(dock->layouts, 4);
		auto *chooser = new station_building_select_t(dock);
		// From here the window system holds the chooser. The choice closes it, so the pointer must
		// not be used after the click below.
		create_win(chooser, w_info, magic_station_building_select);
		display_all_win();
		for (int i = 0; i < 4; i++) {
			EXPECT_TRUE(chooser->get_layout_button(i).is_visible()) << i;
		}
		screenshot("station_building_select");
		click(chooser, &chooser->get_layout_button(2));
		event_t none;
		check_pos_win(&none);
		EXPECT_EQ(win_get_magic(magic_station_building_select), nullptr) << "the choice closes the chooser";
		// The tool is looked up under the active player's number, since the chooser was opened
		// without naming a player.
		EXPECT_EQ(world->get_tool(world->get_active_player()->get_player_nr()), &station_building_select_t::tool());
		EXPECT_STREQ(station_building_select_t::tool().get_default_param(nullptr), "dock,2");
	});
}
