// A scripted scenario refuses schedules and departures: the convoy, line and depot commands, selected as the windows
// select them, change nothing and tell the player why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dataobj/scenario_fixture.h"
#include "support/pak_support.h"
#include "support/road_depots.h"
#include "support/test_fonts.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "gui/base_info.h"
#include "gui/gui_theme.h"
#include "gui/gui_window_fixture.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "utils/cbuffer_t.h"
#include "vehicle/convoy_support.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "vellinemgmt.h"
#include "veltool_command.h"

namespace {

/// Reaches the text a window shows.
struct text_of_t : base_infowin_t {
	using base_infowin_t::info_text;
};
// Naming the member through the derived struct gives access to it, while the pointer's type still
// belongs to base_infowin_t. It therefore works on any such window, and no text_of_t object is
// needed.
constexpr cbuffer_t base_infowin_t::*shown_text = &text_of_t::info_text;

// Both rules return a text to refuse and null to allow. A schedule is refused once any entry has x
// = 6, the place of stop C; a departure is refused only from the road depot at x = 2.
const char *const veto_script = R"(
function start() {}
function is_schedule_allowed(pl, schedule)
{
	foreach (e in schedule.entries) {
		if (e.x == 6) {
			return "Stop C is closed"
		}
	}
	return null
}
function is_convoy_allowed(pl, convoy, depot)
{
	return depot.get_waytype() == wt_road && depot.get_pos().x == 2 ? "No departures from the west depot" : null
}
)";

/// The screen the refusals are shown on.
class screen_t : public window_test_t {
public:
	screen_t() : window_test_t({640, 480}) {}
	// Test fixtures are abstract until they define this. The empty body lets the class be held as
	// a plain member.
	void TestBody() override {}
	using display_test_t::fill_screen;
	using display_test_t::pixel;
};

/// A road from (2, 5) to (12, 5) with a depot at each end and stops at x 3, 6 and 10, under a running scenario.
class ScenarioVeto : public convoy_world_test_t {
protected:
	ScenarioVeto()
	{
		win_set_world(world.get());
		road_row(2, 12, 5);
		stop(3, 5, "A");
		stop(6, 5, "C");
		stop(10, 5, "B");
		west = depot_at(2, 5);
		east = depot_at(12, 5);
		EXPECT_EQ(programs.start(world.get(), "veto", veto_script), nullptr);
	}
	~ScenarioVeto() override
	{
		// Windows are closed while the world they show still exists; then the window system lets
		// go of it, and only after that is it destroyed.
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	depot_t *depot_at(sint16 x, sint16 y) { return depots.place(surface(x, y), player); }

	/// Selects the tool with the command for the player, as a window does.
	void send(uint16 id, const std::string &param)
	{
		std::unique_ptr<tool_t> tool(create_tool(id));
		ASSERT_NE(tool, nullptr);
		tool->default_param = param.c_str();
		// Selecting the tool is all it takes to carry out the command. The tool keeps only a
		// pointer to the text, which is valid because param outlives it.
		world->set_tool(tool.get(), player);
	}
	void depot_command(const depot_t *depot, char letter, convoihandle_t cnv, const std::string &extra = "")
	{
		// Builds the letter, the depot's position and the convoy's id, with the extra part behind
		// another comma if there is one. Buying passes an empty handle, as no convoy exists yet.
		std::string text =
		    std::string(1, letter) + "," + depot->get_pos().get_str() + "," + std::to_string(cnv.get_id());
		send(tool_change_depot_t::ID, extra.empty() ? text : text + "," + extra);
	}

	std::string schedule_text(const std::vector<koord> &stops)
	{
		truck_schedule_t s;
		for (const koord k : stops) {
			s.append(surface(k.x, k.y));
		}
		cbuffer_t text;
		// The schedule class writes the text itself, so the commands get the format that it
		// defines.
		s.sprintf_schedule(text);
		return text.get_str();
	}
	static std::vector<koord> stops(const schedule_t *s)
	{
		std::vector<koord> out;
		for (const schedule_entry_t &e : s->get_entries()) {
			out.push_back(e.pos.get_2d());
		}
		return out;
	}

	/// A bus bought in the depot through the depot command.
	convoihandle_t bus_in(depot_t *depot)
	{
		depot_command(depot, 'a', {}, "Bus");
		// Returns an unbound handle when nothing was bought, which the tests check with
		// is_bound().
		return depot->get_convoy_list().empty() ? convoihandle_t() : depot->get_convoy_list().back();
	}

	/// The texts of the news windows on top, closing them.
	std::vector<std::string> news_windows()
	{
		std::vector<std::string> texts;
		while (win_get_open_count() > 0) {
			auto *news = dynamic_cast<news_window *>(win_get_top());
			// Stops at the first window of another type, and any news below it goes unseen. The
			// tests therefore clear other windows before the command whose news they check.
			if (!news) {
				break;
			}
			// The topmost window is read first, so inserting at the front leaves the oldest text
			// first.
			texts.insert(texts.begin(), std::string((news->*shown_text).get_str()));
			destroy_win(news);
		}
		return texts;
	}

	/// In the game's font and theme, in a process of its own: draws the windows into a picture of its own folder and
	/// checks that the window shows text.
	static void screenshot(const std::string &name, gui_frame_t *frame)
	{
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			if (auto *news = dynamic_cast<base_infowin_t *>(frame)) {
				// The window was laid out with the font used before, so its size is worked out
				// again for the new one.
				news->recalc_size();
			}
			screen_t::fill_screen(color_idx_to_rgb(160));
			win_display_flush(0);
			const std::string shots = VELU_PROGRAM_DIR "../scenario_veto/" + name + "/";
			// Removes pictures of an earlier run, which would otherwise satisfy the check that the
			// folder is not empty.
			std::filesystem::remove_all(shots);
			std::filesystem::create_directories(shots + "screenshot");
			// The snapshot is checked under a relative path, so the working directory has to be
			// the new folder.
			const scoped_chdir_t in_shots(shots);
			EXPECT_TRUE(display_snapshot(0, 0, display_get_width(), display_get_height()));
			EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
			const scr_coord p = win_get_pos(frame);
			const scr_size size = frame->get_windowsize();
			int text_pixels = 0;
			for (scr_coord_val y = p.y; y < p.y + size.h && y < display_get_height(); y++) {
				for (scr_coord_val x = p.x; x < p.x + size.w && x < display_get_width(); x++) {
					// Counts only pixels of exactly the text colour, and the loops stop at the
					// edge of the display for a window that reaches beyond it.
					text_pixels += screen_t::pixel(x, y) == gui_theme_t::gui_color_text;
				}
			}
			EXPECT_GT(text_pixels, 20) << "the window shows its text";
		});
	}

	// Members are destroyed after the destructor's body has run, so the screen is still there
	// while the windows are closed.
	screen_t screen;
	scenario_folder_t programs;
	depot_t *west, *east;
	road_depots_t depots;
};

constexpr const char *CLOSED = "Stop C is closed";
constexpr const char *NO_DEPARTURE = "No departures from the west depot";
const std::vector<koord> AB = {koord(3, 5), koord(10, 5)}, ACB = {koord(3, 5), koord(6, 5), koord(10, 5)};

TEST_F(ScenarioVeto, ARefusedScheduleChangesNothingAndSaysWhy)
{
	ASSERT_TRUE(world->get_scenario()->is_scripted());
	const convoihandle_t cnv = bus_in(east);
	ASSERT_TRUE(cnv.is_bound());
	// Clears any news from the purchase, so that the lists below hold only what the schedule
	// commands cause.
	news_windows();

	// The allowed schedule goes first. It shows that the command works and gives the convoy
	// something to keep when ACB is refused.
	send(tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule_text(AB));
	ASSERT_NE(cnv->get_schedule(), nullptr);
	EXPECT_EQ(stops(cnv->get_schedule()), AB) << "an allowed schedule is taken";
	EXPECT_TRUE(news_windows().empty());
	send(tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule_text(ACB));
	EXPECT_EQ(stops(cnv->get_schedule()), AB) << "the convoy keeps its schedule";
	EXPECT_EQ(news_windows(), std::vector<std::string>{CLOSED}) << "the player is told why";

	vellinemgmt_t &lines = player->get_line_management();
	send(tool_change_line_t::ID, "c,0,1,0," + schedule_text(ACB));
	EXPECT_EQ(lines.get_line_list().get_count(), 0u) << "no line with a refused schedule";
	EXPECT_EQ(news_windows(), std::vector<std::string>{CLOSED});
	// The same command with only the schedule changed creates the line, so the refusal above was
	// due to stop C.
	send(tool_change_line_t::ID, "c,0,1,0," + schedule_text(AB));
	ASSERT_EQ(lines.get_line_list().get_count(), 1u);
	const linehandle_t line = lines.get_line_list()[0];
	destroy_all_win(true);
	send(tool_change_line_t::ID, "g," + std::to_string(line.get_id()) + "," + schedule_text(ACB));
	EXPECT_EQ(stops(line->get_schedule()), AB) << "the line keeps its schedule";
	EXPECT_EQ(news_windows(), std::vector<std::string>{CLOSED});
}

TEST_F(ScenarioVeto, ARefusedStartKeepsTheConvoyInItsDepotAndSaysWhy)
{
	const struct {
		const char *what;
		depot_t *depot;
		bool starts;
	} cases[] = {{"from the west depot", west, false}, {"from the east depot", east, true}};
	for (const auto &[what, depot, starts] : cases) {
		SCOPED_TRACE(what);
		const convoihandle_t cnv = bus_in(depot);
		ASSERT_TRUE(cnv.is_bound());
		// AB is allowed by the schedule rule, which leaves the depot as the only difference
		// between the two cases.
		send(tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule_text(AB));
		ASSERT_EQ(stops(cnv->get_schedule()), AB);
		destroy_all_win(true);
		depot_command(depot, 'b', cnv);
		EXPECT_EQ(depot->is_contained(cnv), !starts);
		EXPECT_EQ(cnv->get_state() == convoi_t::INITIAL, !starts);
		if (!starts) {
			ASSERT_NE(dynamic_cast<news_window *>(win_get_top()), nullptr);
			// Has to come before news_windows(), which closes the window that is drawn here.
			screenshot("refused_start", win_get_top());
		}
		EXPECT_EQ(news_windows(), starts ? std::vector<std::string>{} : std::vector<std::string>{NO_DEPARTURE});
		if (!starts) {
			// Starting every convoy of the depot asks the scenario too, without a window for each.
			depot_command(depot, 'B', {});
			EXPECT_TRUE(depot->is_contained(cnv));
			EXPECT_TRUE(news_windows().empty());
		}
	}
}

} // namespace
