/*
 * Registers a GLib Unix signal source for SIGTERM, SIGINT and SIGHUP whose handler quits the
 * running GTK main loop.
 */
#include "exit_signals_gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <initializer_list>

namespace {

gboolean on_exit_signal(gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void end_loop_on_exit_signals() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(signal, on_exit_signal, nullptr);
    }
}
