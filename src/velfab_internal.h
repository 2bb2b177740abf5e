// What the factory's source files share.
#pragma once

#include "dataobj/settings.h"
#include "descriptor/factory_desc.h"
#include "velfab.h"
#include "velworld.h"

namespace velfab {

inline const settings_t &settings()
{
	return karte_t::world->get_settings();
}
/// The setting "just_in_time", values above 2 read as 2.
inline uint8 jit()
{
	return karte_t::world ? std::min<uint8>(settings().just_in_time, 2) : 0;
}
/// ceil(goods << 18 / factor): whole goods as production units of a slot.
inline sint32 goods_to_units(sint64 goods, uint32 factor)
{
	return factor ? sint32(((goods << 18) + factor - 1) / factor) : 0;
}
/// Units of a slot as whole goods, rounded.
inline uint32 units_to_goods(sint64 units, uint32 factor)
{
	return uint32((units * factor + (1 << 17)) >> 18);
}
/// The amount of work rate w in p units, rounded up.
inline uint32 work_scale_production(uint64 p, uint64 w)
{
	return uint32((p * w + 65535) >> 16);
}
/// The work rate that made a out of p, rounded up.
inline sint32 work_from_production(uint64 p, uint64 a)
{
	return p ? sint32((a * 65536 + p - 1) / p) : 0;
}

} // namespace velfab
