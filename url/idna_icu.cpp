// UTS #46 ToASCII through ICU, the IDNA library the web engine itself uses, so that the
// engine and this parser see the same host.
#include <unicode/uidna.h>

#include "idna.h"

namespace url_detail {

namespace {

// The URL standard turns CheckHyphens and VerifyDnsLength off; ICU always checks both
// and reports them as these errors.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Opened once and never changed, so shared by every thread; none if ICU cannot open it.
const UIDNA* url_idna() {
    static const UIDNA* idna = [] {
        UErrorCode error = U_ZERO_ERROR;
        UIDNA* opened = uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &error);
        return U_SUCCESS(error) ? opened : nullptr;
    }();
    return idna;
}

}  // namespace

std::optional<std::string> unicode_to_ascii(std::string_view utf8_domain) {
    const UIDNA* idna = url_idna();
    if (!idna || utf8_domain.size() > INT32_MAX / 4) return std::nullopt;
    std::string out(utf8_domain.size() + 32, '\0');
    // Mapping can lengthen the domain past the first guess; ICU then says how long.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode error = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        int32_t length = uidna_nameToASCII_UTF8(
            idna, utf8_domain.data(), static_cast<int32_t>(utf8_domain.size()), out.data(),
            static_cast<int32_t>(out.size()), &info, &error);
        if (error == U_BUFFER_OVERFLOW_ERROR && length > 0) {
            out.resize(static_cast<size_t>(length));
            continue;
        }
        if (U_FAILURE(error) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
        out.resize(static_cast<size_t>(length));
        return out;
    }
    return std::nullopt;
}

}  // namespace url_detail
