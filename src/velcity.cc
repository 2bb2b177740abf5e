#include "velcity.h"

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "veldebug.h"

bool stadt_t::cityrules_init(const std::string &objfilename)
{
	tabfile_t file;
	const std::string user_rules = std::string(env_t::user_dir) + "cityrules.tab";
	if (!file.open(user_rules.c_str()) && !file.open((objfilename + "config/cityrules.tab").c_str())) {
		dbg->fatal("stadt_t::cityrules_init()", "Can't read cityrules.tab");
	}
	// The rules steer the growth of cities, which reads them from here once cities exist.
	tabfileobj_t contents;
	file.read(contents);
	return true;
}
