// Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "service/Catalogue.h"

namespace service {

// The group ids the app knows, in the app's order; the first six are the ones it shows.
const std::vector<std::string>& knownGroupIds();
inline constexpr std::size_t kShownGroupCount = 6;

// An account the service holds from the start. Its password is not part of it: whoever
// starts the service chooses it, or the service makes a random one.
struct SampleAccount {
    std::string mobile;
    std::optional<std::string> userName;
    std::optional<std::string> userBirthday;
    int userSex = 2;
    std::optional<std::string> headImg;  // a file path inside the file folder
};

// The demo phone account first, then one whose profile is empty (null members).
const std::vector<SampleAccount>& sampleAccounts();

// The head pictures given to accounts that sign in through WeChat or Weibo.
inline constexpr const char* kWeixinHeadPicture = "heads/weixin.png";
inline constexpr const char* kWeiboHeadPicture = "heads/weibo.png";

// Every file that the sample catalogue and the sample accounts name, relative to the
// service's file folder: covers/*.png, audio/*.mp3, heads/*.png.
std::vector<std::string> sampleFilePaths();

// The sample catalogue: the nine groups, usable and unusable production batches, cards of
// the shown groups with a name, a cover and one to four audios each, every audio with the
// text it says (its name and one sentence). Each file's MD5 and size are
// read from `filesDir`; the paths of files not found there go to `missing` when given.
Catalogue sampleCatalogue(const std::string& filesDir, std::vector<std::string>* missing = nullptr);

// What a sample card's cover shows: an emoji (UTF-8), or "draw:" and the name of a drawing
// ("draw:mars"); empty for a card that is not in the sample.
std::string samplePictureOf(const std::string& cardId);

// Cards of the sample catalogue that a later run of the desktop program no longer offers, so
// that the app's update can be seen removing cards with their files.
const std::vector<std::string>& retiringCardIds();
// `catalogue` without those cards.
Catalogue withoutRetiringCards(const Catalogue& catalogue);

// A catalogue of `cardCount` cards spread over the first `groupCount` known groups (the
// shown ones unless told), tag numbers 1 to `cardCount`, every card in a usable batch,
// reusing the files (and digests) of `files`.
Catalogue largeCatalogue(std::size_t cardCount, const Catalogue& files,
                         std::size_t groupCount = kShownGroupCount);

}  // namespace service
