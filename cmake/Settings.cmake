# Build-time settings of the program, with the shipped defaults. A test build overrides them with -D.
set(REMOTE_APP_URL "https://app.bremholt.com/" CACHE STRING "The remote application's address")
set(MAKER_DOMAIN "bremholt.com" CACHE STRING "The maker's domain")
set(IDP_SUFFIX_A ".workos.com" CACHE STRING "Suffix of the first identity provider's hosts")
set(IDP_SUFFIX_B ".frontegg.io" CACHE STRING "Suffix of the second identity provider's hosts")
set(ACCOUNT_SIGNIN_HOST "accounts.google.com" CACHE STRING "The third-party account sign-in host")
set(OFFLINE_DEFAULT_TARGET "https://bremholt.com/app" CACHE STRING "Where the offline page retries by default")
set(UPDATE_ENDPOINT "https://updates.bremholt.com/vizuvoziv/stable/amd64/desktop/latest.json"
    CACHE STRING "The update manifest's address")
set(UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTFGMkZDNjMyNTQyNjhCRApSV1M5YUVJbFkvenk0ZW9lQktXQzZTSjBGNHVlcTkwTzZITmxkNWt4TTZvbjFkVnFMdE0vdzZyUwo="
    CACHE STRING "The base64 of the update signing key's minisign public-key file")
set(LOCAL_PAGE_HOST "shell.localhost" CACHE STRING "Host under which the local pages are served")
set(UPDATE_MAX_PACKAGE_BYTES "1073741824" CACHE STRING "Largest update package accepted, in bytes")

configure_file(${CMAKE_CURRENT_LIST_DIR}/settings.h.in ${CMAKE_BINARY_DIR}/generated/settings.h @ONLY)
add_library(corvel_settings INTERFACE)
target_include_directories(corvel_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
