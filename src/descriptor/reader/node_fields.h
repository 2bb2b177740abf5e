// Fields and checks that several node types share.
#pragma once

#include "dataobj/koord.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/sound_desc.h"
#include "veldebug.h"

/// The four arguments that log a descriptor's dates as "month/year" twice.
#define LOGGED_DATES(desc)                                                                                             \
	(desc).intro_date % 12 + 1, (desc).intro_date / 12, (desc).retire_date % 12 + 1, (desc).retire_date / 12

/// Old nodes count 16 months to a year.
constexpr uint16 convert_old_date(uint32 date)
{
	return static_cast<uint16>(date / 16 * 12 + date % 16);
}

inline koord read_koord(node_data_t &data)
{
	const sint16 x = data.get_sint16();
	return koord(x, data.get_sint16());
}

inline void read_dates(obj_desc_timelined_t &desc, node_data_t &data)
{
	desc.intro_date = data.get_uint16();
	desc.retire_date = data.get_uint16();
}

inline void convert_old_dates(obj_desc_timelined_t &desc)
{
	desc.intro_date = convert_old_date(desc.intro_date);
	desc.retire_date = convert_old_date(desc.retire_date);
}

/// Reads the name if the sound's number announces one.
inline void read_sound_name(stored_sound_t &sound, node_data_t &data)
{
	if (sound.number == PAK_NAMED_SOUND) {
		sound.name = data.get_bytes(data.get_uint8());
	}
}

/// The reporter of a fatal error, which tells the player the file to remove.
inline std::string reporter_with_file(const char *who, const node_data_t &data)
{
	return std::string(who) + " in '" + data.get_file_name() + "'";
}

/// Ends the program, unless the data were too short to hold a version (that is mere damage) or files are refused.
inline void reject_version(node_data_t &data, const char *who, const char *format, int version)
{
	if (obj_reader_t::is_refusing()) {
		data.set_fault("its version is not supported");
	}
	else if (!data.get_fault()) {
		dbg->fatal(reporter_with_file(who, data).c_str(), format, version);
	}
}

/// Marks the data as unusable when their version is above the newest.
inline void refuse_newer_version(node_data_t &data, uint16 version, uint16 newest)
{
	if (version > newest) {
		data.set_fault("unknown version");
	}
}

inline void require_no_data(node_data_t &data, const obj_node_info_t &node)
{
	if (node.size != 0 && obj_reader_t::is_refusing()) {
		data.set_fault("it must carry no data");
	}
	else if (node.size != 0) {
		dbg->fatal(reporter_with_file("obj_reader_t::read_node()", data).c_str(),
		    "node of type %.4s must have size 0, but has size %u", get_type_letters(node.type).c_str(), node.size);
	}
}
