// The registries of goods, vehicles, skins and sounds, fed with descriptors made in code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/sound_desc.h"
#include "sound/sound.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velskin.h"
#include "velversion.h"
#include "velware.h"

using testing::ElementsAre;

namespace {

/// Owns descriptors made for a test.
class desc_store_t {
public:
	// The name lives in a text descriptor of its own, set as child 0; child 1 stays null. The
	// store owns both, so the pointers are good as long as the store lives.
	template <class desc_t>
	desc_t *make(const std::string &name)
	{
		auto *desc = keep(std::make_unique<desc_t>());
		auto *text = keep(std::make_unique<text_desc_t>());
		text->text = name;
		desc->children = {text, nullptr};
		return desc;
	}

	goods_desc_t *goods(const std::string &name, uint8 catg = 0, uint16 value = 100)
	{
		goods_desc_t *desc = make<goods_desc_t>(name);
		desc->catg = catg;
		desc->value = value;
		return desc;
	}

	// Defaults for a road vehicle without power, capacity or freight, so that a test names just
	// the fields it is about. Designated initializers must keep the order of the members.
	struct vehicle_t {
		waytype_t wt = road_wt;
		uint16 capacity = 0;
		uint32 power = 0;
		sint32 speed = 100;
		sint32 price = 1000;
		uint16 running_cost = 10;
		uint32 weight = 10000;
		// Dates count months: 1900 * 12 is the first month of 1900, and 2999 * 12 = 35988 still
		// fits 16 bits.
		uint16 intro = 1900 * 12, retire = 2999 * 12;
		uint8 engine = vehicle_desc_t::diesel;
		const goods_desc_t *freight = nullptr;
		std::vector<const vehicle_desc_t *> leaders = {}, trailers = {};
	};

	// Puts the freight at child 2 and, from FIRST_COUPLING on, the leaders and then the trailers.
	// prev and next tell where the one list ends and the other begins; as bytes they hold up to
	// 255 each.
	vehicle_desc_t *vehicle(const std::string &name, const vehicle_t &v)
	{
		vehicle_desc_t *desc = make<vehicle_desc_t>(name);
		desc->wtype = uint8(v.wt);
		desc->capacity = v.capacity;
		desc->power = v.power;
		desc->topspeed = v.speed;
		desc->price = v.price;
		desc->running_cost = v.running_cost;
		desc->weight = v.weight;
		desc->intro_date = v.intro;
		desc->retire_date = v.retire;
		desc->engine_type = v.engine;
		desc->prev = uint8(v.leaders.size());
		desc->next = uint8(v.trailers.size());
		desc->children.resize(vehicle_desc_t::FIRST_COUPLING);
		desc->children[2] = const_cast<goods_desc_t *>(v.freight);
		for (const auto *list : {&v.leaders, &v.trailers}) {
			for (const vehicle_desc_t *other : *list) {
				desc->children.push_back(const_cast<vehicle_desc_t *>(other));
			}
		}
		return desc;
	}

	skin_desc_t *skin(const std::string &name) { return make<skin_desc_t>(name); }

private:
	// Moving the unique_ptr into the list leaves the descriptor at its address, so the returned
	// pointer stays good when the list grows.
	template <class desc_t>
	desc_t *keep(std::unique_ptr<desc_t> desc)
	{
		desc_t *pointer = desc.get();
		descs.push_back(std::move(desc));
		return pointer;
	}

	std::vector<std::unique_ptr<obj_desc_t>> descs;
};

class RegistryTest : public testing::Test {
protected:
	// Runs before the member `store` is destroyed, so that no registry still points at a
	// descriptor about to be freed. The registries are static, and without the resets one test's
	// objects could show up in the next.
	~RegistryTest() override
	{
		goods_manager_t::reset();
		vehicle_builder_t::reset();
		skinverwaltung_t::reset();
		sound_desc_t::reset();
	}

	// The goods registry does not finish loading without these three. They get the store's
	// defaults, category 0 and value 100.
	void register_special_goods()
	{
		for (const char *name : {"Passagiere", "Post", "None"}) {
			goods_manager_t::register_desc(store.goods(name));
		}
	}

	desc_store_t store;
};

std::vector<std::string> goods_names()
{
	std::vector<std::string> names;
	for (const goods_desc_t *desc : goods_manager_t::goods) {
		names.push_back(desc->get_name());
	}
	return names;
}

} // namespace

using GoodsRegistry = RegistryTest;

// The special goods take places 0 to 2 although Wood and Coal are registered first. The others
// follow by name: Beer of category 2 stands before Coal and Wood of category 1.
TEST_F(GoodsRegistry, OrdersNumbersAndColoursTheGoods)
{
	goods_desc_t *wood = store.goods("Wood", 1), *coal = store.goods("Coal", 1), *beer = store.goods("Beer", 2);
	coal->color = 77;
	goods_manager_t::register_desc(wood);
	goods_manager_t::register_desc(coal);
	register_special_goods();
	goods_manager_t::register_desc(beer);
	ASSERT_TRUE(goods_manager_t::successfully_loaded());

	EXPECT_THAT(goods_names(), ElementsAre("Passagiere", "Post", "None", "Beer", "Coal", "Wood"));
	// From place 2 on, a good that was given no colour gets 8 * i + 4: 28 for Beer at 3, 44 for
	// Wood at 5. Coal keeps its 77.
	const uint8 colors[] = {212, 171, 20, 28, 77, 44};
	for (uint8 i = 0; i < goods_manager_t::get_count(); i++) {
		EXPECT_EQ(goods_manager_t::goods[i]->goods_index, i);
		EXPECT_EQ(goods_manager_t::goods[i]->color, colors[i]) << int(i);
		// None has an index but no entry in this table.
		EXPECT_EQ(ware_t::index_to_desc[i], i == 2 ? nullptr : goods_manager_t::goods[i]);
	}
	EXPECT_EQ(ware_t::index_to_desc[6], nullptr);
	EXPECT_EQ(goods_manager_t::none, goods_manager_t::goods[2]);
	EXPECT_EQ(goods_manager_t::get_info("Coal"), coal);
	EXPECT_EQ(goods_manager_t::get_info("Gold"), goods_manager_t::none);
}

TEST_F(GoodsRegistry, GivesCategoryIndicesInListOrder)
{
	register_special_goods();
	// In name order: Ale (5), Bricks (3), Cement (0), Dough (5).
	goods_desc_t *dough = store.goods("Dough", 5), *ale = store.goods("Ale", 5), *bricks = store.goods("Bricks", 3),
	             *cement = store.goods("Cement", 0);
	for (goods_desc_t *desc : {dough, ale, bricks, cement}) {
		goods_manager_t::register_desc(desc);
	}
	goods_manager_t::successfully_loaded();
	// Cement of category 0 gets index 3 ahead of the shared categories. Those take the next
	// indices in name order: Ale brings category 5 to index 4, Bricks brings 3 to index 5, and
	// Dough joins Ale at 4.
	const struct {
		const goods_desc_t *desc;
		uint8 catg_index;
	} cases[] = {{goods_manager_t::passengers, 0}, {goods_manager_t::mail, 1}, {goods_manager_t::none, 2}, {cement, 3},
	    {ale, 4}, {bricks, 5}, {dough, 4}};
	for (const auto &[desc, catg_index] : cases) {
		EXPECT_EQ(desc->catg_index, catg_index) << desc->get_name();
	}
	// The indices 0 to 5 are in use, so this is a count and not the highest index.
	EXPECT_EQ(goods_manager_t::max_catg_index, 6);
	// A category lookup gives the first good of the category in list order, Ale rather than Dough.
	// An unknown category falls back to passengers, an unknown index to none.
	EXPECT_EQ(goods_manager_t::get_info_catg(5), ale);
	EXPECT_EQ(goods_manager_t::get_info_catg(0), goods_manager_t::passengers);
	EXPECT_EQ(goods_manager_t::get_info_catg(9), goods_manager_t::passengers);
	EXPECT_EQ(goods_manager_t::get_info_catg_index(5), bricks);
	EXPECT_EQ(goods_manager_t::get_info_catg_index(40), goods_manager_t::none);
}

TEST_F(GoodsRegistry, TheLaterOfTwoGoodsWinsAndValuesScale)
{
	register_special_goods();
	goods_desc_t *first = store.goods("Coal", 1, 101), *second = store.goods("Coal", 1, 201);
	goods_manager_t::register_desc(first);
	goods_manager_t::register_desc(second);
	// Replacing a special good must also move its shortcut, here mail.
	goods_manager_t::register_desc(store.goods("Post", 0, 7));
	goods_manager_t::successfully_loaded();
	EXPECT_THAT(goods_names(), ElementsAre("Passagiere", "Post", "None", "Coal"));
	EXPECT_EQ(goods_manager_t::get_info("Coal"), second);
	EXPECT_EQ(goods_manager_t::mail->value, 7);

	// Values scale by thousandths and round down: 201 * 500 / 1000 = 100.5 gives 100, and 201 *
	// 1500 / 1000 = 301.5 gives 301.
	const struct {
		sint32 multiplier;
		uint16 value;
	} cases[] = {{500, 100}, {1000, 201}, {1500, 301}};
	for (const auto &[multiplier, value] : cases) {
		goods_manager_t::set_multiplier(multiplier);
		EXPECT_EQ(second->scaled_value, value) << multiplier;
	}
}

TEST_F(GoodsRegistry, TakesAtMost254Goods)
{
	const auto load = [this](int extra) {
		register_special_goods();
		for (int i = 0; i < extra; i++) {
			goods_manager_t::register_desc(store.goods("Goods" + std::to_string(1000 + i)));
		}
		goods_manager_t::successfully_loaded();
	};
	// With the three special goods, 251 more make 254, the most allowed; 252 make 255 and end in a
	// fatal error.
	load(251);
	EXPECT_EQ(goods_manager_t::get_count(), 254);
	goods_manager_t::reset();
	EXPECT_FATAL(load(252), "Too many different goods 254>255");
}

TEST_F(GoodsRegistry, NeedsTheThreeSpecialGoods)
{
	goods_manager_t::register_desc(store.goods("Passagiere"));
	goods_manager_t::register_desc(store.goods("None"));
	EXPECT_FATAL(goods_manager_t::successfully_loaded(), "good-object Post not found");
}

using VehicleRegistry = RegistryTest;

namespace {

std::vector<std::string> names_in(waytype_t wt, vehicle_builder_t::sort_mode_t mode)
{
	std::vector<std::string> names;
	for (const vehicle_desc_t *desc : vehicle_builder_t::get_info(wt, mode)) {
		names.push_back(desc->get_name());
	}
	return names;
}

} // namespace

TEST_F(VehicleRegistry, SortsEveryListByItsMode)
{
	// The goods come before the vehicles, which take goods_manager_t::mail as freight and are
	// sorted by freight category.
	register_special_goods();
	goods_desc_t *coal = store.goods("Coal", 1);
	goods_manager_t::register_desc(coal);
	goods_manager_t::successfully_loaded();
	const goods_desc_t *mail = goods_manager_t::mail;
	using vb = vehicle_builder_t;
	for (auto [name, v] : std::initializer_list<std::pair<const char *, desc_store_t::vehicle_t>>{
	         {"MailBig", {.capacity = 20, .running_cost = 60, .freight = mail}},
	         {"MailSmall", {.capacity = 10, .running_cost = 100, .freight = mail}},
	         {"Coaler", {.capacity = 40, .running_cost = 100, .freight = coal}},
	         {"Loco", {.power = 500, .speed = 80, .weight = 50000}},
	         {"Dummy", {.speed = 90, .weight = 20000}},
	         {"Ship", {.wt = water_wt, .power = 100}},
	         {"Plane", {.wt = air_wt, .power = 100}},
	     }) {
		vehicle_builder_t::register_desc(store.vehicle(name, v));
	}
	ASSERT_TRUE(vehicle_builder_t::successfully_loaded());

	// Vehicles that a mode finds equal stand in the order of sb_freight: by weight, MailSmall,
	// MailBig and Coaler share the default 10000, then come Dummy with 20000 and Loco with 50000.
	// Cost per unit is 100 / 40 = 2.5 for Coaler, 60 / 20 = 3 for MailBig and 100 / 10 = 10 for
	// MailSmall.
	const struct {
		vb::sort_mode_t mode;
		std::vector<std::string> order;
	} cases[] = {
	    // Freight category first, then capacity; without capacity and power, Dummy counts as engine type 0.
	    {vb::sb_freight, {"Dummy", "Loco", "MailSmall", "MailBig", "Coaler"}},
	    {vb::sb_capacity, {"Dummy", "Loco", "MailSmall", "MailBig", "Coaler"}},
	    {vb::sb_name, {"Coaler", "Dummy", "Loco", "MailBig", "MailSmall"}},
	    // 40 at 100 is cheaper per unit than 20 at 60; without capacity a vehicle is the dearest.
	    {vb::sb_cost_per_unit, {"Coaler", "MailBig", "MailSmall", "Dummy", "Loco"}},
	    // Without power a vehicle counts as the strongest.
	    {vb::sb_power, {"Loco", "Dummy", "MailSmall", "MailBig", "Coaler"}},
	    {vb::sb_weight, {"MailSmall", "MailBig", "Coaler", "Dummy", "Loco"}},
	};
	for (const auto &[mode, order] : cases) {
		EXPECT_EQ(names_in(road_wt, mode), order) << vb::vehicle_sort_by[mode];
	}
	EXPECT_EQ(names_in(water_wt, vb::sb_freight), std::vector<std::string>{"Ship"});
	EXPECT_EQ(names_in(invalid_wt, vb::sb_freight), std::vector<std::string>{"Plane"}) << "air shares list 0";
	EXPECT_EQ(names_in(air_wt, vb::sb_freight), std::vector<std::string>{"Plane"});
	// The table of names is shifted, so a type's name is found at its number plus one.
	EXPECT_STREQ(vb::engine_type_names[vehicle_desc_t::electric + 1], "electric");
}

// Both the lookup by name and the sorted list must drop the first vehicle, or Bus would be listed
// twice.
TEST_F(VehicleRegistry, ALaterVehicleReplacesOneOfTheSameName)
{
	vehicle_desc_t *first = store.vehicle("Bus", {.power = 100});
	vehicle_desc_t *second = store.vehicle("Bus", {.power = 200});
	vehicle_builder_t::register_desc(first);
	vehicle_builder_t::register_desc(second);
	vehicle_builder_t::successfully_loaded();
	EXPECT_EQ(vehicle_builder_t::get_info("Bus"), second);
	EXPECT_EQ(names_in(road_wt, vehicle_builder_t::sb_price), std::vector<std::string>{"Bus"});
	EXPECT_EQ(vehicle_builder_t::get_info("Tram"), nullptr);
}

// The month lies in 1950, so Future, introduced in 2000, is not found by the searches. The sixth
// argument of vehikel_search() decides whether electric engines count.
TEST_F(VehicleRegistry, SearchesLeaveOutElectricEngines)
{
	register_special_goods();
	goods_manager_t::successfully_loaded();
	const uint16 month = 1950 * 12;
	const vehicle_desc_t *steam =
	    store.vehicle("Steam", {.wt = track_wt, .power = 800, .speed = 90, .engine = vehicle_desc_t::steam});
	const vehicle_desc_t *electric =
	    store.vehicle("Electric", {.wt = track_wt, .power = 4000, .speed = 160, .engine = vehicle_desc_t::electric});
	const vehicle_desc_t *future =
	    store.vehicle("Future", {.wt = track_wt, .power = 9000, .speed = 300, .intro = 2000 * 12});
	// A list of leaders restricts what may stand before a vehicle: the coach can follow steam or
	// electric, but not future.
	const vehicle_desc_t *coach = store.vehicle("Coach",
	    {.wt = track_wt, .capacity = 40, .freight = goods_manager_t::passengers, .leaders = {steam, electric}});
	for (const vehicle_desc_t *desc : {steam, electric, future, coach}) {
		vehicle_builder_t::register_desc(desc);
	}
	vehicle_builder_t::successfully_loaded();

	setvelrand(7, 0);
	// Steam reaches only 90 where 100 is asked for, and is still chosen when no other engine is
	// left. With electric engines allowed, the faster and stronger one wins.
	EXPECT_EQ(vehicle_builder_t::vehikel_search(track_wt, month, 100, 100, nullptr, false, true), steam);
	EXPECT_EQ(vehicle_builder_t::vehikel_search(track_wt, month, 100, 100, nullptr, true, true), electric);
	EXPECT_EQ(vehicle_builder_t::vehikel_search(track_wt, month, 0, 100, nullptr, true, true), nullptr);
	EXPECT_EQ(
	    vehicle_builder_t::vehikel_search(track_wt, month, 0, 100, goods_manager_t::passengers, true, true), coach);
	EXPECT_EQ(
	    vehicle_builder_t::get_best_matching(track_wt, month, 100, 100, 100, nullptr, true, nullptr, false), steam);
	EXPECT_EQ(vehicle_builder_t::get_best_matching(
	              track_wt, month, 0, 0, 100, goods_manager_t::passengers, true, steam, true),
	    coach);
	EXPECT_EQ(vehicle_builder_t::get_best_matching(
	              track_wt, month, 0, 0, 100, goods_manager_t::passengers, true, future, true),
	    nullptr)
	    << "the coach cannot follow this engine";

	// The third argument turns on the introduction dates: with it Electric's 160 is the fastest in
	// 1950, without it Future's 300. Month 0 also lets Future count, and a way type without
	// vehicles gives 0.
	EXPECT_EQ(vehicle_builder_t::get_fastest_vehicle_speed(track_wt, month, true, false), 160);
	EXPECT_EQ(vehicle_builder_t::get_fastest_vehicle_speed(track_wt, month, false, false), 300);
	EXPECT_EQ(vehicle_builder_t::get_fastest_vehicle_speed(track_wt, 0, true, false), 300);
	EXPECT_EQ(vehicle_builder_t::get_fastest_vehicle_speed(road_wt, month, true, false), 0);
}

using SpeedBonus = RegistryTest;

// A line holds pairs of year and speed. Between two years the speed changes evenly: road in 1945
// is 60 + (100 - 60) * 15 / 30 = 80. Before the first year and after the last, the nearest entry
// holds.
TEST_F(SpeedBonus, InterpolatesBetweenTheYearsOfTheTable)
{
	const temp_dir_t folder;
	// Track has three numbers, so its last year lacks a speed and the line is reported.
	folder.write("config/speedbonus.tab",
	    "road=1930,60,1960,100\ntrack=1900,80,1950\nair=1900,444\nnarrowgauge_track=1900,33\n");
	const log_capture_t log;
	ASSERT_TRUE(vehicle_builder_t::speedbonus_init(folder.path()));
	EXPECT_THAT(log.text(), testing::HasSubstr("Ill formed line in speedbonus.tab"));
	// Month 0 passes over the table: air gives 350 there but 444 in 1950. Overhead lines go by the
	// air line, and ignore_wt by the one for narrowgauge_track. Water and maglev have no line and
	// no vehicles, which leaves 35 and 200.
	const struct {
		sint32 month;
		waytype_t wt;
		sint32 speed;
	} cases[] = {{1945 * 12, road_wt, 80}, {1920 * 12, road_wt, 60}, {1960 * 12, road_wt, 100},
	    {1990 * 12, road_wt, 100}, {1940 * 12, track_wt, 80}, {2000 * 12, track_wt, 80}, {0, road_wt, 60},
	    {0, air_wt, 350}, {0, overheadlines_wt, 350}, {0, ignore_wt, 60}, {1950 * 12, air_wt, 444},
	    {1950 * 12, overheadlines_wt, 444}, {1950 * 12, ignore_wt, 33}, {1950 * 12, water_wt, 35},
	    {1950 * 12, maglev_wt, 200}};
	for (const auto &[month, wt, speed] : cases) {
		EXPECT_EQ(vehicle_builder_t::get_speedbonus(month, wt), speed) << month << " " << int(wt);
	}
	EXPECT_FALSE(vehicle_builder_t::speedbonus_init(folder.path("missing/")));
}

// No table may be loaded here. In 1945 both engines are on offer, giving (40 + 100) / 2 = 70: a
// plain average, as weighting by power would give more than 78. Trailer has no power and is left
// out, and water without any vehicle falls back to 35.
TEST_F(SpeedBonus, WithoutATableAveragesTheEnginesOfTheTime)
{
	vehicle_builder_t::register_desc(store.vehicle("Old", {.power = 50, .speed = 40, .retire = 1950 * 12}));
	vehicle_builder_t::register_desc(store.vehicle("New", {.power = 90, .speed = 100, .intro = 1940 * 12}));
	vehicle_builder_t::register_desc(store.vehicle("Trailer", {.speed = 300}));
	vehicle_builder_t::successfully_loaded();
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1930 * 12, road_wt), 40);
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1945 * 12, road_wt), 70);
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1955 * 12, road_wt), 100);
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1955 * 12, water_wt), 35);
}

// rdwr_speedbonus() both saves and loads, depending on how the file was opened. The flat table
// read in between shows that the 80 for 1945 comes from the saved game and not from a table still
// in memory.
TEST_F(SpeedBonus, ASavedGameRestoresItsOwnTables)
{
	const temp_dir_t folder;
	folder.write("config/speedbonus.tab", "road=1930,60,1960,100\n");
	ASSERT_TRUE(vehicle_builder_t::speedbonus_init(folder.path()));
	const std::string file = folder.path("bonus.sve");
	{
		loadsave_t saving;
		ASSERT_TRUE(saving.wr_open(file.c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		vehicle_builder_t::rdwr_speedbonus(&saving);
		// The file has to be closed before it is opened again for reading below.
		EXPECT_EQ(saving.close(), nullptr);
	}
	folder.write("config/speedbonus.tab", "road=1900,10\n");
	ASSERT_TRUE(vehicle_builder_t::speedbonus_init(folder.path()));
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1945 * 12, road_wt), 10);
	loadsave_t loading;
	ASSERT_TRUE(loading.rd_open(file.c_str()));
	vehicle_builder_t::rdwr_speedbonus(&loading);
	EXPECT_EQ(vehicle_builder_t::get_speedbonus(1945 * 12, road_wt), 80);
}

using SkinRegistry = RegistryTest;

TEST_F(SkinRegistry, KeepsSkinsBySlotAndExtrasLatestFirst)
{
	using sv = skinverwaltung_t;
	// `slot` is the address of the registry's own pointer, so it is read after the registration;
	// null means that no slot is checked. The unknown name is refused for symbols but accepted for
	// misc, and a type out of range is refused even with a known name.
	const struct {
		sv::skintyp_t type;
		const char *name;
		bool accepted;
		const skin_desc_t *const *slot;
	} cases[] = {{sv::menu, "Gadget", true, &sv::gadget}, {sv::cursor, "Marked", true, &sv::belegtzeiger},
	    {sv::symbol, "BigLogo", true, &sv::biglogosymbol}, {sv::cursor, "Mouse", true, &sv::mouse_cursor},
	    {sv::symbol, "NoSuchSymbol", false, nullptr}, {sv::misc, "NoSuchThing", true, nullptr},
	    {sv::misc, "Sidewalk", true, &sv::fussweg}, {sv::nothing, "Smoke", true, nullptr},
	    {sv::skintyp_t(5), "Gadget", false, nullptr}};
	for (const auto &[type, name, accepted, slot] : cases) {
		const skin_desc_t *skin = store.skin(name);
		EXPECT_EQ(sv::register_desc(type, skin), accepted) << name;
		if (slot) {
			EXPECT_EQ(*slot, skin) << name;
		}
	}
	const skin_desc_t *icon1 = store.skin("Icon1"), *icon12 = store.skin("Icon12");
	sv::register_desc(sv::menu, icon1);
	sv::register_desc(sv::menu, icon12);
	// The number is how many characters are compared. With 5, both names match and the later one
	// wins; 6 takes in the end of the string, which rules out Icon12.
	EXPECT_EQ(sv::get_extra("Icon1", 5), icon12);
	EXPECT_EQ(sv::get_extra("Icon1", 6), icon1);
	EXPECT_EQ(sv::get_extra("Other", 5), nullptr);

	// A theme overrides the pak set.
	const skin_desc_t *theme_gadget = store.skin("Gadget");
	sv::register_desc(sv::menu, theme_gadget);
	EXPECT_EQ(sv::gadget, theme_gadget);

	sv::reset();
	EXPECT_EQ(sv::gadget, nullptr);
	EXPECT_EQ(sv::biglogosymbol, nullptr);
	EXPECT_EQ(sv::get_extra("Icon1", 5), nullptr);
}

TEST_F(SkinRegistry, ChecksTheRequiredSkinsOfEachKind)
{
	using sv = skinverwaltung_t;
	for (const char *name : {"Construction", "Sidewalk"}) {
		sv::register_desc(sv::misc, store.skin(name));
	}
	EXPECT_TRUE(sv::successfully_loaded(sv::misc));
	EXPECT_EQ(sv::tunnel_texture, sv::fussweg) << "the sidewalk stands in for the tunnel texture";
	EXPECT_TRUE(sv::successfully_loaded(sv::nothing));
	EXPECT_FALSE(sv::successfully_loaded(sv::skintyp_t(5)));

	// Roundbutton is held back, and the error then names it. What was registered before stays, so
	// adding that one skin is enough.
	for (const char *name : {"Checkbutton", "Posbutton", "Scrollbar", "Divider", "Editfield", "Listbox", "Back",
	         "Gadget", "GeneralTools", "SimpleTools", "DialogeTools", "BarTools"}) {
		sv::register_desc(sv::menu, store.skin(name));
	}
	EXPECT_FATAL(sv::successfully_loaded(sv::menu), "menu-object Roundbutton not found");
	sv::register_desc(sv::menu, store.skin("Roundbutton"));
	EXPECT_TRUE(sv::successfully_loaded(sv::menu)) << "the button may be missing";
}

namespace {

/// A sound folder of the pak set "pak/" in a program folder, with short WAV files.
class SoundRegistry : public RegistryTest {
protected:
	// The members below are set before this body runs: the old paths are saved before they are
	// overwritten, and the dummy audio driver is chosen before dr_init_sound(). Without a device
	// the tests skip themselves.
	SoundRegistry()
	{
		std::snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", folder.path().c_str());
		env_t::objfilename = "pak/";
		if (!dr_init_sound()) {
			sound_available = false;
		}
	}
	// Puts the paths back while `folder` still exists; the base class resets the registries
	// afterwards.
	~SoundRegistry() override
	{
		std::snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", saved_program_dir.c_str());
		env_t::objfilename = saved_objfilename;
	}

	// `name` is relative to the sound folder, so "../outside.wav" ends up in pak/.
	void write_wave(const std::string &name)
	{
		// 8 bits, mono, 8000 Hz, 4 samples.
		std::string wave = "RIFF";
		const auto add32 = [&](uint32 v) { wave.append({char(v), char(v >> 8), char(v >> 16), char(v >> 24)}); };
		const auto add16 = [&](uint16 v) { wave.append({char(v), char(v >> 8)}); };
		// A RIFF size counts what follows it: 36 bytes of headers and 4 of samples.
		add32(36 + 4);
		wave += "WAVEfmt ";
		add32(16);
		add16(1);
		add16(1);
		add32(8000);
		add32(8000);
		add16(1);
		add16(8);
		wave += "data";
		add32(4);
		// The length is given because the last sample is a zero byte, which would otherwise end
		// the string early.
		wave.append("\x80\xff\x80\x00", 4);
		folder.write("pak/sound/" + name, wave);
	}

	scoped_env_t audio_driver{"SDL_AUDIODRIVER", "dummy"};
	const std::string saved_program_dir = env_t::program_dir;
	const std::string saved_objfilename = env_t::objfilename;
	temp_dir_t folder;
	bool sound_available = true;
};

} // namespace

TEST_F(SoundRegistry, LoadsEachSampleOnceAndFillsTheSlots)
{
	if (!sound_available) {
		GTEST_SKIP() << "no audio device";
	}
	for (const char *name : {"click.wav", "horn.wav", "beaches.wav", "temperate.wav"}) {
		write_wave(name);
	}
	folder.write("pak/sound/sound.tab", "sound[0]=click.wav\nsound[3]=  \t\nsound[9]= horn.wav\nsound[4]=gone.wav\n");
	// A mark that shows whether the blank entry leaves the slot alone; NO_SOUND could also come
	// from a failed load.
	sound_desc_t::compatible_sound_id[3] = 77;
	const log_capture_t log;
	sound_desc_t::init();

	const sint16 click = sound_desc_t::compatible_sound_id[0];
	EXPECT_NE(click, NO_SOUND);
	EXPECT_NE(sound_desc_t::compatible_sound_id[9], NO_SOUND);
	EXPECT_NE(sound_desc_t::compatible_sound_id[9], click);
	EXPECT_EQ(sound_desc_t::compatible_sound_id[3], 77) << "a blank value leaves the slot";
	EXPECT_EQ(sound_desc_t::compatible_sound_id[4], NO_SOUND);
	// These slots are not in sound.tab; they are filled from fixed file names such as beaches.wav
	// and hold NO_SOUND if the file is missing.
	EXPECT_NE(sound_desc_t::beach_sound, NO_SOUND);
	EXPECT_EQ(sound_desc_t::forest_sound, NO_SOUND);
	EXPECT_NE(sound_desc_t::climate_sounds[temperate_climate], NO_SOUND);
	EXPECT_EQ(sound_desc_t::climate_sounds[arctic_climate], NO_SOUND);
	EXPECT_EQ(sound_desc_t::get_sound_id("click.wav"), click) << "loaded once";
	EXPECT_THAT(log.text(), testing::HasSubstr("successfully retrieved sound click.wav internal id"));
	EXPECT_THAT(log.text(), testing::HasSubstr("sound \"gone.wav\" not found"));
	EXPECT_EQ(sound_desc_t::get_sound_id(""), NO_SOUND);
	EXPECT_EQ(sound_desc_t::get_sound_id(nullptr), NO_SOUND);

	// A missing sample is tried again on the next request.
	EXPECT_EQ(sound_desc_t::get_sound_id("late.wav"), NO_SOUND);
	write_wave("late.wav");
	EXPECT_NE(sound_desc_t::get_sound_id("late.wav"), NO_SOUND);

	// A name from a pak file reads nothing outside the sound folder; a folder inside it is fine.
	write_wave("../outside.wav");
	write_wave("sub/inside.wav");
	write_wave("..inside.wav");
	const std::string absolute = folder.path("pak/sound/click.wav");
	// The first file exists, so its refusal cannot be mistaken for a missing file. The next two
	// climb out through a subfolder, with either kind of slash. The full path is refused even
	// though it leads into the sound folder.
	const std::string outside[] = {"../outside.wav", "sub/../../outside.wav", "sub\\..\\..\\outside.wav", absolute};
	for (const std::string &name : outside) {
		EXPECT_EQ(sound_desc_t::get_sound_id(name.c_str()), NO_SOUND) << name;
		EXPECT_THAT(log.text(), testing::HasSubstr("sound \"" + name + "\" is not in the sound folder")) << name;
	}
	EXPECT_NE(sound_desc_t::get_sound_id("sub/inside.wav"), NO_SOUND);
	EXPECT_NE(sound_desc_t::get_sound_id("..inside.wav"), NO_SOUND) << "a name may begin with dots";
}

// Pak sounds may use the slots 0 to 8, though sound.tab can also fill 9. The sample is loaded even
// when the slot is refused, so sound_id is set in all four cases.
TEST_F(SoundRegistry, PakSoundsFillTheSlotsUpToEight)
{
	if (!sound_available) {
		GTEST_SKIP() << "no audio device";
	}
	write_wave("bell.wav");
	sound_desc_t::init();
	const struct {
		sint16 slot;
		bool registered;
	} cases[] = {{0, true}, {8, true}, {9, false}, {-1, false}};
	for (const auto &[slot, registered] : cases) {
		sound_desc_t *desc = store.make<sound_desc_t>("bell.wav");
		desc->nr = slot;
		EXPECT_EQ(sound_desc_t::register_desc(desc), registered) << slot;
		EXPECT_NE(desc->sound_id, NO_SOUND) << slot;
		// Keeps -1 from being used as an index.
		if (registered) {
			EXPECT_EQ(sound_desc_t::compatible_sound_id[slot], desc->sound_id);
		}
	}
	// Slot 1 is allowed, so the refusal comes from the missing sample, and the slot stays empty.
	sound_desc_t *missing = store.make<sound_desc_t>("nothing.wav");
	missing->nr = 1;
	EXPECT_FALSE(sound_desc_t::register_desc(missing));
	EXPECT_EQ(sound_desc_t::compatible_sound_id[1], NO_SOUND);
}
