// Video: display devices and the engine's record of the screen mode.
//
// Concepts:
// - A DisplayDevice sets screen modes, swaps buffers and reads and sets the
//   gamma; the Linux build has one, OpenGLDevice. Devices are installed into
//   the Video registry, which owns them; one of them is current.
// - Every mode change goes through Video so that the record (current width,
//   height, bpp, full screen) and the resolution scale derived from it stay
//   right: scale = min(width, height * 1.6) / 1280. The GUI reads the scale.
// - A device keeps the record up to date itself when its mode changes
//   (Video::setCurrentMode).
//
// Rules: main thread only. Device names compare exactly.
#pragma once

#include <vector>

#include "platform/platformWindow.h"
#include "platform/types.h"

struct Resolution
{
   U32 w = 0;
   U32 h = 0;
   U32 bpp = 0;

   bool operator==(const Resolution& o) const { return w == o.w && h == o.h && bpp == o.bpp; }
};

class DisplayDevice
{
public:
   DisplayDevice() = default;
   virtual ~DisplayDevice() = default;

   virtual void initDevice() = 0;
   virtual bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) = 0;
   virtual void shutdown() = 0;
   /// forceIt applies the mode even when it is the current one; repaint asks
   /// the script to rebuild the canvas; updatePrefs stores the mode in the
   /// "$pref::Video::fullScreen" and "$pref::Video::resolution" preferences.
   virtual bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool forceIt, bool repaint,
                              bool updatePrefs) = 0;
   /// The given size and bpp in the current full-screen state.
   virtual bool setResolution(U32 width, U32 height, U32 bpp);
   virtual bool toggleFullScreen();
   virtual void swapBuffers() = 0;
   /// Vendor, renderer, version and extensions joined by tabs.
   virtual const char* getDriverInfo() = 0;
   virtual bool getGammaCorrection(F32& gamma) = 0;
   virtual bool setGammaCorrection(F32 gamma) = 0;
   virtual bool setVerticalSync(bool on) = 0;

   const char* mDeviceName = nullptr;
   std::vector<Resolution> mResolutionList;
   bool mFullScreenOnly = false;
};

namespace Video
{
/// init and destroy are the same: shut the current device down and delete every device.
void init();
void destroy();
/// Appends a device the registry then owns; false for none.
bool installDevice(DisplayDevice* device);
/// Makes the named device current and activates it in the start mode (see the
/// video manager source); the given mode is accepted and not used.
bool setDevice(const char* name, U32 width, U32 height, U32 bpp, bool fullScreen);
DisplayDevice* getDevice();
/// The installed device of that exact name, or none.
DisplayDevice* findDevice(const char* name);
U32 getDeviceCount();
DisplayDevice* getDeviceAt(U32 index);

void resetCurrentMode();
/// What a device records after it changed the mode.
void setCurrentMode(const Resolution& mode, bool fullScreen);
bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen);
/// bpp 0 keeps the current bpp.
bool setResolution(U32 width, U32 height, U32 bpp);
bool toggleFullScreen();
bool isFullScreen();
Resolution getResolution();
bool nextResolution();
bool prevResolution();
/// Applies the "$pref::Video::clipHigh" / "only16" filters to the device's list
/// (permanently) and gives the entries as "w h bpp" joined by tabs.
const char* getResolutionList(DisplayDevice* device);
Resolution getInitialResolution(DisplayDevice* device);
const char* getDriverInfo();

void swapBuffers();
/// Buffer swaps so far (a frame stamp).
U32 getSwapCount();
bool getVerticalSync();
bool setVerticalSync(bool on);
bool getGammaCorrection(F32& gamma);
bool setGammaCorrection(F32 gamma);
/// The script's gamma control: value 0..1 shifts the device's own gamma by 0.5 - value.
void setGammaSetting(F32 value);

F32 getResolutionScale();
/// min(width, height * 1.6) / 1280; 1.0 while the height is 0.
F32 computeResolutionScale(U32 width, U32 height);
void updateResolutionScale();

/// Hook for releasing shader programs before a device shuts down (the shader system fills it).
extern void (*releaseShaders)();
} // namespace Video
