/*
 * Gives one company in slot 3 property of many kinds, ends the company, and looks at the map and
 * the books again to see what is torn down, what passes to the public service and what other
 * owners keep. The fixture sets up the company and the upkeep of the ways, and its helpers place
 * objects and buildings. Most tests then call ai_bankrupt(), which leaves the player object
 * readable; two go through the world instead, where the slot itself becomes empty.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bauer/hausbauer.h"
#include "boden/fundament.h"
#include "boden/wege/weg.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "network/network_cmd_player.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "player/ai_goods.h"
#include "player/ai_passenger.h"
#include "player/ai_scripted.h"
#include "player/velplayer.h"
#include "velhalt.h"
#include "velmesg.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

// The descriptors made here must outlive the buildings that point to them, so the fixture owns
// them in `nodes` and clears the world before they are freed.
class CompanyRemovalTest : public way_world_test_t {
protected:
	CompanyRemovalTest()
	{
		// Three different upkeeps, so that an amount that moves between the books shows which way
		// it came from.
		road->maintenance = 700;
		canal->maintenance = 300;
		track->maintenance = 500;
		// A null result means success; any other result is an error text. The tests rely on the
		// company having number 3.
		EXPECT_EQ(world->init_new_player(3, 1), nullptr);
		company = world->get_player(3);
		pub = world->get_public_player();
	}

	/// An object of a type standing on the surface of (x, y), owned by the company.
	obj_t *own_obj(sint16 x, sint16 y, obj_t::typ type)
	{
		// The order of the enum decides here: a type from pedestrian upward is made as a vehicle,
		// a lower one as a plain object.
		obj_t *obj = type >= obj_t::pedestrian ? static_cast<obj_t *>(new test_vehicle_t(type, 0, ribi_t::east))
		                                       : new test_obj_t(type);
		obj->set_pos(surface(x, y)->get_pos());
		obj->set_owner(company);
		EXPECT_TRUE(surface(x, y)->obj_add(obj));
		return obj;
	}

	// Counts the messages that contain the text anywhere, so a company name in front of it does
	// not matter.
	int news_count(const char *text) const
	{
		int count = 0;
		for (const message_t::node *n : world->get_message()->get_list()) {
			count += strstr(n->msg, text) != nullptr;
		}
		return count;
	}

	// The plain sum of the upkeep, without the scaling to the length of a month.
	sint64 maintenance(const player_t *player, transport_type tt) const
	{
		return player->get_finance()->get_maintenance(tt);
	}

	/// A registered building kind of one layout, each tile with one image.
	const building_desc_t *building_kind(const char *name, building_desc_t::btype type, koord size)
	{
		// The children are two texts followed by one node for each tile, so tile i is child 2 + i.
		auto *desc = keep(std::make_unique<building_desc_t>());
		for (const char *text : {name, ""}) {
			auto *node = keep(std::make_unique<text_desc_t>());
			node->text = text;
			desc->children.push_back(node);
		}
		desc->type = type;
		desc->size = size;
		desc->layouts = 1;
		// The tile count follows from the size and the layouts, which therefore have to be set
		// before this loop.
		for (size_t i = 0; i < desc->get_tile_count(); i++) {
			auto *tile = keep(std::make_unique<building_tile_desc_t>());
			tile->index = uint16(i);
			tile->phases = 1;
			tile->seasons = 1;
			for (int layer = 0; layer < 2; layer++) {
				auto *array = keep(std::make_unique<image_array_t>());
				auto *list = keep(std::make_unique<image_list_t>());
				auto *image = keep(std::make_unique<image_t>());
				// Tile 0 gets the images 2000 and 2001, tile 1 gets 2010 and 2011. Two kinds of
				// building share these numbers.
				image->imageid = image_id(2000 + 10 * i + layer);
				list->children.push_back(image);
				list->count = 1;
				array->children.push_back(list);
				array->count = 1;
				tile->children.push_back(array);
			}
			desc->children.push_back(tile);
		}
		EXPECT_TRUE(hausbauer_t::register_desc(desc));
		return desc;
	}

	/// Every tile of the building at (x, y) and east of it, owned by the player.
	void place(const building_desc_t *desc, sint16 x, sint16 y, player_t *owner)
	{
		// Fills one row, so it suits kinds that are one tile deep. A failed ASSERT leaves this
		// helper but not the test that called it.
		for (sint16 i = 0; i < desc->get_size(0).x; i++) {
			grund_t *gr = surface(sint16(x + i), y);
			ASSERT_TRUE(gr->obj_add(new gebaeude_t(gr->get_pos(), owner, desc->get_tile(0, i, 0))));
		}
	}

	// Takes ownership and hands back a plain pointer, which stays good until the fixture is
	// destroyed.
	template <class node_t>
	node_t *keep(std::unique_ptr<node_t> node)
	{
		node_t *raw = node.get();
		nodes.push_back(std::move(node));
		return raw;
	}

	~CompanyRemovalTest() override
	{
		// The body of a destructor runs before the members are destroyed: the world and the
		// register of buildings let go of the descriptors first, then `nodes` frees them.
		world.reset();
		hausbauer_t::reset();
	}

	// Both belong to the world. Where slot 3 is emptied, the tests ask the world for the player
	// again instead of using `company`.
	player_t *company, *pub;
	std::vector<std::unique_ptr<obj_desc_t>> nodes;
};

TEST_F(CompanyRemovalTest, ItsBuildingsGoWholeAndTheirFoundationsGiveTheLandBack)
{
	const building_desc_t *office = building_kind("office", building_desc_t::headquarter, koord(2, 1));
	const building_desc_t *shed = building_kind("shed", building_desc_t::misc, koord(1, 1));
	planquadrat_t *plan = world->access(koord(2, 3));
	// Only the west half of the office gets a foundation; the east half at (3, 3) stands on plain
	// ground, so both cases are covered.
	plan->kartenboden_setzen(new fundament_t(plan->get_kartenboden()->get_pos(), slope_t::flat));
	place(office, 2, 3, company);
	company->set_headquarter(1, koord(2, 3));
	place(shed, 5, 5, world->get_player(0));
	// Without a tile description there is no size from which to find further parts, yet the
	// building has to go too.
	auto *loose = new gebaeude_t(surface(1, 6)->get_pos(), company, nullptr);
	ASSERT_TRUE(surface(1, 6)->obj_add(loose));

	company->ai_bankrupt();

	for (const koord k : {koord(2, 3), koord(3, 3), koord(1, 6)}) {
		SCOPED_TRACE(k.get_str());
		EXPECT_EQ(surface(k.x, k.y)->suche_obj(obj_t::gebaeude), nullptr);
	}
	EXPECT_EQ(surface(2, 3)->get_typ(), grund_t::boden) << "the foundation became land again";
	EXPECT_EQ(company->get_headquarter_level(), 0);
	EXPECT_EQ(company->get_headquarter_pos(), koord::invalid);
	const obj_t *other = surface(5, 5)->suche_obj(obj_t::gebaeude);
	ASSERT_NE(other, nullptr) << "another company's building stays";
	EXPECT_EQ(other->get_owner(), world->get_player(0));
}

TEST_F(CompanyRemovalTest, RoadsAndCanalsPassToThePublicServiceTheRestIsTornDown)
{
	weg_t *own_road = build(1, 1, road, ribi_t::east, company);
	weg_t *own_canal = build(2, 2, canal, ribi_t::east, company);
	ASSERT_NE(build(3, 3, track, ribi_t::east, company), nullptr);
	// This track meets the company's track at (3, 3), so the removal has to stop at the owner and
	// not follow the line.
	weg_t *foreign_track = build(4, 3, track, ribi_t::west, world->get_player(0));
	struct kept_t {
		obj_t::typ type;
		// True if the object stays on its tile and passes to the public service, false if it
		// disappears.
		bool kept;
	} const cases[] = {{obj_t::bahndepot, false}, {obj_t::strassendepot, false},
	    {obj_t::signal, false}, {obj_t::roadsign, false}, {obj_t::wayobj, false}, {obj_t::label, false},
	    {obj_t::pumpe, false}, {obj_t::senke, false}, {obj_t::pillar, true}, {obj_t::maglevdepot, true},
	    {obj_t::baum, true}, {obj_t::field, true}, {obj_t::narrowgaugedepot, true}, {obj_t::private_car, true}};
	std::vector<obj_t *> objects;
	for (size_t i = 0; i < std::size(cases); i++) {
		// One object to a tile, clear of the ways in rows 1 to 3: cases 0 to 7 fill row 5 and
		// cases 8 to 13 row 6, so case 9 stands at (1, 6).
		objects.push_back(own_obj(sint16(i % 8), sint16(5 + i / 8), cases[i].type));
	}
	EXPECT_EQ(maintenance(company, TT_ROAD), 700);
	// Read beforehand, so that the checks below measure just what the removal adds.
	const sint64 public_road = maintenance(pub, TT_ROAD), public_ship = maintenance(pub, TT_SHIP);

	company->ai_bankrupt();

	EXPECT_EQ(own_road->get_owner(), pub);
	EXPECT_EQ(own_canal->get_owner(), pub);
	EXPECT_EQ(surface(3, 3)->get_weg(track_wt), nullptr);
	EXPECT_EQ(surface(4, 3)->get_weg(track_wt), foreign_track);
	EXPECT_EQ(maintenance(pub, TT_ROAD), public_road + 700);
	EXPECT_EQ(maintenance(pub, TT_SHIP), public_ship + 300);
	EXPECT_EQ(maintenance(company, TT_ROAD), 0);
	EXPECT_EQ(maintenance(company, TT_RAILWAY), 0);
	for (size_t i = 0; i < std::size(cases); i++) {
		const grund_t *gr = surface(sint16(i % 8), sint16(5 + i / 8));
		const obj_t *found = gr->suche_obj(cases[i].type);
		SCOPED_TRACE(int(cases[i].type));
		if (cases[i].kept) {
			// The same object must still be there, not a new one of its type.
			ASSERT_EQ(found, objects[i]);
			EXPECT_EQ(found->get_owner(), pub);
		}
		else {
			EXPECT_EQ(found, nullptr);
		}
	}
	// The player object outlives its bankruptcy as an inactive company with a balance of -1.
	EXPECT_FALSE(company->is_active());
	EXPECT_EQ(company->get_finance()->get_account_balance(), -1);
	EXPECT_EQ(news_count("was liquidated."), 1);
}

TEST_F(CompanyRemovalTest, ItsStationsCloseAndItsTracksInPublicStationsStay)
{
	// Two tracks of the same owner, one in a public station and one in the company's own; the
	// station decides which of them stays.
	weg_t *in_public = build(1, 1, track, ribi_t::east, company);
	ASSERT_NE(build(2, 2, track, ribi_t::east, company), nullptr);
	const halthandle_t public_stop = haltestelle_t::create(pub, haltestelle_t::railstation);
	public_stop->add_grund(surface(1, 1));
	const halthandle_t own_stop = haltestelle_t::create(company, haltestelle_t::railstation);
	own_stop->add_grund(surface(2, 2));
	own_stop->set_name("Closed Stop");
	// Read after both stations are made, so that the difference below is the upkeep of the one
	// track, 500.
	const sint64 public_rail = maintenance(pub, TT_RAILWAY);

	company->ai_bankrupt();

	EXPECT_FALSE(own_stop.is_bound());
	EXPECT_FALSE(surface(2, 2)->is_halt());
	EXPECT_EQ(surface(2, 2)->get_text(), nullptr) << "no name stays on the map";
	// A station that takes the freed handle does not hold the name.
	haltestelle_t::create(koord(6, 6), pub);
	const halthandle_t *holder = haltestelle_t::all_names.access("Closed Stop");
	// Either the entry is gone or its handle leads to no station; both leave the name free.
	EXPECT_TRUE(!holder || !holder->is_bound()) << "the name is free again";
	EXPECT_EQ(surface(2, 2)->get_weg(track_wt), nullptr);
	ASSERT_EQ(surface(1, 1)->get_weg(track_wt), in_public);
	EXPECT_EQ(in_public->get_owner(), pub);
	EXPECT_EQ(maintenance(pub, TT_RAILWAY), public_rail + 500);
	EXPECT_EQ(maintenance(company, TT_RAILWAY), 0);
	// Clears the stations that are left, so that they do not reach into the next test.
	haltestelle_t::destroy_all();
}

TEST_F(CompanyRemovalTest, AFreedSlotIsEmptyAndTheNetworkIsTold)
{
	auto *line = new leitung_t(surface(2, 2)->get_pos(), company);
	surface(2, 2)->obj_add(line);
	// Both tables are static and are filled for slot 3 first; otherwise the checks would pass
	// without anything being cleared.
	nwc_chg_player_t::company_creator[3] = std::make_unique<connection_info_t>();
	nwc_chg_player_t::company_active_clients[3].emplace_back();
	world->remove_player(3);
	EXPECT_EQ(nwc_chg_player_t::company_creator[3], nullptr) << "the network forgets the company's founder";
	EXPECT_TRUE(nwc_chg_player_t::company_active_clients[3].empty());
	EXPECT_EQ(world->get_player(3), nullptr);
	EXPECT_EQ(world->get_settings().player_type[3], 0);
	EXPECT_EQ(surface(2, 2)->suche_obj(obj_t::leitung), nullptr);
	EXPECT_EQ(world->get_active_player_nr(), 0);
}

TEST_F(CompanyRemovalTest, ACompanyWithoutMoneyOrMaintenanceGoesInJanuaryUnlessInFreePlay)
{
	// Free play comes first, so the company survives that round and is there to be removed in the
	// second.
	for (const bool freeplay : {true, false}) {
		SCOPED_TRACE(freeplay);
		if (!world->get_player(3)) {
			world->init_new_player(3, 1);
		}
		world->get_settings().freeplay = freeplay;
		// With no upkeep and no convoys, a balance of 0 is enough to count as bankrupt.
		world->get_player(3)->get_finance()->set_account_balance(0);
		// Months run from 0 to 11: from month 0 this goes 11 months on to December, and the single
		// step below crosses into January.
		world->step_month(sint16(11 - world->get_last_month()));
		ASSERT_EQ(world->get_last_month(), 11);
		ASSERT_NE(world->get_player(3), nullptr) << "only the change to January removes";
		world->step_month(1);
		EXPECT_EQ(world->get_player(3) == nullptr, !freeplay);
	}
	world->get_settings().freeplay = false;
}

TEST_F(CompanyRemovalTest, SlotsGetThePlayerOfTheirKind)
{
	struct {
		uint8 slot, kind;
	} const cases[] = {{4, 1}, {5, 2}, {6, 3}, {7, 4}};
	// Slot and kind differ in every row, so mixing them up would show.
	for (auto [slot, kind] : cases) {
		ASSERT_EQ(world->init_new_player(slot, kind), nullptr);
		EXPECT_EQ(world->get_player(slot)->get_ai_id(), kind);
		EXPECT_EQ(world->get_player(slot)->get_player_nr(), slot);
		EXPECT_EQ(world->get_settings().player_type[slot], kind);
	}
	EXPECT_NE(dynamic_cast<ai_goods_t *>(world->get_player(5)), nullptr);
	EXPECT_NE(dynamic_cast<ai_passenger_t *>(world->get_player(6)), nullptr);
	auto *scripted = dynamic_cast<ai_scripted_t *>(world->get_player(7));
	ASSERT_NE(scripted, nullptr);
	// Switching on rail must leave the other kinds of transport as they were.
	scripted->set_rail_transport(true);
	EXPECT_TRUE(scripted->has_rail_transport());
	EXPECT_FALSE(scripted->has_air_transport());
}

} // namespace
