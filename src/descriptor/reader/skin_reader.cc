// The readers of skins and sounds.
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"
#include "obj/wolke.h"

void skin_reader_t::read(skin_desc_t &, node_data_t &data, const obj_node_info_t &node) const
{
	require_no_data(data, node);
}

skin_desc_t *skin_reader_t::enter(skin_desc_t *desc)
{
	// A reader with a skin type of its own hands the skin to the registry of that type and stops,
	// so cross references are not told of it. Other skins are filed by type and name, and smoke
	// goes to wolke_t as well.
	if (skintype != skinverwaltung_t::nothing) {
		skinverwaltung_t::register_desc(skintype, desc);
		return desc;
	}
	obj_for_xref(get_type(), desc->get_name(), desc);
	if (get_type() == obj_smoke) {
		wolke_t::register_desc(desc);
	}
	return desc;
}

bool skin_reader_t::successfully_loaded() const
{
	dbg->message("skin_reader_t::successfully_loaded()", "%s", "");
	return skinverwaltung_t::successfully_loaded(skintype);
}

void sound_reader_t::read(sound_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	const uint16 version = data.get_version();
	if (version != 1 && version != 2) {
		return reject_version(data, "sound_reader_t::read_node()", "version %i not supported. File corrupt?", version);
	}
	desc.nr = data.get_sint16();
	// The order of the && matters: version 1 has no such word and must not read one. In version 2
	// a zero word means that no text is read.
	if (version == 2 && data.get_uint16() != 0) {
		desc.nr_source = data.get_text();
	}
}

sound_desc_t *sound_reader_t::enter(sound_desc_t *desc)
{
	if (!desc->nr_source.empty()) {
		desc->nr = sound_desc_t::get_sound_id(desc->nr_source.c_str());
	}
	sound_desc_t::register_desc(desc);
	dbg->message("sound_reader_t::register_obj()", "sound %s registered at %i", desc->get_name(), desc->sound_id);
	// Hands back null, unlike skin_reader_t::enter(). Old sound numbers reach the sample through
	// the id that register_desc() stores.
	return nullptr;
}
