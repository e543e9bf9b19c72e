/*
 * Keeps one process-wide pointer to the current resource-tie handler and supplies a base handler
 * that reports nearly every operation as unsupported. Constructing a handler makes it current, and
 * destroying it clears the pointer only if it is still current. A second pointer remembers the
 * handler made at start-up, so that shutdown deletes that one and not a handler installed over it.
 */
#include "zxcore/units/unit_resource_tie.h"

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr const char* source_file = "units/unit_resource_tie.cpp";

// Set by the constructor and cleared by the destructor; a replaced handler is no longer reachable
// from here, so its installer must keep its own pointer.
unit_resource_tie_t* installed = nullptr;
// The base handler of the core library's start-up.
unit_resource_tie_t* startup_default = nullptr;

// A macro rather than a function, so that __LINE__ and __func__ name the refusing method in the
// report.
#define ZX_TIE_REFUSE(text) v_abort_fail(text, source_file, __LINE__, __func__)

}  // namespace

unit_resource_tie_t::unit_resource_tie_t()
{
    installed = this;
}

unit_resource_tie_t::~unit_resource_tie_t()
{
    // Handlers may be destroyed in any order: with A replaced by B, deleting A leaves B installed,
    // while deleting B leaves none, as A does not come back.
    if (installed == this) installed = nullptr;
}

bool unit_resource_tie_t::get_resource_name(mstring_t* out, unit_base_t*)
{
    // The text is emptied before the refusal, so the caller never reads an old name as the result.
    if (out) out->assign(string::EMPTY);
    ZX_TIE_REFUSE("[unit] Can not support querying names of resources.");
    return false;
}

bool unit_resource_tie_t::check_resource_type(unit_base_t* value)
{
    // Null means no resource and passes without a report; any other value is refused.
    if (!value) return true;
    ZX_TIE_REFUSE("[unit] Can not support resource type checking.");
    return false;
}

void unit_resource_tie_t::destroy_value(unit_base_t*, const unit_attribute_t*)
{
    ZX_TIE_REFUSE("[unit] Resource tie is unable to destroy itself.");
}

void unit_resource_tie_t::destroy_array(unit_base_t*, const unit_attribute_t*)
{
    ZX_TIE_REFUSE("[unit] Resource tie is unable to destroy itself.");
}

bool unit_resource_tie_t::clone_value(const unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Resource tie is unable to clone itself.");
    return false;
}

bool unit_resource_tie_t::clone_array(const unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Resource tie is unable to clone itself.");
    return false;
}

unit_base_t* unit_resource_tie_t::load(const string&, unit_base_t*, const unit_attribute_t*)
{
    ZX_TIE_REFUSE("[unit] Can not load the resource tie.");
    return nullptr;
}

void unit_resource_tie_t::unload(unit_base_t*, unit_base_t*, const unit_attribute_t*)
{
    ZX_TIE_REFUSE("[unit] Can not unload the resource tie.");
}

bool unit_resource_tie_t::remove_element(unit_base_t*, const unit_attribute_t*, unsigned)
{
    ZX_TIE_REFUSE("[unit] Can not remove element from array of resource ties.");
    return false;
}

// Like the other base getters below, this leaves the output untouched, so the caller must check
// the result before reading it.
bool unit_resource_tie_t::get_array_size(const unit_base_t*, const unit_attribute_t*, unsigned*)
{
    ZX_TIE_REFUSE("[unit] Can not query the size of array of resource ties.");
    return false;
}

bool unit_resource_tie_t::set_array_capacity(unit_base_t*, const unit_attribute_t*, unsigned)
{
    ZX_TIE_REFUSE("[unit] Can not change capacity of array of resource ties.");
    return false;
}

bool unit_resource_tie_t::get_value(const unit_base_t*, const unit_attribute_t*, unit_base_t**)
{
    ZX_TIE_REFUSE("[unit] Can not get resource tie attribute value.");
    return false;
}

bool unit_resource_tie_t::get_element(const unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t**)
{
    ZX_TIE_REFUSE("[unit] Can not get resource tie attribute value.");
    return false;
}

bool unit_resource_tie_t::get_array_copy(const unit_base_t*, const unit_attribute_t*, array_t<unit_base_t*>*)
{
    ZX_TIE_REFUSE("[unit] Can not get the resource tie array copy.");
    return false;
}

bool unit_resource_tie_t::set_value(unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Can not set the resource tie attribute value.");
    return false;
}

bool unit_resource_tie_t::set_element(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Can not set the resource tie attribute value.");
    return false;
}

bool unit_resource_tie_t::append_value(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Can not append the resource tie attribute value.");
    return false;
}

bool unit_resource_tie_t::prepend_value(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    ZX_TIE_REFUSE("[unit] Can not prepend the resource tie attribute value.");
    return false;
}

unit_resource_tie_t* unit_resource_tie_t::get_instance()
{
    return installed;
}

void unit_resource_tie_t::destroy_instance()
{
    unit_resource_tie_t* handler = installed;
    if (!handler) return;
    // Forgotten before the delete, since unit_resource_tie_shutdown would otherwise delete the
    // same handler again.
    if (handler == startup_default) startup_default = nullptr;
    delete handler;
}

void unit_resource_tie_startup()
{
    unit_resource_tie_t* previous = startup_default;
    // The constructor does the installing, so this also replaces a derived handler that is current
    // at this moment.
    startup_default = new unit_resource_tie_t;
    // A default of an earlier start-up goes after the new one is installed, so a handler
    // exists throughout.
    delete previous;
}

void unit_resource_tie_shutdown()
{
    unit_resource_tie_t* handler = startup_default;
    // If another handler was installed meanwhile, the destructor sees that the default is not the
    // current one and leaves the pointer alone.
    startup_default = nullptr;
    delete handler;
}

}  // namespace zelvo
