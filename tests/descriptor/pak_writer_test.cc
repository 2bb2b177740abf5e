/*
 * Checks the pak writer against exact bytes, against the reader in a round trip, and in cases
 * where writing must fail.
 */
#include <filesystem>

#include "descriptor/pak_fixtures.h"
#include "descriptor/writer/image_encoder.h"

using namespace std::string_literals;

TEST(PakWriter, WritesTheBytesOfTheFormat)
{
	const pak_node_t root(
	    obj_root, {}, {text_node("Hi"), xref_node(obj_way, "Road", true), image_list_node({line_image(0x0102, 1)})});
	EXPECT_EQ(encode_pak(root, "Head"),
	    "Head\x1A\xEB\3\0\0"
	    "ROOT\3\0\0\0"
	    "TEXT\0\0\3\0Hi\0"
	    "XREF\0\0\x0A\0WAY\0\1Road\0"
	    "IMG1\1\0\2\0\1\0"
	    "IMG\0\0\0\x12\0\0\0\0\0\1\0\3\1\0\1\0\0\1\0\2\1\0\0"s);

	// Skips 5 bytes of file head and 4 of node type, leaving child count, size and the next 4
	// bytes. A two-byte size of 0xFFFF announces a four-byte size, so 0xFFFE is the largest short
	// one.
	const auto header_of = [](size_t size) {
		return encode_pak(pak_node_t(obj_text, std::string(size, 'x')), "").substr(9, 8);
	};
	EXPECT_EQ(header_of(0xFFFE), "\0\0\xFE\xFFxxxx"s);
	EXPECT_EQ(header_of(0xFFFF), "\0\0\xFF\xFF\xFF\xFF\0\0"s);
}

ISOLATED_TEST(PakWriter, LargeImagesSurviveTheRoundTrip)
{
	std::vector<PIXVAL> pixels(300 * 300);
	// Every seventh pixel is clear; the colours alone still take over 150000 bytes, too many for a
	// two-byte size.
	for (size_t i = 0; i < pixels.size(); i++) {
		pixels[i] = i % 7 == 0 ? CLEAR_PIXEL : i % 0xFFE0;
	}
	const auto image = encode_image(pixels, 300, false);
	image->x = -20;
	ASSERT_TRUE(read_objects({skin_node(obj_symbol, "Logo", {image_node(*image)})}));
	EXPECT_TRUE(skinverwaltung_t::logosymbol->get_image(0)->has_same_content(*image));
}

TEST(PakWriter, FailureKeepsTheOldFile)
{
	const temp_dir_t folder;
	const std::string path = folder.write("old.pak", "old");
	// A child count has two bytes, so 0x10000 children cannot be written.
	EXPECT_FALSE(write_pak_file(path, std::vector(0x10000, text_node(""))));
	EXPECT_FALSE(write_pak_file(folder.path("missing/new.pak"), {}));
	EXPECT_EQ(encode_pak(text_node(""), "\x1A"), "");
	EXPECT_EQ(read_file(path), "old");
	// The failed writes leave no other file behind.
	EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder.path())), 1);
}
