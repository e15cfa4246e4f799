/*
 * Merges the service's groups, batches and card lists into the tables and the shared batch list.
 * Batches have to be merged before the first group's cards, which are filtered by them. Each card
 * answer writes its rows at once but only sets aside the stored cards it no longer lists; the
 * answer that completes the set of groups removes those that no group listed. The pass's
 * generation number keeps answers from before a retry out of the shared state.
 */
#include "cardgame/CatalogueMerge.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include <rapidjson/document.h>

#include "base/JsonMembers.h"
#include "cardgame/WumbleUpdateScene.h"
#include "engine/core/Log.h"
#include "net/Http.h"
#include "net/ServiceEnvelope.h"
#include "store/DataBaseTransaction.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"

namespace {

using base::intMember;
using base::textMember;

// The "data" array of a successful answer, or null after logging why there is none.
const rapidjson::Value* successfulData(const net::ServiceEnvelope& envelope) {
    // Three outcomes end in null: a body that does not parse, an answer that is not successful,
    // and "data" that is missing or no array. The pointer refers into the envelope, so the caller
    // must keep the envelope alive while it reads the array.
    if (!envelope.json()) {
        engine::logf(engine::LogPriority::Error, "main", "GetParseError %d \n",
                     static_cast<int>(envelope.parseError()));
    } else if (envelope.success()) {
        const rapidjson::Value* data = envelope.data();
        if (data != nullptr && data->IsArray()) {
            return data;
        }
    }
    engine::log(engine::LogPriority::Error, "main", "------------> 检查更新失败");
    return nullptr;
}

// The service's base URL, then "/", then the rest; nothing at all for an empty rest, so that
// a card without a picture never names the service's root as its cover.
std::string serviceFileUrl(const std::string& rest) {
    if (rest.empty()) {
        return "";
    }
    return Http::serviceBaseUrl() + "/" + rest;
}

}  // namespace

void CatalogueMerge::Pass::forgetSetAside() {
    // All three go together: a group left counted as merged without its listed cards could let the
    // last answer remove a card that group still lists.
    m_mergedGroups.clear();
    m_listedCards.clear();
    m_unlistedCards.clear();
}

std::mutex& CatalogueMerge::batchListMutex() {
    // Allocated once and never destroyed, so a worker thread still merging while the process exits
    // does not lock a mutex that static destruction has already ended.
    static auto* mutex = new std::mutex();
    return *mutex;
}

bool CatalogueMerge::mergeGroups(const std::string& body) {
    const net::ServiceEnvelope envelope(body);
    const rapidjson::Value* data = successfulData(envelope);
    if (data == nullptr) {
        return false;
    }
    auto* table = DataTableCardBatch::instance();
    for (const auto& element : data->GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        const DataCardBatchInfo group(textMember(element, "typeName"),
                                      textMember(element, "typeDesc"));
        const DataCardBatchInfo stored = table->find(group.id);
        // An empty id in the result stands for a group that is not stored yet. A stored group is
        // written again only when its synopsis differs.
        if (stored.id.empty()) {
            table->insert(group);
        } else if (stored.synopsis != group.synopsis) {
            table->update(group);
        }
    }
    return true;
}

bool CatalogueMerge::mergeBatches(const std::shared_ptr<Pass>& pass, int generation,
                                  const std::string& body) {
    const net::ServiceEnvelope envelope(body);
    const rapidjson::Value* data = successfulData(envelope);
    if (data == nullptr) {
        return false;
    }
    // Collected before any lock is taken, so the locks below cover just the generation check and
    // the append.
    std::vector<DataCardBatchInfo> usable;
    for (const auto& element : data->GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        if (base::boolMember(element, "isUsable")) {
            usable.emplace_back(textMember(element, "batchId"), textMember(element, "batchDesc"));
        }
    }
    std::lock_guard<std::mutex> passLock(pass->m_mutex);
    // The generation is compared under the pass's lock, which is held through the append, so a
    // change of generation made under that lock cannot slip in between. A stale answer adds
    // nothing yet still counts as successful.
    if (pass->m_generation == generation) {
        std::lock_guard<std::mutex> lock(batchListMutex());
        auto& batches = WumbleUpdateScene::sm_cardBatchList;
        batches.insert(batches.end(), usable.begin(), usable.end());
    }
    return true;
}

bool CatalogueMerge::mergeCards(Pass& pass, Http* request, const std::string& body) {
    std::string groupId;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(pass.m_mutex);
        // The request pointer is the only link from an answer to its group. Erasing the entry once
        // it is read means a request's answer is merged at most once.
        const auto entry = pass.m_requestGroupIds.find(request);
        if (entry == pass.m_requestGroupIds.end()) {
            return true;  // forgotten by a retry
        }
        groupId = entry->second;
        pass.m_requestGroupIds.erase(entry);
        // Kept for the second check after the table writes, because the lock is released in
        // between and a retry may start a new pass meanwhile.
        generation = pass.m_generation;
    }
    // The first group has its own answer format and is filtered by usable batches; the other
    // groups are not. The id list must not be empty, as front() needs an element.
    const bool firstGroup = groupId == DataCardBatchInfo::s_batchIdList.front();
    auto* cards = DataTableCard::instance();
    // The group's rows as they were before this answer, against which changed and missing cards
    // are worked out. They have to be read before the writes below.
    std::vector<DataCardInfo> local = cards->list(groupId);

    const net::ServiceEnvelope envelope(body);
    const rapidjson::Value* data = successfulData(envelope);
    if (data == nullptr) {
        return false;
    }
    // Ids are copied so that the batch list's lock is not held while the answer is read and the
    // tables are written.
    std::vector<std::string> usableBatches;
    if (firstGroup) {
        std::lock_guard<std::mutex> lock(batchListMutex());
        for (const auto& batch : WumbleUpdateScene::sm_cardBatchList) {
            usableBatches.push_back(batch.id);
        }
    }
    std::vector<DataCardInfo> listed;
    for (const auto& element : data->GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        DataCardInfo card;
        card.rfid = intMember(element, "rfId");
        if (firstGroup) {
            const std::string owner = textMember(element, "ownerId");
            // A card whose batch is not usable counts as not listed, so a copy already stored
            // under this group is set aside for removal like a card missing from the answer.
            if (std::find(usableBatches.begin(), usableBatches.end(), owner) ==
                usableBatches.end()) {
                continue;
            }
            card.id = textMember(element, "resourceId");
            card.batchId = groupId;
            if (const rapidjson::Value* cover = base::objectMember(element, "coverImage")) {
                card.coverFileUrl = serviceFileUrl(textMember(*cover, "attUrl"));
                card.coverFileMd5 = textMember(*cover, "md5");
            }
        } else {
            card.id = textMember(element, "cardId");
            card.batchId = textMember(element, "cardType");
            const std::string iconPath = textMember(element, "iconPath");
            // Drops the path's first character because serviceFileUrl adds its own slash:
            // "/icons/a.png" becomes the base URL followed by "/icons/a.png", not by two slashes.
            // The test for an empty path comes first, since substr(1) throws on an empty string.
            card.coverFileUrl = serviceFileUrl(iconPath.empty() ? "" : iconPath.substr(1));
            card.coverFileMd5 = textMember(element, "iconMd5");
        }
        listed.push_back(std::move(card));
    }

    // keyed by the ids in `local` and `listed`, which stay as they are from here on
    std::unordered_map<std::string_view, size_t> localById;
    localById.reserve(local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        localById.emplace(local[i].id, i);
    }
    std::unordered_set<std::string_view> listedIds;
    // Filled during the write loop and used afterwards to tell which of the `local` cards the
    // answer left out.
    listedIds.reserve(listed.size());
    {
        // one transaction: each statement on its own would cost a sync of the file. A
        // statement that fails is reported by the store, and the merge goes on.
        DataBaseTransaction transaction;
        for (const auto& card : listed) {
            listedIds.insert(card.id);
            const auto known = localById.find(card.id);
            if (known == localById.end()) {
                // new, or stored under the group it was in before
                cards->insertOrUpdate(card);
                continue;
            }
            const DataCardInfo& stored = local[known->second];
            // a row that would be written as it is stays untouched
            if (stored.batchId != card.batchId || stored.rfid != card.rfid ||
                stored.coverFileUrl != card.coverFileUrl ||
                stored.coverFileMd5 != card.coverFileMd5) {
                cards->update(card);
            }
        }
        // A failed commit returns before the group is counted as merged. The pass then does not
        // reach its full number of groups through this answer, and no card is removed on the
        // strength of rows that were not stored.
        if (!transaction.commit()) {
            return false;  // nothing of the answer is stored
        }
    }

    // A card this answer no longer lists goes only once no group of the pass lists it: a
    // group asked later may list it now.
    std::vector<DataCardInfo> gone;
    {
        std::lock_guard<std::mutex> lock(pass.m_mutex);
        // A retry during the table writes has made this pass stale. The rows written stay, but
        // this answer must not count among the new pass's groups.
        if (pass.m_generation != generation) {
            return true;  // forgotten by a retry
        }
        for (const std::string_view id : listedIds) {
            // The string is copied here, since the views point into `listed`, which ends with this
            // call while the pass lives on.
            pass.m_listedCards.emplace(id);
        }
        for (auto& card : local) {
            if (listedIds.count(card.id) == 0) {
                // Moving the card out may invalidate its key in localById, which is not read from
                // here on. listedIds is unaffected because its views point into `listed`.
                pass.m_unlistedCards.push_back(std::move(card));
            }
        }
        pass.m_mergedGroups.insert(groupId);
        // With groups A and B, a card moved from A to B is set aside when A answers and listed
        // when B does. Whichever answer comes second makes the count 2, finds the card in
        // m_listedCards and keeps it. A group merged twice counts once, as the groups form a set.
        if (pass.m_mergedGroups.size() == DataCardBatchInfo::s_batchIdList.size()) {
            for (auto& card : pass.m_unlistedCards) {
                if (pass.m_listedCards.count(card.id) == 0) {
                    gone.push_back(std::move(card));
                }
            }
            pass.m_unlistedCards.clear();
        }
    }
    // Removal starts after the pass's lock is released, working on cards moved into `gone`, so the
    // other answer threads do not wait for it.
    if (!gone.empty()) {
        DataBaseTransaction transaction;
        for (const auto& card : gone) {
            removeCard(card);
        }
    }
    return true;
}

void CatalogueMerge::removeCard(const DataCardInfo& card) {
    removeFileOf(card.coverFileUrl);
    // Files are found through source URLs, so the card's cover and each of its audios are looked
    // up separately before the card's own row is removed.
    for (const auto& audio : DataTableCardAudio::instance()->list(card.id)) {
        removeFileOf(audio.fileUrl);
    }
    DataTableCard::instance()->remove(card.id);
}

void CatalogueMerge::removeFileOf(const std::string& sourceUrl) {
    if (sourceUrl.empty()) {
        return;
    }
    auto* files = DataTableFile::instance();
    const DataFileInfo file = files->findBySourceUrl(sourceUrl);
    // An empty fileId means no file is recorded for this URL, such as a cover that was never
    // downloaded.
    if (!file.fileId.empty()) {
        files->remove(file);
    }
}
