// The test plug-in's end-to-end frame: "tp_frame png" (queued) draws frames through the
// rendering context of the plug-in's process with the sample archive's test effect
// ("/test/frame/"), asks for a screenshot in the third and writes it as a PNG file.
#pragma once

namespace zelvo {

class r_context_t;

// Registers the command and the unit classes it needs (the UI's parameter packet, the
// test effect and its pass) in the engine's unit bank; context answers the process's
// rendering context, or null.
void tp_frame_register(r_context_t* (*context)());
void tp_frame_unregister();

}  // namespace zelvo
