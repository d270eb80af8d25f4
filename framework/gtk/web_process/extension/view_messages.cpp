/*
 * Sends a page's no-reply messages to its UI-process web view.
 */
#include "view_messages.h"

void send_to_view(WebKitWebPage* page, const char* name, GVariant* parameters) {
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, parameters), nullptr,
                                         nullptr, nullptr);
}
