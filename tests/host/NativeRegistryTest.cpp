/*
 * Checks the registry that connects a class and method name to a handler. A handler is registered
 * together with a signature, and a call has to pass three checks before the handler runs: the name
 * is registered, the signature is the registered one, and the arguments fit it. The registry is
 * reached through free functions and outlives a single test, so each test has to leave it without
 * its entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/NativeRegistry.h"

namespace {

using host::NativeArguments;
using host::NativeCallResult;
using host::NativeMethod;

constexpr NativeMethod kPair{"test/Registry", "pair", "(ILjava/lang/String;)V"};

class NativeRegistryTest : public ::testing::Test {
protected:
    // Also runs after a failed assertion. The handlers capture locals of the test by reference, so
    // they must not stay registered.
    void TearDown() override { host::unregisterNative(kPair.className, kPair.name); }
};

TEST_F(NativeRegistryTest, CallsTheRegisteredNativeWithItsArguments) {
    int number = 0;
    std::string text;
    ASSERT_TRUE(host::registerNative(kPair, [&](const NativeArguments& args) {
        number = args.integer(0);
        text = args.text(1);
    }));
    EXPECT_EQ(NativeCallResult::Called, host::callNative(kPair, {7, std::string("七")}));
    EXPECT_EQ(7, number);
    EXPECT_EQ("七", text);
}

TEST_F(NativeRegistryTest, RefusesCallsThatDoNotFitTheRegistration) {
    int calls = 0;
    host::registerNative(kPair, [&](const NativeArguments&) { ++calls; });
    // Same class and name, so the entry is found and the signature is what fails. Another class
    // finds no entry at all.
    const NativeMethod otherSignature{kPair.className, kPair.name, "(I)V"};
    const NativeMethod otherClass{"test/Other", kPair.name, kPair.signature};
    // The kPair rows are too few arguments, swapped kinds, a float where an int belongs, and one
    // argument too many. 1.5f is refused, not rounded.
    struct {
        NativeMethod method;
        NativeArguments arguments;
        NativeCallResult expected;
    } cases[] = {
        {otherClass, {1, std::string("a")}, NativeCallResult::NotRegistered},
        {otherSignature, {1}, NativeCallResult::WrongSignature},
        {kPair, {1}, NativeCallResult::WrongArguments},
        {kPair, {std::string("a"), 1}, NativeCallResult::WrongArguments},
        {kPair, {1.5f, std::string("a")}, NativeCallResult::WrongArguments},
        {kPair, {1, std::string("a"), 2}, NativeCallResult::WrongArguments},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, host::callNative(c.method, c.arguments)) << c.method.signature;
    }
    // A refused call must not reach the handler, whatever the reason.
    EXPECT_EQ(0, calls);
}

TEST_F(NativeRegistryTest, ALaterRegistrationReplacesAndUnregisteringRemoves) {
    int first = 0;
    int second = 0;
    host::registerNative(kPair, [&](const NativeArguments&) { ++first; });
    host::registerNative(kPair, [&](const NativeArguments&) { ++second; });
    host::callNative(kPair, {1, std::string()});
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);

    host::unregisterNative(kPair.className, kPair.name);
    EXPECT_FALSE(host::isNativeRegistered(kPair.className, kPair.name));
    EXPECT_EQ(NativeCallResult::NotRegistered, host::callNative(kPair, {1, std::string()}));
    EXPECT_EQ(1, second);
}

TEST_F(NativeRegistryTest, ReadsEveryKindOfSignature) {
    // The literals choose the argument kinds: true for Z, 1 for I, 2LL for J, 3.0f for F and 4.0
    // for D.
    struct {
        const char* signature;
        NativeArguments arguments;
        bool accepted;
    } cases[] = {
        {"()V", {}, true},
        {"(ZIJFD)V", {true, 1, 2LL, 3.0f, 4.0}, true},
        {"(Ljava/lang/String;F)V", {std::string("id"), 0.5f}, true},
        {"(I)I", {1}, false},  // natives answer nothing
        {"(Ljava/lang/Object;)V", {std::string()}, false},
        {"(Ljava/lang/String)V", {std::string()}, false},  // unterminated
        {"I)V", {1}, false},
    };
    for (const auto& c : cases) {
        const NativeMethod method{"test/Kinds", "native", c.signature};
        // An unsupported signature is already refused at registration, and matching arguments
        // against it fails too.
        EXPECT_EQ(c.accepted, host::registerNative(method, [](const NativeArguments&) {}))
            << c.signature;
        EXPECT_EQ(c.accepted, host::argumentsMatchSignature(c.signature, c.arguments))
            << c.signature;
        if (c.accepted) {
            EXPECT_EQ(NativeCallResult::Called, host::callNative(method, c.arguments));
        }
        // Each row reuses this name, and TearDown removes just kPair, so the entry is dropped
        // here.
        host::unregisterNative("test/Kinds", "native");
    }
}

}  // namespace
