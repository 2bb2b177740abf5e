#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "fuzz/fuzz_harness.h"
#include "utils/log.h"

unsigned fuzz_fatal_count = 0;

namespace {

/// Where a fatal error of the guarded body returns to, on the thread that runs it.
thread_local sigjmp_buf *fatal_return = nullptr;

/// The text of the last fatal error; a fixed buffer, as the log's own.
char last_fatal[1024];

void record_fatal(const char *text)
{
	snprintf(last_fatal, sizeof(last_fatal), "%s", text);
}

} // namespace

// The build links with --wrap=_Exit, so that the fatal path of the log comes here. Only its status is caught:
// libFuzzer ends with _Exit after an assertion, a crash signal or a time-out, and that must stay a failure.
extern "C" [[noreturn]] void __real__Exit(int status);
extern "C" [[noreturn]] void __wrap__Exit(int status)
{
	if (fatal_return && status == EXIT_FAILURE) {
		siglongjmp(*fatal_return, 1);
	}
	__real__Exit(status);
}

bool fuzz_guard(const std::function<void()> &body)
{
	sigjmp_buf here;
	sigjmp_buf *const outer = fatal_return;
	// The mask is kept: a fatal error in a signal handler would otherwise leave that signal blocked.
	if (sigsetjmp(here, 1) != 0) {
		fatal_return = outer;
		fuzz_fatal_count++;
		return false;
	}
	fatal_return = &here;
	last_fatal[0] = 0;
	log_t::set_fatal_display(record_fatal);
	body();
	log_t::set_fatal_display(nullptr);
	fatal_return = outer;
	return true;
}

bool fuzz_last_fatal_is(const char *who, const char *reason)
{
	const std::string text = last_fatal;
	return text.starts_with(std::string("FATAL ERROR: ") + who + " - " + reason);
}

const std::string &fuzz_folder()
{
	static const std::string folder = [] {
		const std::filesystem::path base = std::filesystem::temp_directory_path() / "velu-fuzz-XXXXXX";
		std::string pattern = base.string();
		if (!mkdtemp(pattern.data())) {
			perror("mkdtemp");
			std::abort();
		}
		return pattern + "/";
	}();
	static const struct remover_t {
		~remover_t()
		{
			std::error_code ignored;
			std::filesystem::remove_all(folder, ignored);
		}
	} remover;
	return folder;
}

std::string fuzz_input_file(const std::string &name, const uint8_t *data, size_t size)
{
	const std::string path = fuzz_folder() + name;
	FILE *file = fopen(path.c_str(), "wb");
	if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
		perror(path.c_str());
		std::abort();
	}
	return path;
}
