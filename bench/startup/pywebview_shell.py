#!/usr/bin/python3
"""The start-up benchmark's peer: the same boot written with pywebview (Debian's
python3-webview, on its GTK backend): a frameless 460 x 340 splash with the splash page, a
hidden 1280 x 840 main window on the remote address, and the reveal no earlier than
3200 + 780 ms after the start.

    pywebview_shell.py SPLASH_HTML REMOTE_URL"""

import sys
import threading
import time

START = time.monotonic()

import webview  # noqa: E402  (the import is part of what the peer costs at start-up)


def main():
    with open(sys.argv[1]) as f:
        splash_page = f.read().replace("%%CORVEL_STYLENONCE%%", "bench")
    # pywebview 3.3 honours "hidden" only for the first window it creates, so main comes first.
    main_window = webview.create_window("The Corvel.", sys.argv[2], width=1280, height=840,
                                        hidden=True)
    splash = webview.create_window("The Corvel.", html=splash_page, width=460, height=340,
                                   frameless=True, on_top=True, resizable=False)
    booted = threading.Event()

    def finish_boot():
        if booted.is_set():
            return
        booted.set()
        time.sleep(max(0.0, 3.2 - (time.monotonic() - START)))
        splash.evaluate_js("window.zodiRazovido&&zodiRazovido()")
        time.sleep(0.78)
        main_window.show()
        splash.destroy()

    main_window.loaded += finish_boot
    webview.start(gui="gtk")


if __name__ == "__main__":
    main()
