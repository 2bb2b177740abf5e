// The scenario window and the scenario chooser: tabs by name, links, texts that change while it is open, the
// error log tab, starting scenarios from the chooser and the start screen, and a screenshot in the theme.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dataobj/loadsave.h"
#include "dataobj/scenario_fixture.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/banner.h"
#include "gui/gui_window_fixture.h"
#include "gui/messagebox.h"
#include "gui/money_frame.h"
#include "gui/player_frame_t.h"
#include "gui/scenario_frame.h"
#include "gui/scenario_info.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velversion.h"
#include "velworld.h"

namespace {

// One function for each page of the window. The info page returns a variable, so that a later
// script line can change it; the goal page holds a link to another tab; start() opens the window
// itself, on the result tab.
const char *const texts_script = R"(
info <- "Info text"
function get_info_text(pl) { return info }
function get_goal_text(pl) { return "<h1>Goal</h1><br>Carry <a href='rules'>by the rules</a>" }
function get_rule_text(pl) { return "No tunnels." }
function get_result_text(pl) { return "Not yet." }
function get_about_text(pl) { return "By us." }
function get_debug_text(pl) { return debug.get_forbidden_text() }
function start() { gui.open_info_win_at("result") }
)";

// Fixture with a flat world of 16 by 16 tiles that the window layer knows, and a folder for
// scenario scripts. The tests start a script, fetch the scenario window by its magic number and
// read its panes as plain words.
class ScenarioWindowTest : public window_test_t {
protected:
	ScenarioWindowTest() : window_test_t({1024, 768})
	{
		// A copy, so the smaller map size does not reach the default settings that other tests
		// use.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
	}
	~ScenarioWindowTest() override
	{
		// The order matters: windows may refer to the world, so they close first, then the window
		// layer forgets the world, and only then is it deleted.
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	// Looks the window up anew at each call, and gives nullptr if none is open. Fetch it again
	// after anything that may replace the window, such as a load or a new scenario.
	scenario_info_t *info_window() const
	{
		return dynamic_cast<scenario_info_t *>(win_get_magic(scenario_t::info_win_magic));
	}

	/// The words that a pane shows, separated by blanks.
	static std::string shown(gui_flowtext_t *pane)
	{
		std::string text;
		for (const auto &node : pane->get_inner().get_nodes()) {
			// Nodes without text are skipped so that they add no second blank. The goal page thus
			// reads "Goal Carry by the rules", with heading, line break and link all reduced to
			// their words.
			if (!node.text.empty()) {
				text += (text.empty() ? "" : " ") + node.text;
			}
		}
		return text;
	}

	/// The entries a chooser lists, by their button texts.
	static std::set<std::string> listed(const savegame_frame_t &frame)
	{
		std::set<std::string> names;
		for (const auto *entry : frame.get_entries()) {
			// Rows of another kind are left out. The set makes the comparison independent of the
			// order in which the chooser sorts its entries.
			if (entry->kind == savegame_frame_t::LI_ENTRY) {
				names.insert(entry->button_text);
			}
		}
		return names;
	}

	// Declared before the world, so it is built before it and destroyed after it.
	scenario_folder_t programs;
	std::unique_ptr<karte_t> world;
};

// Searches depth first, in the order the components were added, and returns the first button with
// exactly this text, or nullptr. The text is compared as displayed, so callers pass the translated
// form.
button_t *find_button(const gui_container_t *container, const char *text)
{
	for (gui_component_t *c : container->get_components()) {
		if (auto *button = dynamic_cast<button_t *>(c);
		    button && button->get_text() && strcmp(button->get_text(), text) == 0) {
			return button;
		}
		if (auto *inner = dynamic_cast<gui_container_t *>(c)) {
			if (button_t *button = find_button(inner, text)) {
				return button;
			}
		}
	}
	return nullptr;
}

} // namespace

TEST_F(ScenarioWindowTest, TabsAndLinksFollowTheirNames)
{
	ASSERT_EQ(programs.start(world.get(), "texts", texts_script), nullptr);
	scenario_info_t *frame = info_window();
	ASSERT_NE(frame, nullptr) << "the script opened the window";
	EXPECT_EQ(frame->get_active_tab(), 3) << "on the result tab";
	EXPECT_EQ(frame->get_tab_count(), 6);
	// Names must match exactly: "debug" leaves tab 5 active, and "Result" with a capital then
	// falls back to tab 0 instead of going to 3. An empty or null name gives tab 0 too.
	for (const auto &[name, tab] : std::vector<std::pair<const char *, int>>{{"info", 0}, {"goal", 1}, {"rules", 2},
	         {"result", 3}, {"about", 4}, {"debug", 5}, {"Result", 0}, {"", 0}, {nullptr, 0}}) {
		frame->open_tab(name);
		EXPECT_EQ(frame->get_active_tab(), tab) << (name ? name : "(null)");
	}
	frame->open_tab("goal");
	EXPECT_EQ(shown(frame->get_active_pane()), "Goal Carry by the rules");
	frame->action_triggered(frame->get_active_pane(), value_t("rules"));
	EXPECT_EQ(frame->get_active_tab(), 2);
	// A link that is neither a tab name, a position nor a script line is treated like an unknown
	// name: "Goal" with its capital leads from tab 2 to tab 0, not to 1.
	frame->action_triggered(frame->get_active_pane(), value_t("Goal"));
	EXPECT_EQ(frame->get_active_tab(), 0);

	// Positions: two numbers take the surface, three the given height; anything else stays where it is.
	viewport_t *view = world->get_viewport();
	// A starting place away from (3,4), so that a jump there shows as a change and a refused
	// target as none.
	view->change_world_position(koord3d(10, 10, 0));
	const koord far = view->get_world_position();
	// In turn: one number only, a tile outside the 16 by 16 map, a negative coordinate, no
	// numbers, and letters. None of them may move the view.
	for (const char *target : {"(3)", "(99,99)", "(-1,4)", "()", "(a,b)"}) {
		frame->action_triggered(frame->get_active_pane(), value_t(target));
		EXPECT_EQ(view->get_world_position(), far) << target;
	}
	frame->action_triggered(frame->get_active_pane(), value_t("(3,4)"));
	const koord at_surface = view->get_world_position();
	EXPECT_NE(at_surface, far);
	// Back to the start first; otherwise the view would already be at (3,4) and the comparison
	// below would hold without any jump.
	view->change_world_position(koord3d(10, 10, 0));
	// The height is read from the map instead of written down, so the three-number link names the
	// very surface tile that the two-number link finds.
	const std::string three = "(3,4," + std::to_string(world->lookup_surface(koord(3, 4))->get_hoehe()) + ")";
	frame->action_triggered(frame->get_active_pane(), value_t(three.c_str()));
	EXPECT_EQ(view->get_world_position(), at_surface);

	// A script line changes the text, which the open window shows at its next drawing.
	frame->action_triggered(frame->get_active_pane(), value_t("script:info = \"Changed now\""));
	// The script line changed only the script's variable. The stored page text has to be fetched
	// from the script again before a drawing can show it.
	world->get_scenario()->info_text.update(world->get_scenario()->get_script(), world->get_active_player(), true);
	win_display_flush(0);
	frame->open_tab("info");
	EXPECT_EQ(shown(frame->get_active_pane()), "Changed now");
}

TEST_F(ScenarioWindowTest, ASavedGameKeepsTheWindowsTabAndSize)
{
	ASSERT_EQ(programs.start(world.get(), "texts", texts_script), nullptr);
	scenario_info_t *frame = info_window();
	ASSERT_NE(frame, nullptr);
	frame->open_tab("about");
	frame->set_windowsize(scr_size(640, 420));
	const std::string path = programs.folder.path("window.rec");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		frame->rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	// A window that was never opened or sized, so the tab and the size checked below can only come
	// from the record. Tab 4 is "about".
	scenario_info_t back;
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	back.rdwr(&file);
	EXPECT_EQ(back.get_active_tab(), 4);
	EXPECT_EQ(back.get_windowsize(), scr_size(640, 420));
}

TEST_F(ScenarioWindowTest, ALoadedGameOpensAtItsResultAsSavedWithoutAskingTheScript)
{
	// The script counts what it is asked, in data the game saves.
	const char *const counting = R"(
persistent.asked <- 0
persistent.checked <- 0
function get_result_text(pl) { persistent.asked++; return "Result " + persistent.asked }
function is_scenario_completed(pl) { persistent.checked++; return 5 }
function asked() { return persistent.asked }
function checked() { return persistent.checked }
)";
	const std::string path = programs.folder.path("result.sve"), again = programs.folder.path("again.sve");
	// The tab open when the game was saved (null: no window), whether the saved windows come back, and what the
	// result page shows after the load.
	for (const auto &[tab, restore, result] : std::vector<std::tuple<const char *, bool, std::string>>{
	         {nullptr, false, "(null)"}, {"goal", false, "Result 1"}, {"result", false, "Result 1"},
	         {"goal", true, "Result 1"}, {"result", true, "Result 1"}}) {
		SCOPED_TRACE(std::string(tab ? tab : "no window") + (restore ? ", restored" : ""));
		destroy_all_win(true);
		// Starting the script again for each row sets both counters back to 0, so the rows do not
		// depend on each other.
		ASSERT_EQ(programs.start(world.get(), "counting", counting), nullptr);
		if (tab) {
			ASSERT_TRUE(world->get_scenario()->open_info_win(tab));
		}
		// Read before saving and compared after loading: an equal count proves that the load did
		// not call get_result_text. It is 0 in the row without a window, and 1 once the window has
		// been opened.
		const sint32 asked = call_scenario<sint32>(world.get(), "asked");
		ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		env_t::restore_UI = restore;
		const bool loaded = world->load(path.c_str());
		// Switched off before the result is asserted, because a failing ASSERT leaves the test at
		// once and would leave the setting on for later tests.
		env_t::restore_UI = false;
		ASSERT_TRUE(loaded);
		scenario_info_t *frame = info_window();
		ASSERT_NE(frame, nullptr);
		// The result tab is active in every row, even where the game was saved on "goal" and its
		// windows are restored.
		EXPECT_EQ(frame->get_active_tab(), 3);
		EXPECT_EQ(shown(frame->get_active_pane()), result);
		EXPECT_EQ(call_scenario<sint32>(world.get(), "asked"), asked);
		EXPECT_EQ(call_scenario<sint32>(world.get(), "checked"), 0);
		// Only these rows are compared byte for byte: a game saved on "goal" comes back on another
		// tab than the one it was saved with.
		if (tab && strcmp(tab, "result") == 0) {
			ASSERT_TRUE(world->save(again.c_str(), false, SAVEGAME_VERSION, true));
			EXPECT_TRUE(read_file(again) == read_file(path)) << "the load changed nothing that the game holds";
		}
		if (!tab) {
			// The scenario's step asks for what the game did not keep.
			world->step();
			// The open window takes over the new text when it is drawn. The counter was still 0,
			// so the first question gives "Result 1".
			win_display_flush(0);
			EXPECT_EQ(shown(frame->get_active_pane()), "Result 1");
		}
	}

	// A free game has no scenario window.
	destroy_all_win(true);
	// Setting up the same world anew removes the scenario, so the game saved below has no script.
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 16;
	world->init(&sets, flat_grid(sets).data());
	ASSERT_FALSE(world->get_scenario()->is_scripted());
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
	ASSERT_TRUE(world->load(path.c_str()));
	EXPECT_EQ(info_window(), nullptr);
}

TEST_F(ScenarioWindowTest, AnErrorBeforeTheWindowAddsTheErrorLog)
{
	// An exception in start() does not make the start itself fail: the call still returns null,
	// and the message is kept as the scenario's error text.
	ASSERT_EQ(programs.start(world.get(), "broken", "function start() { throw \"start failed\" }"), nullptr);
	ASSERT_NE(world->get_scenario()->get_error_text(), nullptr);
	ASSERT_TRUE(world->get_scenario()->open_info_win("debug"));
	scenario_info_t *frame = info_window();
	ASSERT_NE(frame, nullptr);
	// The error log is added to the usual six tabs and pushes "debug" from 5 to 6. Code that opens
	// tabs should therefore go by name, not by number.
	EXPECT_EQ(frame->get_tab_count(), 7);
	EXPECT_EQ(frame->get_active_tab(), 6) << "debug is the last tab";
	EXPECT_NE(shown(frame->get_error_pane()).find("start failed"), std::string::npos);
	// The same link text sent from the goal pane would change the tab; the sender decides, so the
	// first argument matters here.
	frame->action_triggered(frame->get_error_pane(), value_t("goal"));
	EXPECT_EQ(frame->get_active_tab(), 6) << "links of the error log do nothing";
}

TEST_F(ScenarioWindowTest, TheChooserListsScenarioFoldersAndStartsTheChosenOne)
{
	programs.write_scenario("alpha", texts_script);
	// The missing closing brace keeps the script from compiling, yet the folder is listed, since
	// the chooser looks for a script without running it. The folder "empty" has no script and
	// stays out.
	programs.write_scenario("beta", "function start() {");
	programs.folder.write("pak/scenario/empty/readme.txt", "no script here");
	auto *chooser = new scenario_frame_t();
	create_win(chooser, w_info, magic_load_t);
	EXPECT_EQ(listed(*chooser), (std::set<std::string>{"alpha", "beta"}));

	// A script that does not start: the chooser closes, a news window tells, the free game goes on.
	EXPECT_TRUE(chooser->item_action((programs.scenario_base() + "beta").c_str()));
	EXPECT_FALSE(world->get_scenario()->is_scripted());
	EXPECT_NE(dynamic_cast<news_img *>(win_get_top()), nullptr);
	EXPECT_NE(win_get_magic(magic_script_error), nullptr) << "with the script's error beneath";

	// An open scenario window gives way to the new scenario's.
	world->get_scenario()->open_info_win("goal");
	EXPECT_TRUE(chooser->item_action((programs.scenario_base() + "alpha").c_str()));
	ASSERT_TRUE(world->get_scenario()->is_scripted());
	EXPECT_STREQ(world->get_scenario()->get_name(), "alpha");
	ASSERT_NE(info_window(), nullptr);
	// The chooser ends on the info tab, although this script's start() asks for "result", which is
	// tab 3 when the scenario is started directly.
	EXPECT_EQ(info_window()->get_active_tab(), 0) << "a new window";
}

TEST_F(ScenarioWindowTest, TheStartScreenStartsOurOwnScenario)
{
	run_isolated([this] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		// The program folder and the pak name have to be in place before the chooser is built, as
		// its list is expected to include the scenario shipped there.
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", VELU_PROGRAM_DIR);
		env_t::objfilename = "velpak64/";
		auto *banner = new banner_t();
		create_win(banner, w_info, magic_none);
		button_t *load = find_button(banner, translator::translate("Load scenario"));
		ASSERT_NE(load, nullptr);
		banner->action_triggered(load, value_t());
		auto *chooser = dynamic_cast<scenario_frame_t *>(win_get_magic(magic_load_t));
		ASSERT_NE(chooser, nullptr);
		ASSERT_EQ(listed(*chooser).count("two_towns"), 1u);
		chooser->item_action((std::string(VELU_PROGRAM_DIR "velpak64/scenario/") + "two_towns").c_str());
		scenario_t *scenario = world->get_scenario();
		ASSERT_TRUE(scenario->is_scripted());
		EXPECT_STREQ(scenario->get_name(), "two_towns");
		EXPECT_FALSE(scenario->is_tool_allowed(world->get_player(0), 0x1002, -1)) << "the land stays as it is";
		EXPECT_NE(scenario->is_work_allowed_here(world->get_player(0), 0x100e, road_wt, koord3d(5, 0, 0)), nullptr);
		scenario->step();
		EXPECT_EQ(scenario->get_completion(0), 0) << "no towns, no progress";
		scenario->update_scenario_texts();
		// Checked for null first, because building a std::string from a null pointer is undefined.
		ASSERT_NE(scenario->goal_text.get_str(), nullptr);
		// The text is matched only up to the slash, so the scenario's target can change without
		// breaking this test.
		EXPECT_NE(std::string(scenario->goal_text.get_str()).find("Passengers carried: 0 / "), std::string::npos)
		    << scenario->goal_text.get_str();
		EXPECT_NE(std::string(scenario->about_text.get_str()).find("A first scenario"), std::string::npos);
	});
}

TEST_F(ScenarioWindowTest, OurOwnScenarioNamesItsTownsAsTheMapDoes)
{
	run_isolated([this] {
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", VELU_PROGRAM_DIR);
		env_t::objfilename = "velpak64/";
		// The towns of the map the scenario is started on, named as a new map names them.
		translator::city_name_list.clear();
		// One name for two towns: the first takes "Ashcombe", and the second, with the list used
		// up, gets the name "velcity".
		translator::city_name_list.append("Ashcombe");
		const struct {
			koord at;
			const char *name;
		} towns[] = {{koord(2, 2), "Ashcombe"}, {koord(13, 13), "velcity"}};
		// The towns must stand before the scenario starts, for its texts are expected to name
		// them.
		for (const auto &[at, name] : towns) {
			auto *town = new stadt_t(world->get_public_player(), at, 0);
			town->change_size(100, true);
			world->add_city(town);
			ASSERT_STREQ(town->get_name(), name);
		}
		auto *chooser = new scenario_frame_t();
		create_win(chooser, w_info, magic_load_t);
		chooser->item_action(VELU_PROGRAM_DIR "velpak64/scenario/two_towns");
		scenario_t *scenario = world->get_scenario();
		ASSERT_TRUE(scenario->is_scripted());
		scenario->update_scenario_texts();
		ASSERT_NE(scenario->info_text.get_str(), nullptr);
		const std::string info = scenario->info_text.get_str();
		// The link target is the town's position in the two-number form, which the scenario window
		// follows to the surface of that tile.
		EXPECT_NE(info.find("First town: <a href='(2,2)'>Ashcombe</a>"), std::string::npos) << info;
		EXPECT_NE(info.find("Second town: <a href='(13,13)'>velcity</a>"), std::string::npos) << info;
		EXPECT_EQ(info.find("town at"), std::string::npos) << "no town is named by its place: " << info;

		scenario_info_t *frame = info_window();
		ASSERT_NE(frame, nullptr);
		frame->open_tab("info");
		win_display_flush(0);
		// The same lines as the window shows them: the link tags are gone and only the town names
		// remain.
		const std::string words = shown(frame->get_active_pane());
		EXPECT_NE(words.find("First town: Ashcombe"), std::string::npos) << words;
		EXPECT_NE(words.find("Second town: velcity"), std::string::npos) << words;
		// The name list is shared by the whole program, so the test's own entry is taken out
		// again.
		translator::city_name_list.clear();
	});
}

TEST_F(ScenarioWindowTest, TheFinanceAndPlayerWindowsFollowTheScenario)
{
	run_isolated([this] {
		ASSERT_EQ(programs.start(world.get(), "rules",
		              "function start() { rules.forbid_tool(player_all, 0x2005) }\n"
		              "function is_scenario_completed(pl) { return pl == 0 ? 40 : -1 }\n"
		              "function get_short_description(pl) { return \"Rules\" }\n"),
		    nullptr);
		// The step asks the script how far each company is. The finance window shows that stored
		// value, so it has to run before the windows are built.
		world->get_scenario()->step();
		const struct {
			uint8 slot;
			const char *completion;
		} cases[] = {{0, "Scenario complete: 40%"}, {1, ""}};
		// The script answers 40 for company 0 and -1 for the others, so slot 0 shows a percentage
		// and slot 1 an empty line.
		for (const auto &[slot, completion] : cases) {
			auto *money = new money_frame_t(world->get_player(slot));
			create_win(money, w_info, 29 + slot);
			fill_screen(0);
			display_all_win();
			const char *shown = money->get_completion_label().get_text_pointer();
			// A label without text may hold a null pointer, which EXPECT_STREQ does not take as
			// equal to an empty string; both count as empty here.
			EXPECT_STREQ(shown ? shown : "", completion) << int(slot);
			destroy_win(money);
		}
		// The scenario forbids switching players: no company can be chosen or locked.
		auto *players = new ki_kontroll_t();
		create_win(players, w_info, 9);
		// Brings the buttons in line with the scenario's rules before their visibility is read.
		players->update_data();
		EXPECT_FALSE(players->get_switch_button(0).is_visible());
		EXPECT_FALSE(players->get_lock_button(0)->is_visible());
	});
}

TEST_F(ScenarioWindowTest, TheScenarioWindowInTheTheme)
{
	run_isolated([this] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		// Paints the screen in a marker colour before the window is drawn; a pixel of it left
		// inside the window's rectangle means that the window did not cover that spot.
		fill_screen(color_idx_to_rgb(160));
		ASSERT_EQ(programs.start(world.get(), "texts", texts_script), nullptr);
		scenario_info_t *frame = info_window();
		ASSERT_NE(frame, nullptr);
		frame->open_tab("goal");
		win_display_flush(0);

		const std::string dir = VELU_PROGRAM_DIR "../windows/";
		const std::string work = dir + "shot-scenario_info";
		std::error_code error;
		std::filesystem::remove_all(work, error);
		std::filesystem::create_directories(work + "/screenshot", error);
		{
			// The snapshot goes into a "screenshot" folder below the current directory, so the
			// test enters its own work folder for the call. The block ends before the files are
			// moved, which brings the old directory back.
			const scoped_chdir_t in(work);
			EXPECT_TRUE(display_snapshot(0, 0, 1024, 768));
		}
		// The snapshot picks its own file name, so whatever lies in the freshly made folder is
		// renamed to the fixed one.
		for (const auto &entry : std::filesystem::directory_iterator(work + "/screenshot", error)) {
			std::filesystem::rename(entry.path(), dir + "scenario_info.bmp", error);
		}
		std::filesystem::remove_all(work, error);
		EXPECT_TRUE(std::filesystem::exists(dir + "scenario_info.bmp"));

		// The goal's heading and its link in the title colour, the rest in the text colour, inside the window.
		const scr_coord p = win_get_pos(frame);
		const scr_size s = frame->get_windowsize();
		int title = 0, text = 0, background = 0;
		for (scr_coord_val y = p.y; y < p.y + s.h; y++) {
			for (scr_coord_val x = p.x; x < p.x + s.w; x++) {
				const PIXVAL c = pixel(x, y);
				// Each comparison adds 1 or 0, so the three sums count pixels. The loops stop
				// before p.x + s.w and p.y + s.h, which are already outside the window.
				title += c == gui_theme_t::gui_color_text_title;
				text += c == gui_theme_t::gui_color_text;
				background += c == color_idx_to_rgb(160);
			}
		}
		EXPECT_EQ(background, 0) << "the window covers its area";
		EXPECT_GT(title, 20);
		EXPECT_GT(text, 20);
	});
}
