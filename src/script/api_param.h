// Conversions between game values and script values, and the scripts' fixed map orientation.
#pragma once

#include <string>
#include <type_traits>

#include "dataobj/koord3d.h"
#include "dataobj/ribi.h"
#include "script/script_changes.h"
#include "squirrel/sq_extensions.h"
#include "squirrel/squirrel.h"
#include "tpl/quickstone_tpl.h"
#include "tpl/vector_tpl.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class convoi_t;
class scenario_t;
class schedule_t;
class settings_t;
struct schedule_entry_t;
class fabrik_t;
class grund_t;
class haltestelle_t;
class karte_t;
class loadsave_t;
class planquadrat_t;
class player_t;
class stadt_t;
typedef quickstone_tpl<haltestelle_t> halthandle_t;

namespace script_api {

/// Sets the rotation to "not yet set"; for a new or loaded world.
void new_world();
/// A quarter turn of the map; the world calls it after turning.
void rotate90();

/// The rotation between the world's current orientation and the scripts' fixed one, the orientation of the world
/// before any turn. One value for every machine of the program.
class coordinate_transform_t {
public:
	/// 4: not yet set; every conversion then leaves its value as it is.
	static inline uint8 rotation = 4;

	/// Takes the world's rotation count when the rotation is not yet set.
	static void initialize();
	static void rdwr(loadsave_t *file);

	static void koord_w2sq(koord &k);
	static void koord_sq2w(koord &k);
	static void ribi_w2sq(ribi_t::ribi &r);
	static void ribi_sq2w(ribi_t::ribi &r);
	static void slope_w2sq(slope_t::type &s);
	static void slope_sq2w(slope_t::type &s);
};

/// A direction mask that scripts see in their own orientation.
struct my_ribi_t {
	ribi_t::ribi value;
	my_ribi_t(ribi_t::ribi value = 0) : value(value) {}
	operator ribi_t::ribi() const { return value; }
};

/// A slope that scripts see in their own orientation; values above 79 are never turned.
struct my_slope_t {
	slope_t::type value;
	my_slope_t(slope_t::type value = 0) : value(value) {}
	operator slope_t::type() const { return value; }
};

/// A count of months since the year 0.
struct mytime_t {
	uint32 raw;
	mytime_t(uint32 raw = 0) : raw(raw) {}
};

/// A month count with the tick state of the current month.
struct mytime_ticks_t : mytime_t {
	uint32 ticks, ticks_per_month, next_month_ticks;
	mytime_ticks_t(uint32 raw, uint32 ticks, uint32 ticks_per_month, uint32 next_month_ticks)
	    : mytime_t(raw), ticks(ticks), ticks_per_month(ticks_per_month), next_month_ticks(next_month_ticks)
	{
	}
};

/// Pushes nothing: the result type of functions without result.
struct void_t {};

/// The player a machine acts for; null for a scenario's machine.
player_t *get_my_player(HSQUIRRELVM vm);

/// Reads an integer slot of the value at index; false when the slot is missing. A slot that holds no number reads
/// as 0.
bool get_slot(HSQUIRRELVM vm, const char *key, sint64 &value, SQInteger index);

/// Pushes a new instance of the class made with the constructor arguments; 1, or -1 with nothing pushed.
template <class... A>
SQInteger push_instance(HSQUIRRELVM vm, const char *classname, const A &...args);

/// The conversion of one native type: get, push, the type-mask token and the documentation name.
template <class T>
struct param;

template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct param<T> {
	static T get(HSQUIRRELVM vm, SQInteger index)
	{
		SQInteger i = 0;
		if (SQ_FAILED(sq_getinteger(vm, index, &i))) {
			i = 0;
		}
		if constexpr (std::is_same_v<T, uint32> || std::is_same_v<T, uint64>) {
			if (std::is_same_v<T, uint32> ? i <= 0 : i < 0) {
				return 0;
			}
		}
		return T(i);
	}
	static SQInteger push(HSQUIRRELVM vm, T value)
	{
		sq_pushinteger(vm, SQInteger(value));
		return 1;
	}
	static const char *typemask() { return "i"; }
	static const char *squirrel_type() { return "integer"; }
};

template <>
struct param<bool> {
	static bool get(HSQUIRRELVM vm, SQInteger index)
	{
		SQBool b = SQFalse;
		sq_tobool(vm, index, &b);
		return b;
	}
	static SQInteger push(HSQUIRRELVM vm, bool value)
	{
		sq_pushbool(vm, value);
		return 1;
	}
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "bool"; }
};

template <>
struct param<double> {
	static double get(HSQUIRRELVM vm, SQInteger index)
	{
		SQFloat f = 0;
		if (SQ_FAILED(sq_getfloat(vm, index, &f))) {
			f = 0;
		}
		return f;
	}
	static SQInteger push(HSQUIRRELVM vm, double value)
	{
		sq_pushfloat(vm, SQFloat(value));
		return 1;
	}
	static const char *typemask() { return "i|f"; }
	static const char *squirrel_type() { return "float"; }
};

template <>
struct param<const char *> {
	/// Owned by the machine while the value stays on its stack.
	static const char *get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const char *value);
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "string"; }
};

template <>
struct param<plainstring> {
	/// Null for null; any value other than a string is turned into its text.
	static plainstring get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const plainstring &value) { return param<const char *>::push(vm, value); }
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "string"; }
};

template <>
struct param<void_t> {
	static void_t get(HSQUIRRELVM, SQInteger) { return {}; }
	static SQInteger push(HSQUIRRELVM, void_t) { return 0; }
	static const char *typemask() { return ""; }
	static const char *squirrel_type() { return "void"; }
};

/// Only documents the result of functions that return nothing.
template <>
struct param<void> {
	static const char *typemask() { return ""; }
	static const char *squirrel_type() { return "void"; }
};

template <>
struct param<koord> {
	/// Script coordinates to world coordinates; a missing slot or -1 gives the invalid position.
	static koord get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, koord k);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "coord"; }
};

template <>
struct param<koord3d> {
	static koord3d get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const koord3d &k);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "coord3d"; }
};

template <>
struct param<my_ribi_t> {
	static my_ribi_t get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, my_ribi_t r);
	static const char *typemask() { return "i"; }
	static const char *squirrel_type() { return "dir"; }
};

template <>
struct param<my_slope_t> {
	static my_slope_t get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, my_slope_t s);
	static const char *typemask() { return "i"; }
	static const char *squirrel_type() { return "slope"; }
};

template <>
struct param<mytime_t> {
	static mytime_t get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const mytime_t &t);
	static const char *typemask() { return "i|t|x|y"; }
	static const char *squirrel_type() { return "time_x"; }
};

template <>
struct param<mytime_ticks_t> {
	static SQInteger push(HSQUIRRELVM vm, const mytime_ticks_t &t);
	static const char *typemask() { return "i|t|x|y"; }
	static const char *squirrel_type() { return "time_ticks_x"; }
};

template <>
struct param<player_t *> {
	/// The player of the slot "nr"; a missing slot is player 0, a number above 14 an error.
	static player_t *get(HSQUIRRELVM vm, SQInteger index);
	/// A player_x with the player's number, 16 for none.
	static SQInteger push(HSQUIRRELVM vm, const player_t *player);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "player_x"; }
};
template <>
struct param<const player_t *> : param<player_t *> {
};

/// How a bound method keeps an argument from its conversion to the call: as converted, but a company by its number,
/// since converting a later argument may run script code that removes the company.
template <class T>
struct held_arg {
	using type = T;
	static type get(HSQUIRRELVM vm, SQInteger index) { return param<T>::get(vm, index); }
	static T use(const type &value) { return value; }
};
template <>
struct held_arg<player_t *> {
	/// The company's number; 255 for none.
	using type = uint8;
	static type get(HSQUIRRELVM vm, SQInteger index);
	/// The company of the number now, null when it is gone.
	static player_t *use(type nr);
};
template <>
struct held_arg<const player_t *> : held_arg<player_t *> {
};

template <>
struct param<grund_t *> {
	/// The ground at that height, else the square's surface ground; outside the map an error.
	static grund_t *get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const grund_t *gr);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "tile_x"; }
};
template <>
struct param<const grund_t *> : param<grund_t *> {
};

template <>
struct param<planquadrat_t *> {
	static planquadrat_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "square_x"; }
};
template <>
struct param<const planquadrat_t *> : param<planquadrat_t *> {
};

template <>
struct param<stadt_t *> {
	/// The city nearest to the slots "x" and "y"; null without error when there is none.
	static stadt_t *get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const stadt_t *city);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "city_x"; }
};

template <>
struct param<convoi_t *> {
	/// The convoy of the handle number in the slot "id"; an empty handle is an error.
	static convoi_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "convoy_x"; }
};

template <>
struct param<const haltestelle_t *> {
	/// The station of the handle number in the slot "id"; an empty handle is an error.
	static const haltestelle_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "halt_x"; }
};

template <>
struct param<fabrik_t *> {
	/// The factory standing on the tile of the slots "x" and "y"; none is an error.
	static fabrik_t *get(HSQUIRRELVM vm, SQInteger index);
	/// A factory_x at the factory's position, null for none.
	static SQInteger push(HSQUIRRELVM vm, const fabrik_t *fab);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "factory_x"; }
};

template <>
struct param<schedule_entry_t> {
	/// A schedule_entry_x with the position, the minimum load and the waiting time shift.
	static SQInteger push(HSQUIRRELVM vm, const schedule_entry_t &entry);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "schedule_entry_x"; }
};

template <>
struct param<const schedule_t *> {
	/// A schedule_x with the way type and an array of its entries, null for none.
	static SQInteger push(HSQUIRRELVM vm, const schedule_t *schedule);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "schedule_x"; }
};
template <>
struct param<schedule_t *> : param<const schedule_t *> {
};

template <>
struct param<settings_t *> {
	/// The world's settings, whatever the value.
	static settings_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "settings"; }
};

template <>
struct param<scenario_t *> {
	/// The world's scenario, whatever the value.
	static scenario_t *get(HSQUIRRELVM vm, SQInteger index);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return ""; }
};

template <>
struct param<halthandle_t> {
	/// A halt_x with the handle's index, null for an unbound handle.
	static SQInteger push(HSQUIRRELVM vm, halthandle_t halt);
	static const char *typemask() { return "t|x|y"; }
	static const char *squirrel_type() { return "halt_x"; }
};

template <>
struct param<karte_t *> {
	/// The world, whatever the value.
	static karte_t *get(HSQUIRRELVM vm, SQInteger index);
	static SQInteger push(HSQUIRRELVM vm, const karte_t *);
	static const char *typemask() { return "."; }
	static const char *squirrel_type() { return "world"; }
};
template <>
struct param<const karte_t *> : param<karte_t *> {
};

template <class T>
struct param<vector_tpl<T>> {
	static SQInteger push(HSQUIRRELVM vm, const vector_tpl<T> &list)
	{
		sq_newarray(vm, 0);
		for (const T &element : list) {
			if (param<T>::push(vm, element) < 0) {
				sq_poptop(vm);
				return -1;
			}
			sq_arrayappend(vm, -2);
		}
		return 1;
	}
	static const char *typemask() { return "a"; }
	static std::string squirrel_type() { return std::string("array<") + param<T>::squirrel_type() + ">"; }
};

/// Pushes the class and a null instance, ready for the constructor's arguments; -1 and nothing pushed when the
/// root table has no such class.
SQInteger prepare_constructor(HSQUIRRELVM vm, const char *classname);

template <class... A>
SQInteger push_instance(HSQUIRRELVM vm, const char *classname, const A &...args)
{
	const script_changes_t::hold_t hold;
	if (SQ_FAILED(prepare_constructor(vm, classname))) {
		return -1;
	}
	const SQInteger base = sq_gettop(vm);
	bool pushed = true;
	((pushed = pushed && param<A>::push(vm, args) >= 0), ...);
	if (!pushed) {
		sq_settop(vm, base - 2);
		return -1;
	}
	if (SQ_SUCCEEDED(sq_call_restricted(vm, sizeof...(A) + 1, SQTrue, SQFalse, 1000))) {
		sq_remove(vm, -2);
		return 1;
	}
	sq_poptop(vm);
	return -1;
}

} // namespace script_api
