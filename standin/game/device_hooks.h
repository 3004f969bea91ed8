#pragma once

// Graphics device faults and display changes for the plug-in, as a driver reset or a move to a
// monitor of another DPI would cause them. Windows: the plug-in's import of D2D1CreateFactory is
// pointed at a pass-through that counts the Direct2D device contexts the plug-in creates and,
// once a loss is asked for, makes the next EndDraw of its context report
// D2DERR_RECREATE_TARGET (the result a lost device gives there), or first sleeps to make a slow
// frame; its import of GetDpiForWindow
// is pointed at one that reports a DPI the scenario sets (Wine's DPI is fixed for a prefix).
// Without a graphics device (the headless native run) nothing is hooked.
//
// Thread use: attach on the game's main thread before the plug-in creates its device; the
// rest from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kmap::standin {

// Hooks the loaded plug-in `module`. False with a reason when it cannot.
bool attachDeviceHooks(void* module, std::string& error);
// Makes the next EndDraw of a plug-in device context report a lost device, and removes the
// device of every swap chain of the stand-in composition (composition.h). False with a reason
// when no hook is attached.
bool loseDevice(std::string& error);
// From now on the plug-in's GetDpiForWindow reports `dpi` for every window (0: the system's
// own reading again). False with a reason when no hook is attached.
bool reportDpi(unsigned dpi, std::string& error);
// From now on every EndDraw of a plug-in device context first sleeps `milliseconds` (0: no
// delay), as a frame of a slow driver would. False with a reason when no hook is attached.
bool slowDraw(unsigned milliseconds, std::string& error);
// Direct2D device contexts the plug-in created since the hooks were attached.
std::uint64_t deviceContextsCreated();

// The frames the plug-in's overlay shows: its import of UpdateLayeredWindowIndirect (the
// presentation it uses where there is no composition, as under Wine) is pointed at a
// pass-through that counts the calls that succeed and notes which frame showed the same
// picture as the one before it (the overlay shows a frame again only after its window was
// shown or moved). Independent of the device hooks. Headless: nothing to count.
bool attachPresentCounter(void* module, std::string& error);
bool presentCounterAttached();
// Counts a frame the stand-in composition showed for the plug-in (composition.h), like one of
// its own UpdateLayeredWindow calls: `pixels` is the picture shown. Nothing without a counter.
void noteFrameShown(const void* pixels, std::size_t bytes);
struct ShownFrames {
    std::uint64_t count = 0;       // frames shown; the n-th frame shown is frame n
    std::uint64_t lastRepeat = 0;  // the latest frame whose picture was the one before it
};
ShownFrames framesShown();

}  // namespace kmap::standin
