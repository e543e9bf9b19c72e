// The effect registry: effects by name.
//
// Clients register folders of the mounted tree; the registry lists the effect description
// files (".rfx") under them, knows every effect by its file's base name (and by the base
// name followed by ".fx", so "x" and "x.fx" name the same effect), creates an effect on its
// first request and keeps every loaded effect in step with the graphics context:
// r_effect_init gives each its passes for a context and render path, r_effect_shutdown
// takes them away. The folders are listed again on the first request after a folder was
// registered; an effect whose name still belongs to a file keeps its unit and passes.
//
// The registry is module-wide state, made by r_effect_registry_start and deleted by
// r_effect_registry_stop (the library's system process runs both); it serves one context
// at a time. Main thread only.
#pragma once

#include "zxcore/strings/string.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class effect_u;
class r_context_t;

// Makes the registry empty (an existing one is deleted first, with its effects) and due
// for a listing.
void r_effect_registry_start();
// Deletes the folder list, the names and the entries with their effects.
void r_effect_registry_stop();

// Adds a copy of the tree folder dir to the folders listed; nothing is listed yet.
void r_effect_register_directory(const string& dir);
// The effect of that name, created (and, while a context is current, given its passes) on
// its first request; null with "[r_effect_man] Failed to create effect '%s'" for an
// unknown name, or with the reason when its description cannot be loaded or its class
// cannot be made or is no effect (a later request tries again).
effect_u* r_effect_get(const string& name);
// Stores the context and path, then gives every loaded effect its passes for them.
void r_effect_init(r_context_t* context, gfx_path_t path);
// Takes every loaded effect's passes away; the context becomes null and the path 0.
void r_effect_shutdown();
// The path of the last r_effect_init; 0 before it and after r_effect_shutdown.
gfx_path_t r_effect_get_path();

}  // namespace zelvo
