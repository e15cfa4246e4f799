/* Runs inside WebKit's web process, on its main thread.
 *
 * The app's own pages live at file:///android_asset/..., a folder no desktop has. The
 * pages themselves are loaded by the UI process under that address; what they ask for
 * there (scripts, styles, pictures) is sent to the UI process's asset scheme instead,
 * which serves it from the app's asset folder.
 *
 * Every document of the main frame is also given a key of its own, as the read-only global
 * wumbleBridgeKey, and the UI process is told it before any script of the document runs.
 * The UI process takes a navigation to the interface scheme only with that key: a frame
 * inside the page (another origin, a data: URL) cannot read it, so it cannot call the app.
 *
 * Built without sanitizers: the web process is not instrumented. */
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <webkit2/webkit-web-extension.h>

static const char kAssetRoot[] = "file:///android_asset/";
static const char kKeyGlobal[] = "wumbleBridgeKey";
static const char kKeyMessage[] = "bridge-key";

static char* assetScheme = NULL; /* e.g. "wumble-asset", given by the UI process */

static gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request,
                              WebKitURIResponse* redirectedResponse, gpointer data) {
    (void)redirectedResponse;
    (void)data;
    const char* uri = webkit_uri_request_get_uri(request);
    if (assetScheme == NULL || uri == NULL ||
        strncmp(uri, kAssetRoot, sizeof kAssetRoot - 1) != 0) {
        return FALSE;
    }
    /* the page itself keeps its address: the UI process has its content already */
    const char* pageUri = webkit_web_page_get_uri(page);
    if (pageUri != NULL && strcmp(pageUri, uri) == 0) {
        return FALSE;
    }
    char* rewritten = g_strconcat(assetScheme, ":///", uri + sizeof kAssetRoot - 1, NULL);
    webkit_uri_request_set_uri(request, rewritten);
    g_free(rewritten);
    return FALSE;
}

/* 32 hexadecimal digits from the kernel's random source; FALSE when it gives none. */
static gboolean makeKey(char key[33]) {
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes) {
        return FALSE;
    }
    for (size_t i = 0; i < sizeof bytes; ++i) {
        snprintf(key + 2 * i, 3, "%02x", bytes[i]);
    }
    return TRUE;
}

static void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                                  gpointer data) {
    (void)data;
    if (!webkit_frame_is_main_frame(frame)) {
        return;
    }
    char key[33] = "";
    /* no key: the page's bridge calls are refused, which is safe */
    const gboolean made = makeKey(key);
    /* the UI process hears of the new document's key before the document can navigate */
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kKeyMessage, g_variant_new_string(made ? key : "")), NULL,
        NULL, NULL);
    if (!made) {
        return;
    }
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* global = jsc_context_get_global_object(context);
    JSCValue* value = jsc_value_new_string(context, key);
    jsc_value_object_define_property_data(global, kKeyGlobal, 0, value);
    g_object_unref(value);
    g_object_unref(global);
    g_object_unref(context);
}

static void onPageCreated(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
    (void)extension;
    (void)data;
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                    const GVariant* userData) {
    if (userData != NULL && g_variant_is_of_type((GVariant*)userData, G_VARIANT_TYPE_STRING)) {
        assetScheme = g_variant_dup_string((GVariant*)userData, NULL);
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), NULL);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), NULL);
}
