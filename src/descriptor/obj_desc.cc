#include "descriptor/obj_desc.h"

#include <cstdio>
#include <cstring>

#include "network/checksum.h"

bool obj_named_desc_t::cut_name(std::string &name)
{
	if (name.size() <= MAX_NAME_LENGTH) {
		return false;
	}
	// The whole name's FNV-1a hash ends the cut one, so that names alike up to the cut stay apart and a lookup by
	// the whole name gives the same cut.
	uint32 hash = 2166136261u;
	for (const char c : name) {
		hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
	}
	char suffix[16];
	snprintf(suffix, sizeof(suffix), "#%08X", unsigned(hash));
	size_t length = MAX_NAME_LENGTH - strlen(suffix);
	while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
		length--;
	}
	name.resize(length);
	name += suffix;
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
