#pragma once

#include <cstddef>

#include "veltypes.h"

/// The consistency record of one sync step: the random seed and the next free identifiers.
struct checklist_t {
	uint32 random_seed = 0;
	uint16 halt_entry = 0;
	uint16 line_entry = 0;
	uint16 convoy_entry = 0;

	bool operator==(const checklist_t &) const = default;

	/// The four fields in order, 10 bytes.
	void rdwr(class memory_rw_t *buffer);
	/// Appends "who=[rand=... halt=... line=... cnvy=...] " to buf, which holds at least `size` bytes.
	void print(char *buf, size_t size, const char *who) const;
};
