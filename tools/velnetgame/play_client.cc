// A client of velnetgame: joins, unlocks its company and plays it through the game's own tools and commands, as
// the windows and the mouse would: roads, rails, stops, depots, vehicles, schedules, lines, names and removals.
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "network/pwd_hash.h"
#include "player/velplayer.h"
#include "play.h"
#include "utils/cbuffer_t.h"
#include "utils/sha1.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velsys.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

constexpr uint16 TOOL_REMOVER = 0x1001, TOOL_WAYREMOVER = 0x1000 | 17, TOOL_STATION = 0x1000 | 19,
                 TOOL_DEPOT = 0x1000 | 21;

/// A road with a stop at each end and a depot at its start, a bus that serves it, and a line.
struct project_t {
	koord a, b, dir;
	int stage = 0;
	/// The sync step from which the stage has waited for the world to show its work.
	uint32 waiting_since = 0;
	uint16 convoy = 0, line = 0;
};

/// Plays one company with a generator of its own: the game's synchronous random numbers are every machine's.
class player_actions_t {
public:
	player_actions_t(karte_t *world, uint8 slot, uint32 seed) : world(world), slot(slot), random(seed)
	{
		const uint16 month = world->get_settings().use_timeline & 1 ? uint16(world->get_current_month()) : 0;
		road = way_builder_t::weg_search(road_wt, 50, month, type_flat);
		rail = way_builder_t::weg_search(track_wt, 80, month, type_flat);
		for (const building_desc_t *d : hausbauer_t::station_building) {
			const bool available = d->is_available(month);
			if (d->get_type() == building_desc_t::station && d->extra_data == uint32(road_wt) &&
			    (d->enables & building_desc_t::ENABLES_PAX) && available && !road_stop) {
				road_stop = d;
			}
			if (d->get_type() == building_desc_t::station && d->extra_data == uint32(track_wt) && available &&
			    !rail_stop) {
				rail_stop = d;
			}
			if (d->get_type() == building_desc_t::depot && d->extra_data == uint32(road_wt) && available &&
			    !road_depot) {
				road_depot = d;
			}
		}
		for (const vehicle_desc_t *v : vehicle_builder_t::get_info(road_wt)) {
			if (v->is_available(month) && v->power > 0 && v->get_capacity() > 0 && v->get_freight_type() &&
			    !v->get_leader(0) && !bus) {
				bus = v;
			}
		}
		way_tool.reset(create_tool(way_builder_t::TOOL_BUILD_WAY));
		rail_tool.reset(create_tool(way_builder_t::TOOL_BUILD_WAY));
		station_tool.reset(create_tool(TOOL_STATION));
		depot_tool.reset(create_tool(TOOL_DEPOT));
		remover.reset(create_tool(TOOL_REMOVER));
		wayremover.reset(create_tool(TOOL_WAYREMOVER));
	}

	bool ready() const
	{
		return road && rail && road_stop && road_depot && bus && way_tool && rail_tool && station_tool &&
		       depot_tool && remover && wayremover;
	}

	/// One action; most send a command.
	void act(uint32 step)
	{
		if (projects.empty() || projects.back().stage >= DONE) {
			if (projects.size() >= 4) {
				tear_down(projects.front());
				projects.erase(projects.begin());
				return;
			}
			new_project();
			return;
		}
		project_t &p = projects.back();
		if (random() % 5 == 0) {
			side_work();
			return;
		}
		advance(p, step);
	}

	uint64_t get_sent() const { return sent; }

private:
	static constexpr int DONE = 12;

	koord random_tile(int margin)
	{
		const int w = world->get_size().x - 2 * margin, h = world->get_size().y - 2 * margin;
		return koord(sint16(margin + int(random() % uint32(w))), sint16(margin + int(random() % uint32(h))));
	}

	koord3d ground(koord k) const
	{
		const grund_t *gr = world->lookup_kartenboden(k);
		return gr ? gr->get_pos() : koord3d::invalid;
	}

	/// A work at a place, as a click does: sent unless the tool keeps it here.
	void click(tool_t *tool, koord k)
	{
		bool suspended = false;
		world->call_work(tool, me(), ground(k), suspended);
		sent += suspended;
	}

	/// The tool as the toolbar selects it, a press at a, a drag that shows the preview, and the release at b.
	void drag(tool_t *tool, const char *param, koord a, koord b)
	{
		tool->default_param = param;
		world->set_tool(tool, me());
		click(tool, a);
		const koord middle((a.x + b.x) / 2, (a.y + b.y) / 2);
		for (const koord k : {middle, b}) {
			if (ground(k) != koord3d::invalid) {
				tool->move(me(), 1, ground(k));
			}
		}
		click(tool, b);
	}

	void depot_command(koord at, char letter, uint16 convoy, const char *extra)
	{
		const grund_t *gr = world->lookup_kartenboden(at);
		if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
			convoihandle_t cnv;
			cnv.set_id(convoy);
			depot->call_depot_tool(letter, convoy ? cnv : convoihandle_t(), extra);
			sent++;
		}
	}

	void convoy_command(uint16 id, char letter, const std::string &argument)
	{
		convoihandle_t cnv;
		cnv.set_id(id);
		if (cnv.is_bound()) {
			cnv->call_convoi_tool(letter, argument.c_str());
			sent++;
		}
	}

	/// The rename tool's text for a convoy ('c'), line ('l') or stop ('h'): the label and a random number. Built
	/// by appending, as g++ 12 warns of "literal" + std::string&& at -O2 where no overlap can be.
	std::string rename_text(char kind, uint16 id, const char *label)
	{
		std::string text(1, kind);
		text += std::to_string(id);
		text += ',';
		text += label;
		text += ' ';
		text += std::to_string(random() % 1000);
		return text;
	}

	template <class TOOL> void command(const std::string &param)
	{
		TOOL tool;
		tool.default_param = param.c_str();
		world->set_tool(&tool, me());
		sent++;
	}

	std::string schedule_text(const project_t &p) const
	{
		truck_schedule_t schedule;
		for (const koord k : {p.a + p.dir * 2, p.b}) {
			if (const grund_t *gr = world->lookup_kartenboden(k)) {
				schedule.append(gr);
			}
		}
		cbuffer_t text;
		schedule.sprintf_schedule(text);
		return text.get_str();
	}

	void new_project()
	{
		static const koord dirs[] = {koord(1, 0), koord(0, 1), koord(-1, 0), koord(0, -1)};
		project_t p;
		p.dir = dirs[random() % 4];
		const int length = 6 + int(random() % 10);
		p.a = random_tile(length + 3);
		p.b = p.a + p.dir * sint16(length);
		drag(way_tool.get(), road->get_name(), p.a, p.b);
		p.stage = 1;
		projects.push_back(p);
	}

	/// The project's next stage, once the world shows the work of the last one.
	void advance(project_t &p, uint32 step)
	{
		const grund_t *start = world->lookup_kartenboden(p.a);
		depot_t *depot = start ? start->get_depot() : nullptr;
		convoihandle_t cnv;
		cnv.set_id(p.convoy);
		const bool waited_long = p.waiting_since && step - p.waiting_since > 200;
		switch (p.stage) {
		case 1:
			click(station_tool.get(), p.a + p.dir * 2, road_stop->get_name());
			break;
		case 2:
			click(station_tool.get(), p.b, road_stop->get_name());
			break;
		case 3:
			depot_tool->default_param = road_depot->get_name();
			world->set_tool(depot_tool.get(), me());
			click(depot_tool.get(), p.a);
			break;
		case 4:
			if (!depot) {
				wait(p, step, waited_long);
				return;
			}
			depot_command(p.a, 'a', 0, bus->get_name());
			break;
		case 5:
			if (!depot || depot->get_convoy_list().empty()) {
				wait(p, step, waited_long);
				return;
			}
			p.convoy = depot->get_convoy_list().back().get_id();
			convoy_command(p.convoy, 'g', schedule_text(p));
			break;
		case 6:
			command<tool_rename_t>(rename_text('c', p.convoy, "Bus"));
			break;
		case 7:
			depot_command(p.a, 'b', p.convoy, nullptr);
			break;
		case 8:
			known_lines = me()->get_line_management().get_line_list().get_count();
			command<tool_change_line_t>(
			    "c,0," + std::to_string(int(velline_t::truckline)) + ",0," + schedule_text(p));
			break;
		case 9: {
			const auto &lines = me()->get_line_management().get_line_list();
			if (lines.get_count() <= known_lines) {
				wait(p, step, waited_long);
				return;
			}
			p.line = lines.back().get_id();
			convoy_command(p.convoy, 'l', std::to_string(p.line));
			break;
		}
		case 10:
			command<tool_rename_t>(rename_text('l', p.line, "Line"));
			break;
		case 11: {
			const halthandle_t halt = haltestelle_t::get_halt(ground(p.b), me());
			if (halt.is_bound()) {
				command<tool_rename_t>(rename_text('h', halt.get_id(), "Stop"));
			}
			break;
		}
		}
		p.waiting_since = 0;
		p.stage++;
	}

	void click(tool_t *tool, koord k, const char *param)
	{
		tool->default_param = param;
		world->set_tool(tool, me());
		click(tool, k);
		if (auto *two = dynamic_cast<two_click_tool_t *>(tool); two && !two->is_first_click()) {
			click(tool, k);
		}
	}

	/// Waits for the world to show the last stage's work; a stage refused on every machine ends the project.
	void wait(project_t &p, uint32 step, bool waited_long)
	{
		if (!p.waiting_since) {
			p.waiting_since = step;
		}
		else if (waited_long) {
			p.stage = DONE;
		}
	}

	/// Work beside the projects: a track laid and taken up again, a train stop, a bulldozed tile.
	void side_work()
	{
		switch (random() % 4) {
		case 0: {
			const koord a = random_tile(12);
			const koord b = a + koord(sint16(random() % 9) - 4, sint16(random() % 9) - 4);
			drag(rail_tool.get(), rail->get_name(), a, b);
			tracks.push_back({a, b});
			break;
		}
		case 1:
			if (!tracks.empty()) {
				const auto [a, b] = tracks.front();
				tracks.erase(tracks.begin());
				const std::string wt = std::to_string(int(track_wt));
				drag(wayremover.get(), wt.c_str(), a, b);
			}
			break;
		case 2:
			if (!tracks.empty() && rail_stop) {
				click(station_tool.get(), tracks.back().first, rail_stop->get_name());
			}
			break;
		case 3:
			drag(remover.get(), nullptr, random_tile(2), random_tile(2));
			break;
		}
	}

	/// Takes a project back: the bus to the depot, its line away, the road up.
	void tear_down(const project_t &p)
	{
		if (p.convoy) {
			convoy_command(p.convoy, 'd', "");
		}
		if (p.line) {
			command<tool_change_line_t>("d," + std::to_string(p.line));
		}
		const std::string wt = std::to_string(int(road_wt));
		drag(wayremover.get(), wt.c_str(), p.a + p.dir * 3, p.b);
	}

	karte_t *world;
	/// The company: a world that a joining client makes every machine load has new players.
	player_t *me() const { return world->get_player(slot); }
	uint8 slot;
	std::mt19937 random;
	const way_desc_t *road = nullptr, *rail = nullptr;
	const building_desc_t *road_stop = nullptr, *rail_stop = nullptr, *road_depot = nullptr;
	const vehicle_desc_t *bus = nullptr;
	std::unique_ptr<tool_t> way_tool, rail_tool, station_tool, depot_tool, remover, wayremover;
	std::vector<project_t> projects;
	std::vector<std::pair<koord, koord>> tracks;
	uint32 known_lines = 0;
	uint64_t sent = 0;
};

std::string checklist_text(const checklist_t &c)
{
	char buf[160] = {};
	c.print(buf, sizeof(buf), "c");
	return buf;
}

} // namespace

int run_client(const client_options_t &options)
{
	// The time counts from the start, so that a join slowed by a busy machine does not keep the client past the
	// end of the game.
	const uint32 end = dr_time() + uint32(options.seconds) * 1000;
	if (!start_game(options.pakset)) {
		return 1;
	}
	// Declared before the world, so that the tools it may still hold outlive it.
	std::optional<player_actions_t> actions;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 32;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	const std::string address = "net:127.0.0.1:" + std::to_string(options.port);
	if (!world->load(address.c_str()) || !env_t::networkmode) {
		append_line(STATUS_FILE, "join failed");
		return 1;
	}
	append_line(STATUS_FILE, "joined " + std::to_string(world->get_sync_steps()) + " client " +
	                             std::to_string(network_get_client_id()));
	const uint8 slot = uint8(FIRST_CLIENT_SLOT + options.client);
	player_t *player = world->get_player(slot);
	if (!player) {
		append_line(STATUS_FILE, "no company in slot " + std::to_string(slot));
		return 1;
	}
	// As the password window unlocks a company.
	SHA1 sha;
	const std::string password = company_password(options.client);
	sha.Input(password.c_str(), unsigned(password.size()));
	pwd_hash_t hash;
	hash.set(sha);
	world->store_player_password_hash(slot, hash);
	player->set_unlock_pending(true);
	network_send_server(new nwc_auth_player_t(slot, hash));
	const uint32 frames_per_action =
	    std::max<uint32>(1, world->get_settings().frames_per_second / uint32(std::max(1, options.actions_per_second)));
	uint32 next_action = 0, next_status = dr_time() + 10000;
	sint32 ms = 0;
	while (sint32(dr_time() - end) < 0) {
		world->process_network_commands(&ms);
		if (!env_t::networkmode) {
			append_line(STATUS_FILE, "lost " + std::to_string(world->get_sync_steps()));
			return 2;
		}
		const uint32 now = dr_time();
		if (sint32(now - world->get_next_step_time()) < 0) {
			continue;
		}
		if (world->is_paused() || world->get_sync_steps() >= world->get_sync_steps_barrier()) {
			// As the game's loop: not beyond the server's step, and not while paused for the server's ready
			// command after a synchronisation, which sets the step again (a frame run now would run twice).
			dr_sleep(1);
			continue;
		}
		world->network_frame(ms);
		const uint32 step = world->get_sync_steps();
		append_line(CHECKS_FILE, std::to_string(step) + " " + checklist_text(world->get_checklist_at(step)));
		if (getenv("VELNETGAME_FINGERPRINT")) {
			append_line(FINGERPRINT_FILE, std::to_string(step) + " " + world_fingerprint(world.get()));
		}
		player = world->get_player(slot);
		if (!player) {
			append_line(STATUS_FILE, "the company is gone at step " + std::to_string(step));
			return 1;
		}
		if (!actions) {
			if (player->is_locked() || player->is_unlock_pending()) {
				continue;
			}
			append_line(STATUS_FILE, "unlocked " + std::to_string(step));
			world->switch_active_player(slot, true);
			actions.emplace(world.get(), slot, options.seed * 977u + uint32(options.client));
			if (!actions->ready()) {
				append_line(STATUS_FILE, "the pak set lacks a road, rail, stop, depot or bus");
				return 1;
			}
		}
		if (step >= next_action) {
			actions->act(step);
			next_action = step + frames_per_action;
		}
		if (sint32(now - next_status) >= 0) {
			append_line(STATUS_FILE, "sent " + std::to_string(actions->get_sent()));
			next_status += 10000;
		}
	}
	append_line(STATUS_FILE, "done " + std::to_string(actions ? actions->get_sent() : 0) + " step " +
	                             std::to_string(world->get_sync_steps()));
	network_core_shutdown();
	return 0;
}
