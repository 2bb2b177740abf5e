// The node types of pak files.
#pragma once

#include <string>
#include <string_view>

#include "veltypes.h"

/// Up to four letters as one number, the first in the lowest byte.
constexpr uint32 pack_type_letters(std::string_view letters)
{
	uint32 value = 0;
	for (size_t i = 0; i < letters.size(); i++) {
		// The cast to uint8 comes first because a negative char would otherwise fill the higher
		// bytes with ones. "IMG" gives 0x49 | 0x4D << 8 | 0x47 << 16 = 0x00474D49, with the top
		// byte left zero. A fifth letter would shift by 32 bits, which does not compile in a
		// constant such as those below.
		value |= uint32(uint8(letters[i])) << (8 * i);
	}
	return value;
}

// The fixed underlying type lets any 32-bit number from a file be held as an obj_type, even one
// that matches none of these constants.
enum obj_type : uint32 {
	obj_text = pack_type_letters("TEXT"),
	obj_image = pack_type_letters("IMG"),
	obj_imagelist = pack_type_letters("IMG1"),
	obj_imagelist2d = pack_type_letters("IMG2"),
	obj_root = pack_type_letters("ROOT"),
	obj_xref = pack_type_letters("XREF"),
	obj_sound = pack_type_letters("SOUN"),
	obj_menu = pack_type_letters("MENU"),
	obj_cursor = pack_type_letters("CURS"),
	obj_symbol = pack_type_letters("SYMB"),
	obj_miscimages = pack_type_letters("MISC"),
	obj_good = pack_type_letters("GOOD"),
	obj_ground = pack_type_letters("GRND"),
	obj_groundobj = pack_type_letters("GOBJ"),
	obj_way = pack_type_letters("WAY"),
	obj_way_obj = pack_type_letters("WYOB"),
	obj_crossing = pack_type_letters("CRSS"),
	obj_bridge = pack_type_letters("BRDG"),
	obj_tunnel = pack_type_letters("TUNL"),
	obj_smoke = pack_type_letters("SMOK"),
	obj_field = pack_type_letters("FIEL"),
	obj_building = pack_type_letters("BUIL"),
	obj_tile = pack_type_letters("TILE"),
	obj_factory = pack_type_letters("FACT"),
	obj_fsupplier = pack_type_letters("FSUP"),
	obj_fproduct = pack_type_letters("FPRO"),
	obj_fsmoke = pack_type_letters("FSMO"),
	obj_ffield = pack_type_letters("FFIE"),
	obj_ffldclass = pack_type_letters("FFCL"),
	obj_vehicle = pack_type_letters("VHCL"),
	obj_roadsign = pack_type_letters("SIGN"),
	obj_citycar = pack_type_letters("CCAR"),
	obj_pedestrian = pack_type_letters("PASS"),
	obj_tree = pack_type_letters("TREE"),

	/// Not in files: marks the descriptor class that the six skin types share.
	obj_skin = pack_type_letters("SKIN")
};

inline std::string get_type_letters(obj_type type)
{
	std::string letters;
	// The first zero byte ends the name, so 0x00474D49 gives the three letters "IMG" and 0 gives
	// an empty string.
	for (uint32 rest = type; rest & 0xFF; rest >>= 8) {
		letters += static_cast<char>(rest & 0xFF);
	}
	return letters;
}
