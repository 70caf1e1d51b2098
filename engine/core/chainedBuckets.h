// Chained hash buckets: moving every node of one bucket array into another
// (a table that grows). The nodes of a big table lie all over memory, so the
// move reads each node once, and asks for the chains a few buckets ahead
// while it works on one.
#pragma once

#include <vector>

#include "platform/types.h"

/// Moves the nodes of the oldCount chains at oldBuckets (linked by next) to
/// the chains of newBuckets (all empty at first), each node to the bucket
/// bucketOf(node) gives. A new chain keeps the order in which a walk of the
/// old buckets, first to last and each chain from its head, meets its nodes.
template <class Node, class BucketOf>
void moveChainedNodes(Node* const* oldBuckets, U32 oldCount, Node** newBuckets, BucketOf bucketOf)
{
   constexpr U32 Ahead = 8;
   // Walked from the last node met to the first, each pushed at its new
   // chain's head: the nodes of one old chain are gathered to go backwards.
   std::vector<Node*> chain;
   for (U32 b = oldCount; b-- > 0;)
   {
      if (b >= Ahead)
         __builtin_prefetch(oldBuckets[b - Ahead]);
      chain.clear();
      for (Node* node = oldBuckets[b]; node; node = node->next)
         chain.push_back(node);
      for (size_t i = chain.size(); i-- > 0;)
      {
         Node*& head = newBuckets[bucketOf(chain[i])];
         chain[i]->next = head;
         head = chain[i];
      }
   }
}
