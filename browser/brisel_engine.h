// How a page process sets its web engine up for the machine it runs on.
// Plain code (no web engine) so that the choice can be tested on its own.
//
// A machine without a GPU draws OpenGL in software (Mesa's llvmpipe). The
// engine would still composite every page through OpenGL there, in its
// GPU thread and in the Qt Quick scene of the view, with the rasteriser's
// buffers, its compiled shaders and the shared-memory images that present
// them: about 60 MB for each page process, for pictures that the engine's
// software compositor and a raster Qt Quick scene draw as well.
#pragma once

#include <string>

// The machine has no GPU to draw with: no render node in DRI_FOLDER
// (normally /dev/dri) that this user can open, or Mesa is told to draw in
// software (LIBGL_ALWAYS_SOFTWARE set and not "0", or GALLIUM_DRIVER one of
// its software rasterisers). The values are those of the environment
// (nullptr when unset).
bool BriselDrawsInSoftware(const std::string& driFolder, const char* libglAlwaysSoftware, const char* galliumDriver);

// The engine's command-line switches for a page process (without the proxy
// ones): with SOFTWARE the engine's GPU work is off and it composites in
// software. Always: the engine takes input that reaches a page before its
// renderer committed the page's first frame (it would drop it: a key typed
// into a field a page just loaded again after its renderer's end had
// focused, as the page came back on a loaded machine, was lost).
std::string BriselEngineFlags(bool software);
