/*
 * Keeps lists of ids in one array, linked by index, with the index of a list's first entry as the
 * payload of its pooled leaf. Callers store the word that makeLeaf() or removeFromList() returns.
 */
#include "vision/search/kd/LeafPool.h"

#include <algorithm>

#include "vision/search/kd/ForestStream.h"

namespace vopa {

std::vector<uint32_t> LeafPool::collectListIds(NodeWord leaf) const {
  std::vector<uint32_t> ids;
  forEachId(leaf, [&](uint32_t id) { ids.push_back(id); });
  return ids;
}

NodeWord LeafPool::makeLeaf(std::span<const uint32_t> ids) {
  const auto first = static_cast<uint32_t>(mEntries.size());
  uint32_t next = first;
  // Each entry points at the one pushed after it. In a pool of 5, the ids 7 and 9 become {6, 7}
  // and {kNoId, 9}, the end being set afterwards.
  for (const uint32_t id : ids) mEntries.push_back({++next, id});
  mEntries.back().next = kNoId;
  return NodeWord::pooled(first);
}

void LeafPool::appendToList(NodeWord leaf, uint32_t id) {
  uint32_t last = leaf.payload();
  while (mEntries[last].next != kNoId) last = mEntries[last].next;
  mEntries.push_back({kNoId, id});
  mEntries[last].next = static_cast<uint32_t>(mEntries.size() - 1);
}

NodeWord LeafPool::removeFromList(NodeWord leaf, IdRange range) {
  std::vector<uint32_t> leaving = collectListIds(leaf);
  std::erase_if(leaving, [&](uint32_t id) { return !range.contains(id); });
  if (leaving.empty()) return leaf;
  std::sort(leaving.begin(), leaving.end());

  std::vector<LeafListEntry*> list;
  for (uint32_t i = leaf.payload(); i != kNoId; i = mEntries[i].next) list.push_back(&mEntries[i]);
  // With 4, 8, 5, 9 and a range holding 4 and 5, the list becomes 9, 8, 5 and then 9, 8. The first
  // entry stays first, so `leaf` remains valid.
  for (const uint32_t id : leaving) {
    const auto holdsId = [id](const LeafListEntry* entry) { return entry->id == id; };
    (*std::find_if(list.rbegin(), list.rend(), holdsId))->id = list.back()->id;
    list.pop_back();
    if (list.empty()) return NodeWord::empty();
    list.back()->next = kNoId;
  }
  return list.size() == 1 ? NodeWord::single(list[0]->id) : leaf;
}

void LeafPool::write(StreamWriter& writer) const { writer.countedArray(mEntries); }

bool LeafPool::read(StreamReader& reader, std::span<const ImplicitTree> trees) {
  if (!reader.countedArray(mEntries)) return false;
  RecordClaims claims(mEntries.size());
  for (const ImplicitTree& tree : trees) {
    for (const uint32_t leaf : tree.pooledLeaves()) {
      for (uint32_t i = tree[leaf].payload(); i != kNoId; i = mEntries[i].next) {
        // Larger ids would spill into the kind byte once removeFromList() makes a single leaf of
        // them.
        if (!claims.claim(i) || mEntries[i].id >= NodeWord::kPayloadLimit) return false;
      }
    }
  }
  return true;
}

}  // namespace vopa
