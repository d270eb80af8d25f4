/*
 * Parses JSON through the library's SAX interface. DuplicateRecorder rebuilds the value and adds
 * to duplicates the path of each member name that its object already holds. stack_ points at the
 * open containers from the root inward. path_ holds the names or indices of the open containers
 * below the root. key_ is the name the next object member will take.
 */
#include "strict_json.h"

namespace {

using json = nlohmann::json;

// Builds the document without recursion and notes duplicate member names on the way.
class DuplicateRecorder {
  public:
    explicit DuplicateRecorder(StrictJson& out) : out_(out) {}

    bool null() { return add(json(nullptr)); }
    bool boolean(bool v) { return add(json(v)); }
    bool number_integer(json::number_integer_t v) { return add(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return add(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(json(v)); }
    bool string(json::string_t& v) { return add(json(std::move(v))); }
    bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name) {
        // The test runs before the new member is placed, so a repeat is seen against the earlier
        // one. Placing then overwrites it, and the last value wins.
        if (stack_.back()->contains(name)) {
            JsonPath path = path_;
            path.push_back(name);
            out_.duplicates.push_back(std::move(path));
        }
        key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    // The first value becomes the root. Only the innermost open container is changed, so pointers
    // to the open containers further out stay valid.
    json* place(json value) {
        if (stack_.empty()) {
            out_.value = std::move(value);
            return &out_.value;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool add(json value) {
        place(std::move(value));
        return true;
    }
    bool open(json container) {
        if (!stack_.empty()) {
            const json& parent = *stack_.back();
            // The index is the array's size before the push, so the third element is recorded as
            // "2".
            path_.push_back(parent.is_array() ? std::to_string(parent.size()) : key_);
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        // The root has no path entry; closing it leaves both stacks empty.
        if (!path_.empty() && !stack_.empty()) path_.pop_back();
        return true;
    }

    StrictJson& out_;
    std::vector<json*> stack_;
    JsonPath path_;
    std::string key_;
};

}  // namespace

std::optional<StrictJson> parse_strict_json(std::string_view text) {
    StrictJson out;
    DuplicateRecorder recorder(out);
    try {
        // A syntax error reaches parse_error, which returns false, and sax_parse then reports
        // failure.
        if (!json::sax_parse(text, &recorder)) return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return out;
}
