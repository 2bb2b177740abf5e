#include "network/players_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

/// The schedule editor's size, as it opens from the depot window.
constexpr scr_size EDITOR_WINDOW = {396, 290};

/// Loads the default pak set with the display of a client's screen, as the game has them.
void load_pak_set(scr_size screen)
{
	env_t::iconsize = {32, 32};
	load_default_game_once();
	display_set_base_raster_width(64);
	display_set_actual_width(screen.w);
	display_set_height(screen.h);
}

scr_coord on_screen(const karte_t &world, koord k)
{
	const scr_coord top = world.get_viewport()->get_screen_coord(world.lookup_kartenboden(k)->get_pos());
	return {scr_coord_val(top.x + 32), scr_coord_val(top.y + 48)};
}

/// Trees and the like, which a road takes away.
bool only_plants(const grund_t *gr)
{
	for (uint8 i = 0; i < gr->obj_count(); i++) {
		const obj_t::typ t = gr->obj_bei(uint8(gr->get_first_obj_index() + i))->get_typ();
		if (t != obj_t::baum && t != obj_t::groundobj) {
			return false;
		}
	}
	return true;
}

/// Level land at the height without a way or a building, nor one beside it, so that a road there joins no other.
/// Plants hide a road on the screen, those on the tile itself and in front of it most: at `strictness` 0 none on
/// the tile or beside it, at 1 none on it or in front of it, at 2 plants anywhere (the road takes those on its tiles).
bool free_land(const karte_t &world, koord k, sint8 height, int strictness)
{
	const grund_t *gr = world.lookup_kartenboden(k);
	if (!gr || !gr->ist_natur() || gr->get_grund_hang() != slope_t::flat || gr->get_hoehe() != height) {
		return false;
	}
	for (sint16 dy = -1; dy <= 1; dy++) {
		for (sint16 dx = -1; dx <= 1; dx++) {
			const grund_t *beside = world.lookup_kartenboden(k + koord(dx, dy));
			const bool in_front = dx >= 0 && dy >= 0;
			if (!beside || beside->hat_wege() || !only_plants(beside) ||
			    (beside->obj_count() != 0 && (strictness == 0 || (strictness == 1 && in_front)))) {
				return false;
			}
		}
	}
	return true;
}

/// A corner of the screen for the schedule editor where it leaves the line's stops free.
std::optional<scr_coord> editor_place(const bus_line_t &line, scr_size screen)
{
	const int right = screen.w - EDITOR_WINDOW.w, bottom = screen.h - EDITOR_WINDOW.h;
	for (const scr_coord corner : {scr_coord{right, 32}, scr_coord{0, bottom}, scr_coord{right, bottom}}) {
		bool free = true;
		for (const int stop : {bus_line_t::FIRST_STOP, bus_line_t::SECOND_STOP}) {
			const scr_coord p = line.points[stop];
			free &= p.x < corner.x - 40 || p.x >= corner.x + EDITOR_WINDOW.w + 40 || p.y < corner.y - 40 ||
			    p.y >= corner.y + EDITOR_WINDOW.h + 40;
		}
		if (free) {
			return corner;
		}
	}
	return std::nullopt;
}

/// Lines that fit on the screen below the toolbars and right of the bottom left corner, where the clients leave the
/// tool's marker, nearest the middle first, each at least three tiles from the ones before.
std::vector<bus_line_t> find_lines(const karte_t &world, size_t wanted, int strictness, scr_size screen)
{
	std::vector<std::pair<int, bus_line_t>> candidates;
	for (sint16 y = 1; y < world.get_size().y - 1; y++) {
		for (sint16 x = 1; x < world.get_size().x - 1; x++) {
			const grund_t *gr = world.lookup_kartenboden(koord(x, y));
			for (const koord dir : {koord(1, 0), koord(0, 1)}) {
				bus_line_t line;
				bool fits = gr != nullptr;
				for (int i = 0; i < bus_line_t::TILES && fits; i++) {
					line.tiles[i] = koord(x, y) + dir * sint16(i);
					fits = free_land(world, line.tiles[i], gr->get_hoehe(), strictness);
					if (fits) {
						const scr_coord p = on_screen(world, line.tiles[i]);
						line.points[i] = p;
						fits = p.x >= 80 && p.x < screen.w - 48 && p.y >= 150 && p.y < screen.h - 80;
					}
				}
				const std::optional<scr_coord> editor = fits ? editor_place(line, screen) : std::nullopt;
				if (editor) {
					line.editor = *editor;
					const scr_coord m = line.points[bus_line_t::TILES / 2];
					const int dx = m.x - screen.w / 2, dy = m.y - screen.h / 2;
					candidates.emplace_back(dx * dx + dy * dy, line);
				}
			}
		}
	}
	std::stable_sort(candidates.begin(), candidates.end(),
	    [](const auto &a, const auto &b) { return a.first < b.first; });
	std::vector<bus_line_t> lines;
	for (const auto &[distance, line] : candidates) {
		bool apart = true;
		for (const bus_line_t &other : lines) {
			for (const koord a : line.tiles) {
				for (const koord b : other.tiles) {
					apart &= std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) >= 3;
				}
			}
		}
		if (apart && lines.size() < wanted) {
			lines.push_back(line);
		}
	}
	return lines;
}

std::string line_text(const bus_line_t &line)
{
	std::string text;
	for (int i = 0; i < bus_line_t::TILES; i++) {
		text += std::to_string(line.tiles[i].x) + " " + std::to_string(line.tiles[i].y) + " " +
		    std::to_string(line.points[i].x) + " " + std::to_string(line.points[i].y) + " ";
	}
	return text + std::to_string(line.editor.x) + " " + std::to_string(line.editor.y) + "\n";
}

std::optional<bus_line_t> read_line(std::istream &in)
{
	bus_line_t line;
	int x, y, px, py;
	for (int i = 0; i < bus_line_t::TILES; i++) {
		if (!(in >> x >> y >> px >> py)) {
			return std::nullopt;
		}
		line.tiles[i] = koord(sint16(x), sint16(y));
		line.points[i] = {px, py};
	}
	if (!(in >> line.editor.x >> line.editor.y)) {
		return std::nullopt;
	}
	return line;
}

/// Runs the function in a child process working in the folder, so that the pak set it loads, the worlds it makes
/// and the files they write (a scripted player's log) leave this process and its folder as they were. Fails when the
/// child failed or ended otherwise; unlike run_isolated(), failures of the test before the child started do not
/// count as the child's.
void in_child(const std::string &folder, const std::function<void()> &function)
{
	const auto failures = [] {
		const testing::TestResult *result = testing::UnitTest::GetInstance()->current_test_info()->result();
		int n = 0;
		for (int i = 0; i < result->total_part_count(); i++) {
			n += result->GetTestPartResult(i).failed();
		}
		return n;
	};
	const int before = failures();
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		{
			const scoped_chdir_t in(folder);
			function();
		}
		fflush(nullptr);
		std::_Exit(failures() > before);
	}
	int status = -1;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_EQ(status, 0) << "the part in a process of its own failed";
}

} // namespace

std::vector<bus_line_t> plan_bus_lines(const std::string &game, size_t count, scr_size screen, const std::string &plan)
{
	in_child(std::filesystem::path(plan).parent_path(), [&] {
		load_pak_set(screen);
		karte_t world;
		ASSERT_TRUE(world.load(game.c_str())) << game;
		// The clearest land on the screen: where a player builds first, and where the screen shows best what was
		// built.
		std::vector<bus_line_t> found;
		for (int strictness = 0; strictness <= 2 && found.size() < count; strictness++) {
			found = find_lines(world, count, strictness, screen);
		}
		std::string text;
		for (const bus_line_t &line : found) {
			text += line_text(line);
		}
		write_file(plan, text);
	});
	std::istringstream in(std::filesystem::exists(plan) ? read_file(plan) : "");
	std::vector<bus_line_t> lines;
	while (const std::optional<bus_line_t> line = read_line(in)) {
		lines.push_back(*line);
	}
	return lines;
}

std::vector<line_report_t> report_bus_lines(
    const std::string &game, const std::vector<bus_line_t> &lines, const std::string &report)
{
	in_child(std::filesystem::path(report).parent_path(), [&] {
		load_pak_set({64, 64});
		karte_t world;
		ASSERT_TRUE(world.load(game.c_str())) << game;
		const player_t *company = world.get_player(0);
		std::string text;
		for (const bus_line_t &line : lines) {
			line_report_t r;
			for (const koord k : line.tiles) {
				const weg_t *road = world.lookup_kartenboden(k)->get_weg(road_wt);
				// A growing town may have laid a road of its own on a tile of the line before the drag reached it.
				r.roads += road ? 'r' : '-';
			}
			r.depot = world.lookup_kartenboden(line.tiles[bus_line_t::DEPOT])->get_depot() != nullptr;
			const grund_t *a = world.lookup_kartenboden(line.tiles[bus_line_t::FIRST_STOP]),
			               *b = world.lookup_kartenboden(line.tiles[bus_line_t::SECOND_STOP]);
			r.stops = a->get_halt().is_bound() + b->get_halt().is_bound();
			for (const convoihandle_t cnv : world.convoys()) {
				const schedule_t *schedule = cnv->get_schedule();
				if (cnv->get_owner() == company && schedule && schedule->get_count() == 2 &&
				    schedule->get_entry(0).pos == a->get_pos() && schedule->get_entry(1).pos == b->get_pos()) {
					r.buses++;
					r.driving += !cnv->in_depot() && cnv->get_total_distance_traveled() > 0;
				}
			}
			text += r.roads + " " + std::to_string(r.depot) + " " + std::to_string(r.stops) + " " +
			    std::to_string(r.buses) + " " + std::to_string(r.driving) + "\n";
		}
		write_file(report, text);
	});
	std::istringstream in(std::filesystem::exists(report) ? read_file(report) : "");
	std::vector<line_report_t> reports;
	for (line_report_t r; in >> r.roads >> r.depot >> r.stops >> r.buses >> r.driving;) {
		reports.push_back(r);
	}
	return reports;
}
