/*
 * Builds the JSON answers of the catalogue endpoints from a Catalogue it only reads. An answer
 * function first settles its request, returning a failure if that does not work out, and then
 * gives successAnswer a callback that writes the data. Lookups by tag number go through
 * requestedCard, and the group of the card found decides which of the two audio endpoints answers
 * for it. List entries come in the order they were added to the catalogue.
 */
#include "service/CatalogueAnswers.h"

#include <charconv>

#include "service/FileFolder.h"

namespace service {

namespace {

// "/files/<path>" or "files/<path>".
std::string fileAddress(const FileRef& file, bool leadingSlash) {
    // The +1 steps over the route's leading slash, so "audio/x.mp3" becomes "/files/audio/x.mp3"
    // or "files/audio/x.mp3".
    return std::string(leadingSlash ? kFilesRoute : kFilesRoute + 1) + file.path;
}

void writeFile(JsonWriter& writer, const FileRef& file, bool leadingSlash) {
    writer.StartObject();
    writer.Key("attUrl");
    writeText(writer, fileAddress(file, leadingSlash));
    writer.Key("md5");
    writeText(writer, file.md5);
    writer.EndObject();
}

void writeFiles(JsonWriter& writer, const std::vector<FileRef>& files, bool leadingSlash) {
    writer.StartArray();
    for (const FileRef& file : files) {
        writeFile(writer, file, leadingSlash);
    }
    writer.EndArray();
}

// The whole field has to be one decimal int: "12" is looked up, while "12a" stops early at the
// "a", " 12" does not start with a digit, and a number too large for int sets the error. A
// malformed number and an unknown one both give nullptr, so callers need a single check.
const Card* requestedCard(const Catalogue& catalogue, const ServiceRequest& request) {
    std::string text = request.field("RFID");
    int rfid = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rfid);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return nullptr;
    }
    return catalogue.findByRfid(rfid);
}

// One answer for a malformed number, an unknown card and a card of the wrong group, so the app
// cannot tell them apart.
Answer cardNotFound() {
    return failureAnswer(kCodeCardNotFound, "卡片不存在");
}

}  // namespace

Answer cardTypeListAnswer(const Catalogue& catalogue) {
    return successAnswer([&](JsonWriter& writer) {
        writer.StartArray();
        for (const CardGroup& group : catalogue.groups()) {
            writer.StartObject();
            writer.Key("typeName");
            writeText(writer, group.typeName);
            writer.Key("typeDesc");
            writeOptionalText(writer, group.typeDesc);
            writer.EndObject();
        }
        writer.EndArray();
    });
}

Answer batchListAnswer(const Catalogue& catalogue) {
    return successAnswer([&](JsonWriter& writer) {
        writer.StartArray();
        for (const ProductionBatch& batch : catalogue.batches()) {
            writer.StartObject();
            writer.Key("batchId");
            writeText(writer, batch.batchId);
            writer.Key("batchDesc");
            writeOptionalText(writer, batch.batchDesc);
            writer.Key("isUsable");
            writer.Bool(batch.usable);
            writer.EndObject();
        }
        writer.EndArray();
    });
}

Answer firstGroupCardListAnswer(const Catalogue& catalogue) {
    return successAnswer([&](JsonWriter& writer) {
        writer.StartArray();
        for (const Card* card : catalogue.cardsOf(Catalogue::kFirstGroup)) {
            writer.StartObject();
            writer.Key("resourceId");
            writeText(writer, card->id);
            writer.Key("ownerId");
            writeText(writer, card->batchId);
            writer.Key("rfId");
            writer.Int(card->rfid);
            writer.Key("coverImage");
            if (card->cover) {
                writeFile(writer, *card->cover, false);
            } else {
                writer.Null();
            }
            writer.Key("attSize");
            // The size belongs to the cover but is written beside "coverImage", not inside it, and
            // is 0 when there is no cover.
            writer.Uint64(card->cover ? card->cover->size : 0);
            writer.EndObject();
        }
        writer.EndArray();
    });
}

Answer groupCardListAnswer(const Catalogue& catalogue, const ServiceRequest& request) {
    std::string group = request.field("cardType");
    if (group.empty()) {
        // Only an empty group name fails. A name no card has goes on and gets a successful answer
        // with an empty list.
        return failureAnswer(kCodeBadParameter, "参数错误");
    }
    // The callback captures the local group name by reference, so it has to run before this
    // function returns.
    return successAnswer([&](JsonWriter& writer) {
        writer.StartArray();
        for (const Card* card : catalogue.cardsOf(group)) {
            writer.StartObject();
            writer.Key("cardId");
            writeText(writer, card->id);
            writer.Key("cardType");
            writeText(writer, card->group);
            writer.Key("rfId");
            writer.Int(card->rfid);
            writer.Key("iconPath");
            // A missing cover gives empty texts here, where the first group's list gives null for
            // the whole picture.
            writeText(writer, card->cover ? fileAddress(*card->cover, true) : std::string());
            writer.Key("iconMd5");
            writeText(writer, card->cover ? card->cover->md5 : std::string());
            writer.Key("attSize");
            writer.Uint64(card->cover ? card->cover->size : 0);
            writer.EndObject();
        }
        writer.EndArray();
    });
}

Answer cardAudioAnswer(const Catalogue& catalogue, const ServiceRequest& request) {
    const Card* card = requestedCard(catalogue, request);
    // The first group's cards are left to resourceAudioAnswer, whose test is the reverse, so a tag
    // number gets audio from just one of the two endpoints.
    if (card == nullptr || card->group == Catalogue::kFirstGroup) {
        return cardNotFound();
    }
    return successAnswer([&](JsonWriter& writer) {
        writer.StartObject();
        writer.Key("cardId");
        writeText(writer, card->id);
        writer.Key("audios");
        writeFiles(writer, card->audios, true);
        writer.EndObject();
    });
}

Answer resourceAudioAnswer(const Catalogue& catalogue, const ServiceRequest& request) {
    const Card* card = requestedCard(catalogue, request);
    if (card == nullptr || card->group != Catalogue::kFirstGroup) {
        return cardNotFound();
    }
    return successAnswer([&](JsonWriter& writer) {
        writer.StartObject();
        writer.Key("resourceId");
        writeText(writer, card->id);
        writer.Key("audios");
        writeFiles(writer, card->audios, false);
        writer.Key("descAudio");
        writeFiles(writer, card->descAudios, false);
        writer.Key("pronAudio");
        // The two lists above are written as empty arrays when they hold nothing, but a missing
        // pronunciation is null.
        if (card->pronAudio) {
            writeFile(writer, *card->pronAudio, false);
        } else {
            writer.Null();
        }
        writer.EndObject();
    });
}

}  // namespace service
