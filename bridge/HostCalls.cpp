#include "bridge/HostCalls.h"

#include <thread>

#include "host/Host.h"

std::string createUUID() {
    std::string id;
    std::thread asking([&id] {
        host::CallResult result =
            host::callStatic(host::kAndroidClass, "createUUID", "()Ljava/lang/String;");
        if (result.found) {
            id = result.text;
        }
    });
    asking.join();
    return id;
}

bool whetherSupportNFC() {
    host::CallResult result = host::callStatic(host::kAndroidClass, "whetherSupportNFC", "()Z");
    return result.found && result.boolean;
}

bool whetherOpenNFC() {
    host::CallResult result = host::callStatic(host::kAndroidClass, "whetherOpenNFC", "()Z");
    return result.found && result.boolean;
}

void openNFC() {
    host::callStatic(host::kAndroidClass, "openNFC", "()V");
}

bool hostHttpGet(const std::string& url, const std::string& token, const std::string& requestId) {
    return host::callStatic(host::kAndroidClass, "httpGet",
                            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                            {url, token, requestId})
        .found;
}

bool hostHttpPost(const std::string& url, const std::string& formBody, const std::string& token,
                  const std::string& requestId) {
    return host::callStatic(
               host::kAndroidClass, "httpPost",
               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
               {url, formBody, token, requestId})
        .found;
}

bool hostHttpDownload(const std::string& taskId, const std::string& url,
                      const std::string& localPath) {
    return host::callStatic(host::kAndroidClass, "httpDownload",
                            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                            {taskId, url, localPath})
        .found;
}
