// Damaged files are refused as a whole, and what is accepted is safe to use.
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "descriptor/pak_fixtures.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"

namespace {

// Takes the node by value, so a fixture shared by several cases stays as it was. at() throws for a
// child that does not exist instead of adding one.
pak_node_t with_child(pak_node_t node, size_t index, pak_node_t child)
{
	node.children.at(index) = std::move(child);
	return node;
}

pak_node_t without_last_child(pak_node_t node)
{
	node.children.pop_back();
	return node;
}

// Wraps the text node in one more obj_root per step, so nested(200) is 200 roots deep around a
// single leaf.
pak_node_t nested(int depth)
{
	return depth == 0 ? text_node("") : pak_node_t(obj_root, {}, {nested(depth - 1)});
}

// Taken before and after a read; equal pairs mean that a refused file left neither an image nor an
// object entry behind.
std::tuple<image_id, uint32> count_registered()
{
	return {get_image_count(), pakset_info_t::info.get_count()};
}

// Most results are dropped, because the point is that following the pointers does not crash. The
// tile at size - 1 in both directions is the last one of its layout.
void use_building(const building_desc_t &building)
{
	building.get_cursor().get_image_id(1);
	for (uint8 layout = 0; layout < building.layouts; layout++) {
		const koord size = building.get_size(layout);
		const building_tile_desc_t *tile = building.get_tile(layout, size.x - 1, size.y - 1);
		EXPECT_EQ(tile->building, &building);
		tile->get_offset();
		tile->get_foreground(tile->phases, tile->seasons);
	}
}

/// Follows the children of the objects of this name.
void use_objects(const char *name)
{
	// The lookups do not exclude each other: a name found in several registries is followed in
	// each of them.
	if (const vehicle_desc_t *vehicle = vehicle_builder_t::get_info(name)) {
		vehicle->get_image_id(7, vehicle->get_freight_type());
		vehicle->can_lead(vehicle->get_trailer(0));
		vehicle->can_follow(vehicle);
	}
	if (const way_desc_t *way = way_builder_t::get_desc(name)) {
		way->get_images(way_images_t::diagonal, true, true).get_image_id(0);
	}
	if (const bridge_desc_t *bridge = bridge_builder_t::get_desc(name)) {
		bridge->get_images(true, true).get_image_id(bridge->get_end(0, 0, 8));
	}
	if (const tunnel_desc_t *tunnel = tunnel_builder_t::get_desc(name)) {
		tunnel->get_finance_waytype();
	}
	if (const building_desc_t *building = hausbauer_t::get_desc(name)) {
		use_building(*building);
	}
	if (const factory_desc_t *factory = factory_builder_t::get_desc(name)) {
		use_building(*factory->get_building());
	}
}

// Lists a node before its children, so the root is always nodes[0]. The pointers reach into the
// children vectors and hold only until one of those is changed.
void collect_nodes(pak_node_t &node, std::vector<pak_node_t *> &nodes)
{
	nodes.push_back(&node);
	for (pak_node_t &child : node.children) {
		collect_nodes(child, nodes);
	}
}

/// Changes a node but keeps the tree well-formed, as most changes of single bytes do not.
void mutate_tree(pak_node_t &root, std::mt19937 &random)
{
	std::vector<pak_node_t *> nodes;
	collect_nodes(root, nodes);
	// Leaves out index 0, so the root is never picked. The tree needs at least one child, or the
	// modulo would be by zero.
	const auto pick = [&]() -> pak_node_t & { return *nodes[1 + random() % (nodes.size() - 1)]; };
	pak_node_t &node = pick();
	const uint8 bytes[] = {0, 1, 2, 0x7F, 0x80, 0xFF, static_cast<uint8>(random())};
	const pak_node_t references[] = {no_child(), xref_node(obj_vehicle, "any", true),
	    xref_node(obj_good, "Coal", false), xref_node(obj_smoke, "Steam", false), pak_node_t(obj_skin)};
	// Five of the eight draws change the structure; 5, 6 and 7 fall to the default and change one
	// byte of data.
	switch (random() % 8) {
	case 0:
		// The explicit copy is needed because the picked node may lie below the one being
		// replaced, whose old children go away in the assignment.
		node = pak_node_t(pick());
		break;
	case 1:
		node = references[random() % std::size(references)];
		break;
	case 2:
		node.children.insert(node.children.begin() + random() % (node.children.size() + 1), pak_node_t(pick()));
		break;
	case 3:
		// The start may equal the number of children, which erases nothing, while 0 erases them
		// all.
		node.children.erase(node.children.begin() + random() % (node.children.size() + 1), node.children.end());
		break;
	case 4:
		node.type = pick().type;
		break;
	default:
		if (!node.data.empty()) {
			const size_t position = random() % node.data.size();
			node.data[position] = bytes[random() % std::size(bytes)];
		}
	}
}

// The remainder of the seed by 4 chooses the damage: seed 6 gives two tree changes, seed 8 gives
// none and flips one bit of the encoded file instead. The generator starts from the seed too, so a
// reported seed is enough to repeat a mutant.
std::string make_mutant(pak_node_t root, uint32 seed)
{
	std::mt19937 random(seed);
	for (uint32 changes = seed % 4; changes > 0; changes--) {
		mutate_tree(root, random);
	}
	std::string content = encode_pak(root);
	if (seed % 4 == 0) {
		const size_t position = random() % content.size();
		content[position] ^= 1 << random() % 8;
	}
	return content;
}

/// Returns the wait status of a process that loads the file and uses its objects.
int load_in_child(const std::string &path, const std::string &error_path)
{
	// Output still buffered here would be copied into the child by fork() and written a second
	// time by its own flush.
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0 && freopen(error_path.c_str(), "w", stderr)) {
		const auto before = count_registered();
		// Only a refused file has to leave the counts alone; an accepted one may add to them.
		if (!obj_reader_t::read_file(path.c_str())) {
			EXPECT_EQ(count_registered(), before);
		}
		obj_reader_t::finish_loading();
		pakset_info_t::calculate_checksum();
		for (const auto &entry : pakset_info_t::info) {
			// The keys begin with three letters for the kind of object, as in "FACMine", and the
			// name follows them.
			use_objects(entry.key.c_str() + 3);
		}
		fflush(nullptr);
		// Ends the child without running exit handlers or the rest of the test program. _Exit()
		// need not flush, hence the explicit flush before it. The exit code is 1 if an expectation
		// failed in the child.
		std::_Exit(testing::Test::HasFailure());
	}
	// Stays -1 if waitpid() fails, which cannot be mistaken for a clean exit with 0.
	int status = -1;
	waitpid(child, &status, 0);
	return status;
}

} // namespace

ISOLATED_TEST(DamagedPak, IsRefusedAsAWhole)
{
	const pak_node_t factory = factory_node("Mine", "Post", "None");
	const pak_node_t house = building_node("House", building_desc_t::residential, {2, 1});
	// Common start of the three image cases below; each appends its own faulty tail.
	const std::string image = "0:4=0 4:2=2 6:1=3 7:2=1 9:1=1 ";
	const std::pair<const char *, pak_node_t> cases[] = {
	    {"text without end", pak_node_t(obj_text, "Coal")},
	    {"short reference", pak_node_t(obj_xref, "GOO")},
	    {"short data", object_node(obj_vehicle, "Van", "0:2=0x8008 2:4=1")},
	    {"no version", object_node(obj_roadsign, "Sign", "")},
	    {"newer bridge",
	        pak_node_t(obj_bridge, "\x0A\x80" + bridge_node("", 0, 0).data, bridge_node("", 0, 0).children)},
	    {"run past the data", pak_node_t(obj_image, layout(image + "10:2=0 12:2=2 14:2=1"))},
	    {"run past the width", pak_node_t(obj_image, layout(image + "10:2=2 12:2=1 14:2=1 16:2=0"))},
	    {"missing line", pak_node_t(obj_image, layout(image + "7:2=2 10:2=0 12:2=1 14:2=1 16:2=0"))},
	    {"huge old image", pak_node_t(obj_image, layout("0:4=0x01000100 4:4=0xFF00FFFF 8:4=0"))},
	    {"missing image", without_last_child(image_list_node(line_images(2)))},
	    {"missing list", without_last_child(image_array_node({image_list_node({})}))},
	    {"no name", with_child(goods_node("Coal"), 0, line_image(1))},
	    {"bridge without cursor", without_last_child(bridge_node("Bridge", 1, 1))},
	    {"missing coupling", without_last_child(vehicle_node("Van", {"any"}))},
	    {"missing tile", without_last_child(house)},
	    {"stray tile", with_child(house, 2, pak_node_t(obj_tile, layout("0:2=0x8001 2:1=1 4:2=2")))},
	    {"no size", building_node("House", building_desc_t::residential, {0, 1})},
	    {"no layouts", building_node("House", building_desc_t::residential, {1, 1}, 0)},
	    {"factory without building", with_child(factory, 0, no_child())},
	    {"factory in a house", with_child(factory, 0, house)},
	    {"wrong supplier", with_child(factory, 2, factory.children[3])},
	    {"missing product", without_last_child(factory)},
	    {"missing field class", pak_node_t(obj_ffield, layout("0:2=0x8002 2:4=0 6:2=0 8:2=1"))},
	    {"outside without image", named_node(obj_ground, "Outside")},
	    {"endless nesting", nested(200)},
	};
	load_minimal_pakset();
	const auto before = count_registered();
	for (const auto &[name, node] : cases) {
		SCOPED_TRACE(name);
		const log_capture_t log;
		// The damaged node comes last, behind a good, an image and a reference, so the refusal
		// must also undo what was readable before it.
		EXPECT_FALSE(read_objects({goods_node("Wood"), line_image(99), xref_node(obj_good, "Gone", true), node}));
		EXPECT_THAT(log.text(), testing::ContainsRegex("ERROR: .*test.pak' is damaged"));
	}
	EXPECT_EQ(count_registered(), before);
	EXPECT_TRUE(obj_reader_t::finish_loading());
	// Every refused file carried "Wood"; a fourth entry would mean that one of them got through.
	EXPECT_EQ(goods_manager_t::goods.get_count(), 3u);
}

ISOLATED_TEST(DamagedPak, EveryTruncationIsRefused)
{
	const temp_dir_t folder;
	const std::string content = encode_pak(pak_node_t(obj_root, {}, every_kind_of_object()));
	const auto before = count_registered();
	// Runs from the empty file to the one that lacks only its last byte.
	for (size_t size = 0; size < content.size(); size++) {
		ASSERT_FALSE(obj_reader_t::read_file(folder.write("cut.pak", content.substr(0, size)).c_str())) << size;
	}
	EXPECT_EQ(count_registered(), before);
	// The uncut content loads, so the cut alone was the reason for the refusals.
	EXPECT_TRUE(read_content(content));
}

/// Set VELU_PAK_MUTANTS for a longer run.
ISOLATED_TEST(DamagedPak, NoMutationCrashes)
{
	const char *wanted = getenv("VELU_PAK_MUTANTS");
	// The default of 400 seeds gives 100 mutants for each remainder by 4.
	const uint32 mutants = wanted ? atoi(wanted) : 400;
	// A mutant may also end in one of these deliberate fatal errors, which leaves a status other
	// than 0.
	const auto orderly_end =
	    testing::ContainsRegex("FATAL ERROR: .*(version|must have size 0|cannot resolve|No road|own input|3x3)");
	const temp_dir_t folder;
	const pak_node_t root(obj_root, {}, every_kind_of_object());
	// Loaded once in the parent; each forked child inherits it and cannot change it for the next
	// seed.
	load_minimal_pakset();
	for (uint32 seed = 0; seed < mutants; seed++) {
		const int status = load_in_child(folder.write("mutant.pak", make_mutant(root, seed)), folder.path("errors"));
		const std::string errors = read_file(folder.path("errors"));
		ASSERT_TRUE(status == 0 || testing::Value(errors, orderly_end)) << "seed " << seed << "\n" << errors;
	}
}
