#include "service/SampleData.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "service/FileFolder.h"

namespace service {

namespace {

struct GroupPlan {
    const char* id;
    const char* description;  // null: the service has none
    int firstRfid;
    int cardCount;
};

// Tag numbers are small enough for the reader's two-byte card number.
const GroupPlan kGroupPlans[] = {
    {"animal", "动物卡片", 41, 10},
    {"ABC", "字母卡片", 101, 7},
    {"astronomy", "天文卡片", 201, 7},
    {"earth", "地球卡片", 301, 7},
    {"worldHistory", "世界历史", 401, 6},
    {"historyChronology", "中国历史年表", 501, 6},
    {"ceshi", nullptr, 0, 0},
    {"astrEnglish", "天文英语", 601, 2},
    {"animalEn", "动物英语", 701, 2},
};

const ProductionBatch kBatches[] = {
    {"batch-2023-spring", std::string("2023 春季批次"), true},
    {"batch-2023-autumn", std::nullopt, true},
    {"batch-2021-trial", std::string("试产批次"), false},
    {"batch-2022-recall", std::nullopt, false},
};

// The first group's last two cards belong to batches that are not usable.
constexpr int kUnusableFirstGroupCards = 2;

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

FileRef file(std::string path) {
    return FileRef{std::move(path), {}, 0};
}

Card plannedCard(const GroupPlan& group, std::size_t groupIndex, int index) {
    Card card;
    card.group = group.id;
    card.id = card.group + "-" + twoDigits(index + 1);
    card.rfid = group.firstRfid + index;
    card.cover = file("covers/" + card.id + ".png");
    int audioCount = static_cast<int>((static_cast<std::size_t>(index) + groupIndex) % 4) + 1;
    std::string audioBase = "audio/" + card.id;
    if (card.group == Catalogue::kFirstGroup) {
        bool unusable = index >= group.cardCount - kUnusableFirstGroupCards;
        card.batchId = unusable ? kBatches[2 + index % 2].batchId : kBatches[index % 2].batchId;
        card.descAudios.push_back(file(audioBase + "-desc1.mp3"));
        if (audioCount >= 2) {
            card.pronAudio = file(audioBase + "-pron.mp3");
        }
        if (audioCount >= 3) {
            card.audios.push_back(file(audioBase + "-sound1.mp3"));
        }
        if (audioCount >= 4) {
            card.descAudios.push_back(file(audioBase + "-desc2.mp3"));
        }
    } else {
        card.batchId = kBatches[index % 2].batchId;
        for (int k = 1; k <= audioCount; ++k) {
            card.audios.push_back(file(audioBase + "-" + std::to_string(k) + ".mp3"));
        }
    }
    return card;
}

std::vector<Card> plannedCards() {
    std::vector<Card> cards;
    std::size_t groupIndex = 0;
    for (const GroupPlan& group : kGroupPlans) {
        for (int i = 0; i < group.cardCount; ++i) {
            cards.push_back(plannedCard(group, groupIndex, i));
        }
        ++groupIndex;
    }
    return cards;
}

template <typename Visit>
void forEachFile(Card& card, Visit visit) {
    if (card.cover) {
        visit(*card.cover);
    }
    for (FileRef& audio : card.audios) {
        visit(audio);
    }
    for (FileRef& audio : card.descAudios) {
        visit(audio);
    }
    if (card.pronAudio) {
        visit(*card.pronAudio);
    }
}

}  // namespace

const std::vector<std::string>& knownGroupIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> list;
        for (const GroupPlan& group : kGroupPlans) {
            list.emplace_back(group.id);
        }
        return list;
    }();
    return ids;
}

const std::vector<SampleAccount>& sampleAccounts() {
    static const std::vector<SampleAccount> accounts = {
        {"13800138000", std::string("小明"), std::string("2016-05-01"), 1,
         std::string("heads/demo.png")},
        {"13900139000", std::nullopt, std::nullopt, 2, std::nullopt},
    };
    return accounts;
}

std::vector<std::string> sampleFilePaths() {
    std::vector<std::string> paths;
    for (Card& card : plannedCards()) {
        forEachFile(card, [&](FileRef& ref) { paths.push_back(ref.path); });
    }
    for (const SampleAccount& account : sampleAccounts()) {
        if (account.headImg) {
            paths.push_back(*account.headImg);
        }
    }
    paths.emplace_back(kWeixinHeadPicture);
    paths.emplace_back(kWeiboHeadPicture);
    return paths;
}

Catalogue sampleCatalogue(const std::string& filesDir, std::vector<std::string>* missing) {
    Catalogue catalogue;
    for (const GroupPlan& group : kGroupPlans) {
        catalogue.addGroup(CardGroup{group.id, group.description
                                                   ? std::optional<std::string>(group.description)
                                                   : std::nullopt});
    }
    for (const ProductionBatch& batch : kBatches) {
        catalogue.addBatch(batch);
    }
    FileFolder folder(filesDir);
    for (Card& card : plannedCards()) {
        forEachFile(card, [&](FileRef& ref) {
            std::optional<std::string> bytes = folder.read(ref.path);
            if (!bytes) {
                if (missing != nullptr) {
                    missing->push_back(ref.path);
                }
                return;
            }
            ref.md5 = md5Hex(*bytes);
            ref.size = bytes->size();
        });
        catalogue.addCard(std::move(card));
    }
    return catalogue;
}

const std::vector<std::string>& retiringCardIds() {
    static const std::vector<std::string> ids = {"ABC-07", "earth-07"};
    return ids;
}

Catalogue withoutRetiringCards(const Catalogue& catalogue) {
    Catalogue kept;
    for (const CardGroup& group : catalogue.groups()) {
        kept.addGroup(group);
    }
    for (const ProductionBatch& batch : catalogue.batches()) {
        kept.addBatch(batch);
    }
    const std::vector<std::string>& retiring = retiringCardIds();
    for (const Card& card : catalogue.cards()) {
        if (std::find(retiring.begin(), retiring.end(), card.id) == retiring.end()) {
            kept.addCard(card);
        }
    }
    return kept;
}

Catalogue largeCatalogue(std::size_t cardCount, const Catalogue& files, std::size_t groupCount) {
    Catalogue catalogue;
    for (const CardGroup& group : files.groups()) {
        catalogue.addGroup(group);
    }
    std::vector<std::string> usableBatches;
    for (const ProductionBatch& batch : files.batches()) {
        catalogue.addBatch(batch);
        if (batch.usable) {
            usableBatches.push_back(batch.batchId);
        }
    }
    std::vector<FileRef> covers;
    std::vector<FileRef> audios;
    for (const Card& card : files.cards()) {
        if (card.cover) {
            covers.push_back(*card.cover);
        }
        audios.insert(audios.end(), card.audios.begin(), card.audios.end());
        audios.insert(audios.end(), card.descAudios.begin(), card.descAudios.end());
        if (card.pronAudio) {
            audios.push_back(*card.pronAudio);
        }
    }
    if (usableBatches.empty()) {
        usableBatches.emplace_back("batch-large");
        catalogue.addBatch(ProductionBatch{usableBatches.front(), std::nullopt, true});
    }

    const std::vector<std::string>& groups = knownGroupIds();
    groupCount = std::max<std::size_t>(1, std::min(groupCount, groups.size()));
    std::size_t nextAudio = 0;
    auto takeAudio = [&]() {
        FileRef ref = audios.empty() ? FileRef{} : audios[nextAudio++ % audios.size()];
        return ref;
    };
    for (std::size_t i = 0; i < cardCount; ++i) {
        Card card;
        card.group = groups[i % groupCount];
        card.id = "large-" + card.group + "-" + std::to_string(i + 1);
        card.rfid = static_cast<int>(i + 1);
        card.batchId = usableBatches[i % usableBatches.size()];
        if (!covers.empty()) {
            card.cover = covers[i % covers.size()];
        }
        std::size_t audioCount = i % 4 + 1;
        if (card.group == Catalogue::kFirstGroup) {
            card.descAudios.push_back(takeAudio());
            if (audioCount >= 2) {
                card.pronAudio = takeAudio();
            }
            for (std::size_t k = 2; k < audioCount; ++k) {
                card.audios.push_back(takeAudio());
            }
        } else {
            for (std::size_t k = 0; k < audioCount; ++k) {
                card.audios.push_back(takeAudio());
            }
        }
        catalogue.addCard(std::move(card));
    }
    return catalogue;
}

}  // namespace service
