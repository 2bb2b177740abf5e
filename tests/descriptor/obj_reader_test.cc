// Files, folders, cross references and the checks after loading.
#include "bauer/goods_manager.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "descriptor/pak_fixtures.h"
#include "display/velgraph16.h"
#include "support/display_fixture.h"

using namespace std::string_literals;
using testing::HasSubstr;

namespace {

/// A good of version 0 with the value 7 and one child.
const std::string TYPED_GOODS = "GOOD\1\0\3\0\7\0\0TEXT\0\0\5\0Coal\0"s;

/// All that stands between `before` and `after`, with commas.
std::string join_matches(const std::string &text, const std::string &before, const char *after)
{
	std::string found;
	// `before` must not be empty, because skipping past it is what moves the search forward. With
	// "Checking " and " objects...", the text "Checking way objects...Checking tree objects..."
	// gives "way,tree,".
	for (size_t start = text.find(before); start != text.npos; start = text.find(before, start)) {
		start += before.size();
		// If `after` does not follow, find() returns npos and the huge count makes substr() take
		// the rest of the text.
		found += text.substr(start, text.find(after, start) - start) + ",";
	}
	return found;
}

} // namespace

TEST(PakFile, ReadsTypedBytes)
{
	const std::string start = "\x1A\xEB\3\0\0"s;
	// 65535 bytes serve two cases. In version 1003 (bytes EB 03) the size FF FF announces a
	// four-byte size, here 0x00010000 = 65536, which is the single x plus this block. In version
	// 1001 (E9 03) the same FF FF is the size itself, so the block alone fills the node. A wrong
	// size would make the reader miss the good that follows.
	const std::string data(0xFFFF, 'x');
	const std::pair<const char *, std::string> cases[] = {
	    {"header text and bytes after the tree", "Text\n" + start + "ROOT\1\0\0\0"s + TYPED_GOODS + "junk"},
	    {"no header text, no root", start + TYPED_GOODS},
	    {"long size", start + "ROOT\2\0\0\0HUGE\0\0\xFF\xFF\0\0\1\0x"s + data + TYPED_GOODS},
	    {"no long size in version 1001", "\x1A\xE9\3\0\0ROOT\2\0\0\0HUGE\0\0\xFF\xFF"s + data + TYPED_GOODS},
	    {"unknown subtree", start + "ROOT\2\0\0\0WHAT\2\0\1\0xROOT\1\0\2\0xxVHCL\0\0\0\0SIGN\0\0\0\0"s + TYPED_GOODS},
	};
	// The unknown WHAT node has two children, and the first has a child of its own. Kinds the
	// reader knows must be skipped along with it, or the good after them would be read from the
	// wrong place.
	for (const auto &[name, content] : cases) {
		SCOPED_TRACE(name);
		run_isolated([&] {
			ASSERT_TRUE(read_content(content));
			ASSERT_TRUE(goods_manager_t::get_info("Coal"));
			EXPECT_EQ(goods_manager_t::get_info("Coal")->value, 7);
		});
	}
}

ISOLATED_TEST(PakFile, ReportsWhatItCannotRead)
{
	const log_capture_t log;
	const temp_dir_t folder;
	// A missing file and a folder fail too, but they do not appear in the list of refused files
	// below.
	EXPECT_FALSE(obj_reader_t::read_file("missing.pak"));
	EXPECT_FALSE(obj_reader_t::read_file(folder.path().c_str()));
	EXPECT_FALSE(read_content("plain text"));
	EXPECT_FALSE(read_content("\x1A\xEC\3\0\0"s + TYPED_GOODS));
	// An unknown node is no failure: it is logged and skipped, and the file still counts as read.
	EXPECT_TRUE(read_content("\x1A\xEB\3\0\0WHAT\0\0\0\0"s));
	// Twelve bytes hold the whole GOOD node, 4 + 2 + 2 + 3 = 11, and one byte of its TEXT child.
	// The reported position is therefore 11.
	EXPECT_FALSE(read_content("\x1A\xEB\3\0\0"s + TYPED_GOODS.substr(0, 12)));
	for (const char *line : {"reading 'missing.pak' failed!", "unexpected end of file after 11 bytes while reading '",
	         "test.pak' is too new, 1004 instead of 1003", "skipping unknown WHAT-node\n"}) {
		EXPECT_THAT(log.text(), HasSubstr(line));
	}
	EXPECT_FALSE(goods_manager_t::get_info("Coal"));
	// The player is told of the files that are there but unusable, not of those that are absent.
	EXPECT_THAT(obj_reader_t::take_refused_files(),
	    testing::ElementsAre(HasSubstr("test.pak (it is no pak file)"),
	        HasSubstr("test.pak (its version 1004 is newer than 1003)"), HasSubstr("test.pak (node tree: ")));
	// Taking the list also empties it, so a second call has nothing to tell.
	EXPECT_THAT(obj_reader_t::take_refused_files(), testing::IsEmpty());
}

TEST(PakFileDeathTest, UnsupportedVersionNamesTheFile)
{
	const temp_dir_t folder;
	const std::string path = folder.write("new.pak", encode_pak(pak_node_t(obj_way).add_version(7)));
	EXPECT_FATAL(obj_reader_t::read_file(path.c_str()), "new.pak' - Invalid version 7");
}

// The same kinds of error that end the program in normal reading must, while a refusing_t lives,
// reject just the file and leave nothing of it behind.
ISOLATED_TEST(PakFile, WhileRefusingWhatEndsTheProgramOnlyRefusesTheFile)
{
	const temp_dir_t folder;
	pak_node_t skin_with_data = skin_node(obj_menu, "Divider", {line_image(1)});
	skin_with_data.add_uint8(1);
	pak_node_t new_image = line_image(1);
	// Byte 6 decides the image version, and 4 is one the reader does not support.
	new_image.data[6] = 4;
	const std::pair<pak_node_t, const char *> cases[] = {
	    {pak_node_t(obj_way).add_version(7), "test.pak (way: its version is not supported)"},
	    {skin_node(obj_menu, "Back", {new_image}), "test.pak (image: its version is not supported)"},
	    {skin_with_data, "test.pak (menu: it must carry no data)"},
	};
	// Taken before the first case, so a node that any refused file left in the store shows up as a
	// larger size.
	const size_t stored = get_store().size();
	for (const auto &[node, reason] : cases) {
		const std::string path = folder.write("test.pak", encode_pak(pak_node_t(obj_root, {}, {node})));
		{
			// The refusal lasts as long as this object, hence the inner block. The checks after it
			// run in normal mode.
			const obj_reader_t::refusing_t refusing;
			EXPECT_FALSE(obj_reader_t::read_file(path.c_str())) << reason;
		}
		EXPECT_THAT(obj_reader_t::take_refused_files(), testing::ElementsAre(HasSubstr(reason)));
		EXPECT_EQ(get_store().size(), stored);
		EXPECT_EQ(skinverwaltung_t::divider, nullptr);
		EXPECT_EQ(skinverwaltung_t::back, nullptr);
	}
	EXPECT_FALSE(obj_reader_t::is_refusing()) << "the scope ends it";
	// The file of the last case is still in the folder. The very content that was refused above
	// now ends the program, as the scope is over.
	EXPECT_FATAL(obj_reader_t::read_file(folder.path("test.pak").c_str()), "must have size 0");
}

// ground.Outside.pak is read ahead of the rest and then once more in its sorted place. Sorting is
// by byte, so Z.PAK (0x5A) comes before a.pak (0x61), and the extension may be in capitals.
ISOLATED_TEST(PakFolder, ReadsTheOutsideFirstAndThenAllInByteOrder)
{
	const temp_dir_t folder;
	write_minimal_pakset(folder.path());
	write_pak_file(folder.path("a.pak"), {goods_node("Coal", 0, 1)});
	write_pak_file(folder.path("Z.PAK"), {goods_node("Coal", 0, 2)});
	// A file that breaks off after its first byte must not make the whole load fail.
	folder.write("broken.pak", "\x1A");
	folder.write("notes.txt", "");

	const log_capture_t log;
	ASSERT_TRUE(obj_reader_t::load(folder.path().c_str(), ""));
	EXPECT_THAT(join_matches(log.text(), "filename='" + folder.path(), "'"),
	    testing::EndsWith("ground.Outside.pak,Z.PAK,a.pak,base.pak,broken.pak,ground.Outside.pak,symbol.BigLogo.pak,"));
	// Z.PAK brings Coal with 2 and a.pak, read later, brings it with 1. The later object wins and
	// the name goes into the list of doubled objects.
	EXPECT_EQ(goods_manager_t::get_info("Coal")->value, 1);
	EXPECT_EQ(dbg->get_doubled_list(), "good::Coal<br/>");
	EXPECT_EQ(base_tile_raster_width, 64);
	EXPECT_TRUE(obj_reader_t::finish_loading());
}

using PakFolderOnDisplay = display_test_t;

TEST_F(PakFolderOnDisplay, ReadsTheLogoFirst)
{
	write_minimal_pakset(folder.path());
	run_isolated([&] {
		const log_capture_t log;
		ASSERT_TRUE(obj_reader_t::load(folder.path().c_str(), ""));
		EXPECT_THAT(join_matches(log.text(), "filename='" + folder.path(), "'"),
		    testing::StartsWith("symbol.BigLogo.pak,ground.Outside.pak,base.pak,"));
	});
}

// broken.pak sorts before ground.Outside.pak, yet is told second, because the outside file is read
// ahead. Its second reading in sorted order must not add another entry.
ISOLATED_TEST(PakFolder, TellsEachDamagedFileOnceThoughTheFirstOnesAreReadTwice)
{
	const temp_dir_t folder;
	write_minimal_pakset(folder.path());
	folder.write("ground.Outside.pak", "\x1A\xEB\3\0\0GOOD\1\0"s);
	folder.write("broken.pak", "\x1A");
	obj_reader_t::load(folder.path().c_str(), "");
	EXPECT_THAT(obj_reader_t::take_refused_files(),
	    testing::ElementsAre(HasSubstr("ground.Outside.pak (node tree: "), HasSubstr("broken.pak (node tree: ")));
}

ISOLATED_TEST(PakFolder, FailsWithoutPakFiles)
{
	const temp_dir_t folder;
	const log_capture_t log;
	EXPECT_FALSE(obj_reader_t::load(folder.path().c_str(), ""));
	EXPECT_FALSE(obj_reader_t::load(folder.path("no_list").c_str(), ""));
	EXPECT_THAT(log.text(), HasSubstr("ground.Outside.pak not found, cannot guess tile size!"));
}

ISOLATED_TEST(PakFolder, ReadsAListOfFoldersAndFiles)
{
	const temp_dir_t folder;
	// Names in the list are relative, so the test works from inside the folder. Declared after the
	// folder, this object is destroyed before it.
	const scoped_chdir_t inside(folder.path());
	for (const std::string name : {"sub/Coal", "Öl", "Wood"}) {
		folder.write(name + ".pak", encode_pak(goods_node(name)));
	}
	// The list mixes a comment, an empty line, both kinds of line end, a folder with a slash, and
	// a file without its extension on a last line that has no line end. Wood is named only in the
	// comment and must stay unread.
	folder.write("list.dat", "#Wood\n\r\nsub/\r\nÖl");
	ASSERT_TRUE(obj_reader_t::load("list", ""));
	EXPECT_TRUE(goods_manager_t::get_info("sub/Coal"));
	EXPECT_TRUE(goods_manager_t::get_info("Öl"));
	EXPECT_FALSE(goods_manager_t::get_info("Wood"));
}

ISOLATED_TEST(CrossReferences, FindTheLastObjectOfAnyFile)
{
	// Van is read before Later and Post exist, so its references can be filled in only after
	// loading. Gone is never loaded: an optional reference then becomes null, while "any" gives
	// the special any_vehicle object.
	ASSERT_TRUE(read_objects({vehicle_node("Van", {"Van", "Gone", "any", "Later"})}));
	ASSERT_TRUE(read_objects({vehicle_node("Later")}));
	load_with_pakset({goods_node("Post", 0, 77)});
	const vehicle_desc_t *van = vehicle_builder_t::get_info("Van");
	EXPECT_EQ(van->get_freight_type()->value, 77);
	EXPECT_EQ(van->get_leader(0), van);
	EXPECT_EQ(van->get_leader(1), nullptr);
	EXPECT_EQ(van->get_leader(2), vehicle_desc_t::any_vehicle);
	EXPECT_EQ(van->get_leader(3), vehicle_builder_t::get_info("Later"));
}

// References are resolved after reading, when the node that held one may already be gone, as with
// the first tunnel Twice, which the second replaces. There is no explicit check on the result:
// loading must simply get through.
ISOLATED_TEST(CrossReferences, MayLieInNodesThatAreDroppedOrReplaced)
{
	const pak_node_t reference = xref_node(obj_good, "Post", true);
	ASSERT_TRUE(read_content(encode_pak(reference)));
	load_with_pakset({reference, object_node(obj_sound, "a.wav", "0:2=0x8001 2:2=0", {reference}),
	    line_image(1).add_child(reference), no_child().add_child(reference),
	    object_node(obj_tunnel, "Twice", "", {reference}), object_node(obj_tunnel, "Twice", "")});
}

ISOLATED_TEST(CrossReferences, ToAnotherKindCountAsAbsent)
{
	pak_node_t van = vehicle_node("Van", {""});
	// Children 2, 4 and 6 hold the freight, the images and the first leader. Each now points to an
	// object of a kind that does not belong there, so the getters must answer as if there were
	// none, although the references are marked as required.
	van.children[2] = xref_node(obj_vehicle, "Van", true);
	van.children[4] = xref_node(obj_way, "Road", true);
	van.children[6] = xref_node(obj_good, "Post", true);
	load_with_pakset({van});
	const vehicle_desc_t *desc = vehicle_builder_t::get_info("Van");
	EXPECT_EQ(desc->get_freight_type(), nullptr);
	EXPECT_EQ(desc->get_image_id(0, nullptr), IMG_EMPTY);
	EXPECT_EQ(desc->get_leader(0), nullptr);
}

ISOLATED_TEST(CrossReferencesDeathTest, MissingRequiredObjectEndsTheProgram)
{
	EXPECT_FATAL(load_with_pakset({xref_node(obj_vehicle, "Gone", true)}), "cannot resolve 'VHCL-Gone'");
	EXPECT_FATAL(load_with_pakset({goods_node(""), xref_node(obj_good, "", true)}), "cannot resolve 'GOOD-'");
}

ISOLATED_TEST(FinishLoading, ChecksTheKindsInTheirFixedOrder)
{
	const log_capture_t log;
	load_with_pakset({});
	// The whole sequence is compared, so a kind that is added, dropped or moved in the checks
	// changes this text.
	EXPECT_EQ(join_matches(log.text(), "Checking ", " objects..."),
	    "tunnel,root,factory smoke,factory supplier,groundobj,good,factory "
	    "field,way,imagelist,citycar,tree,imagelist2d,"
	    "bridge,factory field class,reference,misc,building,vehicle,tile,smoke,way-object,text,roadsign,field,cursor,"
	    "image,symbol,factory product,menu,ground,crossing,pedestrian,sound,factory,");
	// Lacking these kinds is no error; the feature is switched off with a message and loading goes
	// on.
	for (const char *feature : {"trees", "signs", "citycars", "pedestrians", "groundobj", "movingobj"}) {
		EXPECT_THAT(log.text(), HasSubstr("No "s + feature + " found - feature disabled"));
	}
	EXPECT_EQ(skinverwaltung_t::tunnel_texture, skinverwaltung_t::fussweg);
}

ISOLATED_TEST(FinishLoadingDeathTest, UnusablePakSetEndsTheProgram)
{
	// The messages are matched as regular expressions, hence the escaped stars.
	const std::pair<const char *, const char *> missing[] = {
	    {"None", "good-object None not found.\n\\*\\*\\* PLEASE INSTALL"}, {"Road", "No road found at all!"},
	    {"Fence", "ground-object Fence not found"}, {"Roundbutton", "menu-object Roundbutton not found"},
	    {"Marked", "cursor-object Marked not found"}, {"Waren", "symbol-object Waren not found"},
	    {"Sidewalk", "misc-object Sidewalk not found"}};
	for (const auto &[name, message] : missing) {
		// The inner parentheses keep the comma expression a single macro argument. std::string has
		// no unary plus, so the plus joins the message to what the macro puts in front of it.
		EXPECT_FATAL((load_minimal_pakset(name), obj_reader_t::finish_loading()), +std::string(message));
	}
	EXPECT_FATAL(
	    load_with_pakset({factory_node("Loop", "Post", "Post")}), "Factory Loop output Post cannot be its own input!");
	// Of the sides 2 and 5 only the 5 exceeds the limit of 3.
	EXPECT_FATAL(
	    load_with_pakset({building_node("Block", building_desc_t::commercial, {2, 5})}), "3x3 but Block is 2x5");
}

ISOLATED_TEST(ImageNodes, AreRegisteredOnce)
{
	pak_node_t moved = line_image(1);
	moved.data[0] = 9;
	const pak_node_t no_lines(obj_image, layout("0:4=0 4:2=1 6:1=3 7:2=0 9:1=1 10:4=7"));
	const image_id first = get_image_count();
	ASSERT_TRUE(read_objects({skin_node(obj_menu, "Back", {line_image(1), moved, no_lines})}));
	ASSERT_TRUE(read_objects({skin_node(obj_menu, "Gadget", {line_image(2), line_image(1)})}));

	const skin_desc_t &back = *skinverwaltung_t::back;
	// Five images are read but three get a number: line_image(1), its moved copy and
	// line_image(2). The repeated line_image(1) shares the first object even across files, and the
	// image without lines gets IMG_EMPTY.
	EXPECT_EQ(get_image_count(), first + 3);
	EXPECT_EQ(back.get_image(0), skinverwaltung_t::gadget->get_image(1));
	EXPECT_EQ(back.get_image_id(0), first);
	EXPECT_EQ(back.get_image_id(1), first + 1);
	EXPECT_EQ(back.get_image_id(2), IMG_EMPTY);
	// Back has three images, so index 3 is just past the end and gives null.
	EXPECT_EQ(back.get_image(3), nullptr);
}

ISOLATED_TEST(SkinNodes, GoToTheirRegistry)
{
	pak_node_t road = way_node("Road", road_wt, 50);
	// This cursor is a child of the road, not an object of its own, so it must not land in the
	// registry of skins.
	road.children[5] = skin_node(obj_cursor, "Builder", {});
	ASSERT_TRUE(read_objects({road, skin_node(obj_cursor, "Marked", {}), skin_node(obj_symbol, "Mouse", {}),
	    skin_node(obj_menu, "Icon1", {}), skin_node(obj_menu, "Icon12", {}), skin_node(obj_symbol, "Icon2", {})}));
	EXPECT_FALSE(skinverwaltung_t::bauigelsymbol);
	EXPECT_TRUE(skinverwaltung_t::belegtzeiger);
	EXPECT_TRUE(skinverwaltung_t::mouse_cursor);
	// The length 5 cuts the text down to "Icon1". Icon1 and Icon12 both begin with it, and the one
	// read later is found. Icon2 is a symbol, unlike these menu objects, and is not found.
	EXPECT_STREQ(skinverwaltung_t::get_extra("Icon1,3", 5)->get_name(), "Icon12");
	EXPECT_FALSE(skinverwaltung_t::get_extra("Icon2", 5));
}

ISOLATED_TEST(GroundNodes, CountTheWaterImages)
{
	// Builds a ground with `lists` equal image lists of `stages` images each. The parentheses of
	// std::vector matter: they mean count and value, where braces would mean two elements.
	const auto water = [](size_t stages, size_t lists) {
		return object_node(
		    obj_ground, "Water", "", {image_array_node(std::vector(lists, image_list_node(line_images(stages))))});
	};
	env_t::water_animation = 250;
	ASSERT_TRUE(read_objects({water(4, 5)}));
	EXPECT_EQ(ground_desc_t::water_animation_stages, 4);
	// The depth levels are the number of lists less two: 5 - 2 = 3. A single list gives 0 below,
	// not -1.
	EXPECT_EQ(ground_desc_t::water_depth_levels, 3);
	EXPECT_EQ(env_t::water_animation, 250u);
	ASSERT_TRUE(read_objects({water(0, 1)}));
	EXPECT_EQ(ground_desc_t::water_animation_stages, 1);
	EXPECT_EQ(ground_desc_t::water_depth_levels, 0);
	// Without images the stages still count as 1, and the animation time of 250 is set to 0, which
	// the four stages above had left alone.
	EXPECT_EQ(env_t::water_animation, 0u);
}
