#include "network/players_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "support/loopback_port.h"
#include "veltool.h"

namespace {

constexpr scr_size SCREEN = {1024, 768};
const std::string CLIENT_ARGUMENTS =
    "-lang en -debug 3 -screensize " + std::to_string(SCREEN.w) + "x" + std::to_string(SCREEN.h);

// The main menu: six dialogs, the query and removal tools, the toolbars of the ways, ..., the lists.
constexpr scr_coord QUERY_TOOL = {6 * 32 + 16, 16}, ROAD_TOOLS = {8 * 32 + 16, 16}, LIST_TOOLS = {14 * 32 + 16, 16};
// The road toolbar holds the four road builders, the five road signs, a gap, then the stop, loading bay and depot;
// the lists toolbar ends with the game information.
constexpr int ROAD = 0, ROAD_STOP = 10, ROAD_DEPOT = 12, GAME_INFORMATION = 11;
// In the depot window: its first vehicle, its schedule and start buttons.
constexpr scr_coord DEPOT_FIRST_VEHICLE = {20, 274}, DEPOT_SCHEDULE = {173, 210}, DEPOT_START = {60, 210};
// Where the depot window shows the convoy it holds, below its lines of text.
constexpr scr_rect CONVOY_ROW = {8, 64, 460, 130};

// What the game logs at "-debug 3".
const char *const RUNNING = "Running world";
const char *const READY = "nwc_ready_t::execute:\tset sync_step=";
const char *const COMPARED = "  server=[rand=";
const char *const LOST = "Lost synchronisation with server.";
const char *const QUERIED = "received cmd id=1 nwc_gameinfo_t";
const char *const TOO_OFTEN = "asks too often";
const char *const LANGUAGE_CHOOSER = "create_win():\t\"Languages\" at ";

/// How long the game is watched after the lines are built: VELU_PLAYERS_GAME_SECONDS, else the short form's.
int watch_seconds()
{
	const char *seconds = getenv("VELU_PLAYERS_GAME_SECONDS");
	return seconds && atoi(seconds) > 0 ? atoi(seconds) : 40;
}

/// More than the server's interval between two requests for its game from one address (its "server_join_interval",
/// two seconds by default).
constexpr auto REQUEST_INTERVAL = std::chrono::milliseconds(3000);

scr_coord toolbar_tool(const scr_rect &toolbar, int n)
{
	return {scr_coord_val(toolbar.x + n * 32 + 16), scr_coord_val(toolbar.y + 18 + 16)};
}

scr_coord close_button(const scr_rect &window)
{
	return {scr_coord_val(window.x + window.w - 8), scr_coord_val(window.y + 8)};
}

scr_coord operator+(const scr_rect &window, scr_coord offset)
{
	return {scr_coord_val(window.x + offset.x), scr_coord_val(window.y + offset.y)};
}

/// The lines of a log that hold the text, at most the last `count` of them.
std::string lines_with(const std::string &log, const std::string &text, int count = 3)
{
	std::vector<std::string> found;
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);) {
		if (line.find(text) != std::string::npos) {
			found.push_back(line);
		}
	}
	std::string out;
	for (size_t i = found.size() > size_t(count) ? found.size() - size_t(count) : 0; i < found.size(); i++) {
		out += "\n    " + found[i];
	}
	return out.empty() ? " (none)" : out;
}

/// A client's screen around the middle of a tile's ground: enough of it to see a road, a stop or a bus there.
using picture_t = std::vector<uint32>;

picture_t picture(const player_machine_t &client, scr_coord middle)
{
	picture_t p;
	for (int dy = -4; dy <= 4; dy += 2) {
		for (int dx = -12; dx <= 12; dx += 3) {
			p.push_back(client.pixel({scr_coord_val(middle.x + dx), scr_coord_val(middle.y + dy)}));
		}
	}
	return p;
}

/// The tiles of a line on a client's screen, all in one.
picture_t line_picture(const player_machine_t &client, const bus_line_t &line)
{
	picture_t all;
	for (const scr_coord p : line.points) {
		const picture_t tile = picture(client, p);
		all.insert(all.end(), tile.begin(), tile.end());
	}
	return all;
}

constexpr long long NEVER_TOLD = -(1LL << 62);

/// The last difference of the server's time and the client's that the client logged, in ms; NEVER_TOLD for none.
long long time_behind(const std::string &log)
{
	const char *const told = "time difference to server ";
	const size_t at = log.rfind(told);
	return at == std::string::npos ? NEVER_TOLD : atoll(log.c_str() + at + strlen(told));
}

/// The date and time at the left of the status bar.
picture_t date_picture(const player_machine_t &client)
{
	picture_t p;
	for (int y = SCREEN.h - 12; y <= SCREEN.h - 3; y++) {
		for (int x = 20; x <= 260; x += 2) {
			p.push_back(client.pixel({scr_coord_val(x), scr_coord_val(y)}));
		}
	}
	return p;
}

/// The share of the pictures' points that differ, in percent.
int differ(const picture_t &a, const picture_t &b)
{
	int n = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); i++) {
		n += a[i] != b[i];
	}
	return a.empty() ? 0 : n * 100 / int(a.size());
}

/// The darkest point of a part of the screen, as the sum of its colour's channels: a button's text.
int darkest(const player_machine_t &client, scr_coord_val left, scr_coord_val right, int top, int bottom)
{
	int dark = 3 * 255;
	for (int y = top; y <= bottom; y++) {
		for (int x = left; x <= right; x++) {
			const uint32 p = client.pixel({scr_coord_val(x), scr_coord_val(y)});
			dark = std::min(dark, int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF));
		}
	}
	return dark;
}

} // namespace

players_game_t::players_game_t(std::string folder) : shots(std::move(folder))
{
	// The folder is this test's own: what an earlier run left there would be taken for this run's.
	std::filesystem::remove_all(shots);
	std::filesystem::create_directories(shots);
}

players_game_t::~players_game_t() = default;

bool players_game_t::release_program_present() const
{
	if (release_program_folder().empty()) {
		ADD_FAILURE() << "The release build's program is missing: " VELU_RELEASE_PROGRAM_DIR "velu. \"make test\" "
		                 "builds it before the tests; by hand, \"make release\".";
		return false;
	}
	return true;
}

player_machine_t &players_game_t::add_server()
{
	server = std::make_unique<player_machine_t>("server", shots, scr_size{0, 0});
	return *server;
}

player_machine_t &players_game_t::add_client(const std::string &name)
{
	clients.push_back(std::make_unique<player_machine_t>(name, shots, SCREEN));
	return *clients.back();
}

bool players_game_t::all_screens() const
{
	return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->has_screen(); });
}

void players_game_t::start_server(const std::string &arguments)
{
	port = free_loopback_port();
	ASSERT_NE(port, 0) << "no free port";
	// The dedicated server of the README, with its own log file in the user folder, at the level that logs the
	// checklists.
	const std::string command = "-server " + std::to_string(port) + arguments + " -log -debug 3";
	const std::string own_log = "velu-server" + std::to_string(port) + ".log";
	server->start(command, own_log);
	player_machine_t::wait_until(
	    [&] { return server->count(LANGUAGE_CHOOSER) > 0 || server->count(RUNNING) > 0 || !server->running(); }, 180);
	if (server->count(LANGUAGE_CHOOSER) > 0) {
		ADD_FAILURE() << "server: started as the README says (velu " << command
		              << ") on a fresh user folder without a display, it waits at the language chooser that nobody "
		                 "can see; the game goes on with a server started with \"-lang en\" as well";
		server->stop(10);
		std::filesystem::copy_file(server->log_path(), shots + "server_at_the_language_chooser.log");
		server->start(command + " -lang en", own_log);
	}
	ASSERT_TRUE(server->wait_for(RUNNING, 180))
	    << "server: its world never ran (" << server->ending() << "), see " << shots << "server.log";
	EXPECT_GT(server->count("No language selected, will use"), 0)
	    << "server: a fresh user folder and no \"-lang\": it logs the language it took"
	    << lines_with(server->log(), "anguage");
}

void players_game_t::in_parallel(const std::vector<std::function<void()>> &work)
{
	std::vector<std::thread> threads;
	for (const auto &w : work) {
		threads.emplace_back(w);
	}
	for (std::thread &t : threads) {
		t.join();
	}
}

scr_rect players_game_t::show_start_screen(player_machine_t &client)
{
	client.start(CLIENT_ARGUMENTS);
	const scr_rect banner = client.opened("", 1, 180);
	if (banner.w == 0) {
		ADD_FAILURE() << client.name << ": the start screen never opened (" << client.ending() << ")";
	} else {
		client.shot("1_start_screen");
	}
	return banner;
}

void players_game_t::join_from_start_screen(player_machine_t &client)
{
	const scr_rect banner = show_start_screen(client);
	if (banner.w == 0) {
		return;
	}
	// "join game", in the middle of the start screen's lowest row of buttons.
	client.click({scr_coord_val(banner.x + banner.w / 2), scr_coord_val(banner.y + banner.h - 16)});
	const scr_rect dialog = client.opened("Game information", 1, 60);
	if (dialog.w == 0) {
		ADD_FAILURE() << client.name << ": the start screen's \"join game\" opens no join dialog";
		return;
	}
	join_through_dialog(client, dialog);
}

void players_game_t::start_scenario(player_machine_t &client)
{
	const scr_rect banner = show_start_screen(client);
	if (banner.w == 0) {
		return;
	}
	// "Load scenario", at the right of the upper row of buttons.
	client.click({scr_coord_val(banner.x + banner.w * 5 / 6), scr_coord_val(banner.y + banner.h - 36)});
	const scr_rect chooser = client.opened("Load scenario", 1, 60);
	if (chooser.w == 0) {
		ADD_FAILURE() << client.name << ": the start screen's \"Load scenario\" opens no chooser";
		return;
	}
	client.shot("1_scenario_chooser");
	// The program folder's only scenario, the list's entry below the field of the name.
	const scr_coord_val column = scr_coord_val(chooser.x + 100);
	std::vector<std::pair<int, int>> rows;
	for (const auto &run : client.column_runs(column, chooser.y + 18, chooser.y + chooser.h - 3,
	         {scr_coord_val(chooser.x + 3), scr_coord_val(chooser.y + 24)})) {
		if (run.second - run.first >= 12) {
			rows.push_back(run);
		}
	}
	if (rows.size() < 2) {
		ADD_FAILURE() << client.name << ": the scenario chooser shows no scenario";
		return;
	}
	client.click({column, scr_coord_val((rows[1].first + rows[1].second) / 2)});
	// The scenario's window opens when it starts; it goes once the scenario's script asks for the players'
	// progress, which it does at every step of the world.
	const scr_rect info = client.opened("Scenario", 1, 120);
	if (info.w == 0 || !client.wait_for("function=is_scenario_completed", 120)) {
		ADD_FAILURE() << client.name << ": the scenario did not start (" << client.ending() << ")";
		return;
	}
	client.shot("2_scenario");
	const scr_coord title = {scr_coord_val(info.x + info.w / 2), scr_coord_val(info.y + 8)};
	const uint32 bar = client.pixel(title);
	client.click(close_button(info));
	EXPECT_TRUE(player_machine_t::wait_until([&] { return client.pixel(title) != bar; }, 60))
	    << client.name << ": the scenario's window closes";
}

void players_game_t::start_saved_game(player_machine_t &client, const std::string &name)
{
	client.start(CLIENT_ARGUMENTS + " -load " + name);
	if (!client.wait_for(RUNNING, 180)) {
		ADD_FAILURE() << client.name << ": its own game never ran (" << client.ending() << ")";
		return;
	}
	EXPECT_TRUE(player_machine_t::wait_until([&] { return client.pixel(LIST_TOOLS) != 0; }, 60))
	    << client.name << ": the game shows its menu";
	client.shot("1_own_game");
}

void players_game_t::join_from_game(player_machine_t &client)
{
	if (!client.running()) {
		return;
	}
	client.click(LIST_TOOLS);
	const scr_rect lists = client.opened("Lists", 1, 60);
	if (lists.w == 0) {
		ADD_FAILURE() << client.name << ": the main menu's lists open no toolbar";
		return;
	}
	client.click(toolbar_tool(lists, GAME_INFORMATION));
	const scr_rect dialog = client.opened("Game information", 1, 60);
	if (dialog.w == 0) {
		ADD_FAILURE() << client.name << ": the lists toolbar's game information opens no join dialog";
		return;
	}
	join_through_dialog(client, dialog);
}

void players_game_t::join_through_dialog(player_machine_t &client, const scr_rect &dialog)
{
	const std::unique_lock<std::mutex> one_dialog(dialog_turn);
	std::this_thread::sleep_until(last_request + REQUEST_INTERVAL);
	const std::string address = "127.0.0.1:" + std::to_string(port);

	// The dialog's controls, found by what it draws: in the column through the right ends of the address field's
	// button, the nickname field and the join button, each a run of the height of a control among the window's
	// background stripes, from top to bottom.
	const scr_coord_val column = scr_coord_val(dialog.x + dialog.w - 40);
	const auto controls = [&] {
		std::vector<int> rows;
		for (const auto &run : client.column_runs(column, dialog.y + 18, dialog.y + dialog.h - 3,
		         {scr_coord_val(dialog.x + 3), scr_coord_val(dialog.y + 24)})) {
			if (run.second - run.first >= 14) {
				rows.push_back((run.first + run.second) / 2);
			}
		}
		return rows;
	};
	// The join button's text, dark once it may be pressed.
	const auto join_text = [&](int row) {
		return darkest(client, scr_coord_val(dialog.x + dialog.w * 2 / 3 + 6), scr_coord_val(dialog.x + dialog.w - 12),
		    row - 4, row + 4);
	};
	std::vector<int> rows = controls();
	if (rows.size() < 3) {
		ADD_FAILURE() << client.name << ": the join dialog shows no address field, nickname field and join button";
		client.shot("2_join_dialog");
		return;
	}
	const int query_row = rows.front(), disabled = join_text(rows.back());

	// The address, then "Query server": one click, one query, and the dialog shows the server's game.
	client.click({scr_coord_val(dialog.x + 16), scr_coord_val(query_row)});
	client.type(address);
	const int queried = server->count(QUERIED), refused = server->count(TOO_OFTEN);
	const int failed = client.count("network_gameinfo:");
	const auto answered = [&] {
		const std::vector<int> now = controls();
		return !now.empty() && join_text(now.back()) < disabled - 60;
	};
	const auto query = [&](bool by_return) {
		if (by_return) {
			client.click({scr_coord_val(dialog.x + 16), scr_coord_val(query_row)});
			client.key("Return");
		}
		else {
			client.click({column, scr_coord_val(query_row)});
		}
		player_machine_t::wait_until(
		    [&] {
			    return answered() || server->count(TOO_OFTEN) > refused || client.count("network_gameinfo:") > failed;
		    },
		    60);
	};
	query(false);
	client.shot("2_queried");
	EXPECT_EQ(server->count(QUERIED) - queried, 1)
	    << client.name << ": the join dialog's address typed and \"Query server\" clicked once ask the server once"
	    << lines_with(client.log(), "newserver_name");
	EXPECT_EQ(server->count(TOO_OFTEN), refused)
	    << client.name << ": the server refused a query of the join dialog" << lines_with(server->log(), TOO_OFTEN);
	EXPECT_TRUE(answered()) << client.name << ": the join dialog does not let the player join the server that answered"
	                        << " (the darkest point of the join button " << join_text(controls().back()) << ", "
	                        << disabled << " when the dialog opened)" << lines_with(client.log(), "network_gameinfo");
	if (!answered()) {
		// The server takes a query again after its join interval, and Return in the address field asks once:
		// only this shows whether the rest works.
		std::this_thread::sleep_for(REQUEST_INTERVAL);
		query(true);
		client.shot("2_queried_again");
		if (!answered()) {
			ADD_FAILURE() << client.name << ": the join dialog's second query did not show the server's game either";
			return;
		}
	}

	rows = controls();
	client.click({column, scr_coord_val(rows[rows.size() - 2])});
	client.type(client.name);
	last_request = std::chrono::steady_clock::now();
	client.click({column, scr_coord_val(rows.back())});
	if (in_step(client)) {
		const std::lock_guard<std::mutex> lock(turn);
		in_game.push_back(&client);
	}
	client.move_away();
	client.shot("3_joined");
	last_request = std::chrono::steady_clock::now();
}

void players_game_t::awaits_mend(const std::string &fault)
{
	awaited = fault;
}

void players_game_t::join_fault(const player_machine_t &client, const std::string &what)
{
	if (awaited.empty()) {
		ADD_FAILURE() << what;
		return;
	}
	const std::lock_guard<std::mutex> lock(turn);
	awaited_seen.push_back(what);
	faulted.push_back(client.name);
	std::cout << "[ AWAITED  ] " << what << std::endl;
}

bool players_game_t::in_step(player_machine_t &client)
{
	player_machine_t::wait_until(
	    [&] { return client.count(READY) > 0 || client.count(LOST) > 0 || !client.running(); }, 240);
	const auto lost = [&] {
		if (!client.running()) {
			join_fault(client, client.name + ": ended while joining the server (" + client.ending() +
			        "); the last lines of its log:" + lines_with(client.log(), "", 8));
			return true;
		}
		if (client.count(LOST) > 0) {
			const std::string log = client.log();
			join_fault(client, client.name + ": lost synchronisation with the server after it joined" +
			        lines_with(log, READY, 1) + lines_with(log, "checklist mismatch") +
			        "\n  its last checklist compared with the server's:" + lines_with(log, COMPARED, 1) +
			        "\n  the server:" + lines_with(server->log(), "checklist mismatch"));
			return true;
		}
		return false;
	};
	if (lost()) {
		return false;
	}
	if (client.count(READY) == 0) {
		ADD_FAILURE() << client.name << ": never joined the server" << lines_with(client.log(), "network", 5);
		return false;
	}
	// Joined: it runs again and compares its checklists with the server's.
	const int compared = client.count(COMPARED);
	player_machine_t::wait_until(
	    [&] { return client.count(COMPARED) >= compared + 2 || client.count(LOST) > 0 || !client.running(); }, 120);
	if (lost()) {
		return false;
	}
	if (client.count(COMPARED) < compared + 2) {
		join_fault(client, client.name + ": joined, but compared no checklist with the server's for two minutes" +
		        lines_with(client.log(), "time difference to server"));
		return false;
	}
	return true;
}

bool players_game_t::plan_lines()
{
	const std::string game = server->user_folder() + "server" + std::to_string(port) + "-network.sve";
	lines = plan_bus_lines(game, in_game.size(), SCREEN, shots + "lines.txt");
	EXPECT_EQ(lines.size(), in_game.size()) << "the server's game has room on the screen for a bus line of each client";
	return lines.size() == in_game.size();
}

void players_game_t::build_line(player_machine_t &client, const bus_line_t &line) const
{
	const scr_coord depot = line.points[bus_line_t::DEPOT], first = line.points[bus_line_t::FIRST_STOP],
	                second = line.points[bus_line_t::SECOND_STOP], end = line.points[bus_line_t::TILES - 1];
	client.click(ROAD_TOOLS);
	const scr_rect road_tools = client.opened("Road tools", 1, 60);
	if (road_tools.w == 0) {
		ADD_FAILURE() << client.name << ": the main menu's road tools open no toolbar";
		return;
	}
	const picture_t land = line_picture(client, line);
	client.click(toolbar_tool(road_tools, ROAD));
	client.drag(depot, end, 12);
	client.move_away();
	// Every tool runs when the server has sent it back, on every machine. Trees in front of the line may hide a
	// part of it.
	if (!player_machine_t::wait_until([&] { return differ(land, line_picture(client, line)) >= 15; }, 60)) {
		client.shot("4_no_road");
		ADD_FAILURE() << client.name << ": the road it dragged never appears on its screen";
		return;
	}
	client.click(toolbar_tool(road_tools, ROAD_STOP));
	client.click(first);
	client.click(second);
	const picture_t road_end = picture(client, depot);
	client.click(toolbar_tool(road_tools, ROAD_DEPOT));
	client.click(depot);
	client.move_away();
	// A tree on the tile in front or a stop's name may hide most of the depot; then its tool having run on this
	// machine stands for it, and the query tool below finds the depot there or not.
	const std::string own_depot_ran = "defpar=road_depot flag=" + std::to_string(int(tool_t::WFL_LOCAL));
	const auto depot_built = [&] { return client.count(own_depot_ran) > 0; };
	if (!player_machine_t::wait_until(
	        [&] { return differ(road_end, picture(client, depot)) >= 25 || depot_built(); }, 60)) {
		client.shot("4_no_depot");
		ADD_FAILURE() << client.name << ": the depot it built never appears on its screen";
		return;
	}
	client.shot("4_road_stops_depot");

	// The depot window from the query tool: the first bus, its schedule of the two stops from the map, and the
	// start.
	client.click(QUERY_TOOL);
	client.click(depot);
	const scr_rect window = client.opened("Road depot", 1, 60);
	if (window.w == 0) {
		ADD_FAILURE() << client.name << ": the query tool on the depot opens no depot window";
		return;
	}
	// The bus comes when the server has sent the purchase back: its picture in the window's row of convoys.
	const auto convoy_row = [&] {
		picture_t p;
		for (int y = CONVOY_ROW.y; y < CONVOY_ROW.y + CONVOY_ROW.h; y += 2) {
			for (int x = CONVOY_ROW.x; x < CONVOY_ROW.x + CONVOY_ROW.w; x += 2) {
				p.push_back(client.pixel(window + scr_coord{scr_coord_val(x), scr_coord_val(y)}));
			}
		}
		return p;
	};
	const picture_t empty_row = convoy_row();
	client.click(window + DEPOT_FIRST_VEHICLE);
	if (!player_machine_t::wait_until([&] { return differ(empty_row, convoy_row()) > 0; }, 60)) {
		client.shot("5_no_bus");
		ADD_FAILURE() << client.name << ": the bus it bought never appears in the depot window";
		return;
	}
	client.shot("5_bus_bought");
	client.click(window + DEPOT_SCHEDULE);
	const scr_rect editor = client.opened("Schedule", 1, 60);
	if (editor.w == 0) {
		ADD_FAILURE() << client.name << ": the depot window opens no schedule editor";
		return;
	}
	client.click(close_button(window));
	const scr_rect there = {line.editor.x, line.editor.y, editor.w, editor.h};
	const scr_coord from = editor + scr_coord{150, 9}, to = there + scr_coord{150, 9};
	const uint32 beside = client.pixel(close_button(there));
	client.move_window(from, to, [&] {
		return (editor.x == there.x && editor.y == there.y) || client.pixel(close_button(there)) != beside;
	});
	client.click(first);
	client.click(second);
	client.move_away();
	client.shot("6_schedule");
	client.click(close_button(there));
	client.click(depot);
	const scr_rect again = client.opened("Road depot", 2, 60);
	if (again.w == 0) {
		ADD_FAILURE() << client.name << ": the query tool on the depot opens no depot window the second time";
		return;
	}
	client.click(again + DEPOT_START);
	client.shot("7_started");
	client.click(close_button(again));
	client.move_away();
}

void players_game_t::check_log(const player_machine_t &client, long long behind_before, long long watched_ms) const
{
	const std::string log = client.log();
	// "sync_step=N  server=[rand=R halt=H line=L cnvy=C] client=[rand=R halt=H line=L cnvy=C]"
	int compared = 0, differing = 0;
	long long first = -1, last = -1;
	std::string first_difference;
	std::istringstream in(log);
	for (std::string line; std::getline(in, line);) {
		const size_t at = line.find("sync_step=");
		unsigned step = 0;
		char theirs[128], ours[128];
		if (line.find(COMPARED) == std::string::npos || at == std::string::npos ||
		    sscanf(line.c_str() + at, "sync_step=%u  server=[%127[^]]] client=[%127[^]]]", &step, theirs, ours) != 3) {
			continue;
		}
		compared++;
		last = step;
		first = first < 0 ? last : first;
		if (strcmp(theirs, ours) != 0) {
			differing++;
			first_difference = first_difference.empty() ? line : first_difference;
		}
	}
	EXPECT_EQ(differing, 0) << client.name << ": " << differing << " of its " << compared
	                        << " checklists differ from the server's, the first: " << first_difference;
	EXPECT_GT(last - first, 0) << client.name << ": its compared sync steps never moved";
	for (const char *fault : {LOST, "checklist mismatch", "lost connection to server", "in the past"}) {
		EXPECT_EQ(client.count(fault), 0) << client.name << ": " << fault << lines_with(log, fault);
	}
	// The client runs on with the server: its time behind the server may grow on a busy machine, where it draws
	// slower than the server runs, but by far less than the time watched, which it grows by when the client's
	// world stands.
	const long long behind = time_behind(log);
	ASSERT_NE(behind, NEVER_TOLD) << client.name << ": never told its time behind the server";
	EXPECT_LT(behind - behind_before, watched_ms / 2)
	    << client.name << ": its time behind the server grew from " << behind_before << " ms to " << behind
	    << " ms in the " << watched_ms << " ms watched";
}

void players_game_t::check_server_game() const
{
	const std::string game = server->user_folder() + "server" + std::to_string(port) + "-restore.sve";
	ASSERT_TRUE(std::filesystem::exists(game)) << "server: stopped, it saved no game";
	const std::vector<line_report_t> reports = report_bus_lines(game, lines, shots + "server_game.txt");
	ASSERT_EQ(reports.size(), lines.size()) << "server: the game it saved when it was stopped does not load";
	for (size_t i = 0; i < lines.size(); i++) {
		const std::string who = in_game[i]->name;
		EXPECT_EQ(reports[i].roads, std::string(bus_line_t::TILES, 'r'))
		    << "server: the road of " << who << "'s line, tile by tile from the depot";
		EXPECT_TRUE(reports[i].depot) << "server: the depot of " << who << "'s line";
		EXPECT_EQ(reports[i].stops, 2) << "server: the stops of " << who << "'s line";
		EXPECT_EQ(reports[i].buses, 1) << "server: the buses with the schedule of " << who << "'s line";
		EXPECT_EQ(reports[i].driving, 1) << "server: " << who << "'s bus left its depot and drove";
	}
}

void players_game_t::play_and_watch()
{
	if (in_game.empty()) {
		if (awaited_seen.empty()) {
			ADD_FAILURE() << "no client joined and stayed in step: nobody built";
		}
	}
	else if (plan_lines()) {
		// What every client shows of every line before anybody built, once Backspace has closed the windows of the
		// join ("game loaded") and the screen has settled.
		std::vector<std::vector<picture_t>> before(in_game.size());
		for (size_t c = 0; c < in_game.size(); c++) {
			player_machine_t &client = *in_game[c];
			client.move_away();
			client.key("BackSpace");
			const auto all_lines = [&] {
				std::vector<picture_t> all;
				for (const bus_line_t &line : lines) {
					all.push_back(line_picture(client, line));
				}
				return all;
			};
			std::vector<picture_t> was = all_lines();
			EXPECT_TRUE(player_machine_t::wait_until(
			    [&] {
				    std::this_thread::sleep_for(std::chrono::milliseconds(500));
				    const std::vector<picture_t> now = all_lines();
				    const bool same = now == was;
				    was = now;
				    return same;
			    },
			    30))
			    << client.name << ": its screen never settled where the lines go";
			before[c] = was;
		}
		std::vector<std::function<void()>> building;
		for (size_t c = 0; c < in_game.size(); c++) {
			building.emplace_back([this, c] { build_line(*in_game[c], lines[c]); });
		}
		in_parallel(building);

		// Each client sees the other's line as its builder does: changed from the land that was there, and as on
		// the builder's screen but for what moves on it.
		for (size_t c = 0; c < in_game.size(); c++) {
			for (size_t l = 0; l < lines.size(); l++) {
				if (l == c) {
					continue;
				}
				int changed = 0, unlike = 0;
				const bool seen = player_machine_t::wait_until(
				    [&] {
					    const picture_t here = line_picture(*in_game[c], lines[l]);
					    changed = differ(before[c][l], here);
					    unlike = differ(line_picture(*in_game[l], lines[l]), here);
					    return changed >= 20 && unlike <= 10;
				    },
				    60);
				EXPECT_TRUE(seen) << in_game[c]->name << ": its screen does not show " << in_game[l]->name << "'s line as "
				                  << in_game[l]->name << "'s does: " << changed << " % of it changed from the land, "
				                  << unlike << " % unlike the builder's screen";
			}
			in_game[c]->shot("8_built");
		}
	}

	// The game goes on: every client's screen shows traffic on every line and its date moving, and its checklists
	// keep agreeing with the server's.
	const int seconds = watch_seconds();
	std::vector<picture_t> dates;
	std::vector<int> checks;
	std::vector<long long> behind;
	for (const player_machine_t *client : in_game) {
		dates.push_back(date_picture(*client));
		checks.push_back(client->count(COMPARED));
		behind.push_back(time_behind(client->log()));
	}
	const auto watch_start = std::chrono::steady_clock::now();
	// Nothing but the vehicles moves on a line: a change between two looks is a bus or a car on it.
	std::vector<picture_t> last(in_game.size() * lines.size());
	std::vector<int> moves(in_game.size() * lines.size());
	// On a busy machine a client may run its world late: the watch goes on for up to two minutes more until
	// something has moved on every line of every client.
	const auto watched = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	const auto latest = watched + std::chrono::seconds(120);
	const auto all_moved = [&] { return std::all_of(moves.begin(), moves.end(), [](int m) { return m > 0; }); };
	while (std::chrono::steady_clock::now() < watched || (!all_moved() && std::chrono::steady_clock::now() < latest)) {
		for (size_t c = 0; c < in_game.size(); c++) {
			for (size_t l = 0; l < lines.size(); l++) {
				const picture_t now = line_picture(*in_game[c], lines[l]);
				picture_t &was = last[c * lines.size() + l];
				moves[c * lines.size() + l] += !was.empty() && differ(was, now) >= 1;
				was = now;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	for (size_t c = 0; c < in_game.size(); c++) {
		player_machine_t &client = *in_game[c];
		client.shot("9_watched");
		EXPECT_TRUE(client.running()) << client.name << ": ended while the game was watched (" << client.ending()
		                              << ")";
		EXPECT_GT(differ(dates[c], date_picture(client)), 0) << client.name << ": the date on its screen never moved";
		EXPECT_GE(client.count(COMPARED) - checks[c], seconds / 8)
		    << client.name << ": checklists compared with the server's in " << seconds << " s";
		for (size_t l = 0; l < lines.size(); l++) {
			EXPECT_GT(moves[c * lines.size() + l], 0)
			    << client.name << ": nothing moves on " << in_game[l]->name << "'s line on its screen in " << seconds
			    << " s and two minutes more";
		}
		const long long watched_ms =
		    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - watch_start).count();
		check_log(client, behind[c] == NEVER_TOLD ? 0 : behind[c], watched_ms);
	}
	for (const char *fault : {"kicking client", "disconnect client", "checklist mismatch"}) {
		EXPECT_EQ(server->count(fault), 0) << "server: " << fault << lines_with(server->log(), fault);
	}
	// The server's chat log records every client that leaves; those that fell out of step as awaited do.
	std::istringstream chat(server->log());
	for (std::string line; std::getline(chat, line);) {
		const bool left = line.find("__ChatLog__:\tdisconnect,") != std::string::npos;
		const bool awaited_fault = std::any_of(
		    faulted.begin(), faulted.end(), [&](const std::string &name) { return line.ends_with("," + name); });
		EXPECT_FALSE(left && !awaited_fault) << "server: a client left the game: " << line;
	}
	for (const auto &client : clients) {
		client->stop(60);
	}
	EXPECT_EQ(server->stop(120), 0) << "server: stopped with SIGTERM";
	if (!lines.empty()) {
		check_server_game();
	}
	if (!awaited_seen.empty()) {
		std::string seen;
		for (const std::string &what : awaited_seen) {
			seen += "\n  " + what;
		}
		GTEST_SKIP() << "awaits the mend of: " << awaited << "; what happened:" << seen;
	}
	if (!awaited.empty()) {
		std::cout << "[ AWAITED  ] every client joined and stayed in step: the mark of \"" << awaited
		          << "\" can go" << std::endl;
	}
}

