// What the loaded descriptors and their registries answer.
#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/settings.h"
#include "descriptor/pak_fixtures.h"
#include "network/pakset_info.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "obj/wolke.h"
#include "utils/velstring.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;
using enum building_desc_t::btype;

namespace {

// Empty slots are kept as "null", so the expected lists also show where a registry holds a gap.
std::vector<std::string> names_of(const auto &descs)
{
	std::vector<std::string> names;
	for (const auto *desc : descs) {
		names.push_back(desc ? desc->get_name() : "null");
	}
	return names;
}

/// Gives every child from 2 on, but the cursor, an image whose colour is the number of the child.
pak_node_t with_numbered_lists(pak_node_t node, size_t children, size_t cursor)
{
	// Shortens or pads the node to exactly this many children. Children 0 and 1 keep their
	// content.
	node.children.resize(children, no_child());
	for (size_t i = 2; i < children; i++) {
		node.children[i] = i == cursor ? skin_node(obj_cursor, "Thing", {}) : image_list_node({line_image(i)});
	}
	return node;
}

const building_desc_t &load_building(pak_node_t node)
{
	// The name must be copied before the node is moved into the list below.
	const std::string name = node.children[0].data;
	EXPECT_TRUE(read_objects({std::move(node)}));
	return *hausbauer_t::get_desc(name.c_str());
}

} // namespace

ISOLATED_TEST(Registries, HoldEveryKindOfObject)
{
	load_with_pakset(every_kind_of_object());
	// The tunnel refers to its way by name. Comparing pointers shows that it got the registered
	// way itself, and its finance waytype agrees with that of the way.
	EXPECT_EQ(tunnel_builder_t::get_desc("Tunnel")->get_way_desc(), way_builder_t::get_desc("Tram"));
	EXPECT_EQ(tunnel_builder_t::get_desc("Tunnel")->get_finance_waytype(), tram_wt);
	EXPECT_EQ(way_builder_t::get_desc("Tram")->get_finance_waytype(), tram_wt);
	EXPECT_STREQ(wayobj_t::default_oberleitung->get_name(), "Wire");
	EXPECT_STREQ(roadsign_t::default_signal->get_author_text(), "Author");
	EXPECT_THAT(names_of(baum_t::tree_list), ElementsAre("Oak", "null"));
	EXPECT_THAT(names_of(groundobj_t::groundobj_typen), ElementsAre("Rock"));
	EXPECT_THAT(names_of(movingobj_t::movingobj_typen), ElementsAre("Duck"));
	EXPECT_THAT(names_of(wolke_t::all_clouds), ElementsAre("Steam"));
	EXPECT_NE(private_car_t::table.get("Car")->get_image_id(0), IMG_EMPTY);
	EXPECT_NE(pedestrian_t::table.get("Walker")->get_image_id(0), IMG_EMPTY);
	EXPECT_EQ(hausbauer_t::largest_city_building_area, 2);
	EXPECT_FALSE(bridge_builder_t::get_desc(nullptr));
}

ISOLATED_TEST(Goods, AreNumberedByNameAndGroupedByCategory)
{
	load_with_pakset({goods_node("Wood", 3), goods_node("Coal", 5), goods_node("Beer", 5), goods_node("Zinc", 0),
	    goods_node("Post")});
	// The first three goods have fixed places, and the rest follow by name whatever the load order
	// was. The additional "Post" does not appear twice.
	EXPECT_THAT(
	    names_of(goods_manager_t::goods), ElementsAre("Passagiere", "Post", "None", "Beer", "Coal", "Wood", "Zinc"));
	std::vector<int> categories, colors;
	for (const goods_desc_t *goods : goods_manager_t::goods) {
		// One colour is added per round, so the size of the list is the position of the current
		// good.
		EXPECT_EQ(goods->goods_index, colors.size());
		categories.push_back(goods->catg_index);
		colors.push_back(goods->color);
	}
	// The indices are not the stored categories. 0 to 2 belong to the fixed goods, and Zinc with
	// category 0 gets 3. Beer and Coal share category 5 and therefore index 4, and Wood with
	// category 3 gets 5.
	EXPECT_THAT(categories, ElementsAre(0, 1, 2, 4, 4, 5, 3));
	// From "None" on, the colours rise by 8 with each position: 20, 28, 36 and so on.
	EXPECT_THAT(colors, ElementsAre(212, 171, 20, 28, 36, 44, 52));
	// One more than the highest index in use, so it serves as a count.
	EXPECT_EQ(goods_manager_t::max_catg_index, 6);
	EXPECT_EQ(goods_manager_t::goods[1], goods_manager_t::mail);
	// An unknown name gives the good "None" and not a null pointer.
	EXPECT_EQ(goods_manager_t::get_info("Gold"), goods_manager_t::none);
	EXPECT_STREQ(goods_manager_t::get_info("Wood")->get_catg_name(), "CATEGORY_03");
	EXPECT_STREQ(goods_manager_t::get_info("Zinc")->get_catg_name(), "special freight");
}

ISOLATED_TEST(GoodsDeathTest, AreLimitedTo254)
{
	// The numbers 3 to 253 make 251 goods, which together with the three fixed ones are 254. One
	// more is fatal, while the last line of the test shows that 254 still load.
	for (int i = 3; i < 254; i++) {
		read_objects({goods_node(std::to_string(i))});
	}
	EXPECT_FATAL(load_with_pakset({goods_node("One more")}), "Too many different goods 254>255");
	load_with_pakset({});
}

// Each vehicle answers from its own lists only. The car may lead the engine as far as the car is
// concerned, yet the engine refuses to follow the car, so a coupling is allowed only if both sides
// agree.
ISOLATED_TEST(Vehicles, CoupleByTheirLists)
{
	load_with_pakset({vehicle_node("Engine", {""}, {"", "Tender"}), vehicle_node("Tender", {"Engine"}, {"any"}),
	    vehicle_node("Car")});
	const vehicle_desc_t *engine = vehicle_builder_t::get_info("Engine");
	const vehicle_desc_t *tender = vehicle_builder_t::get_info("Tender");
	const vehicle_desc_t *car = vehicle_builder_t::get_info("Car");
	EXPECT_TRUE(engine->can_follow(nullptr) && engine->can_lead(nullptr) && engine->can_lead(tender));
	EXPECT_FALSE(engine->can_follow(car) || engine->can_lead(car));
	EXPECT_TRUE(tender->can_follow(engine) && tender->can_lead(car));
	// The tender names only "Engine" as its predecessor, so it cannot stand at the head.
	EXPECT_FALSE(tender->can_follow(nullptr));
	EXPECT_TRUE(car->can_follow(nullptr) && car->can_lead(engine));
}

// The colour of an image tells which list and which entry was chosen.
ISOLATED_TEST(Vehicles, ChooseTheirImageByDirectionAndLoad)
{
	pak_node_t loaded = vehicle_node("Loaded");
	loaded.children[5] = image_list_node(line_images(8, 10));
	pak_node_t by_goods = vehicle_node("ByGoods", {""}, {}, "30:1=2");
	// The array holds a list for the first direction only, with colours 20 and 21 for the two
	// goods added below. Other directions have to fall back to the plain list.
	by_goods.children[5] = image_array_node({image_list_node(line_images(2, 20))});
	by_goods.add_child(xref_node(obj_good, "Passagiere", true)).add_child(xref_node(obj_good, "Post", true));
	load_with_pakset({vehicle_node("Plain"), loaded, by_goods, skin_node(obj_menu, "Palette", line_images(30, 0))});

	const goods_desc_t *mail = goods_manager_t::mail;
	// The plain list has the colours 1 to 4, so direction 7 wraps to entry 3 and colour 4.
	// "Loaded" has eight images from 10 on, so direction 5 with mail gives 15 and without goods
	// gives 2. "ByGoods" gives 21 for mail, 20 for a good it does not list, and 2 for direction 1,
	// which has no list by goods.
	const std::tuple<const char *, uint8, const goods_desc_t *, int> cases[] = {{"Plain", 1, nullptr, 2},
	    {"Plain", 7, mail, 4}, {"Loaded", 5, nullptr, 2}, {"Loaded", 5, mail, 15}, {"ByGoods", 0, mail, 21},
	    {"ByGoods", 4, goods_manager_t::none, 20}, {"ByGoods", 1, mail, 2}, {"ByGoods", 0, nullptr, 1}};
	for (const auto &[name, direction, goods, color] : cases) {
		// The palette holds colours 0 to 29 in order, so its index is the colour. The comparison
		// works because equal images share one id.
		EXPECT_EQ(vehicle_builder_t::get_info(name)->get_image_id(direction, goods),
		    skinverwaltung_t::get_extra("Palette", 7)->get_image_id(color))
		    << name << " " << color;
	}
}

// With these slots, 0 and 16 both lead to slot 0 and its 200, and 5 leads to 7. 17 is above the
// slots and is kept, as is -1.
ISOLATED_TEST(Vehicles, MapOldSoundNumbersThroughTheSlots)
{
	sound_desc_t::compatible_sound_id[0] = 200;
	sound_desc_t::compatible_sound_id[5] = 7;
	for (const auto &[stored, id] :
	    {std::pair("0", 200), {"16", 200}, {"5", 7}, {"17", 17}, {"-1", -1}, {"254 31:1=1 32:1=65", -1}}) {
		// The stored text is joined to the field, so the last case also sets the bytes at 31 and
		// 32. Each round loads "Van" again and replaces the one before.
		ASSERT_TRUE(read_objects({vehicle_node("Van", {}, {}, std::string("25:1=") + stored)}));
		EXPECT_EQ(vehicle_builder_t::get_info("Van")->sound, id) << stored;
	}
}

// The position of a list among the children depends on the version and on the byte at 25, which
// tells whether front images have lists of their own beside the snow ones. The numbered colours
// show which child was taken, and -1 means that there is no list.
ISOLATED_TEST(Ways, FindTheirImageLists)
{
	const std::string fields = "2:4=0 6:4=0 10:4=0 14:4=0 18:4=0 22:2=1 24:1=0 ";
	// The slope lists: back, back with snow, front, front with snow.
	const std::pair<const char *, std::vector<int>> cases[] = {{"0:2=4 25:1=0", {3, 3, -1, -1}},
	    {"0:2=4 25:1=1", {3, 7, -1, -1}}, {"0:2=5 25:1=0", {3, 3, 7, 7}}, {"0:2=5 25:1=1", {3, 7, 10, 13}}};
	for (const auto &[version, children] : cases) {
		SCOPED_TRACE(version);
		pak_node_t node = with_numbered_lists(object_node(obj_way, "Way", fields + version), 15, 5);
		// Child 7 is the only list with more than one image, and its first colour is still 7.
		node.children[7] = image_list_node(line_images(5, 7));
		ASSERT_TRUE(read_objects({node}));
		const way_desc_t *way = way_builder_t::get_desc("Way");
		for (int i = 0; i < 4; i++) {
			// Bit 0 of i asks for snow and bit 1 for the front: i = 2 is the front without snow.
			EXPECT_EQ(color_at(way->get_images(way_images_t::slope, i & 1, i & 2)), children[i]);
		}
		// The five images count only where child 7 is the front slope list. Where it is the snow
		// list of the back, the way has no double slopes.
		EXPECT_EQ(way->has_double_slopes(), children[2] == 7);
	}
}

// The search takes the fastest way that does not exceed the wanted speed, or the slowest one if
// all are faster.
ISOLATED_TEST(Ways, AreSearchedBySpeedAndDate)
{
	pak_node_t modern = way_node("Modern", maglev_wt, 500);
	// Overwrites two 16-bit dates, counted in months as year * 12: 24000 is the start of the year
	// 2000.
	modern.data.replace(18, 4, layout("0:2=24000 2:2=25000"));
	pak_node_t hidden = way_node("Hidden", maglev_wt, 150);
	// Without its last child the way is loaded but not offered: a wish for 199 finds "Slow" with
	// 100 and not "Hidden" with 150.
	hidden.children.pop_back();
	ASSERT_TRUE(read_objects({way_node("Slow", maglev_wt, 100), way_node("Fast", maglev_wt, 200), modern, hidden,
	    way_node("High", maglev_wt, 140, type_elevated), way_node("Tram", tram_wt, 60)}));

	// Time 0 means no limit by date. In 1940 "Modern" is not yet there, so 999 gives "Fast"; in
	// month 24000 it is the only one left, so even 1 gives "Modern". Month 1 lies before all of
	// them, and the search still returns a way.
	const std::tuple<sint32, uint16, systemtype_t, const char *> cases[] = {{1, 0, type_flat, "Slow"},
	    {199, 0, type_flat, "Slow"}, {199, 0, type_all, "High"}, {999, 0, type_flat, "Modern"},
	    {999, 1940 * 12, type_flat, "Fast"}, {1, 24000, type_flat, "Modern"}, {200, 1, type_flat, "Fast"}};
	for (const auto &[speed, time, system_type, name] : cases) {
		EXPECT_STREQ(way_builder_t::weg_search(maglev_wt, speed, time, system_type)->get_name(), name);
	}
	EXPECT_STREQ(way_builder_t::weg_search(tram_wt, 1, 0, type_flat)->get_name(), "Tram");
	// The month of introduction is included, and the month of retirement is not.
	EXPECT_TRUE(way_builder_t::get_desc("Slow", 1930 * 12));
	EXPECT_FALSE(way_builder_t::get_desc("Slow", 1930 * 12 - 1));
	EXPECT_FALSE(way_builder_t::get_desc("Slow", 1960 * 12));
}

// "Low" has only the 12 basic images, while "High" has 22 and so also those for double slopes.
ISOLATED_TEST(Bridges, ChooseTheImagesOfTheirEnds)
{
	ASSERT_TRUE(read_objects({bridge_node("Low", 12, 12), bridge_node("High", 22, 0), bridge_node("Front", 12, 22)}));
	const bridge_desc_t &low = *bridge_builder_t::get_desc("Low");
	const bridge_desc_t &high = *bridge_builder_t::get_desc("High");
	const bridge_desc_t &front = *bridge_builder_t::get_desc("Front");
	// Slope, then start, double start, ramp and double ramp. Slopes 8, 24, 56 and 72 are twice 4,
	// 12, 28 and 36, and for them the double image is the single one plus 12: slope 8 starts with
	// 2 or 14. Flat ground and other slopes have no image, hence -1.
	const std::array<int, 5> rows[] = {{4, 2, 2, 7, 7}, {8, 2, 14, 7, 19}, {12, 5, 5, 8, 8}, {24, 5, 17, 8, 20},
	    {28, 4, 4, 9, 9}, {36, 3, 3, 6, 6}, {56, 4, 16, 9, 21}, {72, 3, 15, 6, 18}, {0, -1, -1, -1, -1},
	    {13, -1, -1, -1, -1}};
	for (const auto &[slope, start, double_start, ramp, double_ramp] : rows) {
		// get_end() picks between start and ramp by its arguments: a slope in the second place
		// gives the start, and one in the third gives the ramp.
		EXPECT_THAT(
		    std::tuple(low.get_start(slope), high.get_end(4, slope, 0), low.get_ramp(slope), high.get_end(0, 0, slope)),
		    FieldsAre(start, double_start, ramp, double_ramp));
		// With 12 images in one list and 22 in the other, the start comes from the single column
		// but the ramp from the double one.
		EXPECT_THAT(std::tuple(front.get_start(slope), front.get_ramp(slope)), FieldsAre(start, double_ramp));
	}
	EXPECT_TRUE(front.has_double_start());
	// Height 2 uses images 12 and 13 only if the bridge has them: "Low" falls back to 0, its image
	// for height 1.
	EXPECT_THAT(
	    std::tuple(high.get_straight(ribi_t::south, 2), high.get_straight(ribi_t::east, 2),
	        high.get_straight(ribi_t::east, 1), low.get_straight(ribi_t::north, 2), low.get_pillar(ribi_t::west)),
	    FieldsAre(12, 13, 1, 0, 11));
	// A global switch that affects all bridges, so it is changed last. Slope 8 now gives the
	// single images 2 and 7 instead of 14 and 19.
	ground_desc_t::double_grounds = false;
	EXPECT_THAT(std::tuple(high.get_start(8), high.get_ramp(8)), FieldsAre(2, 7));
}

// The bridge is found as "Thing", the name of its cursor, since the node has none of its own.
ISOLATED_TEST(Bridges, OfOldVersionsHaveNoNameChild)
{
	pak_node_t node = with_numbered_lists(bridge_node("", 0, 0), 7, 4);
	node.data = layout("0:2=0x8007 21:1=1");
	// Drops the two leading text children. The lists keep their colours, so the first is still 2
	// and the last 6, although both have moved forward by two.
	node.children.erase(node.children.begin(), node.children.begin() + 2);
	ASSERT_TRUE(read_objects({node}));
	EXPECT_EQ(color_at(bridge_builder_t::get_desc("Thing")->get_images(false, false)), 2);
	EXPECT_EQ(color_at(bridge_builder_t::get_desc("Thing")->get_images(true, true)), 6);
}

// A tunnel node with nothing but a name gets its values from that name: "RoadTunnel" becomes a
// road tunnel for 120, and a name that tells nothing becomes a track tunnel for 280.
ISOLATED_TEST(Tunnels, WithoutDataAreConvertedByName)
{
	ASSERT_TRUE(read_objects({named_node(obj_tunnel, "RoadTunnel"), named_node(obj_tunnel, "Other")}));
	for (const auto &[name, waytype, speed] : {std::tuple("RoadTunnel", road_wt, 120), {"Other", track_wt, 280}}) {
		const tunnel_desc_t &tunnel = *tunnel_builder_t::get_desc(name);
		EXPECT_THAT(std::tuple(tunnel.get_finance_waytype(), tunnel.topspeed, tunnel.price, tunnel.maintenance),
		    FieldsAre(waytype, speed, 200000, 500));
	}
	// Single and double slopes of one direction share a portal, as 4 and 8 share 1. All other
	// slopes must give -1.
	const std::map<int, int> portals = {{36, 0}, {72, 0}, {4, 1}, {8, 1}, {12, 2}, {24, 2}, {28, 3}, {56, 3}};
	for (int slope = 0; slope <= slope_t::max_number; slope++) {
		EXPECT_EQ(tunnel_desc_t::slope_indices[slope], portals.contains(slope) ? portals.at(slope) : -1);
	}
}

// Both waytype orders lead to the same list: "C" is stored the other way round, and the lookups
// name the waytypes in the opposite order to "B" and "Last".
ISOLATED_TEST(Crossings, AreListedFastestFirst)
{
	const auto crossing = [](const char *name, int waytype1, int waytype2, int speed1, int speed2) {
		return object_node(obj_crossing, name,
		    format_string("0:2=0x8001 2:1=%d 3:1=%d 4:2=%d 6:2=%d 16:1=-1", waytype1, waytype2, speed1, speed2));
	};
	// The second "A" replaces the first. With 90 and 90 it would lead the list, but with 10 and 90
	// it comes last. "B" and "C" have equal speeds and are ordered by name, although "C" was read
	// first.
	ASSERT_TRUE(read_objects({crossing("A", 1, 2, 90, 90), crossing("C", 2, 1, 50, 80), crossing("B", 1, 2, 50, 80),
	    crossing("D", 1, 2, 50, 90), crossing("A", 1, 2, 10, 90), crossing("Unusable", 1, 2, 0, 90),
	    crossing("Air", 1, 16, 50, 50), crossing("Last", 8, 7, 50, 50)}));
	EXPECT_THAT(names_of(*crossing_logic_t::get_crossings(track_wt, road_wt)), ElementsAre("D", "B", "C", "A"));
	EXPECT_THAT(names_of(*crossing_logic_t::get_crossings(tram_wt, narrowgauge_wt)), ElementsAre("Last"));
	// A crossing with a speed of 0 is still registered with the pakset, but it is not in the list
	// of usable crossings.
	EXPECT_TRUE(pakset_info_t::info.get("CRSUnusable"));
}

TEST(Signs, TellSimpleSignalsFromOthers)
{
	roadsign_desc_t sign;
	for (int bit = 0; bit < 9; bit++) {
		// 0x008 is always set and one further bit is tried at a time. 0x152 holds the bits 1, 4, 6
		// and 8, each of which is enough to make the sign no simple signal. For bit 3 the flag
		// stands alone.
		sign.flags = 0x008 | 1 << bit;
		EXPECT_EQ(sign.is_simple_signal(), !(0x152 & 1 << bit)) << bit;
	}
}

// The old types 4 and 6 are converted by name, and the single-letter names show that the other
// types are converted by number alone.
ISOLATED_TEST(Buildings, OfOldKindsAreConverted)
{
	struct case_t {
		const char *name;
		int stored_type, stored_enables;
		int type, extra_data, enables;
	};
	// Names count by their ending: "OldBusStop" is converted and "BusStops" is not. "BigAirDepot"
	// also matches by its ending, but "BigTrainDepot" does not, as rail depots need the exact
	// name. An extra_data of 99 is the value from the fixture, left untouched, and the bit 0x80 is
	// gone from every result.
	const case_t cases[] = {{"OldBusStop", 6, 0x80, 34, 1, 1}, {"BusStops", 6, 0x80, 6, 99, 0},
	    {"CarStop", 6, 0x80, 34, 1, 4}, {"TrainStop", 6, 0x80, 34, 2, 5}, {"ShipStop", 6, 0x80, 11, 3, 5},
	    {"ChannelStop", 6, 0x80, 34, 3, 5}, {"PostOffice", 6, 0x80, 35, 0, 2}, {"StationBlg", 6, 0x80, 35, 0, 5},
	    {"BigAirDepot", 6, 0, 33, 16, 0}, {"BigTrainDepot", 6, 0, 6, 99, 0}, {"TrainDepot", 6, 0, 33, 2, 0},
	    {"TramDepot", 6, 0, 33, 7, 0}, {"MonorailDepot", 6, 0, 33, 5, 0}, {"CarDepot", 6, 0, 33, 1, 0},
	    {"ShipDepot", 6, 0, 33, 3, 0}, {"Oelbohrinsel", 4, 0, 4, 99, 7}, {"fish_swarm", 4, 0, 4, 99, 4},
	    {"a", 8, 1, 34, 2, 1}, {"b", 11, 1, 11, 3, 1}, {"c", 15, 1, 34, 0, 1}, {"d", 16, 1, 35, 2, 1},
	    {"e", 22, 1, 35, 5, 1}, {"f", 32, 1, 35, 0, 1}, {"g", 33, 1, 33, 99, 1}};
	for (const case_t &c : cases) {
		const building_desc_t &desc =
		    load_building(building_node(c.name, c.stored_type, {1, 1}, 1, format_string("17:1=%d", c.stored_enables)));
		EXPECT_THAT(std::tuple(desc.type, desc.extra_data, desc.enables, desc.allow_underground),
		    FieldsAre(c.type, c.extra_data, c.enables, c.type == station ? 2 : 0))
		    << c.name;
	}
}

// The cursor is stored behind the tiles of all stored layouts, so its place depends on the stored
// number. It must still be found after that number is reduced.
ISOLATED_TEST(Buildings, KeepTheirCursorWhenLayoutsAreCut)
{
	// Stations go down to 2 or 8 layouts and depots to 4, while a residential building keeps its
	// 16.
	for (const auto &[type, stored, kept] :
	    {std::tuple(station, 3, 2), {station, 12, 8}, {depot, 12, 4}, {residential, 16, 16}}) {
		const building_desc_t &desc =
		    load_building(building_node("Hall", type, {1, 1}, stored).add_child(skin_node(obj_cursor, "Icon", {})));
		EXPECT_EQ(desc.layouts, kept);
		EXPECT_EQ(desc.flags, 1u | building_desc_t::FLAG_HAS_CURSOR);
		EXPECT_STREQ(desc.get_cursor().get_name(), "Icon");
	}
}

ISOLATED_TEST(BuildingsDeathTest, FindTheirTiles)
{
	const building_desc_t &hall = load_building(building_node("Hall", monument, {3, 2}, 4));
	// Layout 5 of 4 wraps to 1. Odd layouts swap the sides, so the 3 by 2 hall is 2 wide and 3
	// high there: skip the 6 tiles of layout 0, then two rows of 2, then one tile.
	const building_tile_desc_t *tile = hall.get_tile(5, 1, 2);
	EXPECT_EQ(tile->index, 6 + 2 * 2 + 1);
	EXPECT_EQ(tile->get_layout(), 1);
	EXPECT_EQ(tile->get_offset(), koord(1, 2));
	// The same position is outside in layout 0, where the hall is only 2 high.
	EXPECT_FATAL(hall.get_tile(0, 1, 2), "invalid request for l=0, x=1, y=2 on building Hall \\(l=4, x=3, y=2\\)");

	// With 8 stored layouts, 5 needs no wrapping. The square building below maps 7 to layout 0, so
	// its index is just x.
	EXPECT_EQ(load_building(building_node("Stop", station, {1, 1}, 8)).get_tile(5, 0, 0)->index, 5);
	EXPECT_EQ(load_building(building_node("Square", monument, {2, 2})).get_tile(7, 1, 0)->index, 1);
	// An oblong building reduces layout 3 to 1 and not to 0, and that layout does not exist here.
	EXPECT_FATAL(load_building(building_node("Long", monument, {2, 1})).get_tile(3, 0, 0), "invalid request for l=1");
}

TEST(Buildings, TakeTheirCostsFromTheSettings)
{
	settings_t settings;
	// Each setting gets its own value from -1 to -11, so a price shows which one was used. Costs
	// are negative and prices positive.
	sint64 cost = 0;
	for (sint64 *field : {&settings.cost_multiply_headquarter, &settings.cost_multiply_dock, &settings.cost_depot_road,
	         &settings.cost_depot_rail, &settings.cost_depot_ship, &settings.cost_depot_air,
	         &settings.cost_multiply_post, &settings.cost_multiply_roadstop, &settings.cost_multiply_station,
	         &settings.cost_multiply_airterminal, &settings.cost_multiply_remove_haus}) {
		*field = --cost;
	}
	settings.maintenance_building = 7;
	// Depots cost the plain amount, as 3 for the road depot. Everything else is multiplied by the
	// level of 100, so a dock at -2 gives 200. Stations without a way type and extensions use the
	// setting for post.
	const std::tuple<building_desc_t::btype, waytype_t, sint64> cases[] = {{headquarter, road_wt, 100},
	    {flat_harbour, road_wt, 200}, {depot, road_wt, 3}, {depot, tram_wt, 4}, {depot, water_wt, 5},
	    {depot, air_wt, 6}, {depot, ignore_wt, 0}, {station, ignore_wt, 700}, {station, road_wt, 800},
	    {station, maglev_wt, 900}, {station, water_wt, 200}, {station, air_wt, 1000}, {station_extension, road_wt, 700},
	    {townhall, road_wt, 1100}};
	building_desc_t desc;
	desc.level = 100;
	for (const auto &[type, waytype, price] : cases) {
		desc.type = type;
		desc.extra_data = waytype;
		EXPECT_EQ(desc.get_price(settings), price) << type << " " << waytype;
	}
	EXPECT_EQ(desc.get_maintenance(settings), 700);
	// Values of the building's own go before the settings and are not multiplied by the level.
	desc.price = 12;
	desc.maintenance = 13;
	EXPECT_THAT(std::tuple(desc.get_price(settings), desc.get_maintenance(settings)), FieldsAre(12, 13));
}

// The factory is read first and registers its building under its own name. The later monument with
// the same name must neither replace it nor enter the pakset info.
ISOLATED_TEST(Factories, KeepTheirBuildingAgainstOtherKinds)
{
	const log_capture_t log;
	load_with_pakset({factory_node("Mine", "Post", "None"), building_node("Mine", monument)});
	EXPECT_EQ(hausbauer_t::get_desc("Mine"), factory_builder_t::get_desc("Mine")->get_building());
	EXPECT_FALSE(pakset_info_t::info.get("BUIMine"));
	EXPECT_THAT(log.text(),
	    HasSubstr("Object Mine could not be registered since it would overlay an existing factory building!"));
}

TEST(Factories, WhoseGoodsWereNotLoadedAreLeftOut)
{
	// A reference that need not resolve leaves the slot without goods, which no chain or storage can use.
	for (const auto &[input, output, complaint] : {std::tuple("Gone", "None", "an input"), {"Post", "Gone", "an output"}}) {
		// Each case needs empty registries of its own, or a "Mine" from the round before could be
		// found. "Farm" shows that only the factory concerned is dropped, not the whole file.
		run_isolated([&] {
			const log_capture_t log;
			load_with_pakset({factory_node("Mine", input, output), factory_node("Farm", "Post", "None")});
			EXPECT_FALSE(factory_builder_t::get_desc("Mine")) << complaint;
			EXPECT_FALSE(pakset_info_t::info.get("FACMine")) << complaint;
			EXPECT_TRUE(factory_builder_t::get_desc("Farm")) << complaint;
			EXPECT_TRUE(pakset_info_t::info.get("FACFarm")) << complaint;
			EXPECT_THAT(log.text(), HasSubstr(std::string("Factory Mine has ") + complaint + " without goods!"));
			EXPECT_THAT(log.text(), HasSubstr("Factory Mine is left out of the game: its goods were not loaded"));
		});
	}
}

// The ending of the name decides, and "Power Plant" needs something before it. "Kohlekraftwerke"
// fails because of its last letter.
ISOLATED_TEST(Factories, AreCompletedAtRegistration)
{
	for (const auto &[name, is_plant] : {std::pair("Coal Power Plant", true), {"Power Plant", false},
	         {"Gaskraftwerk", true}, {"Kohlekraftwerke", false}}) {
		pak_node_t node = factory_node(name, "Post", "None");
		// A version field of 0 makes the node one of the old format, in which the flag for
		// electricity is derived from the name.
		node.data.replace(0, 2, layout("0:2=0"));
		ASSERT_TRUE(read_objects({node}));
		EXPECT_EQ(factory_builder_t::get_desc(name)->is_electricity_producer(), is_plant) << name;
		// The stored 20 is multiplied by the 2 tiles of the building.
		EXPECT_EQ(factory_builder_t::get_desc(name)->productivity, 20 * 2) << "old factories count per tile";
	}
}

// The names at the end are reached through several references, from factory to field group, field
// class and images, so each of them must have been resolved.
ISOLATED_TEST(Factories, ReachTheirFieldsAndSmoke)
{
	load_with_pakset(every_kind_of_object());
	for (const auto &[name, storage, weight] : {std::tuple("Mine", 17, 18u), {"Farm", 0, 1000u}}) {
		const factory_desc_t &factory = *factory_builder_t::get_desc(name);
		const field_class_desc_t &field = *factory.get_field_group()->get_field_class(0);
		// Both factories share snow_image and production but differ in storage and weight: 17 and
		// 18 for "Mine", 0 and 1000 for "Farm".
		EXPECT_THAT(std::tuple(field.snow_image, field.production, field.storage_capacity), FieldsAre(1, 16, storage));
		EXPECT_EQ(factory.get_field_group()->field_class_indices.get_sum_weight(), weight);
		EXPECT_STREQ(field.get_images()->get_name(), "Wheat");
		EXPECT_STREQ(factory.get_smoke()->get_images()->get_name(), "Steam");
	}
}
