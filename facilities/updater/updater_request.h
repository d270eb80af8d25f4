// The HTTP request that the check and the download send.
#pragma once

#include <string>
#include <string_view>

#include "http_client.h"
#include "updater.h"

// The settings' extra headers, plus Accept unless they hold one; the updater's User-Agent,
// TLS checks, proxy environment and test CA.
HttpRequest updater_request(const UpdaterSettings& settings, const UpdaterEnv& env, std::string url,
                            std::string_view accept);
