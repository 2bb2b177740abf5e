// The readers of texts, root nodes and cross references.
#include "descriptor/reader/node_fields.h"
#include "descriptor/reader/readers.h"

void text_reader_t::read(text_desc_t &desc, node_data_t &data, const obj_node_info_t &) const
{
	desc.text = data.get_text();
}

std::unique_ptr<obj_desc_t> root_reader_t::read_node(node_data_t &data, const obj_node_info_t &node) const
{
	require_no_data(data, node);
	return std::make_unique<obj_desc_t>(obj_root);
}

void root_reader_t::register_obj(obj_desc_t *&slot)
{
	slot = nullptr;
}

std::unique_ptr<obj_desc_t> xref_reader_t::read_node(node_data_t &data, const obj_node_info_t &) const
{
	auto desc = std::make_unique<xref_desc_t>();
	desc->type = static_cast<obj_type>(data.get_uint32());
	desc->fatal = data.get_uint8() != 0;
	desc->name = data.get_text();
	// The same cut as the names of the descriptors, so that a reference finds a descriptor whose name was cut.
	obj_named_desc_t::cut_name(desc->name);
	return desc;
}

void xref_reader_t::register_obj(obj_desc_t *&slot)
{
	const auto *desc = static_cast<xref_desc_t *>(slot);
	if (desc->name.empty() && !desc->fatal) {
		slot = nullptr;
	}
	else {
		xref_to_resolve(desc->type, desc->name.c_str(), &slot, desc->fatal);
	}
}
