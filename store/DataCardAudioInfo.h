// Any thread (a value).
#pragma once

#include <string>

#include "store/DataBaseInfo.h"

// One audio file of a card.
class DataCardAudioInfo final : public DataBaseInfo {
public:
    // a main audio stops the others and becomes the current one; an additional sound
    // plays over it
    enum AudioType : int { MainAudio = 0, AdditionalSound = 1 };

    DataCardAudioInfo() = default;
    DataCardAudioInfo(std::string id, std::string cardId, std::string fileUrl, std::string fileMd5,
                      AudioType audioType);
    DataCardAudioInfo(const DataCardAudioInfo&) = default;
    DataCardAudioInfo(DataCardAudioInfo&&) = default;
    DataCardAudioInfo& operator=(const DataCardAudioInfo&) = default;
    DataCardAudioInfo& operator=(DataCardAudioInfo&&) = default;

    std::string toJson() const override;

    std::string id;
    std::string cardId;
    // also the sourceUrl of the audio's downloaded-file record
    std::string fileUrl;
    std::string fileMd5;
    AudioType audioType = MainAudio;
};
