// The bases of the read-only descriptors that are loaded from pak files.
#pragma once

#include <string>
#include <vector>

#include "descriptor/obj_type.h"

class checksum_t;

/// A node of a pak file. Every class that is built from a node names its kind in a constant TYPE.
///
/// Pak files decide what a child slot holds, so children are only reached through accessors that check the kind.
class obj_desc_t {
public:
	/// In file order; null for skipped nodes and unresolved references. The descriptors belong to obj_reader_t.
	std::vector<obj_desc_t *> children;

	explicit obj_desc_t(obj_type kind) : kind(kind) {}
	virtual ~obj_desc_t() = default;
	obj_desc_t(const obj_desc_t &) = delete;
	obj_desc_t &operator=(const obj_desc_t &) = delete;

	/// Null when the child is absent or of another kind.
	template <class desc_t>
	desc_t *get_child(size_t index) const
	{
		obj_desc_t *child = index < children.size() ? children[index] : nullptr;
		return child && child->kind == desc_t::TYPE ? static_cast<desc_t *>(child) : nullptr;
	}

	/// The same with an empty descriptor in place of null.
	template <class desc_t>
	const desc_t &get_child_or_empty(size_t index) const
	{
		static const desc_t empty;
		const desc_t *child = get_child<desc_t>(index);
		return child ? *child : empty;
	}

	/// Whether the `count` children from `first` on are all of this kind.
	template <class desc_t>
	bool has_children(size_t first, size_t count) const
	{
		size_t found = 0;
		while (found < count && get_child<desc_t>(first + found)) {
			found++;
		}
		return found == count;
	}

private:
	obj_type kind;
};

class text_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_text;
	text_desc_t() : obj_desc_t(TYPE) {}

	std::string text;
};

/// Stands in a child slot for an object of any file, until obj_reader_t::resolve_xrefs().
class xref_desc_t : public obj_desc_t {
public:
	static constexpr obj_type TYPE = obj_xref;
	xref_desc_t() : obj_desc_t(TYPE) {}

	obj_type type = {};
	bool fatal = false; ///< the program cannot run without the object
	std::string name;
};

class obj_named_desc_t : public obj_desc_t {
public:
	/// The longest name that every record of a saved game can hold: the records that name a descriptor read it
	/// into 128 bytes, and a longer name would make the game impossible to load.
	static constexpr size_t MAX_NAME_LENGTH = 127;

	using obj_desc_t::obj_desc_t;

	/// Cuts a longer name to MAX_NAME_LENGTH bytes: its start, up to a UTF-8 character, and "#" with eight hex
	/// digits of a hash of the whole name. Whether it was cut.
	static bool cut_name(std::string &name);

	// Never null.
	const char *get_name() const { return get_text(0); }
	const char *get_author_text() const { return get_text(1); }

protected:
	const char *get_text(size_t child) const { return get_child_or_empty<text_desc_t>(child).text.c_str(); }
};

/// Dates count months: year * 12 + month. The time 0 stands for a game without timeline.
class obj_desc_timelined_t : public obj_named_desc_t {
public:
	static constexpr uint16 DEFAULT_INTRO_DATE = 1900 * 12;
	static constexpr uint16 DEFAULT_RETIRE_DATE = 2999 * 12;

	using obj_named_desc_t::obj_named_desc_t;

	uint16 intro_date = DEFAULT_INTRO_DATE;
	uint16 retire_date = DEFAULT_RETIRE_DATE;

	bool is_future(uint16 time) const { return time != 0 && time < intro_date; }
	bool is_retired(uint16 time) const { return time != 0 && time >= retire_date; }
	bool is_available(uint16 time) const { return !is_future(time) && !is_retired(time); }

	void calc_checksum(checksum_t *checksum) const;
};

class obj_desc_transport_related_t : public obj_desc_timelined_t {
public:
	/// The axle load of ways that do not give one.
	static constexpr uint16 UNLIMITED_AXLE_LOAD = 9999;

	using obj_desc_timelined_t::obj_desc_timelined_t;

	sint32 maintenance = 0; ///< per month
	sint32 price = 0;
	uint16 axle_load = 0;
	uint8 wtype = ignore_wt;
	sint32 topspeed = 0; ///< km/h

	sint32 get_price() const { return price; }
	sint32 get_topspeed() const { return topspeed; }
	waytype_t get_waytype() const { return static_cast<waytype_t>(wtype); }

	void calc_checksum(checksum_t *checksum) const;
};
