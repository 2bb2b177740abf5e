// Binding native functions and member functions as script methods.
#pragma once

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/api_class.h"
#include "script/api_param.h"

namespace script_api {

template <class T>
using param_t = param<std::remove_cvref_t<T>>;
template <class T>
using held_t = held_arg<std::remove_cvref_t<T>>;

/// The type-mask tokens and documentation names of a parameter list.
template <class... A>
struct func_signature_t {
	static std::string typemask() { return (std::string() + ... + param_t<A>::typemask()); }
	static std::string names()
	{
		std::string text;
		((text += (text.empty() ? "" : ", ") + std::string(param_t<A>::squirrel_type())), ...);
		return text;
	}
};

/// The free variable of every bound method: the function pointer and the instance-first flag.
template <class F>
struct bound_function_t {
	F function;
	bool instance_first;
};

/// Reads the arguments from the stack, calls, pushes the result.
template <class F>
struct embed_call_t;

template <class R, class... A>
struct embed_call_t<R (*)(A...)> {
	template <size_t... I>
	static SQInteger call(HSQUIRRELVM vm, R (*f)(A...), bool instance_first, std::index_sequence<I...>)
	{
		const SQInteger start = instance_first ? 1 : 2;
		// Converting an argument may run script code (a delegate's _get, a constructor) that removes what an
		// argument converted before named: the arguments are converted from the last to the first, so that the
		// instance, which the call works on, is resolved after everything else.
		constexpr size_t n = sizeof...(A);
		std::tuple<typename held_t<A>::type...> args;
		((std::get<n - 1 - I>(args) =
		         held_t<std::tuple_element_t<n - 1 - I, std::tuple<A...>>>::get(vm, start + SQInteger(n - 1 - I))),
		    ...);
		if constexpr (sizeof...(A) > 0) {
			if (instance_first) {
				using first_t = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
				if constexpr (std::is_pointer_v<first_t>) {
					if (!held_t<first_t>::use(std::get<0>(args))) {
						return SQ_ERROR;
					}
				}
			}
		}
		if constexpr (std::is_void_v<R>) {
			f(held_t<A>::use(std::get<I>(args))...);
			return 0;
		}
		else {
			return param_t<R>::push(vm, f(held_t<A>::use(std::get<I>(args))...));
		}
	}
	static SQInteger call(HSQUIRRELVM vm, R (*f)(A...), bool instance_first)
	{
		return call(vm, f, instance_first, std::index_sequence_for<A...>{});
	}
	static std::string typemask(bool instance_first)
	{
		// Appending, not prepending: g++ 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
		std::string mask = instance_first ? "" : ".";
		mask += func_signature_t<A...>::typemask();
		return mask;
	}
	static int nparams(bool instance_first) { return int(sizeof...(A)) + (instance_first ? 0 : 1); }
	static std::string classname(bool instance_first)
	{
		if (!instance_first) {
			return get_squirrel_type_class();
		}
		if constexpr (sizeof...(A) > 0) {
			return param_t<std::tuple_element_t<0, std::tuple<A...>>>::squirrel_type();
		}
		return "void";
	}
	template <size_t... I>
	static std::string rest_names(std::index_sequence<I...>)
	{
		return func_signature_t<std::tuple_element_t<I + 1, std::tuple<A...>>...>::names();
	}
	static std::string signature(bool instance_first)
	{
		std::string result = std::string(param_t<R>::squirrel_type()) + "(";
		if (!instance_first) {
			result += func_signature_t<A...>::names();
		}
		else if constexpr (sizeof...(A) > 0) {
			result += rest_names(std::make_index_sequence<sizeof...(A) - 1>{});
		}
		return result + ")";
	}
};

template <class R, class C, class... A>
struct embed_member_call_t {
	template <class F, size_t... I>
	static SQInteger call(HSQUIRRELVM vm, F f, std::index_sequence<I...>)
	{
		// As above: the arguments from the last to the first, the object after them.
		constexpr size_t n = sizeof...(A);
		std::tuple<typename held_t<A>::type...> args;
		((std::get<n - 1 - I>(args) =
		         held_t<std::tuple_element_t<n - 1 - I, std::tuple<A...>>>::get(vm, 2 + SQInteger(n - 1 - I))),
		    ...);
		C *object = param_t<C *>::get(vm, 1);
		if (!object) {
			return SQ_ERROR;
		}
		if constexpr (std::is_void_v<R>) {
			(object->*f)(held_t<A>::use(std::get<I>(args))...);
			return 0;
		}
		else {
			return param_t<R>::push(vm, (object->*f)(held_t<A>::use(std::get<I>(args))...));
		}
	}
	template <class F>
	static SQInteger call(HSQUIRRELVM vm, F f, bool)
	{
		return call(vm, f, std::index_sequence_for<A...>{});
	}
	static std::string typemask(bool)
	{
		return std::string(param_t<C *>::typemask()) + func_signature_t<A...>::typemask();
	}
	static int nparams(bool) { return int(sizeof...(A)) + 1; }
	static std::string classname(bool) { return param_t<C *>::squirrel_type(); }
	static std::string signature(bool)
	{
		return std::string(param_t<R>::squirrel_type()) + "(" + func_signature_t<A...>::names() + ")";
	}
};

template <class R, class C, class... A>
struct embed_call_t<R (C::*)(A...)> : embed_member_call_t<R, C, A...> {
};
template <class R, class C, class... A>
struct embed_call_t<R (C::*)(A...) const> : embed_member_call_t<R, const C, A...> {
};

/// The native entry of a bound method: its record is the last value on the stack.
template <class F>
SQInteger generic_squirrel_callback(HSQUIRRELVM vm)
{
	SQUserPointer up = nullptr;
	if (SQ_FAILED(sq_getuserdata(vm, sq_gettop(vm), &up, nullptr)) || !up) {
		return SQ_ERROR;
	}
	bound_function_t<F> record;
	memcpy(&record, up, sizeof(record));
	return embed_call_t<F>::call(vm, record.function, record.instance_first);
}

/// Binds a free function (with instance_first, the call's instance is its first argument) or a member function
/// (always with the flag clear) under the name in the class or table on top of the stack, and logs its type.
template <class F>
void register_method(
    HSQUIRRELVM vm, F function, const char *name, bool instance_first = false, bool staticmethod = false)
{
	bound_function_t<F> record{function, instance_first};
	memcpy(sq_newuserdata(vm, sizeof(record)), &record, sizeof(record));
	const std::string typemask = embed_call_t<F>::typemask(instance_first);
	register_function(vm, generic_squirrel_callback<F>, name, embed_call_t<F>::nparams(instance_first),
	    typemask.c_str(), staticmethod, 1);
	log_squirrel_type(embed_call_t<F>::classname(instance_first), name, embed_call_t<F>::signature(instance_first));
}

} // namespace script_api
