// Web-service answer threads run the merges; the update scene's main thread only empties the
// batch list and forgets a pass's set-aside, each under its lock. A merge holds the pass's mutex
// only to read its request's group, to see that its pass is still current and to set cards
// aside (the batch list's lock, when taken with it, comes second), never while it reads or
// writes the tables; its writes go in one transaction, inside which it waits for nothing else.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/DataCardInfo.h"

class Http;

// Merges the catalogue answers of an update pass into the tables: the card groups, the usable
// production batches and each group's card list. A group's cards are written in one
// transaction; the stored cards its answer no longer lists are set aside, and go with their
// files once every group has answered, unless another group's answer lists them.
class CatalogueMerge {
public:
    // What an update pass shares with its answer threads, as far as the merges use it; all
    // of it under m_mutex.
    struct Pass {
        std::mutex m_mutex;
        std::map<Http*, std::string> m_requestGroupIds;
        // which pass the requests belong to; a retry starts a new one
        int m_generation = 0;
        // The card lists merged so far: their groups, the cards they list, and the stored
        // cards that their group's answer no longer lists. Those go once every group has
        // answered, unless another group's answer lists them: the card moved.
        std::set<std::string> m_mergedGroups;
        std::unordered_set<std::string> m_listedCards;
        std::vector<DataCardInfo> m_unlistedCards;

        // Called with m_mutex held: nothing set aside so far counts any more.
        void forgetSetAside();
    };

    // Guards WumbleUpdateScene::sm_cardBatchList: a check empties it on the main thread while
    // a late answer of a forgotten pass may still be merging on its worker thread.
    static std::mutex& batchListMutex();

    // Each is false when the answer was not successful; nothing of it is merged then.
    static bool mergeGroups(const std::string& body);
    static bool mergeBatches(const std::shared_ptr<Pass>& pass, int generation,
                             const std::string& body);
    static bool mergeCards(Pass& pass, Http* request, const std::string& body);

private:
    static void removeCard(const DataCardInfo& card);
    static void removeFileOf(const std::string& sourceUrl);
};
