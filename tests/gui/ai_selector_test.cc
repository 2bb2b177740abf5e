// The scripted-player chooser and the player list around it: what it lists, a script that fails keeping it open
// with the error, starting the chosen script, reloading on switching on, and a screenshot in the theme.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/font.h"
#include "display/velcolor.h"
#include "gui/ai_selector.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_theme.h"
#include "gui/gui_window_fixture.h"
#include "gui/messagebox.h"
#include "gui/player_frame_t.h"
#include "player/ai_scripted_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velworld.h"

namespace {

// The chooser of this slot is looked up as window 29 + 3 = 32. Tests that need an unused slot take
// 5, and the failing reloads use 3 and then 4.
constexpr uint8 SLOT = 3;

// resumed() tells how often resume_game ran since the script was started afresh, and which() tells
// whose text is running: a test appends a second which(), and the later definition replaces this
// one.
const char *const good_script = R"(
persistent.resumed <- 0
function resume_game(nr) { persistent.resumed++ }
function resumed() { return persistent.resumed }
function which() { return "first" }
)";

class AiSelectorTest : public window_test_t {
protected:
	AiSelectorTest() : window_test_t({1024, 768})
	{
		// A copy, so that the small map does not change the defaults that other tests start from.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		// The headings name the add-on folder inside the user folder.
		env_t::user_dir = user_dir.c_str();
		// "broken" has an ai.nut that does not compile, "empty" a folder without one, and "gamma"
		// goes to the add-on folder instead of the program's.
		programs.write_ai("alpha", good_script);
		programs.write_ai("broken", "function start(nr) {");
		programs.folder.write("program/ai/empty/readme.txt", "no script here");
		programs.write_ai("gamma", good_script, true);
	}
	~AiSelectorTest() override
	{
		// The windows go first, while the world they show still stands; then the window system
		// lets go of the world before it is freed.
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
		// env_t::user_dir points into a string of this fixture, which dies right after this body,
		// so the earlier pointer has to be back by then.
		env_t::user_dir = old_user_dir;
	}

	/// The entries in their order; headings as "#".
	static std::vector<std::string> listed(const savegame_frame_t &frame)
	{
		std::vector<std::string> names;
		for (const auto *entry : frame.get_entries()) {
			names.push_back(entry->kind == savegame_frame_t::LI_ENTRY ? entry->button_text : "#");
		}
		return names;
	}

	ki_kontroll_t *open_player_list()
	{
		auto *list = new ki_kontroll_t();
		create_win(list, w_info, magic_ki_kontroll_t);
		return list;
	}

	// Null when nothing is open under the number and also when the window there is of another
	// kind, as the finance window shares these numbers.
	ai_selector_t *chooser(uint8 slot) const { return dynamic_cast<ai_selector_t *>(win_get_magic(29 + slot)); }
	// Null for an empty slot as well as for a company that is not a scripted one.
	ai_scripted_t *player(uint8 slot) const { return dynamic_cast<ai_scripted_t *>(world->get_player(slot)); }

	ai_script_folder_t programs;
	// Built from programs, so it must stay declared after it. It also has to live as long as the
	// fixture, because env_t::user_dir holds a pointer to its characters.
	const std::string user_dir = programs.folder.path();
	// Initialised before the constructor's body redirects env_t::user_dir, hence it keeps the
	// value from before the test.
	const char *const old_user_dir = env_t::user_dir;
	std::unique_ptr<karte_t> world;
};

} // namespace

TEST_F(AiSelectorTest, ThePlayerListOpensTheChooserWhichStartsTheChosenScript)
{
	ASSERT_NE(new_scripted_player(world.get(), SLOT), nullptr);
	ki_kontroll_t *list = open_player_list();
	button_t &company = list->get_company_button(SLOT);
	EXPECT_STREQ(company.get_text(), "Load scripted AI");
	EXPECT_EQ(company.get_type(), button_t::round_box | button_t::flexible);

	list->action_triggered(&company, value_t());
	ai_selector_t *frame = chooser(SLOT);
	ASSERT_NE(frame, nullptr) << "under the finance window's number of the slot";
	EXPECT_EQ(frame->get_player_slot(), SLOT);
	// "broken" is listed too: the listing asks only for the file, and the fault shows when the
	// script is started.
	EXPECT_EQ(listed(*frame), (std::vector<std::string>{"#", "gamma", "#", "alpha", "broken"}))
	    << "only folders with ai.nut, the add-ons first";

	// A script that does not load: the chooser stays for another choice and the error is shown.
	EXPECT_FALSE(frame->item_action((programs.program_ai() + "broken").c_str()));
	EXPECT_FALSE(player(SLOT)->has_script());
	EXPECT_NE(dynamic_cast<news_img *>(win_get_top()), nullptr);
	EXPECT_NE(win_get_magic(magic_script_error), nullptr) << "with the script's error beneath";
	EXPECT_EQ(chooser(SLOT), frame);

	// True means that the chooser may close. Called directly, item_action leaves the window open,
	// so frame can be used again for the second choice below.
	EXPECT_TRUE(frame->item_action((programs.program_ai() + "alpha").c_str()));
	ASSERT_TRUE(player(SLOT)->has_script());
	EXPECT_STREQ(player(SLOT)->get_ai_name(), "alpha");
	EXPECT_STREQ(company.get_text(), "player 2") << "the list was brought up to date";
	EXPECT_EQ(company.get_type(), button_t::box | button_t::flexible);

	// A second choice for a player that has its script changes nothing.
	script_vm_t *machine = player(SLOT)->get_script();
	EXPECT_TRUE(frame->item_action((programs.folder.path("addons/ai/") + "gamma").c_str()));
	// The same machine, not just the same name, shows that the running script was not restarted.
	EXPECT_EQ(player(SLOT)->get_script(), machine);
	EXPECT_STREQ(player(SLOT)->get_ai_name(), "alpha");
}

TEST_F(AiSelectorTest, OnANetworkClientTheChooserStartsNoScriptAndSaysWhy)
{
	ASSERT_NE(new_scripted_player(world.get(), SLOT), nullptr);
	ki_kontroll_t *list = open_player_list();
	list->action_triggered(&list->get_company_button(SLOT), value_t());
	ai_selector_t *frame = chooser(SLOT);
	ASSERT_NE(frame, nullptr);
	const savegame_frame_t::dir_entry_t *alpha = nullptr;
	for (const auto *entry : frame->get_entries()) {
		if (entry->kind == savegame_frame_t::LI_ENTRY && entry->button_text == "alpha") {
			alpha = entry;
		}
	}
	ASSERT_NE(alpha, nullptr);
	// The flag is global and would outlast this test, so it is set for the click alone and cleared
	// before anything is checked.
	env_t::networkmode = true;
	// A click on the entry's own button, not a call of item_action, because the closing of the
	// window is checked as well.
	click_on(*alpha->file_button);
	env_t::networkmode = false;
	EXPECT_FALSE(player(SLOT)->has_script()) << "the server runs it, or nobody";
	EXPECT_NE(dynamic_cast<news_img *>(win_get_top()), nullptr) << "the notice why";
	EXPECT_EQ(chooser(SLOT), nullptr) << "nothing is left to choose here";
}

TEST_F(AiSelectorTest, ChoosingTheScriptedKindForAnEmptySlotOpensTheChooser)
{
	constexpr uint8 empty = 5;
	ASSERT_EQ(world->get_player(empty), nullptr);
	ki_kontroll_t *list = open_player_list();
	// Entry 4 must be the scripted kind: the toggle then creates the company of the selected kind,
	// and the cast in player() would give null for another one.
	list->get_kind_chooser(empty).set_selection(4);
	list->action_triggered(&list->get_active_toggle(empty), value_t());
	ASSERT_NE(player(empty), nullptr);
	EXPECT_FALSE(player(empty)->has_script());
	ASSERT_NE(chooser(empty), nullptr);

	// A chooser of a slot whose company is gone closes without effect.
	world->call_change_player_tool(3, empty, 0, false);
	ASSERT_EQ(world->get_player(empty), nullptr);
	// The chooser is still open although its company is gone; item_action has to find the slot
	// empty and answer true.
	EXPECT_TRUE(chooser(empty)->item_action((programs.program_ai() + "alpha").c_str()));
}

TEST_F(AiSelectorTest, SwitchingAScriptedPlayerOnReloadsItsScriptWithItsData)
{
	ai_scripted_t *ai = new_scripted_player(world.get(), SLOT);
	ASSERT_EQ(ai->init(programs.program_ai().c_str(), "alpha"), nullptr);
	ai->set_active(false);
	// Changed on disk while the company is off, so only a reload can bring "changed" into the
	// running script.
	programs.write_ai("alpha", std::string(good_script) + "function which() { return \"changed\" }\n");
	ki_kontroll_t *list = open_player_list();
	list->action_triggered(&list->get_active_toggle(SLOT), value_t());
	EXPECT_EQ(std::string(call_ai<plainstring>(ai, "which").c_str()), "changed");
	// Exactly one resume_game after the counter's start at 0; a script that was merely left
	// running would still say 0.
	EXPECT_EQ(call_ai<sint32>(ai, "resumed"), 1);

	// Switching off does not reload.
	ai->set_active(true);
	// The company is on now, so the same toggle switches it off. The third text waits on disk, and
	// an answer of "changed" proves that it was not read.
	programs.write_ai("alpha", std::string(good_script) + "function which() { return \"third\" }\n");
	list->action_triggered(&list->get_active_toggle(SLOT), value_t());
	EXPECT_EQ(std::string(call_ai<plainstring>(ai, "which").c_str()), "changed");
}

// A reload that fails when the player switches the company on tells why.
TEST_F(AiSelectorTest, AReloadThatFailsOnSwitchingOnIsTold)
{
	// The first addition does not compile. The second compiles, but its save() returns text that
	// cannot be run when the data is restored.
	const struct {
		const char *script;
		const char *told;
	} cases[] = {
	    {"function step( {", "Reloading ai script failed"},
	    {"function save() { return \"}{\" }\n", "Reloading ai script data failed"},
	};
	// Each case gets a slot and a script name of its own, "reload3" and then "reload4", as the
	// company of the first case stays in the world.
	uint8 slot = SLOT;
	for (const auto &[script, told] : cases) {
		SCOPED_TRACE(told);
		const std::string name = "reload" + std::to_string(slot);
		programs.write_ai(name, std::string(good_script) + "function save() { return \"\" }\n");
		ai_scripted_t *ai = new_scripted_player(world.get(), slot);
		ASSERT_EQ(ai->init(programs.program_ai().c_str(), name.c_str()), nullptr);
		ai->set_active(false);
		programs.write_ai(name, std::string(good_script) + script);
		// A reload takes its data from the machine that is running. This one still gets the
		// harmless "" of the first text and succeeds; afterwards the machine with the bad save()
		// runs, and the click below meets its "}{".
		if (std::string(script).find("save") != std::string::npos) {
			// The running machine saves what the new one cannot run.
			ASSERT_EQ(ai->reload_script(), nullptr);
		}
		ki_kontroll_t *list = open_player_list();
		click_on(list->get_active_toggle(slot));
		auto *news = dynamic_cast<news_img *>(win_get_top());
		ASSERT_NE(news, nullptr) << "the failure is told";
		EXPECT_NE(std::string(news->get_text_area().get_text()).find(told), std::string::npos)
		    << news->get_text_area().get_text();
		// Closes the news and the list, so that the top window of the next case is its own.
		destroy_all_win(true);
		slot++;
	}
}

TEST_F(AiSelectorTest, TheChooserInTheTheme)
{
	run_isolated([this] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		const PIXVAL background = color_idx_to_rgb(160);
		// Painted before the window opens: a pixel of this colour inside the window's area later
		// means that the window left it undrawn.
		fill_screen(background);
		ASSERT_NE(new_scripted_player(world.get(), SLOT), nullptr);
		auto *frame = new ai_selector_t(SLOT);
		create_win(20, 20, frame, w_info, 29 + SLOT);
		win_display_flush(0);

		const std::string dir = VELU_PROGRAM_DIR "../windows/";
		const std::string work = dir + "shot-ai_selector";
		std::error_code error;
		// Emptied first, so that the loop below finds just the new picture, whatever number it was
		// given, and can move it to a fixed name.
		std::filesystem::remove_all(work, error);
		std::filesystem::create_directories(work + "/screenshot", error);
		{
			// The snapshot goes into screenshot/ below the working folder; the block limits the
			// change of folder to this call.
			const scoped_chdir_t in(work);
			EXPECT_TRUE(display_snapshot(0, 0, 1024, 768));
		}
		for (const auto &entry : std::filesystem::directory_iterator(work + "/screenshot", error)) {
			std::filesystem::rename(entry.path(), dir + "ai_selector.bmp", error);
		}
		std::filesystem::remove_all(work, error);
		EXPECT_TRUE(std::filesystem::exists(dir + "ai_selector.bmp"));

		// The window covers its area; the script names in the text colour, the headings highlighted.
		const scr_coord p = win_get_pos(frame);
		const scr_size s = frame->get_windowsize();
		int text = 0, title = 0, uncovered = 0;
		for (scr_coord_val y = p.y; y < p.y + s.h; y++) {
			for (scr_coord_val x = p.x; x < p.x + s.w; x++) {
				const PIXVAL c = pixel(x, y);
				text += c == gui_theme_t::gui_color_text || c == gui_theme_t::gui_color_button_text;
				title += c == gui_theme_t::gui_color_text_highlight;
				uncovered += c == background;
			}
		}
		EXPECT_EQ(uncovered, 0);
		// Low limits on purpose: they ask that text is there in the theme's colours, not for
		// certain letter shapes.
		EXPECT_GT(text, 50);
		EXPECT_GT(title, 10);
	});
}
