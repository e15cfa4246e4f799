/* Runs inside WebKit's web process, on its main thread.
 *
 * The app's own pages live at file:///android_asset/..., a folder no desktop has. The
 * pages themselves are loaded by the UI process under that address; what they ask for
 * there (scripts, styles, pictures) is sent to the UI process's asset scheme instead,
 * which serves it from the app's asset folder. Nothing else is touched.
 *
 * Built without sanitizers: the web process is not instrumented. */
#include <string.h>
#include <webkit2/webkit-web-extension.h>

static const char kAssetRoot[] = "file:///android_asset/";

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
}
