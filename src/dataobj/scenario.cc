#include "dataobj/scenario.h"

#include "dataobj/koord.h"
#include "dataobj/loadsave.h"

void scenario_t::rdwr(loadsave_t *file)
{
	uint16 kind = file->is_saving() && is_scripted() ? 0 : what_scenario;
	file->rdwr(kind);
	// Old files have three more values, which are written too, so that such a file reads back.
	if (file->get_version_number() <= 111004) {
		file->rdwr_placeholder<uint32>();
		file->rdwr_placeholder<sint64>();
		koord old;
		old.rdwr(file);
	}
	if (file->is_saving()) {
		return;
	}
	if (kind == SCRIPTED || kind == SCRIPTED_NETWORK) {
		loading_failed = true;
		file->report_corrupt("scenario_t::rdwr()", "scripted scenarios cannot be loaded by this program yet");
	}
	what_scenario = 0;
}
