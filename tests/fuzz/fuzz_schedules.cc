// Harnesses of the schedule text form, which arrives in network commands, and of the schedule and route records.
#include <cstdlib>
#include <memory>
#include <string>

#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "fuzz/fuzz_harness.h"
#include "utils/cbuffer_t.h"

namespace {

constexpr int MAX_RECORDS = 64;

} // namespace

// A text that reads must write back as a text that reads the same.
void fuzz_schedule_text(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	for (const auto make : {+[]() -> schedule_t * { return new truck_schedule_t(); },
	         +[]() -> schedule_t * { return new tram_schedule_t(); }}) {
		std::unique_ptr<schedule_t> s(make());
		if (!s->sscanf_schedule(text.c_str())) {
			if (s->get_current_stop() != 0 && s->get_current_stop() >= s->get_count()) {
				abort();
			}
			continue;
		}
		// An entry at the invalid position is written as "koord3d invalid", which is not read back.
		bool invalid_entry = false;
		for (uint8 i = 0; i < s->get_count(); i++) {
			invalid_entry |= s->get_entry(i).pos == koord3d::invalid;
		}
		if (invalid_entry) {
			continue;
		}
		cbuffer_t written;
		s->sprintf_schedule(written);
		std::unique_ptr<schedule_t> back(make());
		cbuffer_t again;
		if (!back->sscanf_schedule(written.get_str())) {
			abort();
		}
		back->sprintf_schedule(again);
		if (std::string(written.get_str()) != again.get_str()) {
			abort();
		}
	}
}

void fuzz_schedule_record(const uint8_t *data, size_t size)
{
	const std::string path = fuzz_input_file("schedule.sve", data, size);
	loadsave_t file;
	fuzz_guard([&] {
		if (file.rd_open(path.c_str())) {
			for (int i = 0; i < MAX_RECORDS && !file.has_error() && !file.is_eof(); i++) {
				truck_schedule_t s;
				s.rdwr(&file);
				if (s.get_count() > schedule_t::MAX_ENTRIES || (!s.empty() && s.get_current_stop() >= s.get_count())) {
					abort();
				}
				route_t r;
				r.rdwr(&file);
			}
			file.close();
		}
	});
}
