// The local page protocol: answers a web view's request for a local page with
// the decoded page, its per-response nonce and its content security policy.
// A pure function of the request, the pages and the nonce source, so each
// runtime only has to hand the result to its web engine.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nonce.h"
#include "page_provider.h"

struct AppContext;

// Tokens a page carries where a per-response nonce goes (21 and 22 characters).
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "%%CORVEL_STYLENONCE%%";
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "%%CORVEL_SCRIPTNONCE%%";

struct LocalPageResponse {
    int status = 200;
    // In the order they are to be sent; the content type is among them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string mime;
    std::string body;
};

// window_origin: the origin the requesting web view was created on (its scheme,
// "://", host and ":port" if any); it becomes Access-Control-Allow-Origin.
// request_url: the full address of the request, query included.
// An unknown page gives status 500 with "asset not found: <name>".
LocalPageResponse serve_local_page(std::string_view window_origin, std::string_view request_url,
                                   const PageProvider& pages,
                                   std::string_view content_security_policy,
                                   const NonceSource& nonce);

// The same with the context's pages and configured policy.
LocalPageResponse serve_local_page(std::string_view window_origin, std::string_view request_url,
                                   const AppContext& context,
                                   const NonceSource& nonce = random_nonce);
