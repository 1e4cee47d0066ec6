#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/kd/ImplicitTree.h"

namespace vopa {

struct LeafListEntry {
  /// kNoId after the last entry of a list.
  uint32_t next;
  uint32_t id;
};

/// The linked lists of ids behind the pooled leaves of a PointerlessKDForestB. Entries are never
/// used again: the pool grows until it is cleared.
class LeafPool {
 public:
  void clear() { mEntries.clear(); }
  /// Whether a leaf could still address that many more entries.
  bool hasRoomFor(size_t count) const { return mEntries.size() + count <= NodeWord::kPayloadLimit; }

  /// Calls `visit(id)` for the ids of any leaf, in order.
  template <class Visit>
  void forEachId(NodeWord leaf, const Visit& visit) const {
    if (leaf.isSingle()) return visit(leaf.payload());
    if (!leaf.isPooled()) return;
    for (uint32_t i = leaf.payload(); i != kNoId; i = mEntries[i].next) visit(mEntries[i].id);
  }
  std::vector<uint32_t> collectListIds(NodeWord leaf) const;

  /// A pooled leaf with `ids` (at least one).
  NodeWord makeLeaf(std::span<const uint32_t> ids);
  void appendToList(NodeWord leaf, uint32_t id);
  /// Removes the ids in `range` in ascending order, the list's last id taking the place of each.
  /// Returns what becomes of the leaf.
  NodeWord removeFromList(NodeWord leaf, IdRange range);

  /// A counted array of the entries.
  void write(StreamWriter& writer) const;
  /// False also unless the pooled leaves of `trees` lead to lists that end and share no entry.
  [[nodiscard]] bool read(StreamReader& reader, std::span<const ImplicitTree> trees);

 private:
  std::vector<LeafListEntry> mEntries;
};

}  // namespace vopa
