#include "descriptor/obj_desc.h"

#include "network/checksum.h"

void obj_desc_timelined_t::calc_checksum(checksum_t *checksum) const
{
	checksum->input_all(intro_date, retire_date);
}

void obj_desc_transport_related_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_timelined_t::calc_checksum(checksum);
	checksum->input_all(maintenance, price, wtype, topspeed, axle_load);
}
