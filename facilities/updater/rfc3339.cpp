/*
 * Checks text against the RFC 3339 date-time layout by fixed positions. The date is in the first
 * 10 characters, then 'T', then 8 characters of time, an optional fraction, and an offset running
 * to the end. digits_at reads fixed-width numbers, and the range checks use the real month lengths
 * with leap years.
 */
#include "rfc3339.h"

namespace {

bool digits_at(std::string_view s, std::size_t pos, std::size_t count, int& value) {
    // Bounds are checked before reading, and any non-digit in the span fails.
    if (pos + count > s.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years divisible by 4 are leap years unless divisible by 100 but not by 400.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

bool valid_date(std::string_view s) {
    int year, month, day;
    // The caller passes exactly 10 characters, so the separator positions are in range.
    if (!digits_at(s, 0, 4, year) || s[4] != '-' || !digits_at(s, 5, 2, month) || s[7] != '-' ||
        !digits_at(s, 8, 2, day)) {
        return false;
    }
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool valid_time(std::string_view s) {
    int hour, minute, second;
    if (!digits_at(s, 0, 2, hour) || s[2] != ':' || !digits_at(s, 3, 2, minute) || s[5] != ':' ||
        !digits_at(s, 6, 2, second)) {
        return false;
    }
    // A second of 60 is accepted for a leap second.
    return hour <= 23 && minute <= 59 && second <= 60;
}

bool valid_offset(std::string_view s) {
    if (s == "Z" || s == "z") return true;
    int hour, minute;
    // A numeric offset is exactly six characters, such as "+05:30".
    if (s.size() != 6 || (s[0] != '+' && s[0] != '-')) return false;
    return digits_at(s, 1, 2, hour) && s[3] == ':' && digits_at(s, 4, 2, minute) && hour <= 23 &&
           minute <= 59;
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
    constexpr std::size_t TIME_START = 11;
    constexpr std::size_t FRACTION_START = 19;
    // Twenty is the shortest valid length: 19 characters of date and time plus "Z". It also makes
    // indices 10 and 19 safe.
    if (text.size() < 20 || (text[10] != 'T' && text[10] != 't')) return false;
    if (!valid_date(text.substr(0, 10)) || !valid_time(text.substr(TIME_START, 8))) return false;
    std::size_t pos = FRACTION_START;
    if (text[pos] == '.') {
        std::size_t digits_end = text.find_first_not_of("0123456789", pos + 1);
        // At least one digit must follow the dot, and something must follow the digits, since the
        // offset is required.
        if (digits_end == std::string_view::npos || digits_end == pos + 1) return false;
        pos = digits_end;
    }
    return valid_offset(text.substr(pos));
}
