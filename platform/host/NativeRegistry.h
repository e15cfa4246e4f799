// Any thread. Natives run on the thread that calls them, with no lock of the registry held.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace host {

// One native method that the host calls, named as the host declares it: its class, its
// name and its signature ("(ILjava/lang/String;)V"). Texts are UTF-8.
struct NativeMethod {
    const char* className;
    const char* name;
    const char* signature;
};

// The arguments of one native call, in signature order: Z bool, I int, J long long,
// F float, D double, Ljava/lang/String; text.
using NativeValue = std::variant<bool, int, long long, float, double, std::string>;

class NativeArguments {
public:
    NativeArguments() = default;
    NativeArguments(std::initializer_list<NativeValue> values) : m_values(values) {}
    explicit NativeArguments(std::vector<NativeValue> values) : m_values(std::move(values)) {}

    size_t size() const { return m_values.size(); }
    const std::vector<NativeValue>& values() const { return m_values; }

    // The registry checks every argument against the signature before a native runs,
    // so a native reads its arguments by the kinds its signature names.
    bool flag(size_t index) const { return std::get<bool>(m_values.at(index)); }
    int integer(size_t index) const { return std::get<int>(m_values.at(index)); }
    long long longInteger(size_t index) const { return std::get<long long>(m_values.at(index)); }
    float real(size_t index) const { return std::get<float>(m_values.at(index)); }
    double doubleReal(size_t index) const { return std::get<double>(m_values.at(index)); }
    const std::string& text(size_t index) const {
        return std::get<std::string>(m_values.at(index));
    }

private:
    std::vector<NativeValue> m_values;
};

using NativeFunction = std::function<void(const NativeArguments&)>;

enum class NativeCallResult {
    Called,
    NotRegistered,
    WrongSignature,  // the host declares the method with another signature
    WrongArguments,  // the arguments do not match the signature
};

// The native side registers its callbacks by class, name and signature, as it would with
// the phone's runtime; a later registration of the same class and name replaces the earlier.
// Answers false when the signature is not one this registry can call (the return must be V).
bool registerNative(const NativeMethod& method, NativeFunction function);
void unregisterNative(const std::string& className, const std::string& name);
bool isNativeRegistered(const std::string& className, const std::string& name);

// The host's way in: runs the registered native on the calling thread.
NativeCallResult callNative(const NativeMethod& method, const NativeArguments& arguments);

// Whether `arguments` fit `signature`, kind by kind.
bool argumentsMatchSignature(const std::string& signature, const NativeArguments& arguments);

}  // namespace host
