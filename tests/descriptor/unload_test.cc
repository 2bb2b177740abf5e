// Loading one pak set after another in the same process.
#include <gtest/gtest.h>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velskin.h"
#include "velware.h"

// Runs the same load twice, because leftovers of an incomplete unload would show only in the
// second round, as a wrong goods count or a different checksum.
TEST(UnloadAll, EmptiesTheRegistriesForTheNextPakSet)
{
	const temp_dir_t folder;
	write_minimal_pakset(folder.path("pak/"));
	// Taken before the first load, since the image table is shared by the whole process and need
	// not be empty here.
	const image_id images_before = get_image_count();

	std::string first_checksum;
	for (int round = 0; round < 2; round++) {
		ASSERT_TRUE(obj_reader_t::load(folder.path("pak/").c_str(), "")) << round;
		ASSERT_TRUE(obj_reader_t::finish_loading()) << round;
		pakset_info_t::calculate_checksum();
		EXPECT_NE(ground_desc_t::outside, nullptr);
		EXPECT_EQ(goods_manager_t::get_count(), 3);
		EXPECT_NE(skinverwaltung_t::gadget, nullptr);
		EXPECT_GT(get_image_count(), images_before);
		// The first round has nothing to compare with, so it only stores the checksum that the
		// second must reproduce.
		if (round == 0) {
			first_checksum = pakset_info_t::general.get_str();
		}
		else {
			EXPECT_EQ(pakset_info_t::general.get_str(), first_checksum);
		}

		obj_reader_t::unload_all();
		EXPECT_EQ(ground_desc_t::outside, nullptr);
		EXPECT_EQ(goods_manager_t::passengers, nullptr);
		EXPECT_EQ(goods_manager_t::get_count(), 0);
		EXPECT_EQ(ware_t::index_to_desc[0], nullptr);
		EXPECT_EQ(skinverwaltung_t::gadget, nullptr);
		EXPECT_EQ(vehicle_desc_t::any_vehicle, nullptr);
		EXPECT_EQ(pakset_info_t::info.get_count(), 0u);
		EXPECT_EQ(get_image_count(), images_before) << "the pak images are given back";
	}
}

// The unload cannot simply cut the image table back here: an image with a higher number is still
// in use and must keep that number.
TEST(UnloadAll, KeepsImagesRegisteredAfterThePakSet)
{
	const temp_dir_t folder;
	write_minimal_pakset(folder.path("pak/"));
	ASSERT_TRUE(obj_reader_t::load(folder.path("pak/").c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	image_t other;
	other.w = other.h = 1;
	other.alloc(4);
	other.data[1] = 1;
	other.data[2] = 0x1234;
	ASSERT_TRUE(register_image(&other));

	obj_reader_t::unload_all();
	// The table still reaches up to the surviving image, so the freed pak numbers below it stay as
	// empty entries with height 0.
	EXPECT_EQ(get_image_count(), other.imageid + 1);
	scr_coord_val x, y, w, h;
	display_get_base_image_offset(other.imageid, &x, &y, &w, &h);
	EXPECT_EQ(w, 1);
	display_get_base_image_offset(other.imageid - 1, &x, &y, &w, &h);
	EXPECT_EQ(h, 0) << "a pak image below it is empty";
	// Removes the surviving image from the shared table, which outlives this test.
	display_free_all_images_above(0);
}
