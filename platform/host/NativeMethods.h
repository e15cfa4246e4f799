// Any thread.
#pragma once

#include "host/Host.h"
#include "host/NativeRegistry.h"

namespace host {

// The host's classes that declare native callbacks, besides the activity and BluePackage.
inline constexpr const char* kNetBroadcastReceiverClass =
    "org/quillmoor/wumble/NetBroadcastReceiver";
inline constexpr const char* kPhoneBroadcastReceiverClass =
    "org/quillmoor/wumble/PhoneBroadcastReceiver";
inline constexpr const char* kNfcUtilsClass = "org/quillmoor/wumble/NfcUtils";
inline constexpr const char* kHttpClass = "org/quillmoor/wumble/Http";

// Every native callback the host calls, as the host declares it.
namespace natives {

inline constexpr NativeMethod kNetStateChange{kNetBroadcastReceiverClass, "netStateChange", "(I)V"};
inline constexpr NativeMethod kPhoneStateChange{kPhoneBroadcastReceiverClass, "phoneStateChange",
                                                "(I)V"};
inline constexpr NativeMethod kNFCStateChange{kNfcUtilsClass, "NFCStateChange", "(I)V"};
inline constexpr NativeMethod kScanCard{kActivityClass, "scanCard", "(I)V"};
inline constexpr NativeMethod kScanedDevice{kBluePackageClass, "scanedDevice",
                                            "(Ljava/lang/String;Ljava/lang/String;)V"};
inline constexpr NativeMethod kRecvData{kBluePackageClass, "recvData", "(Ljava/lang/String;)V"};
inline constexpr NativeMethod kConnectDeviceStateChange{kBluePackageClass,
                                                        "connectDeviceStateChange", "(I)V"};

// (state, request id, a text the native side ignores, body); state non-zero = answered
inline constexpr NativeMethod kHttpResponse{
    kHttpClass, "HttpResponse", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"};
// (task id, size in bytes, or 0 when unknown)
inline constexpr NativeMethod kHttpDownloadStart{kHttpClass, "HttpDownloadStart",
                                                 "(Ljava/lang/String;I)V"};
// (task id, percent done)
inline constexpr NativeMethod kHttpDownloadRate{kHttpClass, "HttpDownloadRate",
                                                "(Ljava/lang/String;F)V"};
inline constexpr NativeMethod kHttpDownloadEnd{kHttpClass, "HttpDownloadEnd",
                                               "(Ljava/lang/String;)V"};
// (task id, message)
inline constexpr NativeMethod kHttpDownloadFinal{kHttpClass, "HttpDownloadFinal",
                                                 "(Ljava/lang/String;Ljava/lang/String;)V"};

}  // namespace natives

}  // namespace host
