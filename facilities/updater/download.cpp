/*
 * Downloads an update package while checking it against its minisign signature, then hands the
 * verified bytes to the installer. The verifier is built from the public key and signature before
 * any request. The HTTP head callback checks status and declared length, and reserves space. Each
 * body chunk is size-checked, appended, fed to the verifier and reported. After the body ends, the
 * finished callback runs, and then the signature is finished over the whole buffer.
 */
#include "download.h"

#include "minisign.h"
#include "updater_request.h"

namespace {

struct Download {
    PackageBuffer bytes;
    std::optional<std::uint64_t> total;
    // Copied from env.max_package_bytes; checked against the Content-Length and again against the
    // running total.
    std::uint64_t limit;
};

Result<void> accept_head(Download& d, long status, std::optional<std::uint64_t> length) {
    if (status < 200 || status > 299)
        return fail("the package download answered " + std::to_string(status));
    if (length && *length > d.limit) return fail("the package is larger than the allowed size");
    d.total = length;
    // Reserves the declared length up front; a reservation failure fails the download.
    if (length) return d.bytes.reserve(*length);
    return {};
}

Result<MinisignVerifier> verifier_for(const UpdateOffer& offer) {
    auto key = parse_minisign_public_key(offer.settings.pubkey);
    if (!key) return std::unexpected(key.error());
    auto signature = parse_minisign_signature(offer.signature);
    if (!signature) return std::unexpected(signature.error());
    return minisign_begin(*key, *signature);
}

}  // namespace

Result<PackageBuffer> download_verified_package(const UpdateOffer& offer,
                                                const ChunkCallback& on_chunk,
                                                const FinishedCallback& on_finished) {
    auto verifier = verifier_for(offer);
    if (!verifier) return std::unexpected(verifier.error());
    HttpRequest request =
        updater_request(offer.settings, offer.env, offer.download_url, "application/octet-stream");
    Download d{PackageBuffer(), std::nullopt, offer.env.max_package_bytes};
    auto head = [&d](long status, std::optional<std::uint64_t> length) {
        return accept_head(d, status, length);
    };
    auto chunk = [&](std::string_view piece) -> Result<void> {
        // The running total is checked because a body may come without a Content-Length or exceed
        // it: with limit 100, 90 bytes held and a 20-byte piece, the download fails.
        if (d.bytes.size() + piece.size() > d.limit)
            return fail("the package is larger than the allowed size");
        if (auto stored = d.bytes.append(piece); !stored) return stored;
        // The verifier sees exactly the bytes stored, in arrival order.
        minisign_update(*verifier, piece);
        // Progress gets the piece size and the declared total, which is empty when no
        // Content-Length came.
        if (on_chunk) on_chunk(piece.size(), d.total);
        return {};
    };
    auto status = http_get(request, head, chunk);
    // Errors from the sinks, such as the size limit or a bad status, arrive here through
    // http_get's message.
    if (!status) return fail("the package download failed: " + status.error().message);
    // Runs after the transfer but before the signature verdict, so it can fire for a package that
    // is then rejected.
    if (on_finished) on_finished();
    if (auto ok = minisign_finish(*verifier, d.bytes.view()); !ok)
        return std::unexpected(ok.error());
    return std::move(d.bytes);
}

// Nothing is installed unless download_verified_package returned verified bytes.
Result<void> updater_download_and_install(const UpdateOffer& offer, const ChunkCallback& on_chunk,
                                          const FinishedCallback& on_finished) {
    auto package = download_verified_package(offer, on_chunk, on_finished);
    if (!package) return std::unexpected(package.error());
    const UpdaterEnv& env = offer.env;
    InstallRequest request{env.product_name,
                           offer.version,
                           env.temp_root,
                           offer.settings.windows.install_mode,
                           offer.settings.windows.installer_args,
                           env.process_args,
                           env.package_kind,
                           env.executable_path,
                           env.environment,
                           env.hooks};
    return install_package(package->view(), request);
}
