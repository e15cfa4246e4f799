/*
 * Builds the sample catalogue from fixed tables and derives two other catalogues from an existing
 * one. Each group plan points at a table of card words, and plannedCards() combines the two into
 * cards whose files have only paths, language and text. sampleCatalogue() then reads those files
 * from a folder to add digests and sizes, while sampleFilePaths() lists the same paths without
 * touching the disk. withoutRetiringCards() copies a catalogue minus a few cards, and
 * largeCatalogue() spreads an existing catalogue's files over as many cards as asked. Card ids,
 * audio counts and batches all follow from positions in the tables, so the order of rows matters.
 */
#include "service/SampleData.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "service/FileFolder.h"

namespace service {

namespace {

// What a sample card shows and says: its names, its picture (an emoji, or a drawing's name
// after "draw:") and one sentence for each of its audio files, in the card's order.
struct CardWords {
    const char* name;
    const char* nameEn;
    const char* picture;
    // Entries a row leaves out are null. A row needs at least as many sentences as plannedCard()
    // gives the card audio files, (row index + group index) % 4 + 1, or audioFile() would append a
    // null pointer to a string. Inserting or moving a row or a group shifts these counts, so the
    // sentences must move with them.
    const char* sentences[4];
};

// A group's cards take the tag numbers firstRfid to firstRfid + cardCount - 1, so "animal" covers
// 41 to 50. These ranges must stay apart when a group grows. words must have at least cardCount
// rows, and may be null only when cardCount is 0.
struct GroupPlan {
    const char* id;
    const char* description;  // null: the service has none
    int firstRfid;
    int cardCount;
    const char* language;  // what its cards' audio speaks
    const CardWords* words;
};

// The first group's audio files, in order: a description, the name's pronunciation, the
// animal's sound, a second description.
const CardWords kAnimals[] = {
    {"狮子", "lion", "\U0001F981", {"狮子是草原上的大猫，叫声很响亮。"}},
    {"大象",
     "elephant",
     "\U0001F418",
     {"大象有长长的鼻子和大大的耳朵。", "大象的英文是 elephant。"}},
    {"熊猫",
     "panda",
     "\U0001F43C",
     {"熊猫最爱吃竹子。", "熊猫的英文是 panda。", "熊猫吃竹子的时候咔嚓咔嚓响。"}},
    {"老虎",
     "tiger",
     "\U0001F42F",
     {"老虎身上有黑色的条纹。", "老虎的英文是 tiger。", "老虎嗷呜一声，森林都安静了。",
      "老虎是跑得很快的猎手。"}},
    {"长颈鹿", "giraffe", "\U0001F992", {"长颈鹿的脖子最长，能吃到高高的树叶。"}},
    {"猴子", "monkey", "\U0001F435", {"猴子喜欢在树上荡来荡去。", "猴子的英文是 monkey。"}},
    {"兔子",
     "rabbit",
     "\U0001F430",
     {"兔子有长长的耳朵，爱吃胡萝卜。", "兔子的英文是 rabbit。", "兔子蹦蹦跳跳，几乎不出声。"}},
    {"企鹅",
     "penguin",
     "\U0001F427",
     {"企鹅住在冰天雪地的南极。", "企鹅的英文是 penguin。", "企鹅嘎嘎地叫着找妈妈。",
      "企鹅不会飞，可是很会游泳。"}},
    {"海豚", "dolphin", "\U0001F42C", {"海豚是大海里聪明的朋友。"}},
    {"斑马", "zebra", "\U0001F993", {"斑马穿着黑白条纹的衣服。", "斑马的英文是 zebra。"}},
};

// Letters have no separate English name, so nameEn is empty. That works because this group's
// language is "zh", for which audioFile() speaks name instead. As the group at index 1, its rows
// need 2, 3, 4, 1, 2, 3 and 4 sentences.
const CardWords kLetters[] = {
    {"A", "", "\U0001F34E", {"A 是苹果 apple 的第一个字母。", "A 的小写字母是 a。"}},
    {"B", "", "\u26BD", {"B 是球 ball 的第一个字母。", "B 的小写字母是 b。", "B 的声音像拍皮球。"}},
    {"C",
     "",
     "\U0001F697",
     {"C 是汽车 car 的第一个字母。", "C 的小写字母是 c。", "C 像一个张开的嘴巴。",
      "C 排在字母表的第三个。"}},
    {"D", "", "\U0001F986", {"D 是鸭子 duck 的第一个字母。"}},
    {"E", "", "\U0001F95A", {"E 是鸡蛋 egg 的第一个字母。", "E 的小写字母是 e。"}},
    {"F",
     "",
     "\U0001F41F",
     {"F 是鱼 fish 的第一个字母。", "F 的小写字母是 f。", "F 排在字母表的第六个。"}},
    {"G",
     "",
     "\U0001F347",
     {"G 是葡萄 grapes 的第一个字母。", "G 的小写字母是 g。", "G 排在字母表的第七个。",
      "G 的样子像一只小耳朵。"}},
};

// At group index 2 the needed sentence counts start at 3: 3, 4, 1, 2, 3, 4, 1.
const CardWords kSky[] = {
    {"太阳",
     "Sun",
     "\U0001F31E",
     {"太阳是一颗会发光发热的恒星。", "太阳每天从东方升起。", "没有太阳，植物就不能长大。"}},
    {"月亮",
     "Moon",
     "\U0001F315",
     {"月亮绕着地球转圈。", "月亮有时圆，有时弯。", "月亮自己不发光，它反射太阳的光。",
      "人类曾经坐火箭登上月亮。"}},
    {"地球", "Earth", "\U0001F30F", {"地球是我们的家，有蓝色的大海。"}},
    {"火星", "Mars", "draw:mars", {"火星是一颗红色的行星。", "火星上有很高的火山。"}},
    {"木星",
     "Jupiter",
     "draw:jupiter",
     {"木星是太阳系里最大的行星。", "木星身上有一块大红斑。", "木星有很多颗卫星。"}},
    {"土星",
     "Saturn",
     "\U0001FA90",
     {"土星戴着漂亮的光环。", "土星的光环是冰和石头。", "土星比地球大得多。",
      "土星离太阳很远很远。"}},
    {"银河", "Milky Way", "\U0001F30C", {"银河是由很多很多星星组成的。"}},
};

// At group index 3 the first row needs all four sentences and the second only one: (0 + 3) % 4 + 1
// = 4, then (1 + 3) % 4 + 1 = 1.
const CardWords kLandmarks[] = {
    {"长城",
     "Great Wall",
     "draw:greatwall",
     {"长城像一条长龙趴在山上。", "长城有一万多里长。", "古时候人们修长城保护家园。",
      "长城上有很多烽火台。"}},
    {"金字塔", "Pyramids", "draw:pyramid", {"金字塔在埃及的沙漠里。"}},
    {"自由女神像",
     "Statue of Liberty",
     "\U0001F5FD",
     {"自由女神像举着火炬站在纽约。", "自由女神像是法国送的礼物。"}},
    {"东京塔",
     "Tokyo Tower",
     "\U0001F5FC",
     {"东京塔是一座红白色的高塔。", "东京塔在日本的东京。", "晚上东京塔会亮起灯光。"}},
    {"富士山",
     "Mount Fuji",
     "\U0001F5FB",
     {"富士山的山顶盖着白雪。", "富士山是日本最高的山。", "富士山是一座火山。",
      "很多人去爬富士山看日出。"}},
    {"泰姬陵", "Taj Mahal", "\U0001F54C", {"泰姬陵是印度一座白色的宫殿。"}},
    {"新天鹅堡",
     "Neuschwanstein",
     "\U0001F3F0",
     {"新天鹅堡像童话里的城堡。", "新天鹅堡在德国的山上。"}},
};

// Group index 4 wraps round, so the counts start at 1 again, as they do for the animals.
const CardWords kWorldHistory[] = {
    {"哥伦布远航", "Columbus", "\u26F5", {"一四九二年，哥伦布驾着帆船到达美洲。"}},
    {"蒸汽火车",
     "Steam train",
     "\U0001F682",
     {"蒸汽火车喷着白烟向前跑。", "蒸汽机让工厂和火车动了起来。"}},
    {"电灯",
     "Light bulb",
     "\U0001F4A1",
     {"爱迪生让电灯走进了千家万户。", "有了电灯，夜晚也很明亮。", "电灯用电来发光。"}},
    {"第一架飞机",
     "First airplane",
     "\U0001F6E9",
     {"一九零三年，莱特兄弟的飞机飞上了天。", "第一次飞行只有十二秒。", "莱特兄弟是一对兄弟。",
      "现在飞机每天带着很多人旅行。"}},
    {"人类登月", "Moon landing", "\U0001F680", {"一九六九年，宇航员第一次踏上月球。"}},
    {"古代奥运会",
     "Ancient Olympics",
     "\U0001F3DB",
     {"古代奥运会在希腊的奥林匹亚举行。", "获胜的人会戴上橄榄枝花环。"}},
};

// Group index 5 gives the counts 2, 3, 4, 1, 2, 3.
const CardWords kChineseHistory[] = {
    {"秦始皇统一",
     "Qin unites China",
     "\U0001F451",
     {"秦始皇统一了中国，还统一了文字。", "秦朝修建了长城。"}},
    {"张骞出使西域",
     "Zhang Qian",
     "\U0001F42B",
     {"汉朝的张骞骑着骆驼去了西域。", "张骞走出了丝绸之路。", "丝绸和茶叶从这条路运到远方。"}},
    {"蔡伦造纸",
     "Cai Lun's paper",
     "\U0001F4DC",
     {"东汉的蔡伦改进了造纸术。", "有了纸，写字就方便了。", "造纸术是四大发明之一。",
      "纸是用树皮和破布做的。"}},
    {"火药", "Gunpowder", "\U0001F386", {"火药是中国古人发明的，能做成烟花。"}},
    {"指南针", "Compass", "\U0001F9ED", {"指南针总是指向南方。", "航海的人用指南针认路。"}},
    {"郑和下西洋",
     "Zheng He's voyages",
     "\U0001F6A2",
     {"明朝的郑和带着大船队下西洋。", "郑和的宝船又大又结实。", "郑和七次出海，到过很多国家。"}},
};

// The group index here is 7, since the group without cards before it is counted too. The rows
// therefore need 4 sentences and 1. The audio speaks nameEn, while name is still what the card is
// called.
const CardWords kSkyEnglish[] = {
    {"星星",
     "Star",
     "\u2B50",
     {"Stars twinkle in the night sky.", "The Sun is a star too.",
      "Some stars are bigger than the Sun.", "We can make a wish on a star."}},
    {"彗星", "Comet", "\u2604", {"A comet has a long shining tail."}},
};

const CardWords kAnimalsEnglish[] = {
    {"猫", "Cat", "\U0001F431", {"A cat says meow."}},
    {"狗", "Dog", "\U0001F436", {"A dog says woof.", "A dog is a good friend."}},
};

// Tag numbers are small enough for the reader's two-byte card number.
const GroupPlan kGroupPlans[] = {
    {"animal", "动物卡片", 41, 10, "zh", kAnimals},
    {"ABC", "字母卡片", 101, 7, "zh", kLetters},
    {"astronomy", "天文卡片", 201, 7, "zh", kSky},
    {"earth", "地球卡片", 301, 7, "zh", kLandmarks},
    {"worldHistory", "世界历史", 401, 6, "zh", kWorldHistory},
    {"historyChronology", "中国历史年表", 501, 6, "zh", kChineseHistory},
    {"ceshi", nullptr, 0, 0, "zh", nullptr},
    {"astrEnglish", "天文英语", 601, 2, "en", kSkyEnglish},
    {"animalEn", "动物英语", 701, 2, "en", kAnimalsEnglish},
};

// The order matters: plannedCard() picks by position, taking entries 0 and 1 as the usable batches
// and 2 and 3 as the unusable ones.
const ProductionBatch kBatches[] = {
    {"batch-2023-spring", std::string("2023 春季批次"), true},
    {"batch-2023-autumn", std::nullopt, true},
    {"batch-2021-trial", std::string("试产批次"), false},
    {"batch-2022-recall", std::nullopt, false},
};

// The first group's last two cards belong to batches that are not usable.
constexpr int kUnusableFirstGroupCards = 2;

// Pads to at least two digits and never shortens: 7 gives "07", 10 gives "10" and 123 gives "123".
// Card ids depend on this form, both in plannedCard() and in samplePictureOf().
std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Sets only the path. The digest and size stay unset until sampleCatalogue() has read the file.
FileRef file(std::string path) {
    FileRef ref;
    ref.path = std::move(path);
    return ref;
}

// The k-th audio of a card says its name and the k-th sentence about it.
FileRef audioFile(std::string path, const GroupPlan& group, const CardWords& words, int k) {
    // k counts from 0 and must have a sentence in the card's row. For the first English card, k =
    // 0 gives "Star. Stars twinkle in the night sky."
    FileRef ref = file(std::move(path));
    // Both sides would be plain char pointers without the std::string, and == would compare
    // addresses instead of text.
    const bool english = std::string(group.language) == "en";
    ref.language = group.language;
    ref.text = english ? std::string(words.nameEn) + ". " + words.sentences[k]
                       : std::string(words.name) + "。" + words.sentences[k];
    return ref;
}

// Derives the whole card from its position. Index 3 in the group "animal" gives the id "animal-04"
// and the tag number 41 + 3 = 44. Files are named after the id, so renaming a group or moving a
// row also changes which files on disk a card needs.
Card plannedCard(const GroupPlan& group, std::size_t groupIndex, int index) {
    const CardWords& words = group.words[index];
    Card card;
    card.group = group.id;
    card.id = card.group + "-" + twoDigits(index + 1);
    card.name = words.name;
    card.nameEn = words.nameEn;
    card.rfid = group.firstRfid + index;
    card.cover = file("covers/" + card.id + ".png");
    // Runs through 1 to 4 and starts one step further in each following group, so neighbouring
    // groups differ. Index 2 in group 1 gives (2 + 1) % 4 + 1 = 4.
    int audioCount = static_cast<int>((static_cast<std::size_t>(index) + groupIndex) % 4) + 1;
    std::string audioBase = "audio/" + card.id;
    auto audio = [&](const std::string& suffix, int k) {
        return audioFile(audioBase + suffix, group, words, k);
    };
    if (card.group == Catalogue::kFirstGroup) {
        bool unusable = index >= group.cardCount - kUnusableFirstGroupCards;
        // With 10 cards the indexes 8 and 9 are unusable and take kBatches[2] and kBatches[3].
        // Those before them alternate between entries 0 and 1.
        card.batchId = unusable ? kBatches[2 + index % 2].batchId : kBatches[index % 2].batchId;
        // The sentence numbers follow the row's order, not the lists the files go into: sentence 3
        // is the second description, although the sound with sentence 2 lands in another list. A
        // card with three files has no "-desc2.mp3".
        card.descAudios.push_back(audio("-desc1.mp3", 0));
        if (audioCount >= 2) {
            card.pronAudio = audio("-pron.mp3", 1);
        }
        if (audioCount >= 3) {
            card.audios.push_back(audio("-sound1.mp3", 2));
        }
        if (audioCount >= 4) {
            card.descAudios.push_back(audio("-desc2.mp3", 3));
        }
    } else {
        card.batchId = kBatches[index % 2].batchId;
        // File names count from 1 and sentences from 0, so "-1.mp3" speaks sentence 0.
        for (int k = 1; k <= audioCount; ++k) {
            card.audios.push_back(audio("-" + std::to_string(k) + ".mp3", k - 1));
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
        // Advances for a group without cards too. Skipping it would shift the audio counts of the
        // groups after it away from their tables: the first "astrEnglish" card would get 3 files
        // instead of 4.
        ++groupIndex;
    }
    return cards;
}

// Hands out references, so a visitor can fill in the card's own FileRefs, as sampleCatalogue()
// does. The order is by list, with the pronunciation last, not the order in which plannedCard()
// made the files. An absent cover or pronunciation is skipped.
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

// The ids come in table order and include the group without cards. largeCatalogue() takes its
// groups from the front of this list, so reordering the plans changes its cards too. The list is
// built once, on the first call, and C++ makes that initialisation thread-safe.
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

// The first account has all its optional fields set and the second has none, so code reading them
// must handle both cases. The returned reference stays valid until the program's statics are
// destroyed.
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
    // The loop keeps the returned vector alive until it ends, which is what lets a non-const
    // reference bind to cards nobody else holds.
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

// A file that cannot be read does not stop the build: its card is still added, with the path but
// no digest or size. Such paths are appended to missing, which may be null and is not cleared
// first.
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
                // Leaves only the visitor for this file; the card's other files are still read.
                return;
            }
            ref.md5 = md5Hex(*bytes);
            ref.size = bytes->size();
        });
        // The move must come after the digests are filled in, since the card is given away here.
        catalogue.addCard(std::move(card));
    }
    return catalogue;
}

// Rebuilds each id the way plannedCard() does, so the two must change together. "animal-01" gives
// the lion's emoji, and an id outside the plans, such as a "large-" one, gives an empty string.
// The group with null words is never dereferenced because its cardCount is 0.
std::string samplePictureOf(const std::string& cardId) {
    for (const GroupPlan& group : kGroupPlans) {
        for (int i = 0; i < group.cardCount; ++i) {
            std::string id = group.id;
            id += '-';
            id += twoDigits(i + 1);
            if (id == cardId) {
                return group.words[i].picture;
            }
        }
    }
    return {};
}

// Both ids are the last card of a seven-card group. They are plain text, so they must be updated
// by hand if the plans change.
const std::vector<std::string>& retiringCardIds() {
    static const std::vector<std::string> ids = {"ABC-07", "earth-07"};
    return ids;
}

// Only cards are dropped; groups and batches are copied in full, even where a group loses a card.
// The catalogue passed in stays as it was.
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

// Makes up cards but no files: covers and audios are copies of the FileRefs in files, reused in
// turn, so digests and sizes come along where they were known. The same arguments give the same
// catalogue.
Catalogue largeCatalogue(std::size_t cardCount, const Catalogue& files, std::size_t groupCount) {
    Catalogue catalogue;
    for (const CardGroup& group : files.groups()) {
        catalogue.addGroup(group);
    }
    std::vector<std::string> usableBatches;
    for (const ProductionBatch& batch : files.batches()) {
        catalogue.addBatch(batch);
        // Unusable batches are still copied into the result, but the new cards are handed only
        // usable ones.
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
    // Adds a batch when files has no usable one, since the modulo over usableBatches below would
    // otherwise divide by zero.
    if (usableBatches.empty()) {
        usableBatches.emplace_back("batch-large");
        catalogue.addBatch(ProductionBatch{usableBatches.front(), std::nullopt, true});
    }

    const std::vector<std::string>& groups = knownGroupIds();
    // Keeps the count between 1 and the number of known groups: 0 becomes 1, and 50 becomes 9. The
    // lower bound also protects the modulo that picks the group.
    groupCount = std::max<std::size_t>(1, std::min(groupCount, groups.size()));
    std::size_t nextAudio = 0;
    auto takeAudio = [&]() {
        // nextAudio carries on from card to card, so with three audios the picks run 0, 1, 2, 0.
        // With none to share, an empty FileRef is returned and the card still gets its number of
        // audio entries.
        FileRef ref = audios.empty() ? FileRef{} : audios[nextAudio++ % audios.size()];
        return ref;
    };
    for (std::size_t i = 0; i < cardCount; ++i) {
        Card card;
        card.group = groups[i % groupCount];
        // The number in the id and the tag number run through the whole catalogue, not per group.
        // With two groups, i = 2 falls in the first one again and gives "large-animal-3" with tag
        // 3.
        card.id = "large-" + card.group + "-" + std::to_string(i + 1);
        card.rfid = static_cast<int>(i + 1);
        card.batchId = usableBatches[i % usableBatches.size()];
        if (!covers.empty()) {
            card.cover = covers[i % covers.size()];
        }
        // Cycles through 1 to 4 by the overall index. With two groups, the first therefore gets
        // cards with 1 or 3 files and the second cards with 2 or 4.
        std::size_t audioCount = i % 4 + 1;
        if (card.group == Catalogue::kFirstGroup) {
            card.descAudios.push_back(takeAudio());
            if (audioCount >= 2) {
                card.pronAudio = takeAudio();
            }
            // Starts at 2 because the description and the pronunciation are already taken. Four
            // files thus give one description, one pronunciation and two sounds, where
            // plannedCard() would make the fourth a second description.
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
