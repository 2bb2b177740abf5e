// Names longer than a saved game can hold are cut when the pak set loads, each to a name of its own that a lookup by
// the whole name finds, so every game that uses them loads again.
#include <filesystem>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/pak_fixtures.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/tree_desc.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "support/flat_world.h"
#include "velversion.h"
#include "velworld.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../long_names/";

pak_node_t tree_node(std::string_view name)
{
	return object_node(obj_tree, name, "0:2=0x8002 2:2=0x17E 4:1=6 5:1=2", {image_array_node({image_list_node(line_images(1))})});
}

const baum_t *tree_on(const karte_t &world, koord k)
{
	const grund_t *gr = world.lookup_surface(k);
	return gr ? static_cast<const baum_t *>(gr->suche_obj(obj_t::baum)) : nullptr;
}

} // namespace

ISOLATED_TEST(LongNames, StayApartAreFoundByTheWholeNameAndTheGameLoadsAgain)
{
	// 84 characters of three bytes each: a cut must not split one.
	std::string wide;
	for (int i = 0; i < 84; i++) {
		wide += "\xE2\x82\xAC";
	}
	// Two trees alike in their first 200 bytes, which a plain cut would make one.
	const std::string tree_name(252, 't'), twin_name = std::string(200, 't') + "twin",
	                                       van_name = "Van " + std::string(200, 'v');
	const log_capture_t log(log_t::LEVEL_WARNING);
	// The default pak set, whose grounds a world needs, and the objects with the long names.
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(read_objects(
	    {tree_node(tree_name), tree_node(twin_name), tree_node(wide), vehicle_node(van_name, {""}, {van_name})}));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	EXPECT_THAT(log.text(), HasSubstr("is longer than 127 bytes and was cut to '"));
	EXPECT_THAT(log.text(), Not(HasSubstr("object tree::t"))) << "no tree replaces another";

	const tree_desc_t *tree = baum_t::find_tree(tree_name.c_str());
	const tree_desc_t *twin = baum_t::find_tree(twin_name.c_str());
	const tree_desc_t *wide_tree = baum_t::find_tree(wide.c_str());
	ASSERT_NE(tree, nullptr);
	ASSERT_NE(twin, nullptr);
	ASSERT_NE(wide_tree, nullptr);
	EXPECT_NE(tree, twin) << "each object of the pak set stays";
	for (const tree_desc_t *desc : {tree, twin, wide_tree}) {
		const std::string name = desc->get_name();
		EXPECT_LE(name.size(), 127u) << name;
		EXPECT_EQ(baum_t::find_tree(name.c_str()), desc) << "and the cut name finds it: " << name;
	}
	EXPECT_EQ(std::string(tree->get_name()).substr(0, 100), tree_name.substr(0, 100)) << "the name begins as it did";
	const std::string wide_cut = wide_tree->get_name();
	EXPECT_EQ(wide_cut.substr(0, 117), wide.substr(0, 117)) << "cut before the character that would not fit whole";
	EXPECT_EQ(wide_cut[117], '#');
	const vehicle_desc_t *van = vehicle_builder_t::get_info(van_name.c_str());
	ASSERT_NE(van, nullptr);
	EXPECT_EQ(van->get_trailer(0), van) << "a reference by the whole name finds the cut one";

	std::filesystem::create_directories(FOLDER);
	const std::string path = FOLDER + "trees.sve";
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		ASSERT_TRUE(baum_t::plant_tree_on_coordinate(koord(2, 3), tree, false, false));
		ASSERT_TRUE(baum_t::plant_tree_on_coordinate(koord(4, 5), wide_tree, false, false));
		ASSERT_TRUE(baum_t::plant_tree_on_coordinate(koord(6, 6), twin, false, false));
		ASSERT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true));
	}
	karte_t copy;
	ASSERT_TRUE(copy.load(path.c_str()));
	const std::pair<koord, const tree_desc_t *> planted[] = {{koord(2, 3), tree}, {koord(4, 5), wide_tree},
	    {koord(6, 6), twin}};
	for (const auto &[k, desc] : planted) {
		ASSERT_NE(tree_on(copy, k), nullptr) << k.get_str();
		EXPECT_EQ(tree_on(copy, k)->get_desc(), desc) << k.get_str();
	}
	destroy_all_win(true);
}
