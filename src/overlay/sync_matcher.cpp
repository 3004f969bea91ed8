#include "overlay/sync_matcher.h"

#include <algorithm>

namespace kmap {

bool isPositionKind(char kind) {
    return kind == 'p' || kind == 'j' || kind == 'm' || kind == 'q';
}

void SyncMatcher::resolve(const std::vector<uint32_t>& ids, std::vector<std::string>& out,
                          const LearnedItems* learned) {
    for (uint32_t id : ids) {
        if (const GameItem* item = catalog_->find(id)) {
            resolveOne(*item, out, learned);
        }
    }
}

void SyncMatcher::resolveOne(const GameItem& item, std::vector<std::string>& out,
                             const LearnedItems* learned) {
    if (item.kind == 'n') {
        emitPool(item.name, out);
        return;
    }
    if (isPositionKind(item.kind)) {
        const std::vector<std::string>* pool = catalog_->positionPool(item.name);
        if (learned != nullptr && pool != nullptr) {
            // A learnt pair counts only while its marker still belongs to the item's pool: a
            // wrong line in the file then matches nothing instead of the wrong marker.
            const std::string* marker = learned->find(item.id);
            if (marker != nullptr &&
                std::find(pool->begin(), pool->end(), *marker) != pool->end()) {
                out.push_back(*marker);
            }
        }
        auto seen = positionPoolSeen_.find(item.name);
        if (seen == positionPoolSeen_.end()) {
            seen = positionPoolSeen_.emplace(item.name, std::set<uint32_t>()).first;
        }
        seen->second.insert(item.id);
        const uint64_t items = catalog_->poolItemCount(item.name);
        if (pool != nullptr && items == pool->size() && items == seen->second.size()) {
            emitPool(item.name, out);
        }
        return;
    }
    if (item.kind == 's') {
        const CountPool* pool = catalog_->countPool(item.name);
        if (pool == nullptr || pool->count == 0) {
            return;
        }
        auto seen = countPoolSeen_.find(item.name);
        if (seen == countPoolSeen_.end()) {
            seen = countPoolSeen_.emplace(item.name, std::set<uint32_t>()).first;
        }
        if (seen->second.insert(item.id).second && seen->second.size() == pool->count) {
            out.insert(out.end(), pool->markers.begin(), pool->markers.end());
        }
        return;
    }
    out.push_back(item.name);
}

void SyncMatcher::emitPool(std::string_view name, std::vector<std::string>& out) {
    if (emittedPools_.count(name) != 0) {
        return;
    }
    const std::vector<std::string>* pool = catalog_->positionPool(name);
    if (pool == nullptr) {
        return;
    }
    emittedPools_.emplace(name);
    out.insert(out.end(), pool->begin(), pool->end());
}

}  // namespace kmap
