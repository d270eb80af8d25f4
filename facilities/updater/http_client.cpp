/*
 * Performs one HTTP GET through a libcurl library opened for that request alone. A Transfer record
 * is shared with libcurl's header and body callbacks. The header callback tracks the final
 * response's Content-Length. The first body chunk, or the end of an empty body, sends the status
 * and length to the head sink once; body chunks then go to the chunk sink. A sink error aborts the
 * transfer and its message replaces libcurl's. The failure is tagged Request or Body depending on
 * whether the head was delivered.
 */
#include "http_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

#include "curl_library.h"

namespace {

// Holds the library because the cleanup functions are reached only through its loaded function
// table.
struct CurlDeleter {
    const CurlLibrary* lib;
    void operator()(CURL* c) const { lib->easy_cleanup(c); }
    void operator()(curl_slist* l) const { lib->slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, CurlDeleter>;

struct Transfer {
    const CurlLibrary& lib;
    CURL* curl;
    const HeadSink& on_head;
    const ChunkSink& on_chunk;
    // Reset at each status line, so after redirects it holds only the last response's value, or
    // none.
    std::optional<std::uint64_t> content_length;
    bool head_sent = false;
    // Kept so the caller sees the sink's own message instead of libcurl's generic write error.
    std::optional<Error> sink_error;
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Each response of a redirect chain starts with its status line; only the last one's length counts.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // A status line starts each response of a redirect chain and clears the previous response's
    // length.
    if (line.starts_with("HTTP/")) t.content_length.reset();
    constexpr std::string_view NAME = "content-length:";
    // Header lines still carry their CRLF. For "Content-Length: 42\r\n" the name matches
    // case-insensitively, and trim leaves "42", which parses to 42; an unparsable value stores
    // none.
    if (line.size() > NAME.size()) {
        std::string lower(line.substr(0, NAME.size()));
        std::ranges::transform(lower, lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
        if (lower == NAME) t.content_length = parse_content_length(trim(line.substr(NAME.size())));
    }
    // Returning the full size tells libcurl the header was consumed; any other value would abort
    // the transfer.
    return size * count;
}

bool send_head(Transfer& t) {
    // Delivered at most once per transfer, whether the body path or the post-perform path calls
    // first.
    if (t.head_sent) return true;
    t.head_sent = true;
    long status = 0;
    // After redirects are followed, the response code is that of the final response.
    t.lib.easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (auto r = t.on_head(status, t.content_length); !r) {
        t.sink_error = r.error();
        return false;
    }
    return true;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // Returning 0 makes libcurl abort the transfer with CURLE_WRITE_ERROR.
    if (!send_head(t)) return 0;
    if (auto r = t.on_chunk(std::string_view(data, size * count)); !r) {
        t.sink_error = r.error();
        return 0;
    }
    return size * count;
}

SlistPtr header_list(const CurlLibrary& lib, const HttpHeaders& headers) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        list = lib.slist_append(list, (name + ": " + value).c_str());
    }
    return SlistPtr(list, CurlDeleter{&lib});
}

void set_options(CURL* c, const HttpRequest& request, curl_slist* headers,
                 const CurlProxyOptions& proxy, Transfer& t) {
    auto setopt = t.lib.easy_setopt;
    setopt(c, CURLOPT_URL, request.url.c_str());
    setopt(c, CURLOPT_HTTPHEADER, headers);
    setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Redirects are followed up to 10 hops, and the scheme limit below applies to both the first
    // URL and every redirect target.
    setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(c, CURLOPT_MAXREDIRS, 10L);
    const char* schemes = request.schemes == AllowedSchemes::HttpsOnly ? "https" : "http,https";
    setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
    setopt(c, CURLOPT_SSL_VERIFYPEER, request.tls.peer == PeerCheck::On ? 1L : 0L);
    // Host verification uses 2, libcurl's value for checking the certificate's name against the
    // host; 0 turns it off.
    setopt(c, CURLOPT_SSL_VERIFYHOST, request.tls.host == HostCheck::On ? 2L : 0L);
    // TLS to the proxy is always verified, whatever the request's own TLS settings are.
    setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (request.ca_file) {
        setopt(c, CURLOPT_CAINFO, request.ca_file->c_str());
        setopt(c, CURLOPT_PROXY_CAINFO, request.ca_file->c_str());
    }
    // Always set, so that curl never reads proxy variables of the process on its own.
    setopt(c, CURLOPT_PROXY, proxy.proxy.c_str());
    setopt(c, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    // Keeps libcurl from using signals, which it would otherwise use for some timeouts.
    setopt(c, CURLOPT_NOSIGNAL, 1L);
    setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    setopt(c, CURLOPT_HEADERDATA, &t);
    setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    setopt(c, CURLOPT_WRITEDATA, &t);
}

// Everything libcurl makes here is gone before the library is closed.
std::expected<long, HttpError> http_get_with(const CurlLibrary& lib, const HttpRequest& request,
                                             const HeadSink& on_head, const ChunkSink& on_chunk) {
    CurlPtr curl(lib.easy_init(), CurlDeleter{&lib});
    if (!curl)
        return std::unexpected(HttpError{HttpFailure::Request, "cannot create an HTTP client"});
    SlistPtr headers = header_list(lib, request.headers);
    CurlProxyOptions proxy =
        proxy_options_from_env(request.environment, url_text_scheme(request.url));
    Transfer t{lib, curl.get(), on_head, on_chunk, std::nullopt, false, std::nullopt};
    set_options(curl.get(), request, headers.get(), proxy, t);
    CURLcode code = lib.easy_perform(curl.get());
    // A response with an empty body never calls on_body, so the head is sent here; a head sink
    // error then counts as a write error.
    if (code == CURLE_OK && !send_head(t)) code = CURLE_WRITE_ERROR;
    if (code != CURLE_OK) {
        // A failure before the head was delivered is a request failure, which fetch_first_manifest
        // remembers while it tries the next endpoint.
        HttpFailure where = t.head_sent ? HttpFailure::Body : HttpFailure::Request;
        std::string message = t.sink_error ? t.sink_error->message : lib.easy_strerror(code);
        return std::unexpected(HttpError{where, message});
    }
    long status = 0;
    lib.easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

std::expected<long, HttpError> http_get(const HttpRequest& request, const HeadSink& on_head,
                                        const ChunkSink& on_chunk) {
    // The library stays open until this function returns; the handle and header list inside
    // http_get_with are destroyed before that.
    Result<OpenCurlLibrary> lib = open_curl_library();
    if (!lib) return std::unexpected(HttpError{HttpFailure::Request, lib.error().message});
    return http_get_with(**lib, request, on_head, on_chunk);
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    // Only plain digits are accepted, so a sign, inner spaces or an empty value give none.
    if (value.empty() || !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // A value too large for 64 bits, such as 18446744073709551616, gives none.
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return n;
}

std::string url_text_scheme(std::string_view url) {
    std::string scheme(url.substr(0, std::min(url.find(':'), url.size())));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}
