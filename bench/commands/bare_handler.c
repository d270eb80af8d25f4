// The yardstick of the channel benchmark: the bare round trip of a WebKitGTK script message
// handler with a reply, from a page in a plain web view, RUNS calls one after another. Prints
// "median_ms p99_ms mean_ms" and exits. It carries no caller and checks nothing.
//
// usage: bare_handler RUNS
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

// Page template whose one %d takes the run count. Each call awaits its reply before the next
// starts, so the figures are serial round trips. After sorting, runs >> 1 gives the median and
// min(runs - 1, floor(runs * 0.99)) gives the 99th percentile: for 1000 runs these are indexes 500
// and 990. The mean divides the whole span by runs, so it includes the loop's own overhead.
static const char PAGE[] =
    "<!DOCTYPE html><html><body><script>"
    "const runs = %d, times = [], began = performance.now();"
    "async function go() {"
    "  for (let i = 0; i < runs; i++) {"
    "    const start = performance.now();"
    "    await window.webkit.messageHandlers.bench.postMessage('app.version');"
    "    times.push(performance.now() - start);"
    "  }"
    "  times.sort((a, b) => a - b);"
    "  window.webkit.messageHandlers.done.postMessage("
    "      times[runs >> 1] + ' ' + times[Math.min(runs - 1, Math.floor(runs * 0.99))] + ' ' +"
    "      (performance.now() - began) / runs);"
    "}"
    "go();"
    "</script></body></html>";

// Answers every "bench" message with one fixed string. The reply is built in the context of the
// incoming value, so it lives where the page awaits it. Returning TRUE tells WebKit this handler
// has answered.
static gboolean on_bench(WebKitUserContentManager* manager, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
    (void)manager;
    (void)value;
    (void)data;
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "0.5.0");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

static void on_done(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                    gpointer data) {
    (void)manager;
    (void)data;
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    printf("%s\n", text);
    g_free(text);
    // Leaving the loop here is how the program ends once the page reports; main then frees the
    // page text and returns 0.
    gtk_main_quit();
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // With no argument the page makes 1000 calls.
    int runs = argc > 1 ? atoi(argv[1]) : 1000;
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_bench),
                     NULL);
    g_signal_connect(manager, "script-message-received::done", G_CALLBACK(on_done), NULL);
    // Both handlers are registered before the view loads, so window.webkit.messageHandlers.bench
    // and .done exist when the page script runs.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", NULL);
    webkit_user_content_manager_register_script_message_handler(manager, "done");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    char* page = g_strdup_printf(PAGE, runs);
    // The page comes from the string; the base URI only gives it an origin, and the .invalid name
    // never resolves.
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "https://bench.invalid/");
    gtk_main();
    g_free(page);
    return 0;
}
