// Conversions of convoys, lines and schedules that the convoy, line and station classes share.
#pragma once

#include "script/api_param.h"

class velline_t;
typedef quickstone_tpl<convoi_t> convoihandle_t;
typedef quickstone_tpl<velline_t> linehandle_t;

namespace script_api {

template <>
struct param<convoihandle_t> {
	/// A convoy_x with the handle's index, null for an unbound handle.
	static SQInteger push(HSQUIRRELVM vm, convoihandle_t cnv);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "convoy_x"; }
};

template <>
struct param<linehandle_t> {
	/// The handle of the slot "id"; numbers beyond the handle table are the empty handle. Whether it is bound is
	/// the caller's matter.
	static linehandle_t get(HSQUIRRELVM vm, SQInteger index);
	/// A line_x with the handle's index, null for an unbound handle.
	static SQInteger push(HSQUIRRELVM vm, linehandle_t line);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "line_x"; }
};

template <>
struct param<velline_t *> {
	/// The line of the handle number in the slot "id"; an empty handle is an error.
	static velline_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "line_x"; }
};

/// The schedule that a schedule_x instance owns, rebuilt from its member "entries"; null for any other value.
schedule_t *get_script_schedule(HSQUIRRELVM vm, SQInteger index);

/// The handle of the slot "id" at index; numbers beyond the handle table are the empty handle.
template <class T>
quickstone_tpl<T> handle_of_slot(HSQUIRRELVM vm, SQInteger index)
{
	sint64 id = 0;
	get_slot(vm, "id", id, index);
	quickstone_tpl<T> handle;
	handle.set_id(uint16(id) < quickstone_tpl<T>::get_size() ? uint16(id) : 0);
	return handle;
}

} // namespace script_api
