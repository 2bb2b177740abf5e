// The registration lists of the ten default delegates.
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqstate.h"

// Binds the methods scripts can call on values of the basic types to native functions. Each row
// holds the script name, the function, an argument count that includes the object itself (positive
// for exactly that many, negative for at least that many) and a mask with type letters for each
// argument. A null mask skips the type check. A row with a null name ends each list, so new rows
// must go before it.
const SQRegFunction SQSharedState::_table_default_delegate_funcz[] = {
	{"len", default_delegate_len, 1, "t"},
	{"rawget", container_rawget, 2, "t"},
	{"rawset", container_rawset, 3, "t"},
	{"rawdelete", table_rawdelete, 2, "t"},
	{"rawin", container_rawexists, 2, "t"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{"clear", obj_clear, 1, "."},
	{"setdelegate", table_setdelegate, 2, ".t|o"},
	{"getdelegate", table_getdelegate, 1, "."},
	{nullptr, nullptr, 0, nullptr},
};

// Negative counts allow optional arguments: resize with -2 needs the new size and accepts a fill
// value, which the mask "an" leaves unchecked. sort with -1 works without a comparison function,
// but one that is passed must be a closure.
const SQRegFunction SQSharedState::_array_default_delegate_funcz[] = {
	{"len", default_delegate_len, 1, "a"},
	{"append", array_append, 2, "a"},
	{"extend", array_extend, 2, "aa"},
	{"push", array_append, 2, "a"},
	{"pop", array_pop, 1, "a"},
	{"top", array_top, 1, "a"},
	{"insert", array_insert, 3, "an"},
	{"remove", array_remove, 2, "an"},
	{"resize", array_resize, -2, "an"},
	{"reverse", array_reverse, 1, "a"},
	{"sort", array_sort, -1, "ac"},
	{"slice", array_slice, -1, "ann"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{"clear", obj_clear, 1, "."},
	{"map", array_map, 2, "ac"},
	{"apply", array_apply, 2, "ac"},
	{"reduce", array_reduce, 2, "ac"},
	{"filter", array_filter, 2, "ac"},
	{"find", array_find, 2, "a."},
	{nullptr, nullptr, 0, nullptr},
};

// Spaces in a mask are ignored, so "s n  n" means a string and two numbers. With the count -1, the
// later letters apply only to arguments actually passed.
const SQRegFunction SQSharedState::_string_default_delegate_funcz[] = {
	{"len", default_delegate_len, 1, "s"},
	{"tointeger", default_delegate_tointeger, -1, "sn"},
	{"tofloat", default_delegate_tofloat, 1, "s"},
	{"tostring", default_delegate_tostring, 1, "."},
	{"slice", string_slice, -1, "s n  n"},
	{"find", string_find, -2, "s s n"},
	{"tolower", string_tolower, -1, "s n n"},
	{"toupper", string_toupper, -1, "s n n"},
	{"toalnum", string_toalnum, 1, "s"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{nullptr, nullptr, 0, nullptr},
};

// The mask "n|b" admits integers, floats and bools, so bools convert through these rows as well.
const SQRegFunction SQSharedState::_number_default_delegate_funcz[] = {
	{"tointeger", default_delegate_tointeger, 1, "n|b"},
	{"tofloat", default_delegate_tofloat, 1, "n|b"},
	{"tostring", default_delegate_tostring, 1, "."},
	{"tochar", number_delegate_tochar, 1, "n|b"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{nullptr, nullptr, 0, nullptr},
};

// call and pcall take their arguments one by one, hence -1; acall and pacall take exactly one
// array holding them.
const SQRegFunction SQSharedState::_closure_default_delegate_funcz[] = {
	{"call", closure_call, -1, "c"},
	{"pcall", closure_pcall, -1, "c"},
	{"acall", closure_acall, 2, "ca"},
	{"pacall", closure_pacall, 2, "ca"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{"bindenv", closure_bindenv, 2, "c x|y|t"},
	{"getinfos", closure_getinfos, 1, "c"},
	{"getroot", closure_getroot, 1, "c"},
	{"setroot", closure_setroot, 2, "ct"},
	{nullptr, nullptr, 0, nullptr},
};

const SQRegFunction SQSharedState::_generator_default_delegate_funcz[] = {
	{"getstatus", generator_getstatus, 1, "g"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{nullptr, nullptr, 0, nullptr},
};

// wakeupthrow needs the value to throw, of any type, and takes an optional bool after it: count -2
// with the mask "v.b".
const SQRegFunction SQSharedState::_thread_default_delegate_funcz[] = {
	{"call", thread_call, -1, "v"},
	{"wakeup", thread_wakeup, -1, "v"},
	{"wakeupthrow", thread_wakeupthrow, -2, "v.b"},
	{"getstatus", thread_getstatus, 1, "v"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"getstackinfos", thread_getstackinfos, 2, "vn"},
	{"tostring", default_delegate_tostring, 1, "."},
	{nullptr, nullptr, 0, nullptr},
};

// newmember and rawnewmember need at least the class, a key and a value; their mask checks only
// the class, so the functions see further arguments of any type.
const SQRegFunction SQSharedState::_class_default_delegate_funcz[] = {
	{"getattributes", class_getattributes, 2, "y."},
	{"setattributes", class_setattributes, 3, "y.."},
	{"rawget", container_rawget, 2, "y"},
	{"rawset", container_rawset, 3, "y"},
	{"rawin", container_rawexists, 2, "y"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{"instance", class_instance, 1, "y"},
	{"getbase", class_getbase, 1, "y"},
	{"newmember", class_newmember, -3, "y"},
	{"rawnewmember", class_rawnewmember, -3, "y"},
	{nullptr, nullptr, 0, nullptr},
};

const SQRegFunction SQSharedState::_instance_default_delegate_funcz[] = {
	{"getclass", instance_getclass, 1, "x"},
	{"rawget", container_rawget, 2, "x"},
	{"rawset", container_rawset, 3, "x"},
	{"rawin", container_rawexists, 2, "x"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{nullptr, nullptr, 0, nullptr},
};

const SQRegFunction SQSharedState::_weakref_default_delegate_funcz[] = {
	{"ref", weakref_ref, 1, "r"},
	{"weakref", obj_delegate_weakref, 1, nullptr},
	{"tostring", default_delegate_tostring, 1, "."},
	{nullptr, nullptr, 0, nullptr},
};
