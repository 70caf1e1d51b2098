/*
 * Keeps one shared set of controls and one shared call log, and works the queue of results that
 * stand in for real calls. What injectResult queues, takeInjected uses up; resetLayerControls
 * drops whatever is left along with every other setting.
 */
#include "audio/soundLayerControls.h"

#include "platform/platform.h"

namespace FMOD
{
namespace
{
LayerControls gControls;
CallLog gLog;
} // namespace

std::vector<std::string> CallLog::matching(const std::string& prefix) const
{
   std::vector<std::string> found;
   for (const std::string& entry : mEntries)
      if (entry.rfind(prefix, 0) == 0)
         found.push_back(entry);
   return found;
}

size_t CallLog::count(const std::string& prefix) const { return matching(prefix).size(); }

std::string CallLog::joined() const
{
   std::string all;
   for (const std::string& entry : mEntries)
      (all += entry) += "\n";
   return all;
}

void CallLog::add(std::string entry)
{
   if (mEnabled)
      mEntries.push_back(std::move(entry));
}

void LayerControls::injectResult(const char* call, Result result, U32 times)
{
   // Zero is dropped because takeInjected decrements before it tests, so 0 would wrap to
   // 4294967295 and keep answering.
   if (times)
      mInjections.push_back(Injection{call, result, times});
}

Result LayerControls::takeInjected(const char* call)
{
   // The oldest entry of a name goes first: A queued twice, then B once, answers A, A, B, then
   // ResultOk.
   for (size_t i = 0; i < mInjections.size(); i++)
   {
      Injection& injection = mInjections[i];
      if (injection.call != call)
         continue;
      const Result result = injection.result;
      if (--injection.times == 0)
         mInjections.erase(mInjections.begin() + i);
      return result;
   }
   return ResultOk;
}

LayerControls& layerControls() { return gControls; }

CallLog& callLog() { return gLog; }

void resetLayerControls()
{
   gControls = LayerControls();
   gLog = CallLog();
}

U32 layerMilliseconds() { return gControls.clock ? gControls.clock() : Platform::getRealMilliseconds(); }
} // namespace FMOD
