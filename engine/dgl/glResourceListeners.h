// GLResourceListeners: owners of GL objects other than textures (shader
// programs, mesh vertex buffers, a movie control's textures) register a
// pair of callbacks here and are called around a video-mode change: their
// zombify callback before the textures go, their resurrect callback after
// the textures are back (the application brackets the change as
// notifyZombify, TextureManager::zombify ... TextureManager::resurrect,
// notifyResurrect). Both notifications run the entries in the order they
// were added. Main thread only.
#pragma once

#include "platform/types.h"

struct GLResourceListener
{
   void (*onResurrect)(void* userData) = nullptr;
   void (*onZombify)(void* userData) = nullptr;
   void* userData = nullptr;
};

class GLResourceListeners
{
public:
   /// Names an added entry; stays valid while other entries come and go.
   typedef U32 Handle;

   /// Appends a copy of the entry; its handle.
   static Handle add(const GLResourceListener& entry);
   /// Removes that entry (an unknown handle changes nothing).
   static void remove(Handle handle);
   static void notifyZombify();
   static void notifyResurrect();
   static U32 getCount();
   /// Forgets every entry and frees the list (program exit).
   static void releaseAll();
};
