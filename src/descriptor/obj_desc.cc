#include "descriptor/obj_desc.h"

#include "network/checksum.h"

bool obj_named_desc_t::cut_name(std::string &name)
{
	if (name.size() <= MAX_NAME_LENGTH) {
		return false;
	}
	size_t length = MAX_NAME_LENGTH;
	while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
		length--;
	}
	name.resize(length);
	return true;
}

void obj_desc_timelined_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(intro_date, retire_date);
}

void obj_desc_transport_related_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_timelined_t::calc_checksum(checksum);
	checksum->input_all(maintenance, price, wtype, topspeed, axle_load);
}
