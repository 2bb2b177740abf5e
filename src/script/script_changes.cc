#include "script/script_changes.h"

#include <deque>
#include <utility>

#include "dataobj/environment.h"
#include "veldebug.h"

namespace {

struct waiting_change_t {
	std::string key;
	std::function<void()> change;
};

std::deque<waiting_change_t> &waiting()
{
	static std::deque<waiting_change_t> changes;
	return changes;
}

uint32 depth = 0;
bool executing = false;

} // namespace

script_changes_t::hold_t::hold_t()
{
	depth++;
}

script_changes_t::hold_t::~hold_t()
{
	if (--depth == 0 && !executing) {
		execute_waiting();
	}
}

bool script_changes_t::must_wait()
{
	return !env_t::networkmode && (depth > 0 || executing);
}

bool script_changes_t::add(const std::string &key, std::function<void()> change)
{
	if (is_waiting(key)) {
		return true;
	}
	if (waiting().size() >= MAX_WAITING) {
		return false;
	}
	waiting().push_back({key, std::move(change)});
	return true;
}

bool script_changes_t::is_waiting(const std::string &key)
{
	for (const waiting_change_t &entry : waiting()) {
		if (entry.key == key) {
			return true;
		}
	}
	return false;
}

size_t script_changes_t::count_waiting()
{
	return waiting().size();
}

void script_changes_t::discard_waiting()
{
	waiting().clear();
}

void script_changes_t::execute_waiting()
{
	// A change may call scripts that ask for more; those run in this loop, after the ones before them. Each change
	// is taken off first, so one that asks for itself again is queued anew and the queue's bound ends the loop.
	executing = true;
	for (size_t done = 0; !waiting().empty() && done < 4 * MAX_WAITING; done++) {
		waiting_change_t next = std::move(waiting().front());
		waiting().pop_front();
		hold_t hold;
		next.change();
	}
	if (!waiting().empty()) {
		dbg->warning("script_changes_t::execute_waiting()", "dropped %zu changes that kept asking for more",
		    waiting().size());
		waiting().clear();
	}
	executing = false;
}
