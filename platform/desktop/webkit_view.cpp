/*
 * Builds the dashboard's web view and passes WebKit's questions about navigation and new windows
 * to the two decision callbacks of the spec. make_web_view sets up the storage, the context and
 * the start-up script, then watch connects the handlers. An allowed new window gets a related view
 * in on_create, which is watched with the same decisions, so windows opened from it follow the
 * same rules; its GTK window appears at ready-to-show and goes at close. The decisions are shared
 * by reference count among the handlers of these views.
 */
#include "platform/desktop/webkit_view.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace vantrel::platform {

namespace {

// A new window of ours for a page the dashboard opens with target _blank.
constexpr int kNewWindowWidth = 1100, kNewWindowHeight = 800;

struct Decisions {
    UrlDecision allow_navigation;
    UrlDecision allow_new_window;
};

using SharedDecisions = std::shared_ptr<const Decisions>;

// A null action, request or address becomes an empty string, since std::string can't be built from
// a null pointer.
std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// The handler data points to a heap-held shared pointer, hence the two dereferences: one to the
// pointer, one to the decisions.
const Decisions& decisions_of(gpointer data) { return **static_cast<SharedDecisions*>(data); }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    // Other decision types are left to WebKit by returning FALSE; the cast below holds for just
    // the two types let through.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const std::string uri = request_uri(webkit_navigation_policy_decision_get_navigation_action(navigation));
    const Decisions& d = decisions_of(data);
    const bool allow = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ? d.allow_navigation(uri)
                                                                             : d.allow_new_window(uri);
    if (allow)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void free_decisions(gpointer data, GClosure*) { delete static_cast<SharedDecisions*>(data); }

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);

// Each closure gets its own heap copy of the shared pointer, because free_decisions deletes the
// one it is given when the handler goes. One copy for both signals would be deleted twice.
void watch(WebKitWebView* view, const SharedDecisions& decisions) {
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new SharedDecisions(decisions),
                          free_decisions, GConnectFlags(0));
    g_signal_connect_data(view, "create", G_CALLBACK(on_create), new SharedDecisions(decisions), free_decisions,
                          GConnectFlags(0));
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer window) {
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

void on_ready_to_show(WebKitWebView* view, gpointer) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kNewWindowWidth, kNewWindowHeight);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect_object(view, "notify::title", G_CALLBACK(on_title), window, GConnectFlags(0));
    // The title may have been set before the handler was connected, so it is copied once by hand.
    on_title(view, nullptr, window);
    gtk_widget_show_all(window);
}

void on_close(WebKitWebView* view, gpointer) {
    // For a view that isn't in a window yet the toplevel is no GtkWindow, so there is nothing to
    // destroy.
    if (GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(window))
        gtk_widget_destroy(window);
}

// window.open reaches here without a new-window decision, so the rule is asked again.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    const SharedDecisions& decisions = *static_cast<SharedDecisions*>(data);
    if (!decisions->allow_new_window(request_uri(action))) return nullptr;
    GtkWidget* page = webkit_web_view_new_with_related_view(view);
    watch(WEBKIT_WEB_VIEW(page), decisions);
    g_signal_connect(page, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
    g_signal_connect(page, "close", G_CALLBACK(on_close), nullptr);
    return page;
}

}  // namespace

Result<GtkWidget*> make_web_view(const WebViewSpec& spec) {
    const std::string data = spec.data_dir.string(), cache = spec.cache_dir.string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    if (!manager) return fail("the website data manager couldn't be made");
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    if (!context) return fail("the web context couldn't be made");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(spec.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    // Added before the view exists, so the script is in place for its first page.
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    // The view holds the context from here on.
    g_object_unref(context);
    if (!view) return fail("the web view couldn't be made");
    watch(WEBKIT_WEB_VIEW(view),
          std::make_shared<const Decisions>(Decisions{spec.allow_navigation, spec.allow_new_window}));
    // The reference is still floating: the container the view is added to takes it over.
    return view;
}

}  // namespace vantrel::platform
