/*
 * Describes signs, traffic lights and signals by one set of flag bits, together with a speed, a
 * side offset and the images. The fields are filled by roadsign_reader_t, and the queries then
 * interpret the flags: some test one bit, others a combination or the number of images. Images and
 * cursor are not fields but children of the node, found at the fixed places 2 and 3.
 */
#pragma once

#include "descriptor/skin_desc.h"
#include "network/checksum.h"

/// A road sign, a traffic light or a signal.
class roadsign_desc_t : public obj_desc_transport_related_t {
public:
	static constexpr obj_type TYPE = obj_roadsign;
	roadsign_desc_t() : obj_desc_transport_related_t(TYPE) {}

	enum types : uint16 {
		NONE = 0,
		ONE_WAY = 0x001,
		CHOOSE_SIGN = 0x002,
		PRIVATE_WAY = 0x004,
		SIGNAL = 0x008,
		PRE_SIGNAL = 0x010,
		ONLY_BACK_IMAGE = 0x020,
		LONGBLOCK_SIGNAL = 0x040,
		END_OF_CHOOSE = 0x080,
		PRIORITY_SIGNAL = 0x100,
		ANY_SIGNAL = SIGNAL | PRE_SIGNAL | LONGBLOCK_SIGNAL | PRIORITY_SIGNAL
	};

	/// Set by the sign registry; owned by tool_t::general_tool.
	class tool_t *builder = nullptr;
	uint16 flags = NONE;
	sint8 offset_left = 0; ///< pixels by which a sign moves to stand on the left side
	uint16 min_speed = 0;  ///< internal speed units

	bool is_single_way() const { return flags & ONE_WAY; }
	bool is_choose_sign() const { return flags & CHOOSE_SIGN; }
	bool is_private_way() const { return flags & PRIVATE_WAY; }
	bool is_pre_signal() const { return flags & PRE_SIGNAL; }
	bool is_longblock_signal() const { return flags & LONGBLOCK_SIGNAL; }
	bool is_end_choose_signal() const { return flags & END_OF_CHOOSE; }
	bool is_priority_signal() const { return flags & PRIORITY_SIGNAL; }
	// Needs SIGNAL without any other signal bit or the choose bit: 0x028 qualifies, 0x00A does
	// not.
	bool is_simple_signal() const { return (flags & (ANY_SIGNAL | CHOOSE_SIGN)) == SIGNAL; }
	// No flag marks a traffic light. It is known by the lack of signal bits and by more than 4
	// images.
	bool is_traffic_light() const { return !(flags & ANY_SIGNAL) && get_images().get_count() > 4; }

	const image_list_t &get_images() const { return get_child_or_empty<image_list_t>(2); }
	const skin_desc_t &get_cursor() const { return get_child_or_empty<skin_desc_t>(3); }

	void calc_checksum(checksum_t *checksum) const
	{
		obj_desc_transport_related_t::calc_checksum(checksum);
		// The side offset is not fed in here, unlike the flags and the speed.
		checksum->input_all(flags, min_speed);
	}
};
