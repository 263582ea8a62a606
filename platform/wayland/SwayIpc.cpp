/*
 * Asks sway over its Unix socket for the window tree or the output list, and turns the JSON reply
 * into rectangles. Each query opens its own connection, sends one request, reads one reply and
 * closes. The reply is parsed into a Json tree, which separate functions search without needing a
 * socket. Window rectangles are then scaled from layout units to picture pixels, while outputs
 * stay in layout units. A failure to connect, read or parse comes back as nullopt or an empty
 * list.
 */
#include "platform/wayland/SwayIpc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Just enough JSON for sway's tree: objects, arrays, numbers, strings
// (escapes kept as they are: only keys and type names are compared),
// true, false and null. Nesting is bounded so a hostile text cannot
// exhaust the stack.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Null when the name is absent, and also when this value is not an object, since fields is
    // then empty. Callers can look up a name without checking kind first.
    const Json* field(const char* name) const
    {
        const auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    }
};

// A recursive descent reader over one text: at_ is the position of the next unread character and
// only moves forward. After a false return the output may be partly filled and is not to be used.
// It views the text without copying it, so the text must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Reads one value, chosen by its first character, into a fresh Json. The null and false
    // branches rely on that, as they leave the default members as they are. Text after the
    // outermost value is not looked at.
    bool read(Json& out, int depth = 0)
    {
        if (depth > 256) return false;
        skipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return readObject(out, depth);
        if (c == '[') return readArray(out, depth);
        if (c == '"') {
            out.kind = Json::Kind::String;
            return readString(out.text);
        }
        if (take("true")) return out.kind = Json::Kind::Bool, out.boolean = true, true;
        if (take("false")) return out.kind = Json::Kind::Bool, true;
        if (take("null")) return true;
        char* end = nullptr;
        // strtod needs a terminated string, which a string_view does not promise, so at most 32
        // characters are copied out. end then tells how many of them belonged to the number.
        const std::string number(text_.substr(at_, std::min<size_t>(32, text_.size() - at_)));
        out.number = std::strtod(number.c_str(), &end);
        if (end == number.c_str()) return false;
        out.kind = Json::Kind::Number;
        at_ += size_t(end - number.c_str());
        return true;
    }

private:
    void skipSpace()
    {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_])) ++at_;
    }
    // Moves past the word only on a match, so callers can try one alternative after another from
    // the same place.
    bool take(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool readString(std::string& out)
    {
        ++at_;  // the opening quote
        while (at_ < text_.size() && text_[at_] != '"') {
            // Copies the backslash here and the escaped character on the next line, so an escaped
            // quote does not end the string: a\"b comes out as those same four characters.
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) out += text_[at_++];
            out += text_[at_++];
        }
        // True when the loop stopped at a closing quote, which is stepped over; false when the
        // text ran out first.
        return at_++ < text_.size();
    }
    bool readArray(Json& out, int depth)
    {
        out.kind = Json::Kind::Array;
        ++at_;
        skipSpace();
        if (take("]")) return true;
        // After a comma another value must follow, so [1,] fails: the read that starts at the
        // bracket finds no number.
        for (;;) {
            out.items.emplace_back();
            if (!read(out.items.back(), depth + 1)) return false;
            skipSpace();
            if (take("]")) return true;
            if (!take(",")) return false;
        }
    }
    bool readObject(Json& out, int depth)
    {
        out.kind = Json::Kind::Object;
        ++at_;
        skipSpace();
        if (take("}")) return true;
        for (;;) {
            skipSpace();
            std::string key;
            if (at_ >= text_.size() || text_[at_] != '"' || !readString(key)) return false;
            skipSpace();
            // The value is read straight into its place in the map, which spares copying whole
            // subtrees.
            if (!take(":") || !read(out.fields[key], depth + 1)) return false;
            skipSpace();
            if (take("}")) return true;
            if (!take(",")) return false;
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

// A missing field counts as 0; a number no int32_t can hold (or not a
// number at all, such as 1e999) is none: sway never sends one.
std::optional<int32_t> intValue(const Json* value)
{
    if (!value || value->kind != Json::Kind::Number) return 0;
    const double n = value->number;
    // Written as a negated range test so that NaN, for which both comparisons are false, is turned
    // away too. The check must come before the cast, which is undefined for values out of range.
    if (!(n >= double(INT32_MIN) && n <= double(INT32_MAX))) return std::nullopt;
    return int32_t(n);
}

// An empty rectangle when any of its numbers is out of range.
ScreenRect rect(const Json* rect)
{
    if (!rect) return {};
    const auto x = intValue(rect->field("x")), y = intValue(rect->field("y")), w = intValue(rect->field("width")),
               h = intValue(rect->field("height"));
    if (!x || !y || !w || !h) return {};
    return {*x, *y, *w, *h};
}

// Depth first, a node before its children and tiled children before floating ones; the first node
// marked focused wins. The pointer returned points into the tree passed in, so that tree must be
// kept while it is used.
const Json* findFocused(const Json& node)
{
    const Json* focused = node.field("focused");
    if (focused && focused->boolean) return &node;
    for (const char* children : {"nodes", "floating_nodes"})
        if (const Json* list = node.field(children))
            for (const Json& child : list->items)
                if (const Json* found = findFocused(child)) return found;
    return nullptr;
}

// A rectangle of sway's layout in the pixels of the picture of the whole
// layout; edges mapped one by one, so that neighbouring windows still meet.
// None when it shrinks to nothing (a picture smaller than the layout).
std::optional<ScreenRect> inPicture(const ScreenRect& r, const ScreenRect& layout, const ScreenRect& picture)
{
    if (r.empty() || layout.empty()) return std::nullopt;
    auto map = [](int64_t v, int64_t origin, int64_t from, int64_t to) { return (v - origin) * to / from; };
    const int64_t left = map(r.left, layout.left, layout.width, picture.width);
    const int64_t top = map(r.top, layout.top, layout.height, picture.height);
    const int64_t right = map(r.right(), layout.left, layout.width, picture.width);
    const int64_t bottom = map(r.bottom(), layout.top, layout.height, picture.height);
    // With a layout 1920 wide and a picture 960 wide, a window one unit wide at 10 maps to 5 and 5
    // and is dropped, while one at 11 maps to 5 and 6 and keeps one pixel.
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{clamp32(left), clamp32(top), clamp32(right - left), clamp32(bottom - top)};
}

// The views shown now: leaf containers sway marks visible, tiled ones first
// and floating ones after them, as they stack.
void collectVisible(const Json& node, std::vector<ScreenRect>& out, int depth = 0)
{
    if (depth > 64) return;
    const Json* type = node.field("type");
    const Json* visible = node.field("visible");
    const Json* nodes = node.field("nodes");
    const Json* floating = node.field("floating_nodes");
    // Only leaves count: a container with children is the frame around them, and adding it would
    // cover the same area twice.
    const bool leaf = (!nodes || nodes->items.empty()) && (!floating || floating->items.empty());
    if (type && (type->text == "con" || type->text == "floating_con") && leaf && visible && visible->boolean)
        out.push_back(rect(node.field("rect")));
    for (const Json* list : {nodes, floating})
        if (list)
            for (const Json& child : list->items) collectVisible(child, out, depth + 1);
}

// Sends a request without payload on a connected socket and reads the whole reply into reply. Both
// directions use a 14-byte header: the 6 characters i3-ipc, then payload length and message type
// as 32-bit numbers in the machine's own byte order.
bool exchange(int fd, uint32_t type, std::string& reply)
{
    char header[14] = {'i', '3', '-', 'i', 'p', 'c'};
    const uint32_t length = 0;
    std::memcpy(header + 6, &length, 4);
    std::memcpy(header + 10, &type, 4);
    if (::write(fd, header, sizeof header) != ssize_t(sizeof header)) return false;
    // A stream socket may deliver a message in pieces, so this reads on until n bytes are there. A
    // closed connection (0) and an error or timeout (-1) both end it with false.
    auto readAll = [fd](char* to, size_t n) {
        while (n > 0) {
            const ssize_t got = ::read(fd, to, n);
            if (got <= 0) return false;
            to += got;
            n -= size_t(got);
        }
        return true;
    };
    if (!readAll(header, sizeof header) || std::memcmp(header, "i3-ipc", 6) != 0) return false;
    uint32_t size = 0;
    std::memcpy(&size, header + 6, 4);
    // The length comes from the other side, so it is held to 64 MiB before memory is set aside for
    // it.
    if (size > (64u << 20)) return false;
    reply.resize(size);
    return readAll(reply.data(), size);
}

}  // namespace

std::string swaySocketPath()
{
    const char* path = std::getenv("SWAYSOCK");
    return path ? path : "";
}

// Gives the focused window's rectangle in picture pixels. shown is the layout area the picture
// covers; when it is not given, the root node's own rectangle is used.
std::optional<ScreenRect> focusedWindowInTree(std::string_view json, const ScreenRect& picture,
                                              const std::optional<ScreenRect>& shown)
{
    Json tree;
    if (!JsonReader(json).read(tree)) return std::nullopt;
    const Json* node = findFocused(tree);
    if (!node) return std::nullopt;
    const Json* type = node->field("type");
    // Focus can also rest on a node that is no window, such as an empty workspace; there is
    // nothing to cut out then.
    if (!type || (type->text != "con" && type->text != "floating_con")) return std::nullopt;
    const ScreenRect r = rect(node->field("rect")), layout = shown.value_or(rect(tree.field("rect")));
    if (r.empty() || layout.empty()) return std::nullopt;
    const ScreenRect mapped = mapLayout(r, layout, picture);
    // A picture smaller than the layout can shrink a window to nothing: no
    // window to cut out then.
    if (mapped.empty()) return std::nullopt;
    return mapped;
}

namespace {

// One request to sway and its reply; false when sway cannot be reached.
bool askSway(const std::string& socketPath, uint32_t type, std::string& reply)
{
    sockaddr_un address{};
    // A path as long as sun_path is refused too, which leaves room for the terminating zero that
    // the zeroed address already holds.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A compositor that hangs must not hang the capture with it.
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The result is kept in a variable so that the socket is closed on success and failure alike.
    // The time limits are set before this, so they cover connecting as well; they bound each call,
    // not the exchange as a whole.
    const bool ok =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && exchange(fd, type, reply);
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<ScreenRect> swayFocusedWindow(const std::string& socketPath, const ScreenRect& picture,
                                            const std::optional<ScreenRect>& layout)
{
    std::string reply;
    constexpr uint32_t kGetTree = 4;
    if (!askSway(socketPath, kGetTree, reply)) return std::nullopt;
    return focusedWindowInTree(reply, picture, layout);
}

// Keeps the order of the reply. An empty list stands both for a reply that cannot be read and for
// one without usable outputs.
std::vector<OutputPlace> outputsInReply(std::string_view json)
{
    Json list;
    std::vector<OutputPlace> outputs;
    if (!JsonReader(json).read(list) || list.kind != Json::Kind::Array) return outputs;
    for (const Json& o : list.items) {
        const Json* name = o.field("name");
        const Json* active = o.field("active");
        const Json* focused = o.field("focused");
        // An output is skipped only when active is present and not true; without that field it
        // counts as active.
        if (!name || name->kind != Json::Kind::String || (active && !active->boolean)) continue;
        const ScreenRect r = rect(o.field("rect"));
        if (r.empty()) continue;
        outputs.push_back({name->text, r, focused && focused->boolean});
    }
    return outputs;
}

std::vector<OutputPlace> swayOutputs(const std::string& socketPath)
{
    std::string reply;
    constexpr uint32_t kGetOutputs = 3;
    if (!askSway(socketPath, kGetOutputs, reply)) return {};
    return outputsInReply(reply);
}

// The result keeps the order in which collectVisible found the windows. Those with an empty
// rectangle, or that shrink to nothing in the picture, are left out, so it can be shorter than the
// list found.
std::vector<ScreenRect> visibleWindowsInTree(std::string_view json, const ScreenRect& picture)
{
    Json tree;
    std::vector<ScreenRect> found, mapped;
    if (!JsonReader(json).read(tree)) return mapped;
    collectVisible(tree, found);
    // The root's rectangle is taken as the area the picture covers, so the picture has to be one
    // of the whole layout.
    const ScreenRect layout = rect(tree.field("rect"));
    for (const ScreenRect& r : found)
        if (const auto m = inPicture(r, layout, picture)) mapped.push_back(*m);
    return mapped;
}

std::vector<ScreenRect> swayVisibleWindows(const std::string& socketPath, const ScreenRect& picture)
{
    std::string reply;
    constexpr uint32_t kGetTree = 4;
    if (!askSway(socketPath, kGetTree, reply)) return {};
    return visibleWindowsInTree(reply, picture);
}
