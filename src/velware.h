#pragma once

#include <array>

#include "veltypes.h"

class goods_desc_t;

/// A packet of goods. So far only the table of goods kinds, which the goods registry fills; the packet itself comes
/// with the stations.
class ware_t {
public:
	/// By goods index; empty for index 2 (no goods) and beyond the last kind.
	static inline std::array<const goods_desc_t *, 256> index_to_desc{};
};
