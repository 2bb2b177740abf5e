// Replays the seed corpus of every fuzz harness and the inputs that once failed, each in a process of its own.
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "fuzz/fuzz_harness.h"
#include "support/test_support.h"
#include "veldebug.h"

namespace fs = std::filesystem;
using namespace testing;

namespace {

struct harness_t {
	const char *name;
	void (*run)(const uint8_t *, size_t);
};

void PrintTo(const harness_t &harness, std::ostream *out)
{
	*out << harness.name;
}

#define VELU_LIST_FUZZ_HARNESS(name) harness_t{#name, fuzz_##name},
constexpr harness_t HARNESSES[] = {VELU_FUZZ_HARNESSES(VELU_LIST_FUZZ_HARNESS)};
#undef VELU_LIST_FUZZ_HARNESS

std::vector<fs::path> inputs_in(const fs::path &folder)
{
	std::vector<fs::path> inputs;
	if (fs::is_directory(folder)) {
		for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
			inputs.push_back(entry.path());
		}
	}
	std::sort(inputs.begin(), inputs.end());
	return inputs;
}

/// 0 when the harness took the input without a fault. Leaks count as faults unless a fatal error, which leaves
/// its frames behind, ended the input.
int replay(const harness_t &harness, const fs::path &input)
{
	const std::string bytes = read_file(input.string());
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		// An input that stalls the harness fails instead of holding the suite up; every input takes well under a
		// second, and libFuzzer itself gives up after ten.
		alarm(60);
		harness.run(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
		int status = 0;
#if defined(__SANITIZE_ADDRESS__)
		if (fuzz_fatal_count == 0 && __lsan_do_recoverable_leak_check() != 0) {
			status = 2;
		}
#endif
		fflush(nullptr);
		_exit(status);
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FuzzCorpus : public TestWithParam<harness_t> {};

TEST_P(FuzzCorpus, EverySeedAndEveryInputThatOnceFailedIsTakenWithoutAFault)
{
	const fs::path root = fs::path(VELU_SOURCE_DIR) / "tests/fuzz";
	const std::vector<fs::path> seeds = inputs_in(root / "corpus" / GetParam().name);
	EXPECT_FALSE(seeds.empty()) << "no seeds for " << GetParam().name;
	std::vector<fs::path> inputs = seeds;
	for (const fs::path &failed : inputs_in(root / "failed" / GetParam().name)) {
		inputs.push_back(failed);
	}
	fuzz_folder();
	for (const fs::path &input : inputs) {
		EXPECT_EQ(replay(GetParam(), input), 0) << input;
	}
}

INSTANTIATE_TEST_SUITE_P(
    All, FuzzCorpus, ValuesIn(HARNESSES), [](const auto &info) { return std::string(info.param.name); });

TEST(FuzzGuard, CatchesTheFatalErrorsOfTheGameAndOnlyThose)
{
	const unsigned before = fuzz_fatal_count;
	EXPECT_FALSE(fuzz_guard([] { dbg->fatal("test", "caught"); }));
	EXPECT_TRUE(fuzz_guard([] {}));
	EXPECT_EQ(fuzz_fatal_count, before + 1);
	EXPECT_EXIT(dbg->fatal("test", "not caught"), ExitedWithCode(1), "not caught");
	// libFuzzer's own exits after a fault, with its error and time-out statuses.
	for (const int status : {77, 70, 0}) {
		EXPECT_EXIT(fuzz_guard([status] { std::_Exit(status); }), ExitedWithCode(status), "") << status;
	}
	EXPECT_EQ(fuzz_fatal_count, before + 1);
}

TEST(FuzzGuard, AFatalErrorInASignalHandlerLeavesTheSignalMaskAsItWas)
{
	sigset_t blocked;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR1);
	pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
	struct sigaction action = {};
	action.sa_handler = [](int) { dbg->fatal("test", "in a handler"); };
	sigaction(SIGUSR1, &action, nullptr);
	EXPECT_FALSE(fuzz_guard([] { raise(SIGUSR1); }));
	sigset_t now;
	pthread_sigmask(SIG_SETMASK, nullptr, &now);
	EXPECT_FALSE(sigismember(&now, SIGUSR1));
	signal(SIGUSR1, SIG_DFL);
}

} // namespace
