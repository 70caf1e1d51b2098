// ResourceRef<T>: a counted handle to a RefCountedObj (a font, a bitmap).
//
// Copying adds a reference, destroying drops it. adopt() takes over a
// reference the caller already owns (a new object, or one AddRef'd for the
// caller), so no count is added for it.
#pragma once

#include "core/resManager.h"

template <class T> class ResourceRef
{
public:
   ResourceRef() = default;
   /// Holds object with a reference of its own.
   explicit ResourceRef(T* object) : mObject(object) { RefCountedObj::AddRef(mObject); }
   ResourceRef(const ResourceRef& other) : ResourceRef(other.mObject) {}
   ResourceRef(ResourceRef&& other) noexcept : mObject(other.mObject) { other.mObject = nullptr; }
   ~ResourceRef() { RefCountedObj::Release(mObject); }

   ResourceRef& operator=(const ResourceRef& other)
   {
      RefCountedObj::AddRef(other.mObject);
      RefCountedObj::Release(mObject);
      mObject = other.mObject;
      return *this;
   }
   ResourceRef& operator=(ResourceRef&& other) noexcept
   {
      if (this != &other)
      {
         RefCountedObj::Release(mObject);
         mObject = other.mObject;
         other.mObject = nullptr;
      }
      return *this;
   }

   /// A handle that takes over one reference the caller owns.
   static ResourceRef adopt(T* object)
   {
      ResourceRef ref;
      ref.mObject = object;
      return ref;
   }

   void release()
   {
      RefCountedObj::Release(mObject);
      mObject = nullptr;
   }

   T* get() const { return mObject; }
   T* operator->() const { return mObject; }
   T& operator*() const { return *mObject; }
   explicit operator bool() const { return mObject != nullptr; }
   bool operator==(const ResourceRef& other) const { return mObject == other.mObject; }

private:
   T* mObject = nullptr;
};
