#include "obj/wolke.h"

#include <cstring>

bool wolke_t::register_desc(const skin_desc_t *desc)
{
	for (const skin_desc_t *&cloud : all_clouds) {
		if (strcmp(cloud->get_name(), desc->get_name()) == 0) {
			cloud = desc;
			return true;
		}
	}
	all_clouds.append(desc);
	return true;
}

void wolke_t::reset()
{
	all_clouds.clear();
}
