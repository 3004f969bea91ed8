#pragma once

// The stand-in composition: a composition swap chain and a DirectComposition device, target
// and visual for the plug-in where the system has none (Wine answers E_NOTIMPL for both), so
// that its composition presentation runs for real. Windows: the plug-in's import of
// D3D11CreateDevice is pointed at a pass-through that replaces CreateSwapChainForComposition
// in the method table of the DXGI factory behind the device, and its import of
// DCompositionCreateDevice at the stand-in's device. A present shows the swap chain's back
// buffer in the window of every committed target whose root visual has it as content, with
// per-pixel alpha through UpdateLayeredWindow (the stand-in makes the target's window layered:
// under Wine that is the only way to show a picture over another window). The headless build
// has nothing to stand in for.
//
// Thread use: attach on the game's main thread before the plug-in creates its device; the
// objects are the plug-in's overlay thread's; the rest from any thread.

#include <cstdint>
#include <string>

namespace kmap::standin {

// Hooks the loaded plug-in `module`. False with a reason when it cannot.
bool attachComposition(void* module, std::string& error);

// The device of every live stand-in swap chain is removed, as by a driver reset: their
// Present and ResizeBuffers report DXGI_ERROR_DEVICE_REMOVED from now on. Swap chains made
// later work again.
void removeCompositionDevices();

// The stand-in composition objects the plug-in holds (or that hold each other).
struct CompositionObjects {
    int devices = 0;
    int targets = 0;
    int visuals = 0;
    int swapChains = 0;
    std::uint64_t created = 0;  // of all four kinds since the start
    int live() const { return devices + targets + visuals + swapChains; }
};
CompositionObjects compositionObjects();

}  // namespace kmap::standin
