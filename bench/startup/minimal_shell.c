// The least a GTK + WebKitGTK program can do to give the same boot as the shell: a 460 x 340
// undecorated splash with the splash page, a hidden 1280 x 840 main window on the remote
// address with the desktop token in its top frame, and the reveal no earlier than 3200 + 780 ms
// after the start. It is the yardstick of the start-up benchmark, not a product.
//
// usage: minimal_shell SPLASH_HTML REMOTE_URL
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// State shared by every callback through one pointer to main's stack value, which lives until
// gtk_main returns. booted keeps the countdown from being scheduled twice.
typedef struct {
    gint64 start_us;
    GtkWidget* splash;
    GtkWidget* splash_view;
    GtkWidget* main;
    gboolean booted;
} Shell;

// Reads the splash page and replaces every occurrence of the placeholder with "bench" (a limit of
// 0 means all). A file that cannot be read aborts through g_error.
static char* read_page(const char* path) {
    char* text = NULL;
    if (!g_file_get_contents(path, &text, NULL, NULL)) g_error("cannot read %s", path);
    GString* page = g_string_new(text);
    g_free(text);
    g_string_replace(page, "%%CORVEL_STYLENONCE%%", "bench", 0);
    return g_string_free(page, FALSE);
}

// Final step: shows and raises the main window, then destroys the splash. That does not quit,
// because only the main window's destroy is connected to gtk_main_quit.
static gboolean reveal(gpointer data) {
    Shell* shell = data;
    gtk_widget_show_all(shell->main);
    gtk_window_present(GTK_WINDOW(shell->main));
    gtk_widget_destroy(shell->splash);
    return G_SOURCE_REMOVE;
}

// Runs once the 3200 ms floor has passed. It calls the splash page's function if the page defines
// it, then waits 780 ms more before reveal.
static gboolean ready(gpointer data) {
    Shell* shell = data;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(shell->splash_view),
                                        "window.zodiRazovido&&zodiRazovido()", -1, NULL, NULL,
                                        NULL, NULL, NULL);
    g_timeout_add(780, reveal, shell);
    return G_SOURCE_REMOVE;
}

static void on_main_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    Shell* shell = data;
    // Only the first finished load that has a URI starts the countdown; booted makes every later
    // load a no-op.
    if (event != WEBKIT_LOAD_FINISHED || shell->booted || !webkit_web_view_get_uri(view)) return;
    shell->booted = TRUE;
    gint64 elapsed_ms = (g_get_monotonic_time() - shell->start_us) / 1000;
    // Waits out the rest of 3200 ms counted from process start. A load finished at 1200 ms waits
    // 2000 ms; one finished at 3500 ms fires at once. Either way reveal comes no earlier than 3980
    // ms.
    g_timeout_add(elapsed_ms >= 3200 ? 0 : (guint)(3200 - elapsed_ms), ready, shell);
}

static GtkWidget* add_window(const char* title, int width, int height, GtkWidget* view) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), view);
    return window;
}

// The script is injected in the top frame at document start, so the value is set before any of the
// remote page's own scripts run.
static GtkWidget* main_view(void) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* token = webkit_user_script_new(
        "window.__VIZUVOZIV_DESKTOP__='VizUvozivDesktop/2.0';", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, token);
    webkit_user_script_unref(token);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    return view;
}

int main(int argc, char** argv) {
    // The start time is taken before gtk_init, so toolkit start-up counts toward the 3200 ms.
    Shell shell = {.start_us = g_get_monotonic_time()};
    gtk_init(&argc, &argv);
    if (argc != 3) g_error("usage: minimal_shell SPLASH_HTML REMOTE_URL");
    char* splash_page = read_page(argv[1]);

    shell.splash_view = webkit_web_view_new();
    shell.splash = add_window("The Corvel.", 460, 340, shell.splash_view);
    gtk_window_set_decorated(GTK_WINDOW(shell.splash), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(shell.splash), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(shell.splash), TRUE);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(shell.splash_view), splash_page, "about:blank");
    gtk_widget_show_all(shell.splash);
    g_free(splash_page);

    GtkWidget* view = main_view();
    // The main window is not shown here; on_main_load, then ready, then reveal show it.
    shell.main = add_window("The Corvel.", 1280, 840, view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_main_load), &shell);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    g_signal_connect(shell.main, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_main();
    return 0;
}
