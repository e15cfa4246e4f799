// Any thread.
#pragma once

#include <string>
#include <vector>

#include "store/DataBase.h"
#include "store/DataCardAudioInfo.h"

// table_card_audio: the audio files of each card.
class DataTableCardAudio {
public:
    static DataTableCardAudio* instance();

    bool init() const;
    bool insert(const DataCardAudioInfo& audio) const;
    // Always filtered: an empty card id lists the rows whose card id is empty.
    std::vector<DataCardAudioInfo> list(const std::string& cardId) const;
    DataCardAudioInfo find(const std::string& id) const;
    bool update(const DataCardAudioInfo& audio) const;
    bool remove(const std::string& id) const;
    bool drop() const;
    DataCardAudioInfo dataRowToDataCardAudioInfo(const DataBase::Row& row) const;

private:
    DataTableCardAudio() = default;
};
