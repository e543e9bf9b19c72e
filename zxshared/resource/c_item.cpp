/*
 * Default behaviour of an anonymous item: its name, its last release and its alias.
 */
#include "zxshared/resource/c_item.h"

namespace zelvo {

c_item_t::~c_item_t() = default;

const char* c_item_t::get_name() const
{
    return "anonymous";
}

bool c_item_t::is_named() const
{
    return false;
}

void c_item_t::on_unreferenced()
{
    if ((flags & (C_ITEM_DESTROY_UNREFERENCED | C_ITEM_UNSHARED)) || !is_resident()) destroy();
}

void c_item_t::set_alias(c_item_t* target)
{
    if (target == this) target = nullptr;
    // Taken before the former target is released, so setting the same target again cannot drop its
    // last reference: a count of 1 goes to 2, then back.
    if (target) target->add_ref();
    c_item_t* former = alias;
    alias = target;
    if (target)
        flags |= C_ITEM_ALIAS;
    else
        flags &= ~C_ITEM_ALIAS;
    if (former) former->release();
}

c_item_t* c_item_t::resolve_alias()
{
    return (flags & C_ITEM_ALIAS) && alias ? alias : this;
}

}  // namespace zelvo
