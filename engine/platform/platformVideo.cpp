// The video manager: the device registry, the mode record, the resolution
// scale, gamma and vertical sync, and their console functions.
#include "platform/platformVideo.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/stringStack.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"

namespace
{
// State shared by the Video functions below. The mode and full-screen fields change through
// setCurrentMode and resetCurrentMode, so callers read them again after a device call instead of
// assuming that the requested mode was applied.
struct VideoState
{
   std::vector<DisplayDevice*> devices;
   // Points into devices without owning the object; init() clears it before the deletes so it
   // cannot dangle.
   DisplayDevice* current = nullptr;
   Resolution mode;
   bool fullScreen = false;
   bool verticalSync = false;
   F32 resolutionScale = 1.0f;
   F32 deviceGamma = -1.0f; ///< -1: not read from the device yet
   // Holds the offset 0.5 - value, not the script's value, so it can be compared directly with a
   // newly computed offset.
   F32 gammaSetting = 0.5f;
   // Set when setDevice drops the textures for a device switch. It survives a failed activation,
   // so the next successful one still brings them back.
   bool reactivatePending = false;
   U32 swapCount = 0;
};

VideoState gVideo;

void warnDeviceNotFound(const char* name) { Con::warnf("\"%s\" display device not found!", name ? name : ""); }
} // namespace

// May stay null, in which case init() skips the call.
void (*Video::releaseShaders)() = nullptr;

bool DisplayDevice::setResolution(U32 width, U32 height, U32 bpp)
{
   return setScreenMode(width, height, bpp, Video::isFullScreen(), false, true, true);
}

bool DisplayDevice::toggleFullScreen()
{
   // Reads the recorded size and depth and asks for the same mode with the opposite full-screen
   // flag; the device is expected to update the record itself.
   const Resolution mode = Video::getResolution();
   return setScreenMode(mode.w, mode.h, mode.bpp, !Video::isFullScreen(), false, true, true);
}

// Order matters: shaders are released while the device is still up, then the device shuts down,
// and the objects are deleted last.
void Video::init()
{
   if (gVideo.current)
   {
      if (releaseShaders)
         releaseShaders();
      gVideo.current->shutdown();
   }
   gVideo.current = nullptr;
   for (DisplayDevice* device : gVideo.devices)
      delete device;
   gVideo.devices.clear();
}

void Video::destroy() { init(); }

bool Video::installDevice(DisplayDevice* device)
{
   if (!device)
      return false;
   gVideo.devices.push_back(device);
   return true;
}

// A linear search in install order, so with duplicate names the first one installed wins. Devices
// without a name are skipped, and a null name finds nothing.
DisplayDevice* Video::findDevice(const char* name)
{
   if (!name)
      return nullptr;
   for (DisplayDevice* device : gVideo.devices)
      if (device && device->mDeviceName && dStrcmp(device->mDeviceName, name) == 0)
         return device;
   return nullptr;
}

U32 Video::getDeviceCount() { return U32(gVideo.devices.size()); }
DisplayDevice* Video::getDeviceAt(U32 index) { return index < gVideo.devices.size() ? gVideo.devices[index] : nullptr; }
DisplayDevice* Video::getDevice() { return gVideo.current; }

// Looks the device up first, so an unknown name leaves the current device running. A real switch
// then drops textures, shuts the old device down, activates the new one and restores the textures.
bool Video::setDevice(const char* name, U32, U32, U32, bool)
{
   DisplayDevice* device = findDevice(name);
   if (!device)
   {
      warnDeviceNotFound(name);
      return false;
   }
   // Choosing the device that is already current skips the shutdown and texture steps and just
   // activates it again.
   if (gVideo.current && gVideo.current != device)
   {
      Con::printf("Deactivating the previous display device...");
      if (Game)
         Game->textureKill();
      gVideo.reactivatePending = true;
      gVideo.current->shutdown();
   }
   Con::printf("Activating the %s display device...", name);
   // Assigned before activate, so Video calls made during activation reach the new device. It
   // stays current even when activation fails.
   gVideo.current = device;

   // The start mode depends on the desktop only; the saved mode comes later from script.
   const Platform::DesktopResolution desktop = Platform::getDesktopResolution();
   // Width and height are chosen independently: a 1920x1080 desktop starts at 800x600, 800x600
   // starts at 640x480, and 1024x600 gives 800x480.
   const U32 width = desktop.w <= 800 ? 640 : 800;
   const U32 height = desktop.h <= 600 ? 480 : 600;
   const bool activated = device->activate(width, height, 32, false);
   // Runs before the failure check because the recorded mode may have changed even if activation
   // did not succeed.
   updateResolutionScale();
   if (!activated)
      return false;
   if (gVideo.reactivatePending)
   {
      if (Game)
         Game->textureResurrect();
      gVideo.reactivatePending = false;
   }
   Con::evaluate("resetCanvas();");
   return true;
}

// Leaves the resolution scale alone; the next updateResolutionScale sees height 0 and yields 1.0.
void Video::resetCurrentMode()
{
   gVideo.mode = Resolution();
   gVideo.fullScreen = false;
}

// Does not recompute the scale. The Video functions that change modes call updateResolutionScale
// after the device returns, and a new path into a device must do the same.
void Video::setCurrentMode(const Resolution& mode, bool fullScreen)
{
   gVideo.mode = mode;
   gVideo.fullScreen = fullScreen;
}

F32 Video::computeResolutionScale(U32 width, U32 height)
{
   // Without a height there is no aspect ratio to speak of.
   if (height == 0)
      return 1.0f;
   const F32 w = F32(width);
   const F32 h = F32(height);
   // Screens wider than 16:10 are treated as 16:10 so the scale follows their height: 1920x1080
   // counts as 1728 wide and gives 1.35, while 1024x768 keeps its width and gives 0.8.
   const F32 effectiveWidth = (w / h > 1.6f) ? h * 1.6f : w;
   return effectiveWidth / 1280.0f;
}

void Video::updateResolutionScale() { gVideo.resolutionScale = computeResolutionScale(gVideo.mode.w, gVideo.mode.h); }
F32 Video::getResolutionScale() { return gVideo.resolutionScale; }

bool Video::setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen)
{
   if (!gVideo.current)
      return false;
   const bool result = gVideo.current->setScreenMode(width, height, bpp, fullScreen, false, true, true);
   updateResolutionScale();
   return result;
}

bool Video::setResolution(U32 width, U32 height, U32 bpp)
{
   if (!gVideo.current)
      return false;
   // Before a mode has been recorded the stored depth is itself 0, so the device can still receive
   // 0 here.
   if (bpp == 0)
      bpp = gVideo.mode.bpp;
   const bool result = gVideo.current->setResolution(width, height, bpp);
   updateResolutionScale();
   return result;
}

bool Video::toggleFullScreen()
{
   if (!gVideo.current)
      return false;
   const bool result = gVideo.current->toggleFullScreen();
   updateResolutionScale();
   return result;
}

bool Video::isFullScreen() { return gVideo.fullScreen; }
Resolution Video::getResolution() { return gVideo.mode; }

/// Applies entry to the current device when it keeps the current bpp.
static bool applyListEntry(const Resolution& entry)
{
   // The callers' fallback entry is picked without looking at its depth, so this check stops a
   // resolution step from also switching bit depth. Callers must already have checked that a
   // device is current.
   if (entry.bpp != gVideo.mode.bpp)
      return false;
   const bool result = gVideo.current->setResolution(entry.w, entry.h, entry.bpp);
   Video::updateResolutionScale();
   return result;
}

// Takes the first entry in list order with the same depth, at least the current width and a
// different height, so stepping upwards relies on an ascending list. With 640x480, 800x600 and
// 1024x768 at one depth and 800x600 current, neither of the first two qualifies and the last entry
// is used.
bool Video::nextResolution()
{
   if (!gVideo.current || gVideo.current->mResolutionList.empty())
      return false;
   const std::vector<Resolution>& list = gVideo.current->mResolutionList;
   const Resolution& cur = gVideo.mode;
   // The last entry is the fallback, which is why the loop stops one short of it.
   size_t pick = list.size() - 1;
   if (list.size() == 1)
      pick = 0;
   else
      for (size_t i = 0; i + 1 < list.size(); ++i)
         if (list[i].bpp == cur.bpp && list[i].w >= cur.w && list[i].h != cur.h)
         {
            pick = i;
            break;
         }
   return applyListEntry(list[pick]);
}

// Mirrors nextResolution from the end of the list, with the first entry as the fallback. From
// 800x600 in a list of 640x480, 800x600 and 1024x768, it lands on 640x480.
bool Video::prevResolution()
{
   if (!gVideo.current || gVideo.current->mResolutionList.empty())
      return false;
   const std::vector<Resolution>& list = gVideo.current->mResolutionList;
   const Resolution& cur = gVideo.mode;
   size_t pick = 0;
   // Stopping at index 1 also keeps the unsigned counter from wrapping below zero; a one-entry
   // list skips the loop and uses entry 0.
   for (size_t i = list.size() - 1; i >= 1; --i)
      if (list[i].bpp == cur.bpp && list[i].w <= cur.w && list[i].h != cur.h)
      {
         pick = i;
         break;
      }
   return applyListEntry(list[pick]);
}

const char* Video::getResolutionList(DisplayDevice* device)
{
   if (!device)
      return "";
   std::vector<Resolution>& list = device->mResolutionList;
   // Works on a reference to the device's own list, so removed entries also disappear for
   // nextResolution, prevResolution and getInitialResolution, and clearing the preference later
   // does not restore them.
   auto removeIf = [&list](auto predicate) {
      std::vector<Resolution> kept;
      for (const Resolution& r : list)
         if (!predicate(r))
            kept.push_back(r);
      list.swap(kept);
   };
   // Exceeding either limit removes an entry: 1152x864 stays, but 1280x720 goes because of its
   // width.
   if (Con::getBoolVariable("$pref::Video::clipHigh", false))
      removeIf([](const Resolution& r) { return r.w > 1152 || r.h > 864; });
   if (Con::getBoolVariable("$pref::Video::only16", false))
      removeIf([](const Resolution& r) { return r.bpp == 32; });
   if (list.empty())
      return "";
   std::string text;
   char entry[48];
   for (const Resolution& r : list)
   {
      // The tab goes in front of each entry except the first, so none trails. Three 32-bit numbers
      // with their separators and terminator need at most 37 characters, within the 48 available.
      dSprintf(entry, sizeof(entry), "%s%d %d %d", text.empty() ? "" : "\t", S32(r.w), S32(r.h), S32(r.bpp));
      text += entry;
   }
   // The local string dies on return, so the text is copied, terminator included, into a console
   // return buffer.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   dMemcpy(buffer, text.c_str(), text.size() + 1);
   return buffer;
}

// Returns the first listed mode at least 800 wide and at most 1440 high whose aspect ratio is
// within 0.01 of the desktop's. For a 1920x1080 desktop (1.778), 1366x768 passes and 1280x800
// (1.6) does not. No device, no match or a desktop height of 0 ends in 800x600x32.
Resolution Video::getInitialResolution(DisplayDevice* device)
{
   const Platform::DesktopResolution desktop = Platform::getDesktopResolution();
   const F32 desktopAspect = desktop.h ? F32(desktop.w) / F32(desktop.h) : 0.0f;
   if (device)
      for (const Resolution& r : device->mResolutionList)
         if (r.w >= 800 && r.h <= 1440 && r.h > 0 && std::fabs(F32(r.w) / F32(r.h) - desktopAspect) <= 0.01f)
            return r;
   return Resolution{800, 600, 32};
}

const char* Video::getDriverInfo() { return gVideo.current ? gVideo.current->getDriverInfo() : nullptr; }

void Video::swapBuffers()
{
   if (gVideo.current)
      gVideo.current->swapBuffers();
   // Counts calls even without a device, so the frame stamp keeps advancing.
   ++gVideo.swapCount;
}

U32 Video::getSwapCount() { return gVideo.swapCount; }
bool Video::getVerticalSync() { return gVideo.verticalSync; }

bool Video::setVerticalSync(bool on)
{
   if (!gVideo.current)
      return false;
   const bool result = gVideo.current->setVerticalSync(on);
   // Recorded only on success, so getVerticalSync keeps reporting the last setting a device
   // accepted.
   if (result)
      gVideo.verticalSync = on;
   return result;
}

bool Video::getGammaCorrection(F32& gamma) { return gVideo.current && gVideo.current->getGammaCorrection(gamma); }
bool Video::setGammaCorrection(F32 gamma) { return gVideo.current && gVideo.current->setGammaCorrection(gamma); }

void Video::setGammaSetting(F32 value)
{
   // NaN counts as 0: the device would be handed a NaN gamma otherwise.
   const F32 v = !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
   // The middle value 0.5 gives no shift; 0 raises the gamma by 0.5 and 1 lowers it by 0.5.
   const F32 offset = 0.5f - v;
   if (offset == gVideo.gammaSetting)
      return;
   // The device's gamma is read once, before the first shift, and kept as the base, so shifts do
   // not add up. With a base of 1.0, value 0.25 sets 1.25, and 0.75 afterwards sets 0.75.
   bool known = gVideo.deviceGamma != -1.0f;
   if (!known && gVideo.current)
   {
      F32 gamma;
      if (gVideo.current->getGammaCorrection(gamma))
      {
         gVideo.deviceGamma = gamma;
         known = true;
      }
   }
   if (known && gVideo.current)
      gVideo.current->setGammaCorrection(gVideo.deviceGamma + offset);
   gVideo.gammaSetting = offset;
}

// ---- console functions ---------------------------------------------------------------------

static const char* formatResolution(const char* format, const Resolution& r)
{
   char* buffer = Con::getReturnBuffer(48);
   dSprintf(buffer, 48, format, S32(r.w), S32(r.h), S32(r.bpp));
   return buffer;
}

ConsoleFunction(setDisplayDevice, bool, 2, 6, "")
{
   // argv[0] is the function name, so the optional mode starts at argv[2]; missing arguments
   // become 0 or false.
   const U32 width = argc > 2 ? U32(dAtoi(argv[2])) : 0;
   const U32 height = argc > 3 ? U32(dAtoi(argv[3])) : 0;
   const U32 bpp = argc > 4 ? U32(dAtoi(argv[4])) : 0;
   const bool fullScreen = argc > 5 && dAtob(argv[5]);
   return Video::setDevice(argv[1], width, height, bpp, fullScreen);
}

ConsoleFunction(setScreenMode, bool, 5, 5, "")
{
   return Video::setScreenMode(U32(dAtoi(argv[1])), U32(dAtoi(argv[2])), U32(dAtoi(argv[3])), dAtob(argv[4]));
}

ConsoleFunction(toggleFullScreen, bool, 1, 1, "") { return Video::toggleFullScreen(); }
ConsoleFunction(isFullScreen, bool, 1, 1, "") { return Video::isFullScreen(); }

ConsoleFunction(switchBitDepth, bool, 1, 1, "")
{
   if (!Video::isFullScreen())
   {
      Con::warnf("Can only switch bit depth in full-screen mode!");
      return false;
   }
   const Resolution r = Video::getResolution();
   // Depths other than 16 switch to 16, so repeated calls alternate between 16 and 32 as long as
   // the device accepts them.
   return Video::setResolution(r.w, r.h, r.bpp == 16 ? 32 : 16);
}

ConsoleFunction(prevResolution, bool, 1, 1, "") { return Video::prevResolution(); }
ConsoleFunction(nextResolution, bool, 1, 1, "") { return Video::nextResolution(); }
ConsoleFunction(getRes, const char*, 1, 1, "") { return formatResolution("%d %d %d", Video::getResolution()); }

ConsoleFunction(setRes, bool, 3, 4, "")
{
   U32 bpp = Video::getResolution().bpp;
   if (argc == 4)
   {
      const U32 asked = U32(dAtoi(argv[3]));
      // Other depths are ignored rather than rejected: asking for 24 changes the size and keeps
      // the current depth.
      if (asked == 16 || asked == 32)
         bpp = asked;
   }
   return Video::setResolution(U32(dAtoi(argv[1])), U32(dAtoi(argv[2])), bpp);
}

ConsoleFunction(getDisplayDeviceList, const char*, 1, 1, "")
{
   std::string names;
   for (U32 i = 0; i < Video::getDeviceCount(); ++i)
   {
      DisplayDevice* device = Video::getDeviceAt(i);
      if (!device || !device->mDeviceName)
         continue;
      // Tests the text rather than the index, because skipped unnamed devices at the front would
      // otherwise leave a leading tab.
      if (!names.empty())
         names += '\t';
      names += device->mDeviceName;
   }
   char* buffer = Con::getReturnBuffer(U32(names.size() + 1));
   dMemcpy(buffer, names.c_str(), names.size() + 1);
   return buffer;
}

ConsoleFunction(getResolutionList, const char*, 2, 2, "")
{
   DisplayDevice* device = Video::findDevice(argv[1]);
   if (!device)
   {
      warnDeviceNotFound(argv[1]);
      return "";
   }
   return Video::getResolutionList(device);
}

ConsoleFunction(getVideoDriverInfo, const char*, 1, 1, "")
{
   // Without a current device the pointer is null, which becomes the empty text for the script.
   const char* info = Video::getDriverInfo();
   return info ? info : "";
}

ConsoleFunction(isDeviceFullScreenOnly, bool, 2, 2, "")
{
   DisplayDevice* device = Video::findDevice(argv[1]);
   if (!device)
   {
      warnDeviceNotFound(argv[1]);
      return false;
   }
   return device->mFullScreenOnly;
}

ConsoleFunction(getResolutionScale, F32, 1, 1, "") { return Video::getResolutionScale(); }
ConsoleFunction(videoSetGammaCorrection, void, 2, 2, "") { Video::setGammaSetting(dAtof(argv[1])); }

ConsoleFunction(getInitialRes, const char*, 1, 1, "")
{
   // Works before a device is chosen, since a null device yields the 800x600x32 default.
   return formatResolution("%i %i %i", Video::getInitialResolution(Video::getDevice()));
}

// dAtob accepts "true" in either case or a non-zero number, so "1" turns it on and "0" turns it
// off.
ConsoleFunction(setVerticalSync, bool, 2, 2, "") { return Video::setVerticalSync(dAtob(argv[1])); }
ConsoleFunction(getVerticalSync, bool, 1, 1, "") { return Video::getVerticalSync(); }
