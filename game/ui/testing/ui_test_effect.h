// The UI tests' stand-in for the game's UI effect.
//
// The UI's materials name the effect "unlit" and the graphics front end gives UI protos a
// "ui_packet" parameter packet with the projection. Until the game provides both, the
// real-driver harness registers these classes (each only when the engine's bank has no
// class of that name) and the effect folder "game/ui/testing/effect", mounted at
// "/ui_testing/effect": the material's texture times the vertex colour, alpha blended,
// GLSL 1.20, the geometry taken in UI reference coordinates (1024 x 768, y down). The
// packet class only carries the projection the graphics front end fills; the stand-in
// effect does not read it.
#pragma once

namespace zelvo {

// Registers the classes and the effect folder; the classes registered are remembered.
void ui_test_effect_register();
// Lets go of the effects and materials that use the classes, then unregisters them.
void ui_test_effect_unregister();

}  // namespace zelvo
