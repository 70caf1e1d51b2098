// The asynchronous host-name resolver of the socket layer.
//
// A host lookup can block for seconds, so TCP connects hand their host names
// to NetAsync, which resolves them on a thread of its own; the main thread
// polls once per pass with NetAsyncCheckLookup. Lookups are keyed by the TCP
// socket's tag. When several wait, the newest is resolved first.
//
// Rules: the queue and every record's result are guarded by one recursive
// mutex; a record's result is written and marked done under that lock, so
// the main thread never sees done before the address.
#pragma once

#include "platform/types.h"

/// Starts the resolver thread; does nothing while it runs.
void NetAsyncStart();
/// Asks the resolver thread to leave its loop at its next check (not waited for).
void NetAsyncStop();
/// Queues a lookup of host for tag, unless a lookup for tag is already queued.
void NetAsyncQueueLookup(const char* host, U32 tag);
/// When the lookup of tag is done: copies outSize bytes of its address to
/// outAddress, sets outLength (-1 for a failed lookup), forgets the lookup and
/// answers true. Otherwise false.
bool NetAsyncCheckLookup(U32 tag, void* outAddress, S32& outLength, U32 outSize);
/// Forgets the lookup of tag, done or not: its socket was closed, and a later
/// socket may get the same descriptor.
void NetAsyncCancelLookup(U32 tag);

/// One step of the resolver's loop: resolves the newest lookup that is not
/// done; false when none waits. The thread calls it; tests call it directly.
bool NetAsyncResolveNext();

/// The system's blocking IPv4 host lookup: the first address of host.
bool NetLookupHost(const char* host, U8 (&address)[4]);
