// Any thread.
#pragma once

#include <string>

// Calls into the host that answer something or start the host's HTTP transport. Each looks
// the host method up on every call; a method the host lacks is skipped (a yes/no question
// answers false, createUUID an id of our own, the HTTP calls false and are never answered).

// A new unique id, asked for on a short-lived thread of its own that the caller joins; one of
// our own when the host has none to give.
std::string createUUID();

bool whetherSupportNFC();
bool whetherOpenNFC();
// Leads the user to switch NFC on; the outcome comes as an NFC state report.
void openNFC();

// Hand one request or download to the host. The answer arrives as the host's HttpResponse
// for `requestId`, the download's outcome as HttpDownloadEnd or HttpDownloadFinal for `taskId`.
// Each answers false when the host did not take it (no such method, or the method threw):
// then nothing will arrive, and the caller ends it as failed.
bool hostHttpGet(const std::string& url, const std::string& token, const std::string& requestId);
bool hostHttpPost(const std::string& url, const std::string& formBody, const std::string& token,
                  const std::string& requestId);
bool hostHttpDownload(const std::string& taskId, const std::string& url,
                      const std::string& localPath);
