/*
 * Fills a window with a vertical box that holds its web view, and keeps two values on the
 * GtkWindow as object data: the box and the menu bar's height.
 */
#include "window_content_gtk.h"

namespace {

constexpr char BOX_KEY[] = "corvel-content-box";
constexpr char BAR_HEIGHT_KEY[] = "corvel-menu-bar-height";

}  // namespace

void place_web_view(GtkWindow* window, WebKitWebView* web_view) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // pack_end keeps the start of the box free for a bar packed above; expand and fill give the
    // web view all the spare height.
    gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(web_view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
    g_object_set_data(G_OBJECT(window), BOX_KEY, box);
}

GtkBox* content_box(GtkWindow* window) {
    return static_cast<GtkBox*>(g_object_get_data(G_OBJECT(window), BOX_KEY));
}

int menu_bar_height(GtkWindow* window) {
    // Unset data reads as null, so a window with no recorded height gives 0.
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), BAR_HEIGHT_KEY));
}

void set_menu_bar_height(GtkWindow* window, int height) {
    g_object_set_data(G_OBJECT(window), BAR_HEIGHT_KEY, GINT_TO_POINTER(height));
}
