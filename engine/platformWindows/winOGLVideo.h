// The WGL display device: the Windows program's only display device. Each
// mode change destroys the window and its GL context and creates new ones
// (textures are killed and resurrected around it); a multisample pixel
// format is used when the driver offers one. The mode and gamma rules are
// in winDisplayModes.h.
#pragma once

#include "platform/platformVideo.h"
#include "platformWindows/winDisplayModes.h"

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

private:
   bool mGammaSaved = false;
   U16 mSavedRamp[3][WinDisplayModes::RampSize] = {};
   U32 mDesktopWidth = 0;
   U32 mDesktopHeight = 0;
};
