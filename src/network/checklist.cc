/*
 * Transfers a checklist as 4 + 2 + 2 + 2 bytes and appends its text form to a buffer.
 */
#include "network/checklist.h"

#include <cstdio>
#include <cstring>

#include "network/memory_rw.h"

void checklist_t::rdwr(memory_rw_t *buffer)
{
	buffer->rdwr_long(random_seed);
	buffer->rdwr_short(halt_entry);
	buffer->rdwr_short(line_entry);
	buffer->rdwr_short(convoy_entry);
}

void checklist_t::print(char *buf, size_t size, const char *who) const
{
	const size_t used = strnlen(buf, size);
	// True when only the terminator would fit, or when buf has none within size.
	if (used + 1 >= size) {
		return;
	}
	snprintf(buf + used, size - used, "%s=[rand=%u halt=%u line=%u cnvy=%u] ", who, random_seed, halt_entry, line_entry,
	    convoy_entry);
}
