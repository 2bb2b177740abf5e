/*
 * Both types pass their two fields to the file under a "koord" tag.
 */
#include "display/scr_coord.h"

#include "dataobj/loadsave.h"

void scr_coord::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "koord");
	file->rdwr(x, y);
}

void scr_size::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "koord");
	file->rdwr(w, h);
}
