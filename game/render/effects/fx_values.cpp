#include "game/render/effects/fx_values.h"

#include <cstdlib>

#include "game/engine_api.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

namespace {

// Every text is taken: strtod reads what it can (nothing read is 0).
bool on_flat_factor_change(cvar_t*, const char* text)
{
    fx_flat_factor = text ? float(std::strtod(text, nullptr)) : 0.0f;
    return true;
}

}  // namespace

fx_values_t fx_values;
float fx_flat_factor = FX_FLAT_FACTOR_DEFAULT;
cvar_t fx_flat_factor_variable = {"fx_flat_factor", "0.4", cvar_t::TYPE_FLOAT, on_flat_factor_change, true, false};

void fx_flat_factor_register()
{
    engine_api_table._cvar_register_variable(&fx_flat_factor_variable, false);
    // A new registration reads its default; one that took a value set before reads that.
    fx_flat_factor = float(std::strtod(fx_flat_factor_variable.get_string(), nullptr));
}

void fx_flat_factor_unregister()
{
    engine_api_table.cvar_unregister_variable(&fx_flat_factor_variable);
}

}  // namespace zelvo
