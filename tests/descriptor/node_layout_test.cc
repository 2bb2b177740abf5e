// Every version of every node type, byte by byte.
#include "descriptor/pak_fixtures.h"
#include "display/image_format.h"

using testing::HasSubstr;

namespace {

/// The fields of a layout name the sample values of their node type. The descriptor must hold the samples, except for
/// the values in `differences`.
struct layout_case_t {
	// An entry reads offset:size=value, the value being a number or the name of a sample. A later
	// entry for the same bytes wins, so a case can append "22:1=16" to a shared layout and change
	// that byte alone.
	std::string fields;
	// The default lets a case that must give back the samples unchanged name its layout alone.
	std::string differences = "";
};

// Pairs a member's name with its value, where d is the parameter of the surrounding lambda. The
// cast brings signed and unsigned members to one wide type, so -9 and 0xFFFFFFFF both compare as
// the samples write them.
#define FIELD(name)                                                                                                    \
	{                                                                                                                  \
#name, static_cast < sint64>(d.name)                                                                           \
	}
// Expands to two list elements, so it belongs inside the braces of a values_t.
#define DATE_FIELDS                                                                                                    \
	{"intro", d.intro_date},                                                                                           \
	{                                                                                                                  \
		"retire", d.retire_date                                                                                        \
	}
#define TRANSPORT_FIELDS DATE_FIELDS, FIELD(price), FIELD(maintenance), FIELD(topspeed), FIELD(axle_load), FIELD(wtype)
// The compared values are numbers, so the first letter represents the name of the sound; 0 means
// that there is no name.
#define SOUND_FIELDS                                                                                                   \
	{"sound", d.stored_sound.number},                                                                                  \
	{                                                                                                                  \
		"sound_letter", d.stored_sound.name[0]                                                                         \
	}

// Dates count months as year * 12 + month: 23244 is 1937 * 12, January 1937, and 23999 is 1999 *
// 12 + 11, December 1999.
const std::string DATES = " intro=23244 retire=23999 ";
// What readers fill in where a layout holds no dates: 1900 * 12 and 2999 * 12.
const std::string NO_DATES = " intro=22800 retire=35988 ";
/// September 1937 and March 1980, counted with 16 and with 12 months.
const std::string OLD_INTRO = "31000", OLD_RETIRE = "31682";
// 31000 is 1937 * 16 + 8 and becomes 1937 * 12 + 8 = 23252; 31682 is 1980 * 16 + 2 and becomes
// 1980 * 12 + 2 = 23762.
const std::string CONVERTED_DATES = " intro=23252 retire=23762 ";

std::unique_ptr<obj_desc_t> read_node(obj_type type, node_data_t &data)
{
	// The size passed on is that of the data at hand, so shortened data come with an equally short
	// size and the reader has to notice the missing end by itself.
	return obj_reader_t::find_reader(type)->read_node(data, {type, 0, static_cast<uint32>(data.get_size())});
}

/// Also checks that the data are refused when any part of their end is missing.
template <class desc_t>
void check_layouts(
    values_t (*get_fields)(const desc_t &), const std::string &samples, const std::vector<layout_case_t> &cases)
{
	for (const auto &[fields, differences] : cases) {
		SCOPED_TRACE(fields);
		// Names in the layout are filled from the samples alone. The differences never reach the
		// bytes; they say what the reader must make of them.
		const std::string bytes = layout(fields, parse_values(samples));
		node_data_t data(bytes);
		const auto desc = read_node(desc_t::TYPE, data);
		EXPECT_STREQ(data.get_fault(), nullptr);
		// The differences come last so that they override the samples they repeat. Both sides are
		// compared whole, so a field added to the lambda but not to the samples, or the reverse,
		// fails.
		EXPECT_THAT(get_fields(static_cast<const desc_t &>(*desc)),
		    testing::ContainerEq(parse_values(samples + " " + differences)));

		// Starts at 1 because an empty node can be valid: ways and trees read it as defaults. A
		// layout that is itself empty skips the loop.
		for (size_t size = 1; size < bytes.size(); size++) {
			node_data_t cut(std::string_view(bytes).substr(0, size));
			// The descriptor is dropped; what counts is the fault noted in the data.
			read_node(desc_t::TYPE, cut);
			EXPECT_TRUE(cut.get_fault()) << "cut to " << size << " bytes";
		}
	}
}

} // namespace

TEST(NodeLayout, Vehicles)
{
	// The oldest layout has no version, its first word being a code for the way type: 1 is read as
	// wtype 2 and 0 as wtype 1. Later layouts set bit 15 of that word and keep the version in the
	// low bits, as in 0x8001.
	const std::string v0 = "0:2=1 2:2=capacity 4:4=price 8:2=topspeed 10:2=30 12:2=power 14:2=running_cost 16:2=sound "
	                       "18:2=prev 20:2=next ";
	// Up to version 9 the stored weight is multiplied by 1000, so 30 gives 30000. From version 10
	// on it takes four bytes and is used as it stands.
	const std::string head = " 2:4=price 6:2=capacity 8:2=topspeed 10:2=30 ";
	// Byte 19 is an old code for the way type: 1 gives wtype 2, 3 gives 16 with engine_type 0, 4
	// gives 2 with engine_type 2, and the unknown 200 gives 255. Version 1 has no engine_type
	// byte, so there the code decides that as well.
	const std::string v1 =
	    head + "12:2=power 14:2=running_cost 16:2=" + OLD_INTRO + " 18:1=gear 19:1=1 20:1=sound 21:1=prev 22:1=next ";
	// In versions 3 and 4 byte 21 is still a code, 2 meaning wtype 3 and 4 meaning wtype 4; from
	// version 5 on the wtype itself is stored.
	const std::string v3 =
	    head + "12:2=power 14:2=running_cost 20:1=gear 22:1=sound 23:1=prev 24:1=next 25:1=engine_type ";
	const std::string old_dates = "16:2=" + OLD_INTRO + " 18:2=" + OLD_RETIRE;
	// The numbers 70000 and 300 take the place of sample names because the samples must also fit
	// the narrower fields of older versions. Neither would fit the two bytes of power or the one
	// byte of gear used before.
	const std::string v6 =
	    head + "12:4=70000 16:2=running_cost 18:2=intro 20:2=retire 22:2=300 24:1=wtype 25:1=sound 26:1=engine_type ";
	const std::string v7 = v6 + "27:1=len 28:1=prev 29:1=next ";
	const std::string v9 = " 2:4=price 6:2=capacity 8:2=loading_time 10:2=topspeed ";
	const std::string v10 = v9 + "12:4=70001 16:2=axle_load 18:4=power 22:2=running_cost ";
	const std::string v11 = "0:2=0x800B" + v10 +
	    "24:4=70002 28:2=intro 30:2=retire 32:2=gear 34:1=wtype 35:1=sound 36:1=engine_type 37:1=len 38:1=prev "
	    "39:1=next 40:1=freight_image_type ";

	// These strings hold what the reader fills in up to the version in their name. Each builds on
	// the one above, so a changed default reaches the cases of older versions too.
	const std::string to_8 = " fixed_cost=0 axle_load=0 loading_time=1000 ";
	const std::string to_7 = to_8 + "freight_image_type=0 ";
	const std::string to_6 = to_7 + "len=8 ";
	const std::string to_2 = to_6 + "intro=23252 retire=35988 ";
	const std::string wide = "power=70000 gear=300 ";
	// A stored sound of 254 says that a name follows the last field, first its length and then its
	// letters. The number then reads as -2, and 65 is the letter A.
	const std::string named = " sound=-2 sound_letter=65 ";
	// The lambda captures nothing, which lets it convert to the function pointer that
	// check_layouts takes.
	check_layouts<vehicle_desc_t>(
	    [](const vehicle_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, SOUND_FIELDS, FIELD(capacity), FIELD(loading_time), FIELD(weight), FIELD(power),
		        FIELD(running_cost), FIELD(fixed_cost), FIELD(gear), FIELD(len), FIELD(prev), FIELD(next),
		        FIELD(engine_type), FIELD(freight_image_type)};
	    },
	    DATES +
	        "price=1234567 maintenance=0 topspeed=310 axle_load=21 wtype=2 sound=12 sound_letter=0 capacity=400 "
	        "loading_time=2500 weight=30000 power=4400 running_cost=555 fixed_cost=666 gear=80 len=11 prev=3 next=4 "
	        "engine_type=6 freight_image_type=5",
	    {
	        {v0, to_6 + NO_DATES + "gear=64 engine_type=1"},
	        {v0 + "0:2=0 16:2=254 22:1=1 23:1=65", to_6 + NO_DATES + named + "gear=64 engine_type=1 wtype=1"},
	        {"0:2=0x8001" + v1, to_2 + "engine_type=1"},
	        {"0:2=0x8001" + v1 + "19:1=3 20:1=3", to_2 + "sound=3 engine_type=0 wtype=16"},
	        {"0:2=0x8001" + v1 + "19:1=4 20:1=3", to_2 + "sound=3 engine_type=2"},
	        {"0:2=0x8002" + v1 + "23:1=engine_type", to_2},
	        {"0:2=0x8002" + v1 + "19:1=200 20:1=254 23:1=engine_type 24:1=1 25:1=65", to_2 + named + "wtype=255"},
	        {"0:2=0x8003" + v3 + old_dates + " 21:1=2", to_6 + CONVERTED_DATES + "wtype=3"},
	        {"0:2=0x8004" + v3 + old_dates + " 21:1=4", to_6 + CONVERTED_DATES + "wtype=4"},
	        {"0:2=0x8005" + v3 + "16:2=intro 18:2=retire 21:1=wtype", to_6},
	        {"0:2=0x8006" + v6 + "27:1=prev 28:1=next", to_6 + wide},
	        {"0:2=0x8007" + v7, to_7 + wide},
	        {"0:2=0x8008" + v7 + "30:1=freight_image_type", to_8 + wide},
	        {"0:2=0x8009" + v9 +
	            "12:2=30 14:2=axle_load 16:4=power 20:2=running_cost 22:2=fixed_cost 24:2=intro 26:2=retire 28:2=gear "
	            "30:1=wtype 31:1=sound 32:1=engine_type 33:1=len 34:1=prev 35:1=next 36:1=freight_image_type"},
	        {"0:2=0x800A" + v10 +
	                "24:2=fixed_cost 26:2=intro 28:2=retire 30:2=gear 32:1=wtype 33:1=sound 34:1=engine_type 35:1=len "
	                "36:1=prev 37:1=next 38:1=freight_image_type",
	            "weight=70001"},
	        {v11, "weight=70001 fixed_cost=70002"},
	        {v11 + "35:1=254 41:1=2 42:1=65 43:1=66", named + "weight=70001 fixed_cost=70002"},
	    });
}

TEST(NodeLayout, Ways)
{
	const std::string head = " 2:4=price 6:4=maintenance 10:4=topspeed 14:4=max_weight ";
	const std::string v2 = head + "18:2=intro 20:2=retire 22:1=wtype 23:1=styp ";
	const std::string v3 = v2 + "24:1=ding ";
	// No byte of these layouts holds front_images: it is 0 up to version 4 and 1 from version 5
	// on.
	const std::string to_4 = " axle_load=9999 front_images=0 ";
	const std::string to_3 = to_4 + "seasons=0 ";
	const std::string to_2 = to_3 + "ding=0 ";
	// The empty layout consists of defaults. In version 1 the date takes four bytes, and the 99 in
	// its top byte must not change it. In version 2, with or without bit 15, wtype 16 at topspeed
	// 250 gets styp 1, while 249 leaves styp alone; version 3 keeps the stored styp. A stored
	// wtype 7 becomes wtype 2 with styp 7, and wtype 2 with styp 5 becomes wtype 5 with styp 0.
	check_layouts<way_desc_t>(
	    [](const way_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, FIELD(max_weight), FIELD(styp), FIELD(ding), FIELD(seasons), FIELD(front_images)};
	    },
	    DATES +
	        "price=70001 maintenance=70002 topspeed=250 max_weight=70003 axle_load=21 wtype=3 styp=64 ding=2 seasons=4 "
	        "front_images=1",
	    {
	        {"", to_2 + NO_DATES + "price=10000 maintenance=800 topspeed=999 max_weight=999 wtype=1 styp=0"},
	        {"0:2=0x8001" + head + "18:4=" + OLD_INTRO + " 21:1=99 22:1=wtype 23:1=styp",
	            to_2 + "intro=23252 retire=35988"},
	        {"0:2=0x8002" + v2, to_2},
	        {"0:2=2" + v2 + "22:1=16", to_2 + "wtype=16 styp=1"},
	        {"0:2=0x8002" + v2 + "22:1=16 10:4=249", to_2 + "wtype=16 topspeed=249"},
	        {"0:2=0x8003" + v3 + "22:1=16", to_3 + "wtype=16"},
	        {"0:2=0x8003" + v3 + "22:1=7", to_3 + "wtype=2 styp=7"},
	        {"0:2=0x8003" + v3 + "22:1=2 23:1=5", to_3 + "wtype=5 styp=0"},
	        {"0:2=0x8004" + v3 + "25:1=seasons", to_4},
	        {"0:2=0x8005" + v3 + "25:1=seasons", "axle_load=9999"},
	        {"0:2=0x8006" + head + "18:2=intro 20:2=retire 22:2=axle_load 24:1=wtype 25:1=styp 26:1=ding 27:1=seasons"},
	    });
	check_layouts<way_obj_desc_t>(
	    [](const way_obj_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, FIELD(own_wtype)};
	    },
	    DATES + "price=70001 maintenance=70002 topspeed=70003 axle_load=0 wtype=2 own_wtype=4",
	    {{"0:2=0x8001 2:4=price 6:4=maintenance 10:4=topspeed 14:2=intro 16:2=retire 18:1=wtype 19:1=own_wtype"}});
}

TEST(NodeLayout, Bridges)
{
	const std::string v2 = " 2:2=topspeed 4:4=price 8:4=maintenance 12:1=wtype ";
	const std::string v5 = v2 + "13:1=pillars 14:1=max_length 15:2=intro 17:2=retire ";
	const std::string v7 = v5 + "19:1=asymmetric 20:1=max_height 21:1=seasons ";
	const std::string to_7 = " axle_load=9999 offset=0 ";
	// Older bridges get max_height 7 if they have pillars and 0 if they have none, which is why
	// to_2 sets it back to 0 along with pillars.
	const std::string to_6 = to_7 + "asymmetric=0 max_height=7 ";
	const std::string to_4 = to_6 + "seasons=0" + NO_DATES;
	const std::string to_2 = to_4 + "max_length=0 pillars=0 max_height=0 ";
	// The two oldest layouts keep wtype in the low byte of a word, so 0x0106 gives 6. Byte 19 is
	// asymmetric in versions 7 and 8 but carries the offset in version 9, where 2 gives offset 2
	// and asymmetric 1. A max_height of 0 stored in version 8 stays 0.
	check_layouts<bridge_desc_t>(
	    [](const bridge_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, FIELD(pillars), FIELD(asymmetric), FIELD(offset), FIELD(max_length),
		        FIELD(max_height), FIELD(seasons)};
	    },
	    DATES +
	        "price=70001 maintenance=70002 topspeed=310 axle_load=21 wtype=6 pillars=3 asymmetric=1 offset=2 "
	        "max_length=12 max_height=5 seasons=4",
	    {
	        {"0:2=0x0106 4:4=price", to_2 + "maintenance=800 topspeed=999"},
	        {"0:2=0x8001 2:2=0x0106 4:2=topspeed 6:4=price", to_2 + "maintenance=800"},
	        {"0:2=0x8002" + v2, to_2},
	        {"0:2=0x8003" + v2 + "13:1=pillars", to_4 + "max_length=0"},
	        {"0:2=0x8004" + v2 + "13:1=pillars 14:1=max_length", to_4},
	        {"0:2=0x8005" + v5, to_6 + "seasons=0"},
	        {"0:2=0x8006" + v5 + "19:1=seasons", to_6},
	        {"0:2=0x8007" + v7, to_7},
	        {"0:2=0x8008" + v7 + "13:1=0 20:1=0", "axle_load=9999 pillars=0 max_height=0"},
	        {"0:2=0x8009" + v5 + "19:1=2 20:2=axle_load 22:1=max_height 23:1=seasons"},
	    });
}

TEST(NodeLayout, Tunnels)
{
	// Version 5 puts two bytes of axle_load at 19, which moves seasons, has_way and b_portals from
	// 19, 20 and 21 to 21, 22 and 23. Older versions get 9999, so the sample has that value.
	const std::string v1 = " 2:4=topspeed 6:4=price 10:4=maintenance 14:1=wtype 15:2=intro 17:2=retire ";
	check_layouts<tunnel_desc_t>(
	    [](const tunnel_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, FIELD(seasons), FIELD(has_way), FIELD(b_portals)};
	    },
	    DATES + "price=70001 maintenance=70002 topspeed=70003 axle_load=9999 wtype=6 seasons=1 has_way=2 b_portals=3",
	    {
	        {"0:2=0x8001" + v1, "seasons=0 has_way=0 b_portals=0"},
	        {"0:2=0x8002" + v1 + "19:1=seasons", "has_way=0 b_portals=0"},
	        {"0:2=0x8003" + v1 + "19:1=seasons 20:1=has_way", "b_portals=0"},
	        {"0:2=0x8004" + v1 + "19:1=seasons 20:1=has_way 21:1=b_portals"},
	        {"0:2=0x8005" + v1 + "19:2=21 21:1=seasons 22:1=has_way 23:1=b_portals", "axle_load=21"},
	    });
}

TEST(NodeLayout, Crossings)
{
	// From version 2 on the dates follow the sound, so a named sound with its length byte and one
	// letter pushes them from 17 and 19 to 19 and 21.
	const std::string v1 =
	    " 2:1=waytype1 3:1=waytype2 4:2=topspeed1 6:2=topspeed2 8:4=open_time 12:4=close_time 16:1=sound ";
	// The oldest layout holds the two way types alone; the missing sound reads as -1 and the dates
	// span the full range of a word, 0 to 65535.
	check_layouts<crossing_desc_t>(
	    [](const crossing_desc_t &d) -> values_t {
		    return {DATE_FIELDS, SOUND_FIELDS, FIELD(waytype1), FIELD(waytype2), FIELD(topspeed1), FIELD(topspeed2),
		        FIELD(open_time), FIELD(close_time)};
	    },
	    DATES +
	        "waytype1=1 waytype2=2 topspeed1=300 topspeed2=400 open_time=70001 close_time=70002 sound=5 sound_letter=0",
	    {
	        {"0:2=waytype1 2:2=waytype2",
	            "topspeed1=0 topspeed2=0 open_time=0 close_time=0 sound=-1 intro=0 retire=65535"},
	        {"0:2=0x8001" + v1, "intro=0 retire=65535"},
	        {"0:2=0x8002" + v1 + "17:2=intro 19:2=retire"},
	        {"0:2=0x8002" + v1 + "16:1=254 17:1=1 18:1=65 19:2=intro 21:2=retire", "sound=-2 sound_letter=65"},
	    });
}

TEST(NodeLayout, Signs)
{
	// The stored 30 is a speed in km/h, which the descriptor keeps as 30 * 1024 / 80 = 384, the
	// min_speed of the samples.
	const std::string head = " 2:2=30 4:4=price ";
	// Up to version 3 offset_left is not stored but chosen: 14 in the cases with flags 1 or wtype
	// 2, and 0 in the others. Version 4 stores it as a signed byte, hence the sample -9. Version 5
	// widens flags to two bytes, and 0x108 would not fit into one.
	check_layouts<roadsign_desc_t>(
	    [](const roadsign_desc_t &d) -> values_t {
		    return {TRANSPORT_FIELDS, FIELD(flags), FIELD(offset_left), FIELD(min_speed)};
	    },
	    DATES + "price=70001 maintenance=0 topspeed=0 axle_load=0 wtype=1 flags=4 offset_left=-9 min_speed=384",
	    {
	        {"0:2=0x8001 2:2=30 4:1=flags", NO_DATES + "price=50000 offset_left=0"},
	        {"0:2=0x8002" + head + "8:1=1", NO_DATES + "flags=1 offset_left=14"},
	        {"0:2=0x8003" + head + "8:1=2 9:1=wtype 10:2=intro 12:2=retire", "flags=2 offset_left=0"},
	        {"0:2=0x8003" + head + "8:1=flags 9:1=2 10:2=intro 12:2=retire", "wtype=2 offset_left=14"},
	        {"0:2=0x8004" + head + "8:1=flags 9:1=offset_left 10:1=wtype 11:2=intro 13:2=retire"},
	        {"0:2=0x8005" + head + "8:2=0x108 10:1=offset_left 11:1=wtype 12:2=intro 14:2=retire", "flags=0x108"},
	    });
}

TEST(NodeLayout, Buildings)
{
	// Byte 2 is an older kind of building: 0, 1 and 2 set the type to 37, 38 and 39 whatever the
	// type byte says, while 3 lets the type byte count.
	const std::string head = " 2:1=3 3:1=type 4:2=level 6:4=extra_data 10:2=size.x 12:2=size.y 14:1=layouts ";
	const std::string v1 = head + "15:1=flags 16:1=chance ";
	const std::string v3 = "0:2=0x8003" + head + "15:1=enables 16:1=flags 17:1=chance 18:2=intro 20:2=retire ";
	const std::string v4 = head + "15:2=allowed_climates 17:1=enables 18:1=flags 19:1=chance 20:2=intro 22:2=retire ";
	const std::string v5 = v4 + "24:2=animation_time ";
	const std::string v8 = v5 + "26:2=capacity 28:4=maintenance 32:4=price 36:1=allow_underground ";
	// Before version 8 the capacity follows from the level as level * 32, so 300 gives 9600, and
	// price and maintenance are set to the largest signed 32-bit number.
	const std::string to_7 = " capacity=9600 price=2147483647 maintenance=2147483647 ";
	const std::string to_6 = to_7 + "allow_underground=255 ";
	const std::string to_4 = to_6 + "animation_time=300 ";
	const std::string to_3 = to_4 + "allowed_climates=0xFFFE ";
	const std::string to_2 = to_3 + "enables=0x80 ";
	// For type 4 a stored level of 0 becomes 4 in version 3 but 1 in version 5, with capacities of
	// 128 and 32. Type 33 in version 3 gains one level, 301, and so a capacity of 301 * 32 = 9632.
	// In version 9 a stored 65535 reads as level 0.
	check_layouts<building_desc_t>(
	    [](const building_desc_t &d) -> values_t {
		    return {DATE_FIELDS, FIELD(type), FIELD(animation_time), FIELD(extra_data), FIELD(size.x), FIELD(size.y),
		        FIELD(flags), FIELD(level), FIELD(layouts), FIELD(enables), FIELD(chance), FIELD(price),
		        FIELD(maintenance), FIELD(capacity), FIELD(allowed_climates), FIELD(allow_underground)};
	    },
	    DATES +
	        "type=5 animation_time=444 extra_data=70001 size.x=2 size.y=3 flags=7 level=300 layouts=4 enables=6 "
	        "chance=55 price=70002 maintenance=70003 capacity=999 allowed_climates=0x17E allow_underground=1",
	    {
	        {"0:4=3 4:4=type 8:2=level 12:4=extra_data 16:2=size.x 18:2=size.y 20:1=layouts 24:4=flags",
	            to_2 + NO_DATES + "chance=100"},
	        {"0:4=1 4:4=0 8:2=level 12:4=extra_data 16:2=size.x 18:2=size.y 20:1=layouts 24:4=flags",
	            to_2 + NO_DATES + "chance=100 type=38"},
	        {"0:2=0x8001" + v1, to_2 + NO_DATES},
	        {"0:2=0x8002" + v1 + "17:2=intro 19:2=retire", to_2},
	        {v3, to_3},
	        {v3 + "3:1=9 4:2=0", to_3 + "type=9 level=4 capacity=128"},
	        {v3 + "3:1=9", to_3 + "type=9"},
	        {v3 + "3:1=4 4:2=0", to_3 + "type=4 level=4 capacity=128"},
	        {v3 + "3:1=33", to_3 + "type=33 level=301 capacity=9632"},
	        {"0:2=0x8004" + v4, to_4},
	        {"0:2=0x8005" + v5 + "3:1=4 4:2=0", to_6 + "type=4 level=1 capacity=32"},
	        {"0:2=0x8006" + v5 + "3:1=4", to_6 + "type=4"},
	        {"0:2=0x8007" + v5 + "26:1=allow_underground 2:1=0", to_7 + "type=37"},
	        {"0:2=0x8008" + v8 + "2:1=2", "type=39"},
	        {"0:2=0x8009" + v8 + "2:1=2 4:2=65535", "level=0"},
	    });
	// Versions 0 and 1 have no seasons byte and get 1, the sample value; the case for version 2
	// stores 4 so that a value read from the node differs from that default.
	check_layouts<building_tile_desc_t>(
	    [](const building_tile_desc_t &d) -> values_t {
		    return {FIELD(phases), FIELD(index), FIELD(seasons)};
	    },
	    "phases=5 index=300 seasons=1",
	    {{"0:2=0 4:1=phases 6:2=index"}, {"0:2=0x8001 2:1=phases 4:2=index"},
	        {"0:2=0x8002 2:1=phases 4:2=index 6:1=4", "seasons=4"}});
}

TEST(NodeLayout, Factories)
{
	// Byte 11, between color and supplier_count, is skipped here. Version 2 stores fields there,
	// so the offsets behind it do not move.
	const std::string middle =
	    " 4:2=productivity 6:2=range 8:2=chance 10:1=color 12:2=supplier_count 14:2=product_count ";
	const std::string v1 = " 2:2=placement" + middle + "16:2=level ";
	// The 10 at byte 18 is not a sample name because the reader converts it: rescale_probability
	// turns it into the expand_probability of 2260.
	const std::string v3 = v1 +
	    "11:1=fields 18:2=10 20:2=expand_minimum 22:2=expand_range 24:2=expand_times 26:2=electric_boost "
	    "28:2=pax_boost 30:2=mail_boost 32:2=electric_demand 34:2=pax_demand 36:2=mail_demand ";
	const std::string to_3 = " sound=-1 sound_interval=0xFFFFFFFF ";
	const std::string to_2 = to_3 +
	    "expand_probability=0 expand_minimum=0 expand_range=0 expand_times=0 electric_boost=256 pax_boost=0 "
	    "mail_boost=0 electric_demand=65535 pax_demand=65535 mail_demand=65535 ";
	// The oldest layout marks its productivity by setting bit 15 on reading, so 300, which is
	// 0x12C, becomes 0x812C. It stores no level either and gets 12.
	check_layouts<factory_desc_t>(
	    [](const factory_desc_t &d) -> values_t {
		    return {SOUND_FIELDS, FIELD(placement), FIELD(productivity), FIELD(range), FIELD(chance), FIELD(color),
		        FIELD(supplier_count), FIELD(product_count), FIELD(fields), FIELD(level), FIELD(expand_probability),
		        FIELD(expand_minimum), FIELD(expand_range), FIELD(expand_times), FIELD(electric_boost),
		        FIELD(pax_boost), FIELD(mail_boost), FIELD(electric_demand), FIELD(pax_demand), FIELD(mail_demand),
		        FIELD(sound_interval)};
	    },
	    "placement=2 productivity=300 range=301 chance=302 color=33 supplier_count=3 product_count=4 fields=1 "
	    "level=303 expand_probability=2260 expand_minimum=304 expand_range=305 expand_times=306 electric_boost=307 "
	    "pax_boost=308 mail_boost=309 electric_demand=310 pax_demand=311 mail_demand=312 sound_interval=70001 sound=5 "
	    "sound_letter=0",
	    {
	        {"0:2=placement" + middle, to_2 + "productivity=0x812C fields=0 level=12"},
	        {"0:2=0x8001" + v1, to_2 + "fields=0"},
	        {"0:2=0x8002" + v1 + "11:1=fields", to_2},
	        {"0:2=0x8003" + v3, to_3},
	        {"0:2=0x8004" + v3 + "38:4=sound_interval 42:1=sound"},
	        {"0:2=0x8004" + v3 + "38:4=sound_interval 42:1=254 43:1=1 44:1=65", "sound=-2 sound_letter=65"},
	    });
	// The results fit a chance in ten thousand that is tried 256 times: a stored 10 gives 1 -
	// 0.999^256 = 0.2260 and so 2260. The value 1000 already rounds to the limit of 10000, and
	// 65535 must not pass it.
	for (const auto &[stored, used] : {std::pair(0, 0), {1, 253}, {100, 9237}, {1000, 10000}, {65535, 10000}}) {
		EXPECT_EQ(rescale_probability(stored), used);
	}
}

TEST(NodeLayout, FactoryParts)
{
	// The capacity 40000 is 0x9C40 and has bit 15 set just like a version word. It matches no
	// known version, so the reader must still take it as the first field of the oldest layout. The
	// word 0x8001 is a version and leaves the three fields at 0.
	check_layouts<factory_supplier_desc_t>(
	    [](const factory_supplier_desc_t &d) -> values_t {
		    return {FIELD(capacity), FIELD(supplier_count), FIELD(consumption)};
	    },
	    "capacity=40000 supplier_count=301 consumption=302",
	    {{"0:2=capacity 2:2=supplier_count 4:2=consumption"},
	        {"0:2=0x8001", "capacity=0 supplier_count=0 consumption=0"}});
	// Here too the capacity of 40000 in the oldest layout looks like a version word and must be
	// read as a capacity.
	check_layouts<factory_product_desc_t>(
	    [](const factory_product_desc_t &d) -> values_t {
		    return {FIELD(capacity), FIELD(factor)};
	    },
	    "capacity=40000 factor=301", {{"0:2=capacity", "factor=256"}, {"0:2=0x8001 2:2=capacity 4:2=factor"}});
	// The samples mix signs because the four words are signed.
	check_layouts<factory_smoke_desc_t>(
	    [](const factory_smoke_desc_t &d) -> values_t {
		    return {FIELD(pos_off.x), FIELD(pos_off.y), FIELD(xy_off.x), FIELD(xy_off.y)};
	    },
	    "pos_off.x=-1 pos_off.y=2 xy_off.x=3 xy_off.y=-40",
	    {{"0:2=pos_off.x 2:2=pos_off.y 4:2=xy_off.x 6:2=xy_off.y"}});
	// Version 1 has no count of classes and gets 1, and start_fields is stored from version 3 on.
	// The stored 10 is rescaled to 2260 as for factories.
	check_layouts<field_group_desc_t>(
	    [](const field_group_desc_t &d) -> values_t {
		    return {
		        FIELD(probability), FIELD(max_fields), FIELD(min_fields), FIELD(start_fields), FIELD(field_classes)};
	    },
	    "probability=2260 max_fields=301 min_fields=302 start_fields=303 field_classes=304",
	    {
	        {"0:2=0x8001 2:1=1 3:2=10 5:2=16 7:2=max_fields 9:2=min_fields", "start_fields=0 field_classes=1"},
	        {"0:2=0x8002 2:2=10 4:2=max_fields 6:2=min_fields 8:2=field_classes", "start_fields=0"},
	        {"0:2=0x8003 2:2=10 4:2=max_fields 6:2=min_fields 8:2=start_fields 10:2=field_classes"},
	    });
	check_layouts<field_class_desc_t>(
	    [](const field_class_desc_t &d) -> values_t {
		    return {FIELD(snow_image), FIELD(production), FIELD(storage_capacity), FIELD(spawn_weight)};
	    },
	    "snow_image=1 production=301 storage_capacity=302 spawn_weight=303",
	    {{"0:2=0x8001 2:1=snow_image 3:2=production 5:2=storage_capacity 7:2=spawn_weight"}});
}

TEST(NodeLayout, Goods)
{
	const std::string v1 = " 2:2=value 4:1=catg 6:2=speed_bonus ";
	// Version 3 closes the gap at byte 5, so speed_bonus moves from 6 to 5. The word 0x8004 names
	// no known version and is read as the value of the oldest layout, with the defaults for the
	// rest.
	check_layouts<goods_desc_t>(
	    [](const goods_desc_t &d) -> values_t {
		    return {FIELD(value), FIELD(catg), FIELD(speed_bonus), FIELD(weight_per_unit), FIELD(color)};
	    },
	    "value=300 catg=4 speed_bonus=301 weight_per_unit=302 color=77",
	    {
	        {"0:2=value 2:1=catg", "speed_bonus=0 weight_per_unit=100 color=255"},
	        {"0:2=0x8001" + v1, "weight_per_unit=100 color=255"},
	        {"0:2=0x8002" + v1 + "8:2=weight_per_unit", "color=255"},
	        {"0:2=0x8003 2:2=value 4:1=catg 5:2=speed_bonus 7:2=weight_per_unit 9:1=color"},
	        {"0:2=0x8004 2:1=catg", "value=0x8004 speed_bonus=0 weight_per_unit=100 color=255"},
	    });
}

TEST(NodeLayout, Scenery)
{
	// An empty node, the word 0 and the unknown version 3 all give the same defaults, and the
	// samples are those defaults. Versions 1 and 2 therefore list what they store as differences.
	check_layouts<tree_desc_t>(
	    [](const tree_desc_t &d) -> values_t {
		    return {FIELD(allowed_climates), FIELD(distribution_weight), FIELD(seasons)};
	    },
	    "allowed_climates=127 distribution_weight=3 seasons=0",
	    {{""}, {"0:2=0"}, {"0:2=0x8003"}, {"0:2=0x8001 3:1=9", "distribution_weight=9"},
	        {"0:2=0x8002 2:2=0x17E 4:1=9 5:1=4", "allowed_climates=0x17E distribution_weight=9 seasons=4"}});
	// A stored 2 gives trees_on_top 1 because the field is a flag. The speed 10 becomes 10 * 1024
	// / 80 = 128, and the price is signed.
	check_layouts<groundobj_desc_t>(
	    [](const groundobj_desc_t &d) -> values_t {
		    return {FIELD(allowed_climates), FIELD(distribution_weight), FIELD(seasons), FIELD(trees_on_top),
		        FIELD(speed), FIELD(waytype), FIELD(price)};
	    },
	    "allowed_climates=0x17E distribution_weight=300 seasons=4 trees_on_top=1 speed=128 waytype=3 price=-70001",
	    {{"0:2=0x8001 2:2=allowed_climates 4:2=distribution_weight 6:1=seasons 7:1=2 8:2=10 10:2=waytype 12:4=price"}});
	// Version 1 stores sixteenths of a km/h and drops the fraction: 815 / 16 is 50, and 50 * 1024
	// / 80 = 640. Version 2 stores the final value, so 16 stays 16. The unknown version word
	// 0x8003 counts as a distribution weight.
	check_layouts<citycar_desc_t>(
	    [](const citycar_desc_t &d) -> values_t {
		    return {DATE_FIELDS, FIELD(distribution_weight), FIELD(topspeed)};
	    },
	    DATES + "distribution_weight=300 topspeed=640",
	    {
	        {"0:2=distribution_weight", NO_DATES + "topspeed=1024"},
	        {"0:2=0x8001 2:2=distribution_weight 4:2=815 6:2=" + OLD_INTRO + " 8:2=" + OLD_RETIRE, CONVERTED_DATES},
	        {"0:2=0x8002 2:2=distribution_weight 4:2=16 6:2=intro 8:2=retire", "topspeed=16"},
	        {"0:2=0x8003", NO_DATES + "distribution_weight=0x8003 topspeed=1024"},
	    });
	const std::string walker = " 2:2=distribution_weight 4:2=steps_per_frame 6:2=offset ";
	// The dates are stored from version 2 on; the layouts before it get 1 and 65534. Unlike for
	// the city cars above, an unknown version gives a distribution weight of 0 and not the word
	// itself.
	check_layouts<pedestrian_desc_t>(
	    [](const pedestrian_desc_t &d) -> values_t {
		    return {DATE_FIELDS, FIELD(distribution_weight), FIELD(steps_per_frame), FIELD(offset)};
	    },
	    "intro=1 retire=65534 distribution_weight=300 steps_per_frame=301 offset=302",
	    {
	        {"0:2=distribution_weight", "steps_per_frame=0 offset=20"},
	        {"0:2=0x8001" + walker},
	        {"0:2=0x8002" + walker + "8:2=23244 10:2=23999", DATES},
	        {"0:2=0x8003", "distribution_weight=0 steps_per_frame=0 offset=20"},
	    });
}

TEST(NodeLayout, Sounds)
{
	// The length at byte 4 counts the closing zero, so 2 covers the letter 65 and the 0 behind it,
	// while a length of 0 leaves the name empty.
	check_layouts<sound_desc_t>(
	    [](const sound_desc_t &d) -> values_t {
		    return {FIELD(nr), {"letter", d.nr_source[0]}};
	    },
	    "nr=-3 letter=0",
	    {{"0:2=0x8001 2:2=nr"}, {"0:2=0x8002 2:2=nr 4:2=0"}, {"0:2=0x8002 2:2=nr 4:2=2 6:1=65 7:1=0", "letter=65"}});
}

TEST(NodeLayout, Images)
{
	// Two lines of one pixel each, which start 5 and 6 pixels from the left.
	const std::string v1 = "0:2=x 2:2=y 4:1=w 5:1=h 7:2=len 9:1=zoomable ";
	const std::string lines = " 10:2=5 12:2=1 14:2=pixel1 16:2=0 18:2=6 20:2=1 22:2=pixel2 24:2=0 ";
	// Versions 0 and 1 have the smallest gap, 5, taken from their lines, so 5 and 6 become 0 and
	// 1; version 2 keeps them as stored. In the oldest layout y is an unsigned byte, so 200 must
	// not turn negative, and the pixel code 0x800F becomes 0x8010.
	check_layouts<image_t>(
	    [](const image_t &d) -> values_t {
		    return {FIELD(x), FIELD(y), FIELD(w), FIELD(h), FIELD(len), FIELD(zoomable), {"clear1", d.data[0]},
		        {"pixel1", d.data[2]}, {"clear2", d.data[4]}, {"pixel2", d.data[6]}};
	    },
	    "x=5 y=-9 w=7 h=2 len=8 zoomable=1 clear1=5 pixel1=0x800F clear2=6 pixel2=0x8010",
	    {
	        {"0:1=x 1:1=w 2:1=200 3:1=h 4:4=len 10:1=zoomable 12:2=5 14:2=1 16:2=pixel1 18:2=0 20:2=6 22:2=1 "
	         "24:2=pixel2 26:2=0",
	            "y=200 clear1=0 clear2=1 pixel1=0x8010"},
	        {v1 + "6:1=1 4:1=2" + lines, "w=2 clear1=0 clear2=1"},
	        {v1 + "6:1=2" + lines},
	    });

	const log_capture_t log;
	const std::string bytes =
	    layout("0:2=7 2:2=0 4:1=2 5:1=2 6:1=1 7:2=8 9:1=0" + lines, parse_values("pixel1=1 pixel2=2"));
	node_data_t data(bytes);
	read_node(obj_image, data);
	// The first line starts at 5, left of the stored x of 7. That is worth a line in the log but
	// is not a fault.
	EXPECT_FALSE(data.get_fault());
	EXPECT_THAT(log.text(), HasSubstr("left(5)<x(7) (may be intended)"));
}

TEST(NodeLayout, AnOldImageCutByLessThanItsOffsetKeepsItsRows)
{
	// x 7, w 3, rows "5 1 7C00 0" and "7 3 3E0 3E0 3E0 0": cut by 5, the second row reaches column 5.
	const log_capture_t log;
	const std::string bytes = layout("0:2=7 2:2=0 4:1=3 5:1=2 6:1=1 7:2=10 9:1=0 10:2=5 12:2=1 14:2=0x7C00 16:2=0 "
	                                 "18:2=7 20:2=3 22:2=0x3E0 24:2=0x3E0 26:2=0x3E0 28:2=0");
	node_data_t data(bytes);
	const auto desc = read_node(obj_image, data);
	ASSERT_FALSE(data.get_fault());
	const auto &image = static_cast<const image_t &>(*desc);
	EXPECT_THAT(log.text(), HasSubstr("left(5)<x(7) (may be intended)"));
	// With 5 taken off, the rows start at columns 0 and 2. The second holds three pixels, so 2 + 3
	// = 5 and the width has to grow from the stored 3 to 5, while x stays 7. data[4] is the first
	// word of the second row.
	EXPECT_THAT(std::tuple(image.x, image.w, image.data[0], image.data[4]), testing::FieldsAre(7, 5, 0, 2));
	EXPECT_EQ(check_image_data(image.data, image.len, image.w, image.h), nullptr);
}

TEST(NodeLayout, LargeImagesTakeTheirLengthFromTheNode)
{
	// The node has 19 bytes and the pixel words start at byte 10. The 9 bytes left make four
	// words, and the odd last byte must not enter the image. The 499 clear columns and one pixel
	// fill the width of 500.
	const std::string bytes =
	    layout("0:2=-300 2:2=400 4:2=500 6:1=3 7:2=1 9:1=1 10:2=499 12:2=0x8001 14:2=0x9000 16:2=0 18:1=9");
	node_data_t data(bytes);
	const auto desc = read_node(obj_image, data);
	const auto &image = static_cast<image_t &>(*desc);
	EXPECT_FALSE(data.get_fault());
	EXPECT_THAT(
	    std::tuple(image.x, image.y, image.w, image.h, image.zoomable), testing::FieldsAre(-300, 400, 500, 1, 1));
	EXPECT_THAT(std::vector(image.data, image.data + image.len), testing::ElementsAre(499, 0x8001, 0x9000, 0));
}

TEST(NodeLayoutDeathTest, UnsupportedNodesEndTheProgram)
{
	// For most types the reported version is the first word without bit 15, so 0x800C is version
	// 12, while the plain words 1 and 30 count as version 0. Images keep their version in byte 6,
	// and the first three types must have no data at all.
	const std::tuple<obj_type, const char *, const char *> cases[] = {
	    {obj_root, "0:1=0", "node of type ROOT must have size 0, but has size 1"},
	    {obj_menu, "0:2=0", "node of type MENU must have size 0, but has size 2"},
	    {obj_ground, "0:4=0", "node of type GRND must have size 0, but has size 4"},
	    {obj_image, "6:1=4", "illegal versions 4"},
	    {obj_sound, "0:2=1", "version 0 not supported. File corrupt"},
	    {obj_vehicle, "0:2=0x800C", "Do not know how to handle version=12"},
	    {obj_way, "0:2=0x8007", "Invalid version 7"},
	    {obj_way_obj, "0:2=0x8002", "Invalid version 2"},
	    {obj_tunnel, "0:2=0x8006", "illegal version 6"},
	    {obj_crossing, "0:2=0x8003", "Invalid version 3"},
	    {obj_roadsign, "0:2=30", "version 0 not supported. File corrupt"},
	    {obj_roadsign, "0:2=0x8006", "version 6 not supported"},
	    {obj_ffield, "0:2=0x8004", "unknown version 4"},
	    {obj_ffldclass, "0:2=0x8002", "unknown version 2"},
	    {obj_groundobj, "0:2=0x8002", "version 2 not supported!"},
	};
	for (const auto &[type, fields, message] : cases) {
		const std::string bytes = layout(fields);
		node_data_t data(bytes);
		EXPECT_FATAL(read_node(type, data), +std::string(message));
	}
}
