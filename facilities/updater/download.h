// The package download, checked against its minisign signature while it arrives.
#pragma once

#include "package_buffer.h"
#include "updater.h"

// The package's bytes once the body has ended and the signature has verified. The key and the
// signature are read before the request, so a bad one costs no download. A Content-Length or a
// body above env.max_package_bytes is an error.
[[nodiscard]] Result<PackageBuffer> download_verified_package(const UpdateOffer& offer,
                                                              const ChunkCallback& on_chunk,
                                                              const FinishedCallback& on_finished);
