// The list of GL resource listeners.
#include "dgl/glResourceListeners.h"

#include <algorithm>
#include <vector>

namespace
{
struct Entry
{
   GLResourceListeners::Handle handle;
   GLResourceListener listener;
};

struct ListenerList
{
   std::vector<Entry> entries;
   GLResourceListeners::Handle nextHandle = 1;
} gListeners;

/// The entry of a handle, or none; entries stay in handle order.
const Entry* findEntry(GLResourceListeners::Handle handle)
{
   auto it = std::lower_bound(gListeners.entries.begin(), gListeners.entries.end(), handle,
                              [](const Entry& e, GLResourceListeners::Handle h) { return e.handle < h; });
   return it != gListeners.entries.end() && it->handle == handle ? &*it : nullptr;
}

// A callback may add or remove entries: a pass calls the entries present
// when it began that are still present (so a removed owner is never called).
template <class Call> void notifyAll(Call call)
{
   std::vector<GLResourceListeners::Handle> handles;
   handles.reserve(gListeners.entries.size());
   for (const Entry& entry : gListeners.entries)
      handles.push_back(entry.handle);
   for (GLResourceListeners::Handle handle : handles)
      if (const Entry* entry = findEntry(handle))
      {
         const GLResourceListener listener = entry->listener;
         call(listener);
      }
}
} // namespace

GLResourceListeners::Handle GLResourceListeners::add(const GLResourceListener& entry)
{
   const Handle handle = gListeners.nextHandle++;
   gListeners.entries.push_back({handle, entry});
   return handle;
}

void GLResourceListeners::remove(Handle handle)
{
   if (const Entry* entry = findEntry(handle))
      gListeners.entries.erase(gListeners.entries.begin() + (entry - gListeners.entries.data()));
}

void GLResourceListeners::notifyZombify()
{
   notifyAll([](const GLResourceListener& l) {
      if (l.onZombify)
         l.onZombify(l.userData);
   });
}

void GLResourceListeners::notifyResurrect()
{
   notifyAll([](const GLResourceListener& l) {
      if (l.onResurrect)
         l.onResurrect(l.userData);
   });
}

U32 GLResourceListeners::getCount() { return U32(gListeners.entries.size()); }

void GLResourceListeners::releaseAll() { std::vector<Entry>().swap(gListeners.entries); }
