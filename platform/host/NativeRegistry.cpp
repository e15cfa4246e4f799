/*
 * Maps a class and method name to the native function registered for it, and lets the host call
 * that function with checked arguments. Registration parses the signature once into a list of
 * kinds, and callNative compares the arguments with that list before it runs anything. The table
 * is the only shared state; it is locked for lookups and changes, not while a native runs.
 */
#include "host/NativeRegistry.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/Guarded.h"

namespace host {

namespace {

enum class Kind { Flag, Integer, LongInteger, Real, DoubleReal, Text };

// The argument kinds of a "(...)V" signature; nothing when it is not one.
std::optional<std::vector<Kind>> parseSignature(const std::string& signature) {
    static const std::string kText = "Ljava/lang/String;";
    // The shortest signature accepted is "()V", which gives an empty list of kinds.
    if (signature.size() < 3 || signature.front() != '(' ||
        signature.compare(signature.size() - 2, 2, ")V") != 0) {
        return std::nullopt;
    }
    std::vector<Kind> kinds;
    size_t at = 1;
    const size_t end = signature.size() - 2;
    while (at < end) {
        switch (signature[at]) {
            case 'Z':
                kinds.push_back(Kind::Flag);
                ++at;
                break;
            case 'I':
                kinds.push_back(Kind::Integer);
                ++at;
                break;
            case 'J':
                kinds.push_back(Kind::LongInteger);
                ++at;
                break;
            case 'F':
                kinds.push_back(Kind::Real);
                ++at;
                break;
            case 'D':
                kinds.push_back(Kind::DoubleReal);
                ++at;
                break;
            case 'L':
                if (signature.compare(at, kText.size(), kText) != 0 || at + kText.size() > end) {
                    return std::nullopt;
                }
                kinds.push_back(Kind::Text);
                at += kText.size();
                break;
            default:
                // Arrays and the remaining primitive kinds end up here, so a native that declares
                // one cannot be registered.
                return std::nullopt;
        }
    }
    return kinds;
}

// The variant must hold exactly the named type, as nothing is converted: an int does not pass for
// J or F.
bool valueIsKind(const NativeValue& value, Kind kind) {
    switch (kind) {
        case Kind::Flag:
            return std::holds_alternative<bool>(value);
        case Kind::Integer:
            return std::holds_alternative<int>(value);
        case Kind::LongInteger:
            return std::holds_alternative<long long>(value);
        case Kind::Real:
            return std::holds_alternative<float>(value);
        case Kind::DoubleReal:
            return std::holds_alternative<double>(value);
        case Kind::Text:
            return std::holds_alternative<std::string>(value);
    }
    return false;
}

struct Entry {
    std::string signature;
    std::vector<Kind> kinds;
    std::shared_ptr<const NativeFunction> function;
};

using Key = std::pair<std::string, std::string>;

// Created on first use, so a registration made during static initialisation already finds the
// table.
base::Guarded<std::map<Key, Entry>>& natives() {
    static base::Guarded<std::map<Key, Entry>> table;
    return table;
}

bool kindsMatch(const std::vector<Kind>& kinds, const NativeArguments& arguments) {
    if (kinds.size() != arguments.size()) {
        return false;
    }
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (!valueIsKind(arguments.values()[i], kinds[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool registerNative(const NativeMethod& method, NativeFunction function) {
    std::optional<std::vector<Kind>> kinds = parseSignature(method.signature);
    if (!kinds || !function) {
        return false;
    }
    Entry entry{method.signature, std::move(*kinds),
                std::make_shared<const NativeFunction>(std::move(function))};
    natives().with([&](auto& table) {
        // The signature is not part of the key, so a class and name hold one native at a time and
        // overloads cannot coexist.
        table.insert_or_assign(Key{method.className, method.name}, std::move(entry));
    });
    return true;
}

void unregisterNative(const std::string& className, const std::string& name) {
    natives().with([&](auto& table) { table.erase(Key{className, name}); });
}

bool isNativeRegistered(const std::string& className, const std::string& name) {
    return natives().with([&](const auto& table) { return table.count(Key{className, name}) > 0; });
}

NativeCallResult callNative(const NativeMethod& method, const NativeArguments& arguments) {
    // The entry is copied out under the lock and its function is shared. A native may therefore
    // unregister itself while running, and an unregistration from another thread does not stop a
    // call that has passed this lookup.
    std::optional<Entry> entry = natives().with([&](const auto& table) -> std::optional<Entry> {
        auto found = table.find(Key{method.className, method.name});
        if (found == table.end()) {
            return std::nullopt;
        }
        return found->second;
    });
    if (!entry) {
        return NativeCallResult::NotRegistered;
    }
    // Compared as text and before the arguments, so a disagreement over the declaration is
    // reported as such even when the arguments would fit one side.
    if (entry->signature != method.signature) {
        return NativeCallResult::WrongSignature;
    }
    if (!kindsMatch(entry->kinds, arguments)) {
        return NativeCallResult::WrongArguments;
    }
    (*entry->function)(arguments);
    return NativeCallResult::Called;
}

bool argumentsMatchSignature(const std::string& signature, const NativeArguments& arguments) {
    std::optional<std::vector<Kind>> kinds = parseSignature(signature);
    return kinds && kindsMatch(*kinds, arguments);
}

}  // namespace host
