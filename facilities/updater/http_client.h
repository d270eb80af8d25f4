// One HTTP GET through libcurl, with the body handed over in chunks.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"
#include "proxy_env.h"

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class PeerCheck { On, Off };
enum class HostCheck { On, Off };

struct TlsChecks {
    PeerCheck peer = PeerCheck::On;
    HostCheck host = HostCheck::On;
};

// Which schemes the request and each redirect hop may use.
enum class AllowedSchemes { HttpAndHttps, HttpsOnly };

struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    std::string user_agent;
    TlsChecks tls;
    EnvMap environment;                  // proxies are chosen from it, never from the process
    std::optional<std::string> ca_file;  // extra trust anchor; only tests set it
    AllowedSchemes schemes = AllowedSchemes::HttpAndHttps;
};

// Called once with the final response's status and its Content-Length when that is a plain
// decimal number, before any chunk of its body. An error aborts the transfer.
using HeadSink = std::function<Result<void>(long status, std::optional<std::uint64_t> length)>;
using ChunkSink = std::function<Result<void>(std::string_view chunk)>;

enum class HttpFailure {
    Request,  // no final response: connection, name resolution, TLS, too many redirects
    Body,     // the final response arrived but its body could not be read or was refused
};

struct HttpError {
    HttpFailure where;
    std::string message;
};

// Verified TLS, redirects followed up to 10, HTTP/1.1, no time limit. A hop to a scheme that
// `request.schemes` does not allow is a Request failure. Returns the final status once the body
// has ended.
std::expected<long, HttpError> http_get(const HttpRequest& request, const HeadSink& on_head,
                                        const ChunkSink& on_chunk);

// Digits only, and fitting 64 bits; anything else is no length.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// The scheme of an absolute URL's text, lower case ("https" for "HTTPS://x").
std::string url_text_scheme(std::string_view url);
