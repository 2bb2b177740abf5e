// What clearing a way removes with it, and what it books.
#include <gmock/gmock.h>

#include "boden/tunnelboden.h"
#include "descriptor/groundobj_desc.h"
#include "obj/groundobj.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class WayRemovalTest : public way_world_test_t {
protected:
	WayRemovalTest()
	{
		player = world->get_player(0);
		signal_kind = descs.sign("block", track_wt, roadsign_desc_t::SIGNAL, 16);
		tram_sign_kind = descs.sign("tram sign", tram_wt, roadsign_desc_t::NONE, 4);
		road_sign_kind = descs.sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
		line_kind = descs.way_obj("catenary", track_wt, 120);
	}

	// The type parameter lets the same steps create a signal_t, while plain signs use the default.
	template <class sign_t = roadsign_t>
	sign_t *sign(sint16 x, sint16 y, const roadsign_desc_t *d, ribi_t::ribi dir)
	{
		auto *s = new sign_t(player, surface(x, y)->get_pos(), dir, d);
		surface(x, y)->obj_add(s);
		s->set_dir(dir);
		return s;
	}

	sint64 balance() const { return player->get_finance()->get_account_balance(); }
	// What the player has spent on building this month for one transport type. Costs are negative,
	// so clearing makes it fall.
	sint64 construction(transport_type tt) const
	{
		return player->get_finance()->get_history_veh_month(tt, 0, ATV_CONSTRUCTION_COST);
	}
	sint64 maintenance(transport_type tt) const { return player->get_finance()->get_maintenance(tt); }

	player_t *player;
	const roadsign_desc_t *signal_kind, *tram_sign_kind, *road_sign_kind;
	const way_obj_desc_t *line_kind;
};

TEST_F(WayRemovalTest, ClearingATrackBooksEverythingOnItAsOneConstructionCost)
{
	// Read before anything is built, since the last check expects the upkeep to return to exactly
	// this value. Balance and construction cost are read only after building, so that they show
	// the removal alone.
	const sint64 maintenance_before = maintenance(TT_RAILWAY);
	build(3, 3, track, ribi_t::northsouth, player);
	sign<signal_t>(3, 3, signal_kind, ribi_t::north);
	wayobj_t::extend_wayobj(surface(3, 3)->get_pos(), player, ribi_t::northsouth, line_kind, false);
	EXPECT_EQ(maintenance(TT_RAILWAY), maintenance_before + track->maintenance + line_kind->maintenance);
	const sint64 balance_before = balance();
	const sint64 construction_before = construction(TT_RAILWAY);

	EXPECT_TRUE(surface(3, 3)->remove_everything_from_way(player, track_wt, ribi_t::none));
	const sint64 removed = track->get_price() + signal_kind->get_price() + line_kind->get_price();
	// The same sum leaves the account and appears under railway construction, so track, signal and
	// line are all booked to one type and none twice.
	EXPECT_EQ(balance(), balance_before - removed);
	EXPECT_EQ(construction(TT_RAILWAY), construction_before - removed);
	EXPECT_EQ(maintenance(TT_RAILWAY), maintenance_before) << "the way's and the line's maintenance are gone";
	EXPECT_FALSE(surface(3, 3)->hat_wege());
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::signal), nullptr);
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::wayobj), nullptr);
}

TEST_F(WayRemovalTest, WhatStaysWithTheDirectionsThatStay)
{
	// The direction kept decides: an east sign goes when only west stays and costs its price once,
	// while a west sign stays and costs nothing. Keeping no direction removes sign and road
	// together.
	const struct {
		const char *what;
		ribi_t::ribi sign_dir;
		ribi_t::ribi keep;
		bool sign_stays;
		sint64 booked; ///< in units of the sign's price
	} cases[] = {{"a sign of a cut direction", ribi_t::east, ribi_t::west, false, 1},
	    {"a sign of the kept direction", ribi_t::west, ribi_t::west, true, 0},
	    {"everything", ribi_t::west, ribi_t::none, false, 1}};
	for (const auto &[what, sign_dir, keep, sign_stays, booked] : cases) {
		make_world(8, 8);
		// make_world has replaced the world, so the player pointer from the constructor must be
		// fetched again.
		player = world->get_player(0);
		build(3, 3, road, ribi_t::eastwest, player);
		sign(3, 3, road_sign_kind, sign_dir);
		const sint64 before = balance();
		EXPECT_TRUE(surface(3, 3)->remove_everything_from_way(player, road_wt, keep));
		// Cutting a road down to one direction leaves it standing, so its price is booked only
		// when nothing is kept.
		const sint64 way_price = keep == ribi_t::none ? road->get_price() : 0;
		EXPECT_EQ(balance(), before - booked * road_sign_kind->get_price() - way_price) << what;
		EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::roadsign) != nullptr, sign_stays) << what;
		EXPECT_EQ(surface(3, 3)->get_weg_ribi_unmasked(road_wt), keep) << what;
	}
}

TEST_F(WayRemovalTest, TramSignsGoWithTheirTrack)
{
	build(3, 3, road, ribi_t::northsouth, player);
	build(3, 3, tram, ribi_t::northsouth, player);
	sign(3, 3, tram_sign_kind, ribi_t::north);
	sign(3, 3, road_sign_kind, ribi_t::north);
	const sint64 before = balance();
	// The tram track is addressed as track_wt, though its signs carry tram_wt. Clearing must match
	// the two, and still leave the road's sign on the same tile.
	EXPECT_TRUE(surface(3, 3)->remove_everything_from_way(player, track_wt, ribi_t::none));
	EXPECT_EQ(balance(), before - tram->get_price() - tram_sign_kind->get_price());
	auto *left = static_cast<roadsign_t *>(surface(3, 3)->suche_obj(obj_t::roadsign));
	ASSERT_NE(left, nullptr);
	EXPECT_EQ(left->get_desc(), road_sign_kind) << "the road keeps its own sign";
	EXPECT_EQ(surface(3, 3)->get_objlist().get_top(), 2) << "the road and its sign";
}

TEST_F(WayRemovalTest, RemovingAnOverheadLineInATunnelRestoresTheTunnelsLimit)
{
	const tunnel_desc_t *bore = descs.tunnel("rail tunnel", track_wt, 90);
	const koord3d pos = surface(3, 3)->get_pos();
	world->access(koord(3, 3))->kartenboden_setzen(new tunnelboden_t(pos, slope_t::rising_north));
	weg_t *rail = build(3, 3, track, ribi_t::northsouth, player);
	auto *portal = new tunnel_t(pos, player, bore);
	surface(3, 3)->obj_add(portal);
	// The track must already be there, as this call lowers its limit from 160 to the tunnel's 90.
	portal->finish_rd();
	ASSERT_EQ(rail->get_max_speed(), 90);
	wayobj_t::extend_wayobj(pos, player, ribi_t::northsouth, descs.way_obj("slow catenary", track_wt, 60), false);
	EXPECT_EQ(rail->get_max_speed(), 60);
	EXPECT_TRUE(rail->is_electrified());
	// Deleting the object directly, without clearing the way, shows that the line's own removal
	// resets the track. It has to find the tunnel's limit again, not merely the track's.
	delete surface(3, 3)->suche_obj(obj_t::wayobj);
	EXPECT_FALSE(rail->is_electrified());
	EXPECT_EQ(rail->get_max_speed(), 90) << "the tunnel's, not the track's 160";
}

TEST_F(WayRemovalTest, TheFirstWayOfAGroundPaysForClearingItsScenery)
{
	groundobj_desc_t rock;
	text_desc_t name, author;
	name.text = "rock";
	// The descriptor is put together by hand from locals, its name and author being child nodes.
	// All of them must outlive the scenery object placed below.
	rock.children = {&name, &author};
	rock.price = 250;
	rock.seasons = 1;
	groundobj_t::register_desc(&rock);
	groundobj_t::successfully_loaded();
	surface(4, 4)->obj_add(new groundobj_t(surface(4, 4)->get_pos(), &rock));
	weg_t *w = weg_t::alloc(road_wt);
	w->set_desc(road);
	// The return value is the cost of clearing the ground, here the rock's price of 250.
	EXPECT_EQ(surface(4, 4)->neuen_weg_bauen(w, ribi_t::northsouth, player), 250);
	EXPECT_EQ(surface(4, 4)->suche_obj(obj_t::groundobj), nullptr);
	weg_t *second = weg_t::alloc(track_wt);
	second->set_desc(track);
	EXPECT_EQ(surface(4, 4)->neuen_weg_bauen(second, ribi_t::eastwest, player), 0) << "a second way clears nothing";
	// The world goes before the registry is cleared, and both while the rock descriptor is still
	// in scope, so that no object or registry entry is left pointing at a dead local.
	world.reset();
	groundobj_t::reset();
}

} // namespace
