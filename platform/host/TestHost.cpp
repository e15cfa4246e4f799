/*
 * A scripted host: it records the static calls made to it and answers them from a method table,
 * with HTTP replies and downloads taken from prepared data. The outcome of a request is chosen
 * when the request is made, so it has to be scripted beforehand. Replies then pass through
 * deliver, which posts them to the host thread or holds them until they are released. The script
 * and the records share one guarded state.
 */
#include "host/TestHost.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "host/NativeMethods.h"

namespace host {

namespace {

using namespace signatures;

// Written beside the target and renamed into place, so no half file is ever seen there.
bool writeWhole(const std::string& path, const std::string& content) {
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Flushing brings out a write error, such as a full disk, while the target is still
        // untouched.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    // The block above has closed the stream by now; Windows, for one, can refuse to rename a file
    // that is open.
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}

}  // namespace

TestHost::TestHost() {
    installContract();
}

TestHost::~TestHost() = default;

void TestHost::installContract() {
    // The table marks the result as found, so these methods look present to the native side and
    // simply do nothing.
    auto none = [](const std::vector<std::string>&) { return CallResult{}; };
    for (const char* method : {"listen", "openDevice", "stopScan", "deconnect"}) {
        m_methods.set(kBluePackageClass, method, kVoid, none);
    }
    m_methods.set(kBluePackageClass, "connect", kOneText, none);
    m_methods.set(kAndroidClass, "openNFC", kVoid, none);
    m_methods.set(kActivityClass, "ChangePort", kVoid, none);
    m_methods.set(kActivityClass, "ChangeLand", kVoid, none);
    setBooleanAnswer(kAndroidClass, "whetherSupportNFC", false);
    setBooleanAnswer(kAndroidClass, "whetherOpenNFC", false);
    m_methods.set(kAndroidClass, "createUUID", kText, [this](const std::vector<std::string>&) {
        // Counting under the lock gives simultaneous callers different ids. The ids are
        // predictable: the first ends in 000000000001, the second in 000000000002.
        const int count = m_state.with([](State& state) { return ++state.uuidCount; });
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", count);
        CallResult result;
        result.text = text;
        return result;
    });
    m_methods.set(
        kAndroidClass, "httpGet", kThreeTexts, [this](const std::vector<std::string>& args) {
            // The arguments are address, token and request id. A GET has no body, so an empty one
            // is recorded and matched.
            return request("GET", argument(args, 0), "", argument(args, 1), argument(args, 2));
        });
    m_methods.set(kAndroidClass, "httpPost", kFourTexts,
                  [this](const std::vector<std::string>& args) {
                      // Here the body comes second, which moves the token and the request id one
                      // place along.
                      return request("POST", argument(args, 0), argument(args, 1),
                                     argument(args, 2), argument(args, 3));
                  });
    m_methods.set(kAndroidClass, "httpDownload", kThreeTexts,
                  [this](const std::vector<std::string>& args) {
                      return download(argument(args, 0), argument(args, 1), argument(args, 2));
                  });
}

CallResult TestHost::callStatic(const std::string& className, const std::string& method,
                                const std::string& signature,
                                const std::vector<std::string>& arguments) {
    // Looked up separately so that calls to absent methods are recorded too, with `found` false.
    // The record is made before the handler runs, so calls that the handler makes itself come
    // later in the list.
    const bool found = m_methods.has(className, method, signature);
    m_state.with([&](State& state) {
        state.calls.push_back(
            Call{className, method, signature, arguments, found, std::this_thread::get_id()});
    });
    return m_methods.call(className, method, signature, arguments);
}

void TestHost::setMethod(const std::string& className, const std::string& method,
                         const std::string& signature, Handler handler) {
    m_methods.set(className, method, signature, std::move(handler));
}

void TestHost::removeMethod(const std::string& className, const std::string& method) {
    m_methods.remove(className, method);
}

void TestHost::setBooleanAnswer(const std::string& className, const std::string& method,
                                bool value) {
    m_methods.set(className, method, "()Z", [value](const std::vector<std::string>&) {
        CallResult result;
        result.boolean = value;
        return result;
    });
}

std::vector<TestHost::Call> TestHost::calls() const {
    return m_state.with([](const State& state) { return state.calls; });
}

std::vector<TestHost::Call> TestHost::callsTo(const std::string& method) const {
    std::vector<Call> matching;
    // calls() returns a copy, so moving elements out of it leaves the record intact.
    for (auto& call : calls()) {
        if (call.method == method) {
            matching.push_back(std::move(call));
        }
    }
    return matching;
}

void TestHost::clearCalls() {
    m_state.with([](State& state) { state.calls.clear(); });
}

void TestHost::fire(const NativeMethod& method, NativeArguments arguments) {
    // The copied method holds bare pointers, so its strings must live until the host thread gets
    // here. The result of the call is dropped; fireAndWait returns it.
    m_thread.post([method, arguments = std::move(arguments)] { callNative(method, arguments); });
}

// Must not be called on the host thread, which would then wait for a function queued behind
// itself. The promise is shared because std::function needs a callable that can be copied.
NativeCallResult TestHost::fireAndWait(const NativeMethod& method, NativeArguments arguments) {
    auto done = std::make_shared<std::promise<NativeCallResult>>();
    std::future<NativeCallResult> result = done->get_future();
    m_thread.post([method, arguments = std::move(arguments), done] {
        done->set_value(callNative(method, arguments));
    });
    return result.get();
}

void TestHost::post(std::function<void()> function) {
    m_thread.post(std::move(function));
}

void TestHost::waitIdle() {
    // Replies being held are not in the thread's queue, so this returns while they are still
    // waiting.
    m_thread.waitIdle();
}

void TestHost::answerRequest(const std::string& url, HttpAnswer answer) {
    m_state.with([&](State& state) {
        // No body in the key means that the answer serves any body sent to this address, unless
        // one is scripted for that exact body.
        state.answers.insert_or_assign({url, std::nullopt}, std::move(answer));
    });
}

void TestHost::answerRequest(const std::string& url, const std::string& body, HttpAnswer answer) {
    m_state.with([&](State& state) {
        state.answers.insert_or_assign({url, body}, std::move(answer));
    });
}

void TestHost::answerRequestsWith(RequestHandler handler) {
    m_state.with([&](State& state) { state.requestHandler = std::move(handler); });
}

void TestHost::setDefaultAnswer(HttpAnswer answer) {
    m_state.with([&](State& state) { state.defaultAnswer = std::move(answer); });
}

void TestHost::failRequest(int nth, std::string message) {
    // Requests are numbered from 1 in the order they arrive, GET and POST together. Downloads have
    // a count of their own.
    m_state.with([&](State& state) { state.failedRequests[nth] = std::move(message); });
}

std::vector<TestHost::Request> TestHost::requests() const {
    return m_state.with([](const State& state) { return state.requests; });
}

void TestHost::serveFile(const std::string& url, std::string content) {
    m_state.with([&](State& state) { state.files[url] = std::move(content); });
}

void TestHost::failDownload(int nth, std::string message) {
    m_state.with([&](State& state) { state.failedDownloads[nth] = std::move(message); });
}

std::vector<TestHost::Download> TestHost::downloads() const {
    return m_state.with([](const State& state) { return state.downloads; });
}

void TestHost::holdReplies(bool hold) {
    // Turning this off affects later replies only; those already held stay until they are
    // released.
    m_state.with([&](State& state) { state.hold = hold; });
}

size_t TestHost::heldReplies() const {
    return m_state.with([](const State& state) { return state.held.size(); });
}

void TestHost::releaseReply(size_t index) {
    m_state.with([&](State& state) {
        // An index past the end is ignored. Erasing moves later replies down, so releasing index 0
        // twice delivers the first two in order.
        if (index < state.held.size()) {
            m_thread.post(std::move(state.held[index]));
            state.held.erase(state.held.begin() + static_cast<std::ptrdiff_t>(index));
        }
    });
}

void TestHost::releaseReplies() {
    // Posting under the lock keeps a new reply from slipping in between the held ones. The host
    // thread runs functions without its own mutex, so a reply that needs this state waits briefly
    // and does not deadlock.
    m_state.with([&](State& state) {
        for (auto& reply : state.held) {
            m_thread.post(std::move(reply));
        }
        state.held.clear();
    });
}

void TestHost::deliver(std::function<void()> reply) {
    // decided under the lock, so that replies keep their order whether held or not
    m_state.with([&](State& state) {
        if (state.hold) {
            state.held.push_back(std::move(reply));
        } else {
            m_thread.post(std::move(reply));
        }
    });
}

CallResult TestHost::request(const std::string& method, const std::string& url,
                             const std::string& body, const std::string& token,
                             const std::string& id) {
    Request sent{method, url, body, token, id};
    RequestHandler handler;
    // The first match wins: a failure set for this request's number, an answer for address and
    // body, an answer for the address alone, then the handler, then the default. If request 2 is
    // set to fail, it fails even when its address has an answer.
    std::optional<HttpAnswer> answer = m_state.with([&](State& state) -> std::optional<HttpAnswer> {
        state.requests.push_back(sent);
        const int nth = static_cast<int>(state.requests.size());
        if (auto failed = state.failedRequests.find(nth); failed != state.failedRequests.end()) {
            return HttpAnswer{false, failed->second};
        }
        if (auto exact = state.answers.find({url, body}); exact != state.answers.end()) {
            return exact->second;
        }
        if (auto byUrl = state.answers.find({url, std::nullopt}); byUrl != state.answers.end()) {
            return byUrl->second;
        }
        handler = state.requestHandler;
        return std::nullopt;
    });
    if (!answer && handler) {
        answer = handler(sent);  // outside the lock: a handler may script this host
    }
    if (!answer) {
        answer = m_state.with([&](const State& state) {
            // Without a default the request is reported as unanswered, and the text naming the
            // address travels in the body.
            return state.defaultAnswer.value_or(HttpAnswer{false, "no answer for " + url});
        });
    }
    // The native side gets state 1 or 0 and finds its request by the id. It is called from the
    // host thread, after this method has let go of the state.
    deliver([id, answer = std::move(*answer)] {
        callNative(natives::kHttpResponse,
                   {answer.answered ? 1 : 0, id, std::string(), answer.body});
    });
    return {};
}

CallResult TestHost::download(const std::string& taskId, const std::string& url,
                              const std::string& localPath) {
    std::optional<std::string> failure;
    std::string content;
    // A failure set for this download's number comes before a served file, and an address with no
    // file fails as well.
    m_state.with([&](State& state) {
        state.downloads.push_back(Download{taskId, url, localPath});
        const int nth = static_cast<int>(state.downloads.size());
        if (auto failed = state.failedDownloads.find(nth); failed != state.failedDownloads.end()) {
            failure = failed->second;
        } else if (auto file = state.files.find(url); file != state.files.end()) {
            content = file->second;
        } else {
            failure = "no file at " + url;
        }
    });
    if (failure) {
        // A failed download reports only HttpDownloadFinal, with no start or rate before it.
        deliver([taskId, message = *failure] {
            callNative(natives::kHttpDownloadFinal, {taskId, message});
        });
        return {};
    }
    // The file is written when the reply runs, not when the download is asked for, so a held
    // download leaves nothing at the local path until it is released.
    deliver([taskId, localPath, content = std::move(content)] {
        if (!writeWhole(localPath, content)) {
            callNative(natives::kHttpDownloadFinal, {taskId, "cannot write " + localPath});
            return;
        }
        callNative(natives::kHttpDownloadStart, {taskId, static_cast<int>(content.size())});
        callNative(natives::kHttpDownloadRate, {taskId, 50.0f});
        callNative(natives::kHttpDownloadRate, {taskId, 100.0f});
        callNative(natives::kHttpDownloadEnd, {taskId});
    });
    return {};
}

}  // namespace host
