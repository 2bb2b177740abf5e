/*
 * Builds pak objects as node trees in memory, writes them out as a minimal pak set, and loads the
 * build's default pak set for tests that need real objects. The node helpers stack up: one-row
 * images go into lists, and those into skins, ways and grounds. run_isolated forks so that what a
 * test part loads or changes in memory is gone afterwards, and just its success or failure comes
 * back.
 */
#include "support/pak_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/writer/image_encoder.h"
#include "display/velgraph16.h"
#include "velcity.h"

namespace {

pak_node_t ground_node(std::string_view name)
{
	return named_node(obj_ground, name).add_child(image_array_node({image_list_node({line_image(0x1234, 64)})}));
}

std::vector<pak_node_t> required_objects()
{
	const std::pair<obj_type, std::vector<const char *>> names[] = {
	    {obj_ground,
	        {"ClimateTexture", "LightTexture", "ShoreTrans", "SlopeTrans", "Basement", "Slopes", "Fence", "Marker",
	            "Borders", "Water"}},
	    {obj_menu,
	        {"Roundbutton", "Checkbutton", "Posbutton", "Scrollbar", "Divider", "Editfield", "Listbox", "Back",
	            "Gadget", "GeneralTools", "SimpleTools", "DialogeTools", "BarTools"}},
	    {obj_cursor, {"Builder", "GeneralTools", "Marked"}},
	    {obj_symbol,
	        {"Seasons", "MessageOptions", "ColorOptions", "Logo", "NewYear", "NewWorld", "Flags", "Message",
	            "Electricity", "InTown", "Passagiere", "Post", "Waren"}},
	    {obj_miscimages, {"Construction", "Sidewalk"}},
	};
	std::vector<pak_node_t> objects = {
	    goods_node("Passagiere"), goods_node("Post"), goods_node("None"), way_node("Road", road_wt, 50)};
	for (const auto &[type, list] : names) {
		for (const char *name : list) {
			// Grounds need their image inside an image array, while the other types here are skins
			// with a plain list of images.
			objects.push_back(type == obj_ground ? ground_node(name) : skin_node(type, name, line_images(1)));
		}
	}
	return objects;
}

} // namespace

void write_minimal_pakset(const std::string &folder, std::string_view without)
{
	const auto write = [&](const char *name, std::vector<pak_node_t> objects) {
		// The name is the text of an object's first child, read up to its first zero byte. An
		// empty `without` removes nothing, as the objects written here all have names.
		std::erase_if(objects, [&](const pak_node_t &node) { return node.children[0].data.c_str() == without; });
		EXPECT_TRUE(write_pak_file(folder + name, std::move(objects)));
	};
	std::filesystem::create_directories(folder);
	write("base.pak", required_objects());
	write("ground.Outside.pak", {ground_node("Outside")});
	write("symbol.BigLogo.pak", {skin_node(obj_symbol, "BigLogo", line_images(4))});
}

pak_node_t line_image(PIXVAL color, size_t width)
{
	// As many pixels as the width make a single row. The round brackets matter: braces would make
	// a vector of two elements.
	return image_node(*encode_image(std::vector(width, color), width));
}

std::vector<pak_node_t> line_images(size_t count, PIXVAL first_color)
{
	std::vector<pak_node_t> images;
	for (size_t i = 0; i < count; i++) {
		// The colours count up: four images from colour 1 have 1, 2, 3 and 4.
		images.push_back(line_image(first_color + i));
	}
	return images;
}

pak_node_t goods_node(std::string_view name, uint8 category, uint16 value)
{
	pak_node_t node = named_node(obj_good, name);
	// The order and widths of these values are the layout of the node's data, so the category
	// takes 16 bits although it comes in as 8.
	return node.add_version(2).add_uint16(value).add_uint16(category).add_uint16(5).add_uint16(1000);
}

pak_node_t way_node(std::string_view name, waytype_t waytype, uint32 topspeed, uint8 system_type)
{
	pak_node_t node = named_node(obj_way, name);
	node.add_version(2).add_uint32(100).add_uint32(10).add_uint32(topspeed).add_uint32(40);
	// Dates count in months: 1930 * 12 = 23160 and 1960 * 12 = 23520, which fit 16 bits.
	node.add_uint16(1930 * 12).add_uint16(1960 * 12).add_uint8(waytype).add_uint8(system_type);
	// The children go by position: three image lists, then the cursor skin that holds the icons.
	node.children.insert(node.children.end(), 3, image_list_node(line_images(1)));
	return node.add_child(skin_node(obj_cursor, "", line_images(2)));
}

namespace {

/// The failed parts of the running test so far.
int failed_parts()
{
	const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
	// Outside a running test there is no result to count.
	if (!info) {
		return 0;
	}
	const testing::TestResult &result = *info->result();
	int failed = 0;
	for (int i = 0; i < result.total_part_count(); i++) {
		failed += result.GetTestPartResult(i).failed();
	}
	return failed;
}

} // namespace

// The child's failure messages are printed by the child; the parent adds one failure of its own.
// Changes in memory are lost with the child, while files it wrote remain.
void run_isolated(const std::function<void()> &function)
{
	// Text still buffered at the fork would otherwise be printed by both processes.
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		// The child starts with the failures of the test so far: only its own count.
		const int failed_before = failed_parts();
		function();
		fflush(nullptr);
		// _Exit runs no exit handlers or static destructors and need not flush, hence the flush
		// before it. With two failures before and three after, the status is 1.
		std::_Exit(failed_parts() != failed_before);
	}
	int status = -1;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	// A crash fails here too, as a child ended by a signal leaves a status other than 0.
	EXPECT_EQ(status, 0) << "the isolated part failed";
}

void load_default_pakset_with_cityrules()
{
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	// `error` is filled during the call and printed when the rules do not parse.
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
}

void load_default_pakset_with_river()
{
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	// The name goes into the first slot, and the count of 1 says that just this slot is in use.
	env_t::river_type[0] = "river";
	env_t::river_types = 1;
}
