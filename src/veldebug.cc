#include "veldebug.h"

#include <utility>

namespace {

// Built before and destroyed after all other statics, which may therefore log.
[[gnu::init_priority(101)]] log_t silent_log(nullptr, false, false, false, nullptr, nullptr, nullptr);

} // namespace

log_t *dbg = &silent_log;

void init_logging(const char *filename, bool flush_each_line, bool debug_allowed, const char *greeting, const char *tag,
    const uint8 *verbosity)
{
	if (dbg != &silent_log) {
		delete std::exchange(dbg, &silent_log);
	}
	dbg = new log_t(filename, flush_each_line, debug_allowed, true, greeting, tag, verbosity);
}

extern "C" void __cxa_pure_virtual()
{
	dbg->fatal("unknown", "pure virtual function call");
}
