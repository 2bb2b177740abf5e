/*
 * Drives a depot through the text commands a player's tool sends and checks the convoys, stock and
 * cash that result. The base fixture registers coupled vehicle kinds and places one depot; its
 * helpers build a command, run it, and read back the state as lists of names that a test can
 * compare. Refused commands show up just as unchanged state, so tests take the balance or a count
 * first and compare afterwards. The stream tests hold that fixture by pointer instead: they save
 * its world or its stored vehicles and load them again. Where a whole world is reloaded, the saved
 * one is dropped before the load, and the copy then takes its place in the fixture.
 */
#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/road_depots.h"
#include "support/station_fixture.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "vehicle/velvehicle.h"
#include "veldepot.h"
#include "vellinemgmt.h"
#include "velmesg.h"

using namespace testing;

namespace {

/// A road depot of the first player with named vehicle kinds: a bus, an engine pulling two bound trailers, a
/// pair of trailers that name each other, and a ship.
class depot_world_test_t : public station_world_test_t {
public:
	// Kinds are registered and coupled before the builder is told that loading is done, and the
	// depot comes last, so the first command already finds the whole catalogue.
	depot_world_test_t()
	{
		bus = kind("Bus", road_wt, 1000);
		engine = kind("Engine", road_wt, 3000);
		trailer = kind("Trailer", road_wt, 500);
		tail = kind("Tail", road_wt, 400);
		ping = kind("Ping", road_wt, 100);
		pong = kind("Pong", road_wt, 100);
		ship = kind("Ship", water_wt, 9000);
		// One chain, Engine - Trailer - Tail, with each neighbour named from both sides. Walking
		// trailers from Trailer gives Trailer, Tail; walking leaders from Tail reaches Engine.
		couple(engine, {}, {trailer});
		couple(trailer, {engine}, {tail});
		couple(tail, {trailer}, {});
		// Each names the other as its trailer, so a walk along the trailers would go Ping, Pong,
		// Ping and so on; the first test expects it to end after two vehicles.
		couple(ping, {}, {pong});
		couple(pong, {}, {ping});
		vehicle_builder_t::successfully_loaded();
		depot = place_depot(5, 5, owner);
	}
	// The world goes before the vehicle builder is reset, because its vehicles refer to the
	// registered kinds. The kinds themselves are members and outlive this body.
	~depot_world_test_t() override
	{
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
		vehicle_builder_t::reset();
	}
	// The empty body makes the class concrete, so that the stream fixtures below can create it as
	// a plain object. The using declarations make the inherited members public, which lets those
	// fixtures reach them through their pointer.
	void TestBody() override {}
	using station_world_test_t::all_goods;
	using station_world_test_t::coal;
	using station_world_test_t::owner;
	using station_world_test_t::packet;
	using station_world_test_t::stop;
	using station_world_test_t::stop_kind;
	using station_world_test_t::surface;
	using station_world_test_t::world;

	depot_t *place_depot(sint16 x, sint16 y, player_t *player) { return depots.place(surface(x, y), player); }

	/// Runs the command text as the tool does for the player; the text names this depot unless it says otherwise.
	void command(const std::string &text, player_t *player = nullptr)
	{
		// The tool gets a bare pointer into the text, which lives until the call returns. The init
		// call is expected to give false for accepted and refused commands alike, so its result
		// does not tell a caller whether the command took effect.
		tool_change_depot_t tool;
		tool.default_param = text.c_str();
		tool.flags = tool_t::WFL_LOCAL;
		EXPECT_FALSE(tool.init(player ? player : owner)) << text;
	}
	// Joins letter, depot position, convoy number and an optional last field by commas: at('r',
	// cnv, "1") gives r,x,y,z,id,1. The default handle stands for no convoy, so an 'a' sent with
	// it makes a new one. An empty extra adds no trailing comma.
	std::string at(char letter, convoihandle_t cnv = {}, const std::string &extra = "") const
	{
		std::string text =
		    std::string(1, letter) + "," + depot->get_pos().get_str() + "," + std::to_string(cnv.get_id());
		return extra.empty() ? text : text + "," + extra;
	}

	/// The names of the convoy's vehicles, front first.
	static std::vector<std::string> names(convoihandle_t cnv)
	{
		std::vector<std::string> out;
		// An unbound handle yields an empty list, so a test may ask for the names of a convoy that
		// is gone.
		for (uint8 i = 0; cnv.is_bound() && i < cnv->get_vehicle_count(); i++) {
			out.push_back(cnv->get_vehikel(i)->get_desc()->get_name());
		}
		return out;
	}
	std::vector<std::string> stock() const
	{
		std::vector<std::string> out;
		for (const vehicle_t *v : depot->get_vehicle_list()) {
			out.push_back(v->get_desc()->get_name());
		}
		return out;
	}
	// Gives the front of the list without checking that it is the sole entry. Tests with several
	// convoys take the newest from the back of the list instead.
	convoihandle_t only_convoy() const
	{
		return depot->get_convoy_list().empty() ? convoihandle_t() : depot->get_convoy_list().front();
	}
	sint64 cash() const { return owner->get_finance()->get_account_balance(); }

	depot_t *depot;
	vehicle_desc_t *bus, *engine, *trailer, *tail, *ping, *pong, *ship;

private:
	// Makes a kind and hands out a bare pointer to it. The pointer stays good when the vector
	// grows, since the vector moves the owning pointers and not the descriptions.
	vehicle_desc_t *kind(const std::string &name, waytype_t wt, sint32 price)
	{
		auto desc = std::make_unique<vehicle_desc_t>();
		auto text = std::make_unique<text_desc_t>();
		text->text = name;
		// The first child is the name text that get_name() reads; the text object itself is owned
		// by the fixture's list of texts.
		desc->children = {text.get(), nullptr, nullptr};
		desc->wtype = wt;
		desc->price = price;
		desc->power = 50;
		// The save test for top speeds counts on this value: it expects a lone Bus to report 60
		// km/h.
		desc->topspeed = 60;
		vehicle_desc_t *raw = desc.get();
		vehicle_builder_t::register_desc(raw);
		texts.push_back(std::move(text));
		kinds.push_back(std::move(desc));
		return raw;
	}
	// Writes the couplings behind the fixed children, leaders first and then trailers, with the
	// two counts telling where one group ends. For Trailer this gives Engine, Tail with prev = 1
	// and next = 1. The resize cuts off earlier couplings, so a second call replaces them.
	static void couple(vehicle_desc_t *d, std::vector<vehicle_desc_t *> leaders, std::vector<vehicle_desc_t *> trailers)
	{
		d->children.resize(vehicle_desc_t::FIRST_COUPLING);
		for (vehicle_desc_t *l : leaders) {
			d->children.push_back(l);
		}
		for (vehicle_desc_t *t : trailers) {
			d->children.push_back(t);
		}
		d->prev = uint8(leaders.size());
		d->next = uint8(trailers.size());
	}

	// These two own what the public kind pointers and the builder's entries refer to, so they have
	// to last until the world is gone and the builder is reset.
	std::vector<std::unique_ptr<vehicle_desc_t>> kinds;
	std::vector<std::unique_ptr<text_desc_t>> texts;
	road_depots_t depots;
};

class DepotTest : public depot_world_test_t {};

TEST_F(DepotTest, AppendingFollowsTheBoundTrailersAndInsertingTheBoundLeaders)
{
	// Appending looks one way: Trailer brings Tail but not Engine, although it names Engine as its
	// leader. Inserting Tail looks the other way and brings the two vehicles in front.
	const struct {
		char letter;
		const vehicle_desc_t *desc;
		std::vector<std::string> convoy;
	} cases[] = {
	    {'a', bus, {"Bus"}},
	    {'a', engine, {"Engine", "Trailer", "Tail"}},
	    {'a', trailer, {"Trailer", "Tail"}},
	    {'i', tail, {"Engine", "Trailer", "Tail"}},
	    {'a', ping, {"Ping", "Pong"}},
	};
	for (const auto &[letter, desc, convoy] : cases) {
		// Taken anew in each round, because the sale at the end of the previous one has changed
		// the balance.
		const sint64 before = cash();
		command(at(letter, {}, desc->get_name()));
		const convoihandle_t cnv = only_convoy();
		EXPECT_THAT(names(cnv), ElementsAreArray(convoy)) << desc->get_name();
		// The name comes from the vehicle that ends up in front, not from the one asked for:
		// inserting Tail names the convoy after Engine.
		EXPECT_EQ(std::string(cnv->get_name()), "(" + std::to_string(cnv.get_id()) + ") " + convoy[0]);
		EXPECT_LT(cash(), before) << "bought";
		// Sells the whole convoy, so that the next case starts with an empty depot and the front
		// of the list is its own convoy.
		command(at('v', cnv));
		EXPECT_TRUE(depot->get_convoy_list().empty());
	}
}

TEST_F(DepotTest, StoredVehiclesGoFirstAndTheLengthLimitHolds)
{
	command(at('a', {}, "Engine"));
	convoihandle_t cnv = only_convoy();
	// The capital letter takes everything from the given position to the end: position 1 of
	// Engine, Trailer, Tail leaves Engine alone.
	command(at('R', cnv, "1"));
	EXPECT_THAT(stock(), ElementsAre("Trailer", "Tail"));
	const sint64 before = cash();
	// Asks for Trailer and gets Tail with it, both from stock, so the balance must stay exactly
	// the same.
	command(at('a', cnv, "Trailer"));
	EXPECT_THAT(names(cnv), ElementsAre("Engine", "Trailer", "Tail"));
	EXPECT_EQ(cash(), before) << "nothing bought";
	EXPECT_TRUE(stock().empty());

	ASSERT_EQ(depot->get_max_convoi_length(), 4u);
	// A bound unit is added whole or not at all. The convoy has three vehicles, so another Engine
	// with its two trailers would make six and none of them is added, while a single Bus makes
	// four and just fits.
	command(at('a', cnv, "Engine"));
	EXPECT_EQ(cnv->get_vehicle_count(), 3) << "six would exceed four";
	command(at('a', cnv, "Bus"));
	EXPECT_EQ(cnv->get_vehicle_count(), 4);

	// With a limit of two, the three vehicles of an Engine unit do not even fit into a new convoy.
	// The convoy made for them is still listed afterwards, so callers must cope with one that has
	// no vehicles.
	world->get_settings().max_road_convoi_length = 2;
	command(at('a', {}, "Engine"));
	EXPECT_EQ(depot->get_convoy_list().get_count(), 2u);
	EXPECT_EQ(depot->get_convoy_list().back()->get_vehicle_count(), 0) << "the new convoy stays, empty";
}

TEST_F(DepotTest, AKindTheTimelineDoesNotSellYetBuysNothingAndFreesTheWindow)
{
	world->get_settings().use_timeline = 1;
	world->get_settings().allow_buying_obsolete_vehicles = false;
	// Months are counted from year zero: 1950 * 12 is 23400 and the Bus appears at 23520, ten
	// years later. The date is set on this fixture's own description, so other tests do not see
	// it.
	world->set_current_month(1950 * 12);
	bus->intro_date = 1960 * 12;
	const sint64 before = cash();
	for (const char letter : {'a', 'i'}) {
		// The window ignores its controls from its click until the command it sent has run.
		depot->command_pending = true;
		command(at(letter, {}, "Bus"));
		EXPECT_TRUE(depot->get_convoy_list().empty()) << letter;
		EXPECT_FALSE(depot->command_pending) << letter;
	}
	EXPECT_EQ(cash(), before);
}

TEST_F(DepotTest, TakingBackMovesWholeUnitsIntoStock)
{
	command(at('a', {}, "Bus"));
	const convoihandle_t cnv = only_convoy();
	command(at('a', cnv, "Engine"));
	command(at('a', cnv, "Bus"));
	ASSERT_THAT(names(cnv), ElementsAre("Bus", "Engine", "Trailer", "Tail"));
	// The convoy already stands at the old limit of four, so the limit has to rise before the
	// fifth vehicle, the Bus behind the unit, can join.
	world->get_settings().max_road_convoi_length = 8;
	command(at('a', cnv, "Bus"));

	// Position 1 is Engine, and its bound trailers at positions 2 and 3 go with it. The buses at 0
	// and 4 stay and close up.
	command(at('r', cnv, "1"));
	EXPECT_THAT(names(cnv), ElementsAre("Bus", "Bus"));
	EXPECT_THAT(stock(), ElementsAre("Engine", "Trailer", "Tail"));
	const sint64 before = cash();
	// Names the middle of the unit, so the sale has to follow the couplings in both directions to
	// empty the stock.
	command(at('s', {}, "Trailer"));
	EXPECT_TRUE(stock().empty()) << "sold with its bound leader and trailer";
	EXPECT_GT(cash(), before);
	command(at('r', cnv, "0"));
	EXPECT_THAT(names(cnv), ElementsAre("Bus"));
	command(at('r', cnv, "0"));
	EXPECT_FALSE(cnv.is_bound()) << "the last unit takes the convoy with it";
	EXPECT_THAT(stock(), ElementsAre("Bus", "Bus"));
}

TEST_F(DepotTest, MalformedOrForeignCommandsChangeNothing)
{
	command(at('a', {}, "Bus"));
	const convoihandle_t cnv = only_convoy();
	depot_t *theirs = nullptr;
	// A null result means the player was created; otherwise it is an error text.
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	player_t *other = world->get_player(3);
	theirs = place_depot(9, 9, other);
	// A convoy of the other player that stands in no depot. Its number goes into one of the
	// commands below, and its handle must still be bound after each of them.
	auto *their_cnv = new convoi_t(other);
	(void)their_cnv;
	const std::string depot_pos = depot->get_pos().get_str();
	const std::string id = std::to_string(cnv.get_id());
	// Besides missing fields, these cover numbers that must not be cut to fit: as a sixteen-bit
	// handle, 70000 would become 4464 and -1 would become 65535, and the twenty nines overflow
	// even 64 bits. Others have letters behind a digit, a position without a depot, a position
	// past the convoy's end, a kind of the wrong waytype and an unknown command letter.
	const std::string refused[] = {
	    "",
	    "a",
	    "a,",
	    "a5,5",
	    "a," + depot_pos,
	    "a," + depot_pos + ",",
	    "a," + depot_pos + ",x,Bus",
	    "a," + depot_pos + ",70000,Bus",
	    "a," + depot_pos + ",-1,Bus",
	    "a,5,5,999,0,Bus",
	    "a,70000,5,0,0,Bus",
	    "a,5,5,0x,0,Bus",
	    "a," + depot_pos + ",0",
	    "a," + depot_pos + ",0,Unknown",
	    "a," + depot_pos + ",0,Ship",
	    "a,1,1," + std::to_string(surface(1, 1)->get_hoehe()) + ",0,Bus",
	    "r," + depot_pos + "," + id,
	    "r," + depot_pos + "," + id + ",1",
	    "r," + depot_pos + "," + id + ",-1",
	    "R," + depot_pos + "," + id + ",0x",
	    "R," + depot_pos + "," + id + ",99999999999999999999",
	    "d," + depot_pos + "," + std::to_string(their_cnv->self_handle().get_id()),
	    "q," + depot_pos + "," + id,
	    "l," + depot_pos + ",0,0|",
	    std::string("d,") + theirs->get_pos().get_str() + ",0",
	};
	const sint64 before = cash();
	for (const std::string &text : refused) {
		command(text);
		EXPECT_EQ(depot->get_convoy_list().get_count(), 1u) << text;
		EXPECT_THAT(names(cnv), ElementsAre("Bus")) << text;
		EXPECT_TRUE(stock().empty()) << text;
		EXPECT_EQ(cash(), before) << text;
		EXPECT_TRUE(their_cnv->self_handle().is_bound()) << text;
	}
	// Well formed, but sent by a player who does not own the depot. The next command shows the
	// opposite case, where the public player acts on a depot of somebody else.
	command(at('a', {}, "Bus"), other);
	EXPECT_EQ(depot->get_convoy_list().get_count(), 1u) << "another player's depot";
	command(std::string("a,") + theirs->get_pos().get_str() + ",0,Bus", world->get_public_player());
	EXPECT_EQ(theirs->get_convoy_list().get_count(), 1u) << "the public service may";
}

TEST_F(DepotTest, AConvoyStartsOnlyWithASchedule)
{
	const halthandle_t a = stop({{2, 2}}), b = stop({{9, 2}});
	command(at('a', {}, "Bus"));
	const convoihandle_t cnv = only_convoy();
	command(at('b', cnv));
	EXPECT_TRUE(depot->is_contained(cnv)) << "no schedule";

	auto *schedule = new truck_schedule_t();
	// The depot's own square gets a road first, because that square is appended as the schedule's
	// first entry and the road from A has to end there.
	weg_t *w = weg_t::alloc(road_wt);
	w->set_desc(road);
	surface(5, 5)->neuen_weg_bauen(w, ribi_t::all, nullptr);
	ASSERT_TRUE(schedule->append(surface(5, 5)));
	ASSERT_TRUE(schedule->append(world->lookup(a->get_basis_pos3d())));
	// The bus leaves only with a road to its first stop: west from A's square, then south to the depot.
	const auto road_tile = [&](sint16 x, sint16 y, ribi_t::ribi r) {
		// Where the square already has a road, such as under the stop, this adds the directions
		// and nothing new is laid. Otherwise a new way is made with just these directions.
		if (surface(x, y)->weg_erweitern(road_wt, r)) {
			return;
		}
		weg_t *way = weg_t::alloc(road_wt);
		way->set_desc(road);
		surface(x, y)->neuen_weg_bauen(way, r, nullptr);
	};
	// Runs along row 2 from A at x = 2 to x = 5 and turns south there. Each square must open
	// towards its neighbour, and the neighbour back, or the route breaks; the two ends leave out
	// the side that leads nowhere.
	for (sint16 x = 2; x <= 5; x++) {
		road_tile(x, 2, (x > 2 ? ribi_t::west : 0) | (x < 5 ? ribi_t::east : ribi_t::south));
	}
	for (sint16 y = 3; y <= 5; y++) {
		road_tile(5, y, ribi_t::north | (y < 5 ? ribi_t::south : 0));
	}
	ASSERT_TRUE(schedule->append(world->lookup(b->get_basis_pos3d())));
	// Editing is finished before the convoy gets the schedule. The test keeps its pointer and
	// reads the current stop from it later, so the convoy has to work on this same object.
	schedule->finish_editing();
	const_cast<convoi_t *>(cnv.get_rep())->set_schedule(schedule);

	command(at('b', cnv));
	EXPECT_FALSE(depot->is_contained(cnv));
	// The entries are depot, A and B, numbered 0 to 2. The start skips entry 0, where the bus
	// already stands, and the route ends at A.
	EXPECT_EQ(schedule->get_current_stop(), 1) << "the depot's own entry is passed";
	EXPECT_EQ(cnv->get_route()->at(cnv->get_route()->get_count() - 1), a->get_basis_pos3d());
	EXPECT_NE(cnv->get_state(), convoi_t::INITIAL);

	// Back in the depot it loses the depot's entry.
	depot->convoi_arrived(cnv, true);
	EXPECT_TRUE(depot->is_contained(cnv));
	EXPECT_EQ(schedule->get_count(), 2);
	EXPECT_EQ(cnv->get_home_depot(), depot->get_pos());
}

TEST_F(DepotTest, TheSeedRebuildsArrivingConvoysAndACopyTakesTheSameVehicles)
{
	command(at('a', {}, "Engine"));
	const convoihandle_t seed = only_convoy();
	// The command works as a switch: it marks this convoy as the seed, and sent again for the same
	// convoy at the end of the test it clears the mark.
	command(at('e', seed));
	EXPECT_EQ(depot->get_replacement_seed(), seed);
	command(at('c', seed));
	ASSERT_EQ(depot->get_convoy_list().get_count(), 2u);
	const convoihandle_t copy = depot->get_convoy_list().back();
	EXPECT_THAT(names(copy), ElementsAre("Engine", "Trailer", "Tail"));
	EXPECT_STREQ(copy->get_name(), ("(" + std::to_string(copy.get_id()) + ") Engine").c_str());

	command(at('a', {}, "Bus"));
	const convoihandle_t bus_convoy = depot->get_convoy_list().back();
	const_cast<convoi_t *>(bus_convoy.get_rep())->set_schedule(new truck_schedule_t());
	// Taking the convoy out and reporting its arrival replaces an actual drive. The arrival is
	// what swaps the vehicles: the Bus goes into stock, and the convoy keeps its handle but gets
	// the vehicles of the seed.
	depot->remove_convoi(bus_convoy);
	depot->convoi_arrived(bus_convoy, true);
	EXPECT_THAT(names(bus_convoy), ElementsAre("Engine", "Trailer", "Tail"));
	EXPECT_THAT(stock(), ElementsAre("Bus"));
	EXPECT_EQ(bus_convoy->get_state(), convoi_t::WAITING_FOR_LEAVING_DEPOT);

	command(at('e', seed));
	EXPECT_FALSE(depot->get_replacement_seed().is_bound()) << "asked twice, the seed goes";
}

TEST_F(DepotTest, ALineCommandMakesALineOfTheDepotsKindForItsOwner)
{
	// The text "0|1|" has no entries and still makes a line; with 2 in place of the 1 it is
	// refused. Lines made by earlier cases stay, which is why the count is taken again in each
	// round.
	vellinemgmt_t &lines = owner->get_line_management();
	const struct {
		std::string schedule;
		bool made;
	} cases[] = {
	    {"0|1|" + std::string(surface(2, 2)->get_pos().get_str()) + ",0,0,0,1,0,0|", true},
	    {"0|1|", true},
	    {"0|2|", false},
	    {"garbage", false},
	    {"", false},
	};
	for (const auto &[schedule, made] : cases) {
		const uint32 before = lines.get_line_list().get_count();
		command(at('l', {}, schedule));
		ASSERT_EQ(lines.get_line_list().get_count(), before + (made ? 1 : 0)) << schedule;
		if (made) {
			const linehandle_t line = lines.get_line_list().back();
			EXPECT_EQ(line->get_linetype(), velline_t::truckline) << schedule;
			EXPECT_EQ(line->get_owner(), owner);
			// A convoy that takes an unfinished line schedule on the road waits for its editor for ever.
			EXPECT_TRUE(line->get_schedule()->is_editing_finished()) << schedule;
		}
	}
	// Picks a player other than the owner; where that slot is empty, this last check is passed
	// over.
	player_t *other = world->get_player(owner->get_player_nr() == 0 ? 2 : 0);
	if (other) {
		const uint32 before = lines.get_line_list().get_count();
		command(at('l', {}, "0|1|"), other);
		EXPECT_EQ(lines.get_line_list().get_count(), before) << "another company's depot";
	}
}

TEST_F(DepotTest, RemovingAConvoyInItsDepotSellsItsVehicles)
{
	command(at('a', {}, "Bus"));
	const convoihandle_t cnv = only_convoy();
	// The balance after the purchase. Ending above it shows that the removal paid for the vehicle
	// rather than just dropping it.
	const sint64 bought = cash();
	// This command goes to the convoy code and not through the depot's tool, yet it must also
	// clear the depot's list.
	EXPECT_TRUE(convoi_t::execute_command(owner, ("x," + std::to_string(cnv.get_id())).c_str()));
	EXPECT_FALSE(cnv.is_bound());
	EXPECT_TRUE(depot->get_convoy_list().empty());
	EXPECT_TRUE(stock().empty()) << "sold, not stored";
	EXPECT_GT(cash(), bought);
}

TEST_F(DepotTest, WithEveryConvoyHandleInUseANewOrCopiedConvoyShowsATimedWindow)
{
	command(at('a', {}, "Bus"));
	const convoihandle_t cnv = only_convoy();
	ASSERT_TRUE(cnv.is_bound());
	// Windows and messages are cleared first, so that the one window and the empty message list
	// checked below can be put down to the command.
	destroy_all_win(true);
	ASSERT_NE(world->get_message(), nullptr);
	world->get_message()->clear();
	// The table's other entries hold a stand-in that nothing reads.
	static convoi_t *const stand_in = reinterpret_cast<convoi_t *>(alignof(convoi_t) * 16);
	std::vector<convoihandle_t> taken;
	// The second condition bounds the loop by the range of a sixteen-bit handle, so it ends even
	// if the table does not report itself full.
	while (!convoihandle_t::is_exhausted() && taken.size() < 65535) {
		taken.emplace_back(stand_in);
	}
	ASSERT_TRUE(convoihandle_t::is_exhausted());
	for (const std::string &text : {at('a', {}, "Bus"), at('c', cnv)}) {
		SCOPED_TRACE(text);
		command(text);
		EXPECT_EQ(depot->get_convoy_list().get_count(), 1u);
		ASSERT_EQ(win_get_open_count(), 1);
		const velwin_t &shown = win_get_record(0);
		EXPECT_NE(dynamic_cast<news_img *>(shown.gui), nullptr);
		EXPECT_LE(shown.lifetime, 80u) << "the window closes itself";
		EXPECT_TRUE(world->get_message()->get_list().empty()) << "no news of the message list";
		destroy_all_win(true);
	}
	// The entries are given back before the fixture is torn down, as they point at no real convoy
	// and the table outlives this test.
	for (convoihandle_t &h : taken) {
		h.detach();
	}
}

TEST_F(DepotTest, OnlyTheOwnerMayRemoveAnEmptyDepot)
{
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	// A null result means the depot may be removed; a text gives the reason why not.
	EXPECT_NE(depot->is_deletable(world->get_player(3)), nullptr);
	EXPECT_EQ(depot->is_deletable(owner), nullptr);
	depot->add_convoi(false);
	EXPECT_EQ(depot->is_deletable(owner), nullptr) << "an empty convoy does not count";
	depot->buy_vehicle(bus);
	EXPECT_STREQ(depot->is_deletable(owner), "There are still vehicles\nstored in this depot!\n");
	// This compares the addresses of the two texts, so both players must get the very same
	// message: stored vehicles stop the public player too.
	EXPECT_EQ(depot->is_deletable(world->get_public_player()), depot->is_deletable(owner));
}

TEST_F(DepotTest, AConvoyThatGoesWhileInItsDepotLeavesTheDepotsList)
{
	// An empty convoy goes at the month change; one waiting to leave after a replacement goes at the next step
	// once it is withdrawn.
	for (const bool empty : {true, false}) {
		SCOPED_TRACE(empty ? "empty" : "withdrawn");
		command(at('a', {}, "Bus"));
		const convoihandle_t kept = only_convoy();
		convoihandle_t going;
		if (empty) {
			going = depot->add_convoi(false);
			world->step_month();
		}
		else {
			command(at('a', {}, "Bus"));
			going = depot->get_convoy_list().back();
			// Sets by hand the state that a replacement leaves behind, so that the withdrawal
			// meets a convoy waiting inside the depot.
			going->set_state(convoi_t::WAITING_FOR_LEAVING_DEPOT);
			EXPECT_TRUE(convoi_t::execute_command(owner, ("w," + std::to_string(going.get_id())).c_str()));
			world->step();
		}
		// The handle keeps its number after the convoy is gone, which is how the test can look for
		// a later convoy with the same one.
		const uint16 id = going.get_id();
		ASSERT_FALSE(going.is_bound());
		EXPECT_THAT(std::vector<convoihandle_t>(depot->get_convoy_list().begin(), depot->get_convoy_list().end()),
		    ElementsAre(kept));
		// A later convoy that takes the same handle, standing elsewhere, is none of the depot's.
		convoi_t *later = nullptr;
		// Makes and destroys convoys until one is given the old number. A depot that still kept
		// the stale handle would now find this convoy behind it.
		while (!later) {
			auto *cnv = new convoi_t(owner);
			if (cnv->self_handle().get_id() == id) {
				later = cnv;
			}
			else {
				cnv->destroy();
			}
		}
		// It needs a vehicle because an empty convoy does not count against removing a depot, and
		// a wrongly listed one would go unnoticed below.
		later->add_vehikel(new road_vehicle_t(koord3d::invalid, bus, owner, nullptr));
		later->set_state(convoi_t::DRIVING);
		EXPECT_EQ(depot->get_convoy_list().get_count(), 1u);
		command(at('v', kept));
		EXPECT_EQ(depot->is_deletable(owner), nullptr) << "the later convoy is no vehicle of the depot";
		later->destroy();
	}
}

TEST_F(DepotTest, DepotsAreSteppedThroughByRowThenColumn)
{
	// By row and then column the order is (12,2), (5,5), (8,5), (1,7), which differs from the
	// order of placing. From (5,5), forward gives (8,5) and backward gives (12,2), although the
	// latter lies further east.
	depot_t *east = place_depot(8, 5, owner), *north = place_depot(12, 2, owner), *south = place_depot(1, 7, owner);
	const koord3d from = depot->get_pos();
	EXPECT_EQ(depot_t::find_depot(from, obj_t::strassendepot, owner, true), east);
	EXPECT_EQ(depot_t::find_depot(east->get_pos(), obj_t::strassendepot, owner, true), south);
	EXPECT_EQ(depot_t::find_depot(south->get_pos(), obj_t::strassendepot, owner, true), nullptr) << "no wrap";
	EXPECT_EQ(depot_t::find_depot(from, obj_t::strassendepot, owner, false), north);
	EXPECT_EQ(depot_t::find_depot(from, obj_t::bahndepot, owner, true), nullptr);
	EXPECT_EQ(surface(8, 5)->get_depot(), east);
}

/// The depot world, reachable from a stream test.
class DepotRecord : public stream_test_t {
protected:
	DepotRecord() { f = std::make_unique<depot_world_test_t>(); }
	~DepotRecord() override { f.reset(); }
	std::unique_ptr<depot_world_test_t> f;
};

TEST_F(DepotRecord, StoredVehiclesComeBackInReverseOrder)
{
	// Buying directly puts just the named kind into stock: Engine comes without its trailers, so
	// three vehicles are saved.
	for (const vehicle_desc_t *d : {f->bus, f->engine, f->tail}) {
		f->depot->buy_vehicle(d);
	}
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml, loadsave_t::zstd}) {
		slist_tpl<vehicle_t *> saved;
		for (vehicle_t *v : f->depot->get_vehicle_list()) {
			saved.append(v);
		}
		save([&](loadsave_t &file) { f->depot->rdwr_vehikel(saved, &file); }, mode);
		slist_tpl<vehicle_t *> back;
		load([&](loadsave_t &file) { f->depot->rdwr_vehikel(back, &file); });
		std::vector<std::string> names;
		while (!back.empty()) {
			// Loaded vehicles belong to the test and are deleted here. Those in the saved list
			// still belong to the depot and are merely taken off the list.
			vehicle_t *v = back.remove_first();
			names.push_back(v->get_desc()->get_name());
			delete v;
		}
		EXPECT_THAT(names, ElementsAre("Tail", "Engine", "Bus")) << mode;
		while (!saved.empty()) {
			saved.remove_first();
		}
	}
}

} // namespace

namespace {

/// A saved world with two stations and a depot with a stored vehicle.
class WorldWithStations : public stream_test_t {
protected:
	WorldWithStations() { f = std::make_unique<depot_world_test_t>(); }
	~WorldWithStations() override
	{
		// The world with its buildings goes first, then the registrations that the buildings'
		// descriptions were entered under.
		f.reset();
		hausbauer_t::reset();
	}

	/// Registers the building of a tile under a name, as the pak set would, so that the ground records find it.
	void name_building(const building_tile_desc_t *tile, const std::string &name)
	{
		// The name must be in place before the building is registered, since loading finds it by
		// that name. The description is changed where it lies, and the new text is kept by the
		// fixture.
		auto text = std::make_unique<text_desc_t>();
		text->text = name;
		auto *desc = const_cast<building_desc_t *>(tile->building);
		desc->children[0] = text.get();
		hausbauer_t::register_desc(desc);
		texts.push_back(std::move(text));
	}

	std::vector<std::unique_ptr<text_desc_t>> texts;
	std::unique_ptr<depot_world_test_t> f;
};

TEST_F(WorldWithStations, LoadsWithItsStationsAndDepotsAndSavesTheSameBytes)
{
	const building_tile_desc_t *kind = f->stop_kind(road_wt, depot_world_test_t::all_goods, 50);
	name_building(kind, "TestStop");
	name_building(f->depot->get_tile(), "TestDepot");
	const halthandle_t a = f->stop({{2, 2}, {3, 2}}, kind), b = f->stop({{10, 2}}, kind);
	// A waiting packet goes back to the routing pass after loading, which drops it without convoys: the stations'
	// record test keeps the goods.
	(void)b;
	// An arbitrary figure in the station's history, read back after each load.
	a->book(17, haltestelle_t::HALT_STAT_ARRIVED);
	f->depot->buy_vehicle(f->bus);
	const koord3d depot_pos = f->depot->get_pos();
	const uint16 a_id = a.get_id();

	// The second round saves the copy loaded by the first, so it also shows that a loaded world
	// can be saved and loaded again.
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml_zstd}) {
		SCOPED_TRACE(int(mode));
		const std::string first = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		auto copy = std::make_unique<karte_t>();
		// Station handles are the game's own; the saved world's stations leave first.
		f->world.reset();
		load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
		ASSERT_EQ(haltestelle_t::alle_haltestellen.get_count(), 2u);
		// Built from the number alone, so the station must come back under the handle it had when
		// saved.
		halthandle_t back;
		back.set_id(a_id);
		ASSERT_TRUE(back.is_bound());
		EXPECT_EQ(back->get_tiles().get_count(), 2u);
		EXPECT_EQ(back->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED), 17);
		EXPECT_STREQ(back->get_name(), "S2,2");
		const depot_t *depot = copy->lookup(depot_pos)->get_depot();
		ASSERT_NE(depot, nullptr);
		ASSERT_EQ(depot->get_vehicle_list().get_count(), 1u);
		EXPECT_STREQ(depot->get_vehicle_list().front()->get_desc()->get_name(), "Bus");
		const std::string second = save([&](loadsave_t &file) { copy->save(&file, true); }, mode);
		EXPECT_EQ(second, first);
		// The fixture takes over the copy, and its depot pointer is looked up again because the
		// old one went with the saved world.
		f->world = std::move(copy);
		f->depot = f->world->lookup(depot_pos)->get_depot();
	}
}

TEST_F(WorldWithStations, AConvoyWithoutAScheduleComesBackWithTheTopSpeedOfItsVehicles)
{
	// Starting it from the depot reckons its speed bonus from that speed before it has driven a frame.
	name_building(f->depot->get_tile(), "TestDepot");
	f->command(f->at('a', {}, "Bus"));
	const convoihandle_t cnv = f->only_convoy();
	ASSERT_TRUE(cnv.is_bound());
	ASSERT_EQ(cnv->get_schedule(), nullptr);
	// The single Bus sets this speed, and without a schedule the convoy must get it back from its
	// vehicles on loading.
	const sint32 top = cnv->get_min_top_speed();
	EXPECT_EQ(top, convoi_t::kmh_to_speed(60));
	const koord3d depot_pos = f->depot->get_pos();
	save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	f->world.reset();
	auto copy = std::make_unique<karte_t>();
	load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
	const depot_t *depot = copy->lookup(depot_pos)->get_depot();
	ASSERT_NE(depot, nullptr);
	ASSERT_EQ(depot->get_convoy_list().get_count(), 1u);
	EXPECT_EQ(depot->get_convoy_list().front()->get_min_top_speed(), top);
	f->world = std::move(copy);
	f->depot = f->world->lookup(depot_pos)->get_depot();
}

TEST_F(WorldWithStations, ALoadedConvoyInItsInitialStateEntersTheDepotItStandsInOrGoesWithTheError)
{
	name_building(f->depot->get_tile(), "TestDepot");
	const koord3d depot_pos = f->depot->get_pos();
	// Both squares are open land without a depot, whatever the first name suggests, so a home set
	// there leads to no depot.
	const koord3d road = f->surface(8, 8)->get_pos(), beside = f->surface(9, 8)->get_pos();
	enum made_t {
		ASSEMBLED,  // in the depot by its commands
		STANDING,   // a bus in its initial state on open land, which no depot made
		EMPTY,      // without vehicles, at the place of a depot that went
		LOST_PLACE, // two buses driving whose second has no place in the file, which makes the convoy initial
		REPLACED,   // waiting in the depot after a replacement, until its next step
	};
	// How it was made, whether its home is the depot, and whether it is loaded.
	for (const auto &[made, home_is_depot, kept] :
	    std::vector<std::tuple<made_t, bool, bool>>{{ASSEMBLED, true, true}, {STANDING, false, false},
	        {EMPTY, false, false}, {LOST_PLACE, true, true}, {LOST_PLACE, false, false}, {REPLACED, true, true}}) {
		SCOPED_TRACE(std::to_string(made) + (home_is_depot ? " from the depot" : " from elsewhere"));
		vehicle_t *lost = nullptr;
		if (made == ASSEMBLED || made == REPLACED) {
			f->command(f->at('a', {}, "Bus"));
			ASSERT_TRUE(f->only_convoy().is_bound());
			if (made == REPLACED) {
				f->only_convoy()->set_state(convoi_t::WAITING_FOR_LEAVING_DEPOT);
			}
		}
		else {
			auto *cnv = new convoi_t(f->owner);
			// An EMPTY convoy gets nothing beyond this home. The two LOST_PLACE cases differ in
			// this line alone, and it decides whether the convoy is kept.
			cnv->set_home_depot(home_is_depot ? depot_pos : road);
			if (made == STANDING) {
				cnv->add_vehikel(new road_vehicle_t(road, f->bus, f->owner, nullptr));
			}
			if (made == LOST_PLACE) {
				// The order matters: the last vehicle made, the one on the second square, is the
				// one whose place is lost.
				for (const koord3d at : {beside, road}) {
					auto *v = new road_vehicle_t(at, f->bus, f->owner, nullptr);
					f->world->lookup(at)->obj_add(v);
					cnv->add_vehikel(v);
					lost = v;
				}
				cnv->set_state(convoi_t::DRIVING);
				// Changed just for the save. The square still lists the vehicle, so its real
				// position is put back before the world is torn down.
				lost->set_pos(koord3d::invalid);
			}
		}
		save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
		if (lost) {
			lost->set_pos(road);
		}
		// A convoy leaves the lists of the current world, so the saved one goes first.
		f->world.reset();
		auto copy = std::make_unique<karte_t>();
		const log_capture_t log;
		load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
		const std::string error = "no depot for convoi, blocks may now be wrongly reserved!";
		// The error must appear exactly when the convoy is dropped; a kept convoy has to load
		// without it.
		EXPECT_EQ(log.text().find(error) != std::string::npos, !kept) << log.text();
		// This holds for kept convoys too, since vehicles inside a depot do not stand on its
		// square as objects.
		for (const koord3d at : {road, beside, depot_pos}) {
			EXPECT_EQ(copy->lookup(at)->suche_obj(obj_t::road_vehicle), nullptr)
			    << "no vehicle stays on " << at.get_str();
		}
		f->world = std::move(copy);
		// The owner belongs to the world as well and has to be fetched from the copy, because the
		// commands below are sent in its name.
		f->owner = f->world->get_player(0);
		f->depot = f->world->lookup(depot_pos)->get_depot();
		ASSERT_NE(f->depot, nullptr);
		ASSERT_EQ(f->world->convoys().get_count(), kept ? 1u : 0u);
		if (kept) {
			// Listed by its depot, it can be sold there.
			ASSERT_EQ(f->depot->get_convoy_list().get_count(), 1u);
			EXPECT_EQ(f->depot->get_convoy_list().front(), f->world->convoys()[0]);
			if (made == REPLACED) {
				// Its step tries to start it; without a schedule it stays in the depot.
				f->world->step();
				ASSERT_EQ(f->depot->get_convoy_list().get_count(), 1u);
				EXPECT_EQ(f->only_convoy()->get_state(), convoi_t::INITIAL);
			}
			// Selling the convoy proves that the depot really holds it, and leaves the world
			// without convoys for the next case, which goes on with this copy.
			f->command(f->at('v', f->only_convoy()));
			EXPECT_TRUE(f->world->convoys().empty());
		}
	}
}

} // namespace
