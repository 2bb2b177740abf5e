// What controls report to the windows that listen to them.
#pragma once

#include "tpl/slist_tpl.h"
#include "veltypes.h"

/// One word passed with every action: a number or a pointer, as the control says.
union value_t {
	sint64 i;
	const void *p;

	constexpr value_t() : i(0) {}
	constexpr value_t(sint64 number) : i(number) {}
	constexpr value_t(const void *pointer) : p(pointer) {}
};

class gui_action_creator_t;

class action_listener_t {
public:
	virtual ~action_listener_t() = default;
	/// True when the action was handled; no later listener is asked then.
	virtual bool action_triggered(gui_action_creator_t *creator, value_t value) = 0;
};

/// The listeners of one control. Does not own them.
class gui_action_creator_t {
public:
	/// The listener added last is called first.
	void add_listener(action_listener_t *listener) { listeners.insert(listener); }
	void notify_listeners(value_t value);

private:
	slist_tpl<action_listener_t *> listeners;
};
