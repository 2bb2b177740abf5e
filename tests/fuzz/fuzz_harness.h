// Fuzz harnesses: one function per loader that feeds it one input. libFuzzer drives each through the entry in
// entry/; the tests replay the seed corpus and the inputs that once failed through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/// Every harness, by name, on one line, from which the build reads them. A new loader adds itself here, and its
/// seeds to corpus/NAME/.
// clang-format off
#define VELU_FUZZ_HARNESSES(X) X(loadsave) X(settings_xml) X(tabfile) X(config) X(translator) X(pak) X(font) X(world) X(script) X(closure) X(schedule_text) X(schedule_record) X(server) X(height_map) X(menu) X(tools) X(host_script) X(cityrules) X(world_pakset) X(scenario_script) X(ai_script)
// clang-format on

#define VELU_DECLARE_FUZZ_HARNESS(name) void fuzz_##name(const uint8_t *data, size_t size);
VELU_FUZZ_HARNESSES(VELU_DECLARE_FUZZ_HARNESS)
#undef VELU_DECLARE_FUZZ_HARNESS

/// Runs the body and returns true, or false when it ended in one of the game's fatal errors. Such an error leaves
/// the frames of the body without cleaning them up, so a harness keeps what must be released outside the body.
bool fuzz_guard(const std::function<void()> &body);
/// Whether the last fatal error that fuzz_guard() caught came from `who` and its reason starts with `reason`: a
/// harness tells the fatal errors that are due from those where a refusal is due.
bool fuzz_last_fatal_is(const char *who, const char *reason);
/// How many fatal errors fuzz_guard() has caught in this process.
extern unsigned fuzz_fatal_count;

/// A folder of this process's own, made on first use and removed at the exit; ends in '/'.
const std::string &fuzz_folder();
/// Writes the input to a file in fuzz_folder() and returns its path.
std::string fuzz_input_file(const std::string &name, const uint8_t *data, size_t size);
