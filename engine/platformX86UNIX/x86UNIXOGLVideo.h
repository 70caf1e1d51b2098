// The OpenGL display device on SDL 1.2, the only display device of the Linux
// build. Setting a mode (re)creates the window: the textures are killed and
// resurrected around it, the GL driver is checked again, the X window is
// recorded for the clipboard and the video manager's record is updated.
//
// The mode rules (the offered list, the target size, the nearest entry) and
// the gamma formulas are pure functions below so that they can be checked
// without a display.
#pragma once

#include <SDL/SDL.h>

#include "platform/platformVideo.h"

class OpenGLDevice : public DisplayDevice
{
public:
   OpenGLDevice();
   static DisplayDevice* create();

   void initDevice() override;
   bool activate(U32 width, U32 height, U32 bpp, bool fullScreen) override;
   void shutdown() override;
   bool setScreenMode(U32 width, U32 height, U32 bpp, bool fullScreen, bool forceIt, bool repaint,
                      bool updatePrefs) override;
   void swapBuffers() override;
   const char* getDriverInfo() override;
   bool getGammaCorrection(F32& gamma) override;
   bool setGammaCorrection(F32 gamma) override;
   bool setVerticalSync(bool on) override;

   /// Fills the resolution list from the fixed sizes and SDL's full-screen modes.
   void enumerateModes();

   /// SDL's mode setter; tests replace it to refuse multisampled modes.
   static SDL_Surface* (*smSetVideoMode)(int width, int height, int bpp, Uint32 flags);
   /// Resets the GL matrix stacks after a mode change (GLState::resetStacks).
   static void (*smResetGLStacks)();
};

namespace OpenGLModes
{
/// The six fixed sizes, then each SDL mode of at least 640 x 480 not yet
/// present, all with bpp, sorted by width * 100 + height.
std::vector<Resolution> buildList(const std::vector<Resolution>& sdlModes, U32 bpp);
/// Full screen: the request; windowed: each side at most the desktop's minus 100.
Resolution target(U32 width, U32 height, bool fullScreen, const Platform::DesktopResolution& desktop);
/// The entry equal to target, else the nearest by |dw| + |dh| (the earliest on a tie).
Resolution nearest(const std::vector<Resolution>& list, const Resolution& target);
/// The mean of ln(v / 65535) / ln(i / 256) over the red entries 1-255 strictly
/// between 0 and 65535; 1.0 when there is none.
F32 gammaFromRamp(const U16 ramp[256]);
/// ramp[i] = (i / 256) ^ gamma * 65535.
void buildRamp(F32 gamma, U16 ramp[256]);
} // namespace OpenGLModes
