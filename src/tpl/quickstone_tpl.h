#pragma once

#include <algorithm>
#include <cassert>

#include "veldebug.h"
#include "velmem.h"
#include "veltypes.h"

/// A 16-bit handle into a per-class table of objects; entry 0 is the unbound handle. The table owns nothing:
/// an object's destructor calls detach(), which unbinds every copy of its handle.
template <class T>
class quickstone_tpl {
public:
	/// Replaces the table by n free entries.
	static void init(uint16 n)
	{
		size = 0;
		grow_to(n);
		next = 1;
	}

	static uint16 get_size() { return size; }

	/// Where the search for the next new handle starts: part of every network game's consistency check.
	static uint16 get_next_index() { return next; }

	/// Puts the search for the next new handle where a saved game had it, with at least the saved table size.
	/// False for a position that no table of that size has.
	static bool restore_next_index(uint16 saved_next, uint16 saved_size)
	{
		if (saved_size == 0 || saved_next == 0 || saved_next > saved_size) {
			return false;
		}
		if (saved_size > size) {
			grow_to(saved_size);
		}
		next = saved_next;
		return true;
	}

	/// True when no further object can get a handle.
	static bool is_exhausted() { return size == MAX_SIZE && find_free() == 0; }

	quickstone_tpl() = default;

	/// Gives a new object a free entry.
	explicit quickstone_tpl(T *object)
	{
		if (!object) {
			return;
		}
		entry = find_free();
		if (entry == 0) {
			entry = std::max<uint16>(size, 1);
			enlarge();
		}
		next = entry + 1;
		data[entry] = object;
	}

	/// Gives a loaded object the entry it was saved with.
	quickstone_tpl(T *object, uint16 id) : entry(id)
	{
		const char *who = "quickstone<T>::quickstone_tpl(T*,uint16)";
		if (!object) {
			if (id != 0) {
				dbg->fatal(who, "wants to assign null pointer to non-null index");
			}
			return;
		}
		if (id == 0) {
			dbg->fatal(who, "wants to assign non-null pointer to null index");
		}
		while (id >= size) {
			enlarge();
		}
		if (data[id] && data[id] != object) {
			dbg->fatal(who, "slot (%d) already taken", id);
		}
		data[id] = object;
	}

	/// The object, or null. A handle from a file or from an earlier table may lie beyond this one.
	T *get_rep() const { return entry < size ? data[entry] : nullptr; }
	bool is_bound() const { return get_rep() != nullptr; }

	T *operator->() const
	{
		assert(is_bound());
		return data[entry];
	}

	uint16 get_id() const { return entry; }
	/// Refers to an entry without claiming it; its object may be loaded later.
	void set_id(uint16 id) { entry = id; }

	/// Frees the entry and returns the object it held.
	T *detach()
	{
		T *object = get_rep();
		if (object) {
			data[entry] = nullptr;
		}
		return object;
	}

	bool operator==(const quickstone_tpl &) const = default;

private:
	static constexpr uint16 MAX_SIZE = 65535;

	/// The first free entry from `next` on, wrapping around; 0 when the table is full.
	static uint16 find_free()
	{
		for (const uint16 first : {next, uint16(1)}) {
			for (uint16 i = first; i < size; i++) {
				if (!data[i]) {
					return i;
				}
			}
		}
		return 0;
	}

	static void enlarge()
	{
		if (size == MAX_SIZE) {
			dbg->fatal("quickstone<T>::find_next()", "no free index found (size=%i)", size);
		}
		grow_to(static_cast<uint16>(std::clamp<uint32>(size * 2, 2, MAX_SIZE)));
	}

	static void grow_to(uint16 n)
	{
		data = static_cast<T **>(xrealloc(data, n * sizeof(T *)));
		std::fill(data + size, data + n, nullptr);
		size = n;
	}

	static inline T **data = nullptr;
	static inline uint16 size = 0;
	static inline uint16 next = 1;

	uint16 entry = 0;
};
