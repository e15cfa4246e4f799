/*
 * Turns the manifest's JSON text into a Catalogue, and a Catalogue back into such text. Parsing
 * goes strictly from groups to batches to cards, because cards are checked against the groups and
 * batches already in the catalogue. Each JSON object is read through a Fields, which knows the
 * object's place, so that the first fault ends the parse with a message naming the exact field.
 * Parsing opens none of the named files: it lists them for the caller and leaves their MD5 and
 * size unset. Writing does no checks of its own.
 */
#include "service/CatalogueManifest.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/BoundedJson.h"
#include "service/FileFolder.h"
#include "service/SampleData.h"

namespace service {

namespace {

using Value = rapidjson::Value;

// nothing in a manifest nests deeper than a card's audio
constexpr int kDepthLimit = 8;
// Holds for the ids of groups, batches and cards, and for a card's references to the first two.
constexpr std::size_t kMaxIdBytes = 64;
// The limits count bytes, not characters: a common Chinese character takes 3 bytes in UTF-8, so a
// name has room for about 66 of them.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxTextBytes = 2000;
constexpr std::size_t kMaxGroupsOrBatches = 64;

// Reads one object's members, remembering where it is for the error.
class Fields {
public:
    // Only the place is copied. The JSON object and the error text are referred to, so both must
    // outlive this reader.
    Fields(const Value& object, std::string where, std::string* error)
        : m_object(object), m_where(std::move(where)), m_error(error) {}

    // Returns false so that a check can report and give up in one statement. With the place
    // "cards[1]" and the field "cover" the message starts "cards[1].cover: "; at the top level,
    // where the place is empty, it starts with the field alone.
    bool fail(const std::string& field, const std::string& what) const {
        *m_error = (m_where.empty() ? "" : m_where + ".") + field + ": " + what;
        return false;
    }
    std::string at(const std::string& field) const {
        return m_where.empty() ? field : m_where + "." + field;
    }

    // every member is one of `known`
    bool only(std::initializer_list<const char*> known) const {
        // Refusing unknown names matters most for optional fields: a misspelt "nameEn" would
        // otherwise pass as an absent one. Names are compared at their full length, so a NUL
        // inside one does not hide what follows it.
        for (auto member = m_object.MemberBegin(); member != m_object.MemberEnd(); ++member) {
            std::string name(member->name.GetString(), member->name.GetStringLength());
            bool listed =
                std::any_of(known.begin(), known.end(), [&](const char* k) { return name == k; });
            if (!listed) {
                return fail(name, "not a field here (a misspelt name?)");
            }
        }
        return true;
    }

    const Value* find(const char* field) const {
        auto member = m_object.FindMember(field);
        return member == m_object.MemberEnd() ? nullptr : &member->value;
    }

    // A text of 1 to `limit` bytes; absent is an error only when `required`.
    bool text(const char* field, std::size_t limit, bool required, std::string& out) const {
        const Value* value = find(field);
        // null counts as absent for an optional field and leaves `out` as it was. For a required
        // one it goes on to the next check and fails as "not a text".
        if (value == nullptr || (value->IsNull() && !required)) {
            return required ? fail(field, "missing") : true;
        }
        if (!value->IsString()) {
            return fail(field, "not a text");
        }
        out.assign(value->GetString(), value->GetStringLength());
        // An optional text may be empty, and readCards and readAudio then treat "batch", "kind"
        // and "language" as not given.
        if (out.empty() && required) {
            return fail(field, "empty");
        }
        if (out.size() > limit) {
            return fail(field, "longer than " + std::to_string(limit) + " bytes");
        }
        // JSON can carry a NUL as an escape. A std::string keeps it, but code that takes the text
        // as a C string would see it cut off there.
        if (out.find('\0') != std::string::npos) {
            return fail(field, "holds a NUL character");
        }
        return true;
    }

    bool path(const char* field, std::initializer_list<const char*> suffixes,
              std::string& out) const {
        // The length, then the form of the path, then its ending are checked.
        // CatalogueFolder::load joins the result to the folder as it stands, so a path that could
        // lead elsewhere has to be refused here.
        if (!text(field, 512, true, out)) {
            return false;
        }
        if (!FileFolder::isSafePath(out)) {
            return fail(field, "\"" + out +
                                   "\" is not a path inside the folder (names of letters, "
                                   "digits and ._- joined by /, none starting with .)");
        }
        bool suffixed = std::any_of(suffixes.begin(), suffixes.end(), [&](const char* suffix) {
            std::string s(suffix);
            // Something must stand before the suffix: "a.mp3" passes with 5 bytes against 4, and
            // ".mp3" alone does not. The match is case-sensitive, so "a.MP3" is refused.
            return out.size() > s.size() && out.compare(out.size() - s.size(), s.size(), s) == 0;
        });
        if (!suffixed) {
            std::string list;
            for (const char* suffix : suffixes) {
                list += (list.empty() ? "" : " or ") + std::string(suffix);
            }
            return fail(field, "\"" + out + "\" does not end in " + list);
        }
        return true;
    }

    const std::string& where() const { return m_where; }

private:
    const Value& m_object;
    std::string m_where;
    std::string* m_error;
};

bool plainId(const std::string& id) {
    // all_of is true for an empty id, so this relies on the required "id" having been found
    // non-empty before.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool readArray(const Fields& top, const char* field, bool required, std::size_t limit,
               const Value*& out) {
    // `out` points into the JSON document and is valid as long as that is. An optional list that
    // is absent succeeds with `out` null, which the caller has to handle; an explicit null is
    // refused as "not a list".
    out = top.find(field);
    if (out == nullptr) {
        return required ? top.fail(field, "missing") : true;
    }
    if (!out->IsArray()) {
        return top.fail(field, "not a list");
    }
    // An empty list is a fault only where the list is required, so "batches": [] is accepted while
    // "groups": [] is not.
    if (out->Empty() && required) {
        return top.fail(field, "empty");
    }
    if (out->Size() > limit) {
        return top.fail(field, "more than " + std::to_string(limit) + " entries");
    }
    return true;
}

bool readGroups(const Fields& top, const Value& list, Catalogue& catalogue, std::string* error) {
    const std::vector<std::string>& known = knownGroupIds();
    std::unordered_set<std::string> seen;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        std::string where = top.at("groups[" + std::to_string(i) + "]");
        if (!list[i].IsObject()) {
            *error = where + ": not an object";
            return false;
        }
        Fields group(list[i], where, error);
        CardGroup entry;
        std::string description;
        if (!group.only({"id", "description"}) ||
            !group.text("id", kMaxIdBytes, true, entry.typeName) ||
            !group.text("description", kMaxNameBytes, false, description)) {
            return false;
        }
        // The manifest cannot invent groups: an id has to be among knownGroupIds, and the message
        // lists them all.
        if (std::find(known.begin(), known.end(), entry.typeName) == known.end()) {
            std::string names;
            for (const std::string& id : known) {
                names += (names.empty() ? "" : ", ") + id;
            }
            return group.fail(
                "id", quoted(entry.typeName) + " is not a group the app knows (" + names + ")");
        }
        if (!seen.insert(entry.typeName).second) {
            return group.fail("id", quoted(entry.typeName) + " is listed twice");
        }
        // Looks at the field again because `description` is empty both when it is absent and when
        // it is "". Only the absent or null one leaves typeDesc unset, which the group list then
        // answers as null.
        if (group.find("description") != nullptr && !group.find("description")->IsNull()) {
            entry.typeDesc = description;
        }
        catalogue.addGroup(std::move(entry));
    }
    return true;
}

bool readBatches(const Fields& top, const Value* list, Catalogue& catalogue, std::string* error) {
    if (list == nullptr || list->Empty()) {
        // With no batches given, one usable default batch is added, so the catalogue has at least
        // one batch whenever this function succeeds. readCards depends on that when it takes the
        // first batch.
        catalogue.addBatch(ProductionBatch{CatalogueManifest::kDefaultBatch, std::nullopt, true});
        return true;
    }
    std::unordered_set<std::string> seen;
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
        std::string where = top.at("batches[" + std::to_string(i) + "]");
        if (!(*list)[i].IsObject()) {
            *error = where + ": not an object";
            return false;
        }
        Fields batch((*list)[i], where, error);
        ProductionBatch entry;
        std::string description;
        if (!batch.only({"id", "description", "usable"}) ||
            !batch.text("id", kMaxIdBytes, true, entry.batchId) ||
            !batch.text("description", kMaxNameBytes, false, description)) {
            return false;
        }
        if (!seen.insert(entry.batchId).second) {
            return batch.fail("id", quoted(entry.batchId) + " is listed twice");
        }
        if (batch.find("description") != nullptr && !batch.find("description")->IsNull()) {
            entry.batchDesc = description;
        }
        // A listed batch is usable unless it says otherwise, the opposite of the struct's own
        // default. An explicit null is not a bool and is refused.
        entry.usable = true;
        if (const Value* usable = batch.find("usable")) {
            if (!usable->IsBool()) {
                return batch.fail("usable", "not true or false");
            }
            entry.usable = usable->GetBool();
        }
        catalogue.addBatch(std::move(entry));
    }
    return true;
}

// Sorts one audio into the card's three lists by its kind. In the first group no kind or "desc"
// goes to descAudios, "pron" to pronAudio and "sound" to audios; in the other groups all of them
// go to audios.
bool readAudio(const Fields& card, const Value& value, rapidjson::SizeType index, bool firstGroup,
               Card& entry, std::string* error) {
    std::string where = card.at("audios[" + std::to_string(index) + "]");
    if (!value.IsObject()) {
        *error = where + ": not an object";
        return false;
    }
    Fields audio(value, where, error);
    FileRef ref;
    std::string kind;
    if (!audio.only({"file", "kind", "text", "language"}) ||
        !audio.path("file", {".mp3"}, ref.path) || !audio.text("kind", 16, false, kind) ||
        !audio.text("text", kMaxTextBytes, false, ref.text) ||
        !audio.text("language", 8, false, ref.language)) {
        return false;
    }
    if (!ref.language.empty() && ref.language != "zh" && ref.language != "en") {
        return audio.fail("language", quoted(ref.language) + " is neither \"zh\" nor \"en\"");
    }
    // Outside the first group the kind may be left out or be "sound"; anything else is refused,
    // known elsewhere or not.
    if (!firstGroup) {
        if (!kind.empty() && kind != "sound") {
            return audio.fail("kind", "only the " + std::string(Catalogue::kFirstGroup) +
                                          " group's cards have \"desc\" and \"pron\" audios");
        }
        entry.audios.push_back(std::move(ref));
        return true;
    }
    if (kind.empty() || kind == "desc") {
        entry.descAudios.push_back(std::move(ref));
    } else if (kind == "pron") {
        // pronAudio holds a single file, so a second one would silently replace the first without
        // this check.
        if (entry.pronAudio) {
            return audio.fail("kind", "a card has one \"pron\" audio at most");
        }
        entry.pronAudio = std::move(ref);
    } else if (kind == "sound") {
        entry.audios.push_back(std::move(ref));
    } else {
        return audio.fail("kind", quoted(kind) + " is none of \"desc\", \"pron\", \"sound\"");
    }
    return true;
}

bool readCards(const Fields& top, const Value& list, Catalogue& catalogue, std::string* error,
               std::vector<CatalogueManifest::NamedFile>& named) {
    // Built from what readGroups and readBatches put into the catalogue, so both must have run
    // before. The sets spare a search through the lists for each card.
    std::unordered_set<std::string> groups;
    for (const CardGroup& group : catalogue.groups()) {
        groups.insert(group.typeName);
    }
    std::unordered_set<std::string> batches;
    for (const ProductionBatch& batch : catalogue.batches()) {
        batches.insert(batch.batchId);
    }
    // These three maps remember who took an id, tag number or file first, so that a duplicate's
    // message can point to that place, for example cards[0] ("cat").
    std::unordered_map<std::string, std::string> idAt;    // card id -> where
    std::unordered_map<int, std::string> rfidAt;          // tag number -> where
    std::unordered_map<std::string, std::string> fileAt;  // file -> where
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        std::string where = top.at("cards[" + std::to_string(i) + "]");
        if (!list[i].IsObject()) {
            *error = where + ": not an object";
            return false;
        }
        Fields card(list[i], where, error);
        Card entry;
        std::string cover;
        if (!card.only({"id", "group", "name", "nameEn", "rfid", "batch", "cover", "audios"}) ||
            !card.text("id", kMaxIdBytes, true, entry.id) ||
            !card.text("group", kMaxIdBytes, true, entry.group) ||
            !card.text("name", kMaxNameBytes, true, entry.name) ||
            !card.text("nameEn", kMaxNameBytes, false, entry.nameEn) ||
            !card.text("batch", kMaxIdBytes, false, entry.batchId) ||
            !card.path("cover", {".png", ".jpg", ".jpeg"}, cover)) {
            return false;
        }
        if (!plainId(entry.id)) {
            return card.fail("id", quoted(entry.id) + " holds more than letters, digits, - and _");
        }
        if (auto taken = idAt.find(entry.id); taken != idAt.end()) {
            return card.fail("id", quoted(entry.id) + " is already the id of " + taken->second);
        }
        if (groups.count(entry.group) == 0) {
            return card.fail("group", quoted(entry.group) + " is not in \"groups\"");
        }
        if (entry.batchId.empty()) {
            // A card without a batch joins the first one listed, or the default one readBatches
            // added.
            entry.batchId = catalogue.batches().front().batchId;
        } else if (batches.count(entry.batchId) == 0) {
            return card.fail("batch", quoted(entry.batchId) + " is not in \"batches\"");
        }
        const Value* rfid = card.find("rfid");
        if (rfid == nullptr) {
            return card.fail("rfid", "missing");
        }
        // The type is tested first, since GetInt may only be called on a value that is an int. 3
        // passes, while 3.5, "3" and 0 are refused.
        if (!rfid->IsInt() || rfid->GetInt() < 1 || rfid->GetInt() > CatalogueManifest::kMaxRfid) {
            return card.fail("rfid", "not a whole number from 1 to " +
                                         std::to_string(CatalogueManifest::kMaxRfid));
        }
        entry.rfid = rfid->GetInt();
        if (auto taken = rfidAt.find(entry.rfid); taken != rfidAt.end()) {
            return card.fail("rfid", std::to_string(entry.rfid) + " is already the tag number of " +
                                         taken->second);
        }
        // Holds just the path for now; CatalogueFolder::load fills in the MD5 and size once it has
        // read the file.
        entry.cover = FileRef{};
        entry.cover->path = cover;

        const Value* audios = nullptr;
        // Required, so a card without at least one audio is refused.
        if (!readArray(card, "audios", true, CatalogueManifest::kMaxAudiosPerCard, audios)) {
            return false;
        }
        const bool firstGroup = entry.group == Catalogue::kFirstGroup;
        // All audios are checked before the loop further down, which therefore can take each one's
        // "file" as a present text without testing.
        for (rapidjson::SizeType k = 0; k < audios->Size(); ++k) {
            if (!readAudio(card, (*audios)[k], k, firstGroup, entry, error)) {
                return false;
            }
        }
        // a file shared by two cards would be removed with either of them by the app
        const std::size_t coverAt = named.size();
        rapidjson::SizeType k = 0;
        // Goes through the JSON again rather than `entry`, where the audios are already split by
        // kind and their manifest order is lost. Each path is recorded before the next is looked
        // up, so a file named twice within one card is caught as well.
        for (const Value& audio : audios->GetArray()) {
            std::string path(audio["file"].GetString(), audio["file"].GetStringLength());
            std::string field = "audios[" + std::to_string(k++) + "].file";
            auto taken = fileAt.find(path);
            if (taken != fileAt.end()) {
                return card.fail(field, quoted(path) + " is already named by " + taken->second);
            }
            fileAt.emplace(path, card.at(field));
            named.push_back({path, card.at(field), false});
        }
        // Covers and audios end in different suffixes, so a clash found here is with an earlier
        // card's cover.
        if (auto taken = fileAt.find(cover); taken != fileAt.end()) {
            return card.fail("cover", quoted(cover) + " is already named by " + taken->second);
        }
        fileAt.emplace(cover, card.at("cover"));
        // in the manifest's order: the cover before the audio
        named.insert(named.begin() + static_cast<std::ptrdiff_t>(coverAt),
                     {cover, card.at("cover"), true});

        // Recorded before the move below, which empties the entry's id.
        idAt.emplace(entry.id, where + " (" + quoted(entry.id) + ")");
        rfidAt.emplace(entry.rfid, where + " (" + quoted(entry.id) + ")");
        // The result needs no check: the id and tag number were both looked up above and found
        // free.
        catalogue.addCard(std::move(entry));
    }
    return true;
}

// Leaves out whatever is not told: a null kind, an empty text, an empty language. Reading the
// entry back gives the same empty values for text and language.
void writeAudio(rapidjson::PrettyWriter<rapidjson::StringBuffer>& out, const FileRef& file,
                const char* kind) {
    out.StartObject();
    out.Key("file");
    out.String(file.path.c_str(), static_cast<rapidjson::SizeType>(file.path.size()));
    if (kind != nullptr) {
        out.Key("kind");
        out.String(kind);
    }
    if (!file.text.empty()) {
        out.Key("text");
        out.String(file.text.c_str(), static_cast<rapidjson::SizeType>(file.text.size()));
    }
    if (!file.language.empty()) {
        out.Key("language");
        out.String(file.language.c_str(), static_cast<rapidjson::SizeType>(file.language.size()));
    }
    out.EndObject();
}

}  // namespace

std::optional<Catalogue> CatalogueManifest::parse(std::string_view text, std::string* error,
                                                  std::vector<NamedFile>* files) {
    // Files are gathered here and handed over only at the end, so a failed parse leaves the
    // caller's list unchanged.
    std::vector<NamedFile> named;
    std::string ignored;
    if (error == nullptr) {
        error = &ignored;
    }
    // Checked before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxBytes) {
        *error = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return std::nullopt;
    }
    rapidjson::Document document;
    // A text can also be refused without a parse error being set; there is then no byte offset to
    // report, and the message is a general one.
    if (!base::parseBoundedJson(document, text, kDepthLimit)) {
        *error = document.HasParseError()
                     ? "not JSON (at byte " + std::to_string(document.GetErrorOffset()) + ")"
                     : "not JSON, or nested deeper than a manifest";
        return std::nullopt;
    }
    if (!document.IsObject()) {
        *error = "not a JSON object";
        return std::nullopt;
    }
    // The empty place makes messages start with the bare field name. The list pointers below point
    // into `document`, while the catalogue gets copies and can outlive it.
    Fields top(document, "", error);
    const Value* groups = nullptr;
    const Value* batches = nullptr;
    const Value* cards = nullptr;
    Catalogue catalogue;
    // The order of this chain is part of the work: unknown fields are refused first, the three
    // lists are checked in shape before any entry is read, and cards come after the groups and
    // batches they refer to. The first step that returns false has already set the error, and
    // nothing after it runs.
    if (!top.only({"groups", "batches", "cards"}) ||
        !readArray(top, "groups", true, kMaxGroupsOrBatches, groups) ||
        !readArray(top, "batches", false, kMaxGroupsOrBatches, batches) ||
        !readArray(top, "cards", true, kMaxCards, cards) ||
        !readGroups(top, *groups, catalogue, error) ||
        !readBatches(top, batches, catalogue, error) ||
        !readCards(top, *cards, catalogue, error, named)) {
        return std::nullopt;
    }
    if (files != nullptr) {
        *files = std::move(named);
    }
    return catalogue;
}

// Writes the field names parse accepts. MD5 and size are not written, as they come from the files
// themselves on loading.
std::string CatalogueManifest::write(const Catalogue& catalogue) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> out(buffer);
    out.SetIndent(' ', 2);
    // Keeps list elements from each starting on a new line of their own.
    out.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    auto text = [&](const std::string& value) {
        out.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    out.StartObject();
    out.Key("groups");
    out.StartArray();
    for (const CardGroup& group : catalogue.groups()) {
        out.StartObject();
        out.Key("id");
        text(group.typeName);
        // Left out when unset, so that reading it back gives an unset description again and not an
        // empty one.
        if (group.typeDesc) {
            out.Key("description");
            text(*group.typeDesc);
        }
        out.EndObject();
    }
    out.EndArray();
    out.Key("batches");
    out.StartArray();
    for (const ProductionBatch& batch : catalogue.batches()) {
        out.StartObject();
        out.Key("id");
        text(batch.batchId);
        if (batch.batchDesc) {
            out.Key("description");
            text(*batch.batchDesc);
        }
        out.Key("usable");
        out.Bool(batch.usable);
        out.EndObject();
    }
    out.EndArray();
    out.Key("cards");
    out.StartArray();
    for (const Card& card : catalogue.cards()) {
        out.StartObject();
        out.Key("id");
        text(card.id);
        out.Key("group");
        text(card.group);
        out.Key("name");
        text(card.name);
        if (!card.nameEn.empty()) {
            out.Key("nameEn");
            text(card.nameEn);
        }
        out.Key("rfid");
        out.Int(card.rfid);
        out.Key("batch");
        text(card.batchId);
        // A card without a cover is written without the field, which parse requires.
        if (card.cover) {
            out.Key("cover");
            text(card.cover->path);
        }
        out.Key("audios");
        out.StartArray();
        // The first group's audios go out as one description, the pronunciation, the sounds and
        // then the other descriptions. With descriptions d1, d2, d3, pronunciation p and sounds
        // s1, s2 that is d1, p, s1, s2, d2, d3. Reading it back restores each list in its own
        // order, as the kinds sort them again.
        const bool first = card.group == Catalogue::kFirstGroup;
        // the order the sample's audio files are numbered in
        if (first && !card.descAudios.empty()) {
            writeAudio(out, card.descAudios.front(), "desc");
        }
        if (card.pronAudio) {
            writeAudio(out, *card.pronAudio, "pron");
        }
        for (const FileRef& audio : card.audios) {
            // The first group needs "sound" spelled out, because readAudio takes an audio without
            // a kind there as a description. For the other groups no kind means the same as
            // "sound".
            writeAudio(out, audio, first ? "sound" : nullptr);
        }
        // Starts at 1 for the first group, whose front description is already written. With no
        // descriptions the loop does not run in either case.
        for (std::size_t i = first ? 1 : 0; i < card.descAudios.size(); ++i) {
            writeAudio(out, card.descAudios[i], "desc");
        }
        out.EndArray();
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();
    // Built with the buffer's own length, and ended with a newline so that the text is a complete
    // last line.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace service
