// Turning a world in service with the rotate tool: a computer player's bus line between two towns, two trains, a
// ship and an aircraft of the player with passengers aboard and waiting, the second train in its depot. Four turns
// give back the world that was, and once turned, four more give the same saved game to the byte; after one to three
// turns every convoy still serves its stops, before and after the game is saved and loaded. The pictures go under
// test/rotation_service/.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <string>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/map_picture.h"
#include "bauer/vehicle_builder.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "obj/gebaeude.h"
#include "player/ai_fixture.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "vehicle/velvehicle_air.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velversion.h"
#include "velware.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../rotation_service/";

/// A position as text; get_str() shares one buffer between calls.
std::string at(koord k)
{
	return std::to_string(k.x) + "," + std::to_string(k.y);
}

std::string at(koord3d k)
{
	return at(k.get_2d()) + "," + std::to_string(k.z);
}

/// The two towns and the computer player's bus line, and beside them for player 0: track on row 0 with stations at
/// x 4-5 and 26-27 and a depot at x 1, and on row 1 with stations at x 8-9 and 22-23 and a depot at x 1; runways on
/// row 4 (x 10-13, terminal on x 11) and row 11 (x 16-19, terminal on x 19); a canal on row 14 with docks on x 3 and
/// x 28.
struct service_world_t : two_towns_t {
	service_world_t()
	{
		env_t::show_money_message = 0;
		build_line(*this);
		EXPECT_FALSE(lines().empty()) << "the computer player's bus line";
		me = world->get_player(0);
		way_row("wooden_sleeper_track", 1, 30, 0);
		way_row("wooden_sleeper_track", 1, 24, 1);
		way_row("runway", 10, 13, 4);
		way_row("runway", 16, 19, 11);
		way_row("canal", 2, 29, 14);
		rail_a = station("train_station", {koord(4, 0), koord(5, 0)});
		rail_b = station("train_station", {koord(26, 0), koord(27, 0)});
		spare_a = station("train_station", {koord(8, 1), koord(9, 1)});
		spare_b = station("train_station", {koord(22, 1), koord(23, 1)});
		air_a = station("airport_terminal", {koord(11, 4)});
		air_b = station("airport_terminal", {koord(19, 11)});
		dock_a = station("dock", {koord(3, 14)});
		dock_b = station("dock", {koord(28, 14)});
		depot = depot_at(koord(1, 0));
		spare_depot = depot_at(koord(1, 1));

		train = buy_train(depot, {koord(5, 0), koord(27, 0)});
		spare = buy_train(spare_depot, {koord(9, 1), koord(22, 1)});
		send_depot_command(me, depot, 'b', train, nullptr);
		plane = single("propeller_plane", koord(11, 4), {koord(11, 4), koord(19, 11)});
		ship = single("passenger_ferry", koord(3, 14), {koord(3, 14), koord(28, 14)});
		for (const auto &[from, to] : {std::pair{rail_a, rail_b}, {air_a, air_b}, {dock_a, dock_b}}) {
			board(from, to, 20);
		}
	}

	void way_row(const char *name, sint16 x0, sint16 x1, sint16 y) const
	{
		const way_desc_t *desc = way_builder_t::get_desc(name);
		ASSERT_NE(desc, nullptr) << name;
		for (sint16 x = x0; x <= x1; x++) {
			weg_t *w = weg_t::alloc(desc->get_waytype());
			w->set_desc(desc);
			world->lookup_kartenboden(koord(x, y))
			    ->neuen_weg_bauen(w, ribi_t::ribi((x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0)), me);
		}
	}

	halthandle_t station(const char *building, std::initializer_list<koord> tiles) const
	{
		const building_tile_desc_t *tile = hausbauer_t::find_tile(building, 0);
		EXPECT_NE(tile, nullptr) << building;
		const halthandle_t halt = haltestelle_t::create(*tiles.begin(), me);
		for (const koord k : tiles) {
			grund_t *gr = world->lookup_kartenboden(k);
			gr->obj_add(new gebaeude_t(gr->get_pos(), me, tile));
			EXPECT_TRUE(halt->add_grund(gr)) << building;
		}
		halt->recalc_station_type();
		world->lookup_kartenboden(*tiles.begin())->set_text(building);
		return halt;
	}

	schedule_t *schedule_over(schedule_t *s, const std::vector<koord> &stops) const
	{
		for (const koord k : stops) {
			s->append(world->lookup_kartenboden(k));
		}
		s->finish_editing();
		return s;
	}

	bahndepot_t *depot_at(koord k) const
	{
		grund_t *gr = world->lookup_kartenboden(k);
		auto *d = new bahndepot_t(gr->get_pos(), me, hausbauer_t::find_tile("train_depot", 0));
		gr->obj_add(d);
		return d;
	}

	/// A train bought in the depot as its window buys it, with its schedule.
	convoihandle_t buy_train(bahndepot_t *in, const std::vector<koord> &stops) const
	{
		send_depot_command(me, in, 'a', {}, "steam_engine");
		const convoihandle_t cnv = in->get_convoy_list().back();
		send_depot_command(me, in, 'a', cnv, "passenger_car");
		train_schedule_t schedule;
		send_schedule(me, cnv, *schedule_over(&schedule, stops));
		return cnv;
	}

	/// A convoy of one vehicle of the kind standing at `at`, started on its schedule.
	convoihandle_t single(const char *kind, koord at, const std::vector<koord> &stops) const
	{
		const vehicle_desc_t *desc = vehicle_builder_t::get_info(kind);
		EXPECT_NE(desc, nullptr) << kind;
		auto *cnv = new convoi_t(me);
		cnv->add_vehikel(vehicle_builder_t::build(world->lookup_kartenboden(at)->get_pos(), me, nullptr, desc));
		cnv->set_schedule(schedule_over(cnv->front()->generate_new_schedule(), stops));
		cnv->start();
		return cnv->self_handle();
	}

	void board(halthandle_t from, halthandle_t to, uint32 amount) const
	{
		ware_t riders(goods_manager_t::passengers);
		riders.set_amount(amount);
		riders.ziel = to;
		riders.zwischenziel = to;
		riders.zielpos = to->get_basis_pos();
		EXPECT_EQ(from->starte_mit_route(riders), amount);
	}

	/// Runs until the train, the aircraft and the ship are on their way with passengers aboard.
	void run_until_aboard() const
	{
		const auto aboard = [](convoihandle_t cnv) {
			return cnv->get_state() == convoi_t::DRIVING &&
			    !cnv->get_vehikel(cnv->get_vehicle_count() - 1)->get_cargo().empty();
		};
		for (int i = 0; i < 20000 && !(aboard(train) && aboard(plane) && aboard(ship)); i++) {
			for (const auto &[from, to] : {std::pair{rail_a, rail_b}, {air_a, air_b}, {dock_a, dock_b}}) {
				if (from->get_ware_summe(goods_manager_t::passengers) == 0) {
					board(from, to, 20);
				}
			}
			run(1);
		}
		for (const convoihandle_t &cnv : {train, plane, ship}) {
			EXPECT_TRUE(aboard(cnv)) << cnv->get_name() << " " << convoi_t::state_names[cnv->get_state()];
		}
	}

	/// Finds what the test keeps again in a loaded world, at the places it had.
	void find_again()
	{
		me = world->get_player(0);
		std::vector<convoihandle_t *> kept = {&train, &spare, &plane, &ship};
		for (halthandle_t *h : {&rail_a, &rail_b, &spare_a, &spare_b, &air_a, &air_b, &dock_a, &dock_b}) {
			*h = world->lookup_kartenboden(places.at(h))->get_halt();
		}
		for (bahndepot_t **d : {&depot, &spare_depot}) {
			*d = static_cast<bahndepot_t *>(world->lookup_kartenboden(places.at(d))->get_depot());
		}
		for (size_t i = 0; i < kept.size(); i++) {
			*kept[i] = world->convoys()[order[i]];
		}
	}

	/// Remembers the places and convoy order that find_again() looks at.
	void remember()
	{
		for (halthandle_t *h : {&rail_a, &rail_b, &spare_a, &spare_b, &air_a, &air_b, &dock_a, &dock_b}) {
			places[h] = (*h)->get_basis_pos();
		}
		for (bahndepot_t **d : {&depot, &spare_depot}) {
			places[d] = (*d)->get_pos().get_2d();
		}
		order.clear();
		for (const convoihandle_t *cnv : {&train, &spare, &plane, &ship}) {
			order.push_back(world->convoys().index_of(*cnv));
		}
	}

	/// Turns the map with the rotate tool, as its menu button does.
	void turn() const { world->set_tool(tool_t::simple_tool[16], me); }

	/// Passengers arrived at the player's far stations and the computer player's stops.
	sint64 arrived() const
	{
		sint64 n = 0;
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			for (int month = 0; month < haltestelle_t::MAX_MONTHS; month++) {
				n += h->get_finance_history(month, haltestelle_t::HALT_STAT_ARRIVED);
			}
		}
		return n;
	}

	/// Passengers the convoy delivered this month.
	sint64 transported(convoihandle_t cnv) const { return cnv->get_financial_history(0, CONVOI_TRANSPORTED_GOODS); }

	/// Whether every convoy's stops and route lie on its way and every vehicle on the map stands on its ground.
	void expect_convoys_on_their_ways(int turn) const
	{
		for (const convoihandle_t &cnv : world->convoys()) {
			const waytype_t wt = cnv->front()->get_waytype();
			const auto on_way = [&](koord3d k) {
				const grund_t *gr = world->lookup(k);
				return gr && (gr->get_weg(wt) || (wt == water_wt && gr->is_water()));
			};
			for (const schedule_entry_t &e : cnv->get_schedule()->get_entries()) {
				EXPECT_TRUE(on_way(e.pos)) << turn << ": " << cnv->get_name() << " stop " << at(e.pos);
				EXPECT_TRUE(world->lookup(e.pos) && world->lookup(e.pos)->is_halt()) << turn << ": " << at(e.pos);
			}
			const vector_tpl<koord3d> &route = cnv->get_route()->get_route();
			for (uint32 i = 0; i < route.get_count(); i++) {
				const air_vehicle_t *plane = cnv->front()->get_typ() == obj_t::air_vehicle
				    ? static_cast<const air_vehicle_t *>(cnv->front())
				    : nullptr;
				// An aircraft's route runs through the air between its take-off and touchdown.
				if (!plane || i <= plane->get_takeoff() || i >= plane->get_touchdown()) {
					EXPECT_TRUE(on_way(route[i])) << turn << ": " << cnv->get_name() << " route " << at(route[i]);
				}
			}
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				const grund_t *gr = world->lookup(v->get_pos());
				// A vehicle in its depot is on no ground's list, but at the depot's place.
				if (cnv->get_state() == convoi_t::INITIAL) {
					EXPECT_TRUE(gr && gr->get_depot()) << turn << ": " << cnv->get_name() << " at " << at(v->get_pos());
				}
				else {
					EXPECT_TRUE(gr && gr->get_objlist().ist_da(v))
					    << turn << ": " << cnv->get_name() << " at " << at(v->get_pos());
				}
			}
		}
	}

	/// Every position the world keeps, in its own order: squares and their objects, convoys with their vehicles,
	/// cargo, routes and schedules, stations with their tiles and waiting goods, lines, cities and players.
	std::string describe() const
	{
		std::string out =
		    "rotation " + std::to_string(world->get_settings().rotation) + " size " + at(world->get_size()) + "\n";
		const koord size = world->get_size();
		for (sint16 y = 0; y <= size.y; y++) {
			for (sint16 x = 0; x <= size.x; x++) {
				out += std::to_string(world->get_grid_hgt(koord(x, y))) + " ";
			}
		}
		out += "\n";
		for (sint16 y = 0; y < size.y; y++) {
			for (sint16 x = 0; x < size.x; x++) {
				const planquadrat_t *plan = world->access(koord(x, y));
				for (uint8 i = 0; i < plan->get_ground_count(); i++) {
					const grund_t *gr = plan->get_ground_at(i);
					out += at(gr->get_pos()) + std::string(" s") + std::to_string(gr->get_grund_hang()) +
					    (gr->get_text() ? std::string(" '") + gr->get_text() + "'" : "") + ":";
					for (uint8 n = 0; n < gr->obj_count(); n++) {
						const obj_t *obj = gr->obj_bei(n);
						// A quarter turn halves the x offset: an odd one comes back a pixel nearer the middle.
						out += " " + std::to_string(obj->get_typ()) + "@" + at(obj->get_pos()) + "/" +
						    std::to_string(obj->get_xoff() / 2 * 2) + "," + std::to_string(obj->get_yoff());
					}
					out += "\n";
				}
			}
		}
		for (const convoihandle_t &cnv : world->convoys()) {
			out += "convoy " + std::to_string(cnv.get_id()) + " " + convoi_t::state_names[cnv->get_state()] + " line " +
			    std::to_string(cnv->get_line().get_id()) + " depot " + at(cnv->get_home_depot()) + " target " +
			    at(cnv->get_schedule_target()) + "\n route";
			for (const koord3d &k : cnv->get_route()->get_route()) {
				out += " " + at(k);
			}
			out += "\n schedule " + describe(cnv->get_schedule());
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				out += "\n vehicle " + at(v->get_pos()) + " next " + at(v->get_pos_next()) + " dir " +
				    std::to_string(v->get_direction()) + " steps " + std::to_string(v->get_steps()) + " index " +
				    std::to_string(v->get_route_index()) + " stop " + at(v->get_last_stop_pos());
				for (const ware_t &w : v->get_cargo()) {
					out += " cargo " + std::to_string(w.get_amount()) + ">" + at(w.zielpos);
				}
			}
			out += "\n";
		}
		return out + describe_service();
	}

	/// The stations with their tiles and waiting goods, the convoys' schedules, the lines, cities and players.
	std::string describe_service() const
	{
		std::string out;
		for (const convoihandle_t &cnv : world->convoys()) {
			out += "schedule " + describe(cnv->get_schedule()) + "\n";
		}
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			out += std::string("halt ") + h->get_name() + " " + at(h->get_basis_pos3d()) + ":";
			for (const haltestelle_t::tile_t &t : h->get_tiles()) {
				out += " " + at(t.grund->get_pos());
			}
			for (uint8 c = 0; c < goods_manager_t::max_catg_index; c++) {
				if (const vector_tpl<ware_t> *goods = h->get_goods(c)) {
					for (const ware_t &w : *goods) {
						// A packet whose passengers all boarded is only an empty place in the list.
						if (w.get_amount() == 0) {
							continue;
						}
						out += " waiting " + std::to_string(w.get_amount()) + ">" + at(w.zielpos);
					}
				}
			}
			out += "\n";
		}
		for (uint8 p = 0; p < karte_t::MAX_PLAYER_COUNT; p++) {
			if (const player_t *player = world->get_player(p)) {
				vector_tpl<linehandle_t> all;
				const_cast<player_t *>(player)->get_line_management().get_lines(0, &all);
				for (const linehandle_t &line : all) {
					out += "line " + std::to_string(line.get_id()) + " " + describe(line->get_schedule()) + "\n";
				}
				out += "player " + std::to_string(p) + " hq " + at(player->get_headquarter_pos()) + "\n";
			}
		}
		out += "computer player from " + at(ai()->get_start_pos()) + " to " + at(ai()->get_end_pos()) + "\n";
		for (const stadt_t *city : world->get_cities()) {
			out += std::string("city ") + city->get_name() + " " + at(city->get_pos()) + " " +
			    at(city->get_linksoben()) + "-" + at(city->get_rechtsunten()) + "\n";
		}
		return out;
	}

	static std::string describe(const schedule_t *s)
	{
		if (!s) {
			return "none";
		}
		std::string out = "at " + std::to_string(s->get_current_stop());
		for (const schedule_entry_t &e : s->get_entries()) {
			out += " " + at(e.pos);
		}
		return out;
	}

	/// The game saved under the name; its bytes.
	std::string save(const std::string &name) const
	{
		const std::string path = FOLDER + name + ".sve";
		EXPECT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true)) << name;
		return read_file(path);
	}

	std::map<const void *, koord> places;
	std::vector<uint32> order;
	player_t *me = nullptr;
	bahndepot_t *depot = nullptr, *spare_depot = nullptr;
	halthandle_t rail_a, rail_b, spare_a, spare_b, air_a, air_b, dock_a, dock_b;
	convoihandle_t train, spare, plane, ship;
};

class RotationService : public display_test_t {
protected:
	RotationService() : display_test_t({640, 480}) { std::filesystem::create_directories(FOLDER); }
};

TEST_F(RotationService, FourTurnsGiveBackTheWorldThatWas)
{
	run_isolated([] {
		service_world_t f;
		f.run_until_aboard();
		const std::string before = f.describe();
		std::string after_one;
		for (int i = 0; i < 4; i++) {
			f.turn();
			f.expect_convoys_on_their_ways(i + 1);
			if (i == 0) {
				after_one = f.describe();
			}
		}
		EXPECT_NE(after_one, before);
		EXPECT_EQ(f.world->get_settings().rotation, 0);
		EXPECT_EQ(f.describe(), before);

		// The first turns drop the emptied packets of the stations and the odd pixel of x offsets; from then on
		// four turns give the same saved game to the byte.
		const std::string saved = f.save("four_turns");
		ASSERT_EQ(f.save("four_turns_again"), saved) << "saving twice gives the same bytes";
		for (int i = 0; i < 4; i++) {
			f.turn();
		}
		EXPECT_TRUE(f.save("eight_turns") == saved) << "the saved game is the same to the byte";
	});
}

class RotationServiceTurns : public RotationService, public WithParamInterface<int> {};

TEST_P(RotationServiceTurns, EveryConvoyKeepsServingItsStopsAndTheGameSavesAndLoads)
{
	const int turns = GetParam();
	run_isolated([turns] {
		service_world_t f;
		f.run_until_aboard();
		for (int i = 0; i < turns; i++) {
			f.turn();
		}
		ASSERT_EQ(f.world->get_settings().rotation, turns);
		const std::string name = "turned_" + std::to_string(turns);
		// The turned world as the player sees it: the train's stations stand where track and station are now.
		const koord station = f.rail_a->get_basis_pos();
		const map_picture_t picture(f.world.get(), f.world->get_size().x, f.world->get_size().y, koord3d(station, 0));
		map_picture_t::save(FOLDER + name + "/");
		EXPECT_TRUE(f.world->lookup_kartenboden(station)->is_halt());
		koord grass = koord::invalid;
		for (const koord d : {koord(0, 2), koord(2, 0), koord(0, -2), koord(-2, 0)}) {
			const grund_t *gr = f.world->lookup_kartenboden(station + d);
			if (gr && gr->obj_count() == 0 && !gr->is_halt()) {
				grass = station + d;
			}
		}
		ASSERT_NE(grass, koord::invalid);
		EXPECT_GT(picture.differing(station, grass), 40) << "the station shows at its turned place";

		// Each convoy carries passengers from its first stop to its second again, the spare train too.
		send_depot_command(f.me, f.spare_depot, 'b', f.spare, nullptr);
		EXPECT_FALSE(f.spare_depot->is_contained(f.spare)) << "the spare train left the depot";
		const auto serve = [&f](const char *when) {
			for (const auto &[from, to] :
			    {std::pair{f.rail_a, f.rail_b}, {f.spare_a, f.spare_b}, {f.air_a, f.air_b}, {f.dock_a, f.dock_b}}) {
				f.board(from, to, 20);
			}
			const std::vector<convoihandle_t> convoys = {
			    f.train, f.spare, f.ship, f.plane, f.lines().front()->get_convoy(0)};
			for (uint8 i = 0; i < f.plane->get_schedule()->get_count(); i++) {
				const grund_t *gr = f.world->lookup(f.plane->get_schedule()->get_entry(i).pos);
				ASSERT_NE(gr, nullptr) << when;
				EXPECT_EQ(gr->get_halt(), i == 0 ? f.air_a : f.air_b) << when;
			}
			EXPECT_NE(f.plane->get_state(), convoi_t::NO_ROUTE) << when;
			// A delivery shows as a rise of the month's count; a new month starts it again from 0.
			std::vector<sint64> last;
			std::vector<bool> served(convoys.size(), false);
			for (const convoihandle_t &cnv : convoys) {
				last.push_back(f.transported(cnv));
			}
			const sint64 arrived = f.arrived();
			bool all = false;
			for (int frame = 0; frame < 30000 && !all; frame++) {
				f.run(1);
				all = true;
				for (size_t i = 0; i < convoys.size(); i++) {
					const sint64 now = f.transported(convoys[i]);
					served[i] = served[i] || now > last[i];
					last[i] = now;
					all = all && served[i];
				}
			}
			for (size_t i = 0; i < convoys.size(); i++) {
				EXPECT_TRUE(served[i]) << when << ": " << convoys[i]->get_name() << " "
				                       << convoi_t::state_names[convoys[i]->get_state()] << " at "
				                       << at(convoys[i]->get_pos());
			}
			EXPECT_NE(f.arrived(), arrived) << when << ": passengers reached their stations";
		};
		serve("turned");

		// Saved in this rotation, loaded, and in service again.
		const std::string path = FOLDER + name + ".sve";
		ASSERT_TRUE(f.world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		const std::string before = f.describe_service();
		f.remember();
		ASSERT_TRUE(f.world->load(path.c_str()));
		EXPECT_EQ(f.world->get_settings().rotation, turns);
		EXPECT_EQ(f.describe_service(), before) << "loading gives the stations and schedules that were saved";
		f.find_again();
		serve("loaded");
	});
}

INSTANTIATE_TEST_SUITE_P(OneToThree, RotationServiceTurns, Values(1, 2, 3));

} // namespace
