// Every operation on one window, as data: a change or a query. A runtime takes them through two
// entry points (runtime.h), so a new operation is a struct here, in its list, and its case where
// the runtime applies it (framework/gtk/window/window_operations_gtk.cpp for a change,
// window_queries_gtk.cpp for a query). Callers use the names at the end of this file.
//
// Positions and sizes are physical pixels: logical pixels times the window's scale factor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "app_ref.h"
#include "error.h"
#include "url.h"

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

enum class Decorations { No, Yes };
enum class Fullscreen { No, Yes };

// Changes: queued for the event loop and not waited for; an unknown label fails at once, and a
// window that closes before the change runs makes it a no-op. Each has a short name for logs and
// at most one field.

struct EvalScript {
    static constexpr std::string_view name = "eval";
    std::string script;
};
struct ShowWindow {
    static constexpr std::string_view name = "show";
};
struct FocusWindow {
    static constexpr std::string_view name = "focus";
};
// Reports CloseRequested first, as when the user closes the window.
struct CloseWindow {
    static constexpr std::string_view name = "close";
};
struct HideWindow {
    static constexpr std::string_view name = "hide";
};
struct NavigateWindow {
    static constexpr std::string_view name = "navigate";
    Url url;
};
// The outer (frame) position.
struct SetOuterPosition {
    static constexpr std::string_view name = "set_position";
    PhysicalPosition position;
};
// The inner (client-area) size. A size the toolkit cannot take is clamped to what it accepts,
// and the window's minimum size still holds.
struct SetInnerSize {
    static constexpr std::string_view name = "set_size";
    PhysicalSize size;
};
struct MaximizeWindow {
    static constexpr std::string_view name = "maximize";
};
struct SetDecorations {
    static constexpr std::string_view name = "decorations";
    Decorations decorations;
};
struct SetFullscreen {
    static constexpr std::string_view name = "fullscreen";
    Fullscreen fullscreen;
};

// A struct rather than an alias, so that change_window's link name stays the same as changes
// are added (the end-to-end build wraps it to record navigations).
struct WindowChange {
    std::variant<EvalScript, ShowWindow, FocusWindow, CloseWindow, HideWindow, NavigateWindow,
                 SetOuterPosition, SetInnerSize, MaximizeWindow, SetDecorations, SetFullscreen>
        operation;
};

// Queries: the window's state now, or an error when no such window exists. From a thread other
// than the event loop's they wait for the loop to answer. Each names the type of its answer.

struct InnerSize {
    static constexpr std::string_view name = "inner_size";
    using Answer = PhysicalSize;
};
struct OuterPosition {
    static constexpr std::string_view name = "outer_position";
    using Answer = PhysicalPosition;
};
struct IsMaximized {
    static constexpr std::string_view name = "maximized";
    using Answer = bool;
};
struct IsMinimized {
    static constexpr std::string_view name = "minimized";
    using Answer = bool;
};
struct IsVisible {
    static constexpr std::string_view name = "visible";
    using Answer = bool;
};
struct IsDecorated {
    static constexpr std::string_view name = "decorated";
    using Answer = bool;
};
struct IsFullscreen {
    static constexpr std::string_view name = "fullscreen";
    using Answer = bool;
};

using WindowQuery = std::variant<InnerSize, OuterPosition, IsMaximized, IsMinimized, IsVisible,
                                 IsDecorated, IsFullscreen>;
using WindowAnswer = std::variant<bool, PhysicalPosition, PhysicalSize>;

// The two entry points, from any thread.
Result<> change_window(const WindowRef& window, WindowChange change);
Result<WindowAnswer> query_window(const WindowRef& window, WindowQuery query);

// A change under a name of its own: show_window(window), set_inner_size(window, {800, 600}).
template <class Change>
struct ChangeCall {
    Result<> operator()(const WindowRef& window) const requires std::is_empty_v<Change> {
        return change_window(window, WindowChange{Change{}});
    }
    Result<> operator()(const WindowRef& window, Change change) const {
        return change_window(window, WindowChange{std::move(change)});
    }
    template <class Field>
    requires requires(Field&& field) { Change{std::forward<Field>(field)}; }
    Result<> operator()(const WindowRef& window, Field&& field) const {
        return change_window(window, WindowChange{Change{std::forward<Field>(field)}});
    }
};

// A query under a name of its own, answering its own type: window_is_maximized(window).
template <class Query>
struct QueryCall {
    Result<typename Query::Answer> operator()(const WindowRef& window) const {
        auto answer = query_window(window, Query{});
        if (!answer) return std::unexpected(answer.error());
        if (auto* typed = std::get_if<typename Query::Answer>(&*answer)) return *typed;
        return fail("the runtime answered the query " + std::string(Query::name) +
                    " with another type");
    }
};

inline constexpr ChangeCall<EvalScript> eval_script{};
inline constexpr ChangeCall<ShowWindow> show_window{};
inline constexpr ChangeCall<FocusWindow> focus_window{};
inline constexpr ChangeCall<CloseWindow> close_window{};
inline constexpr ChangeCall<HideWindow> hide_window{};
inline constexpr ChangeCall<NavigateWindow> navigate_window{};
inline constexpr ChangeCall<SetOuterPosition> set_outer_position{};
inline constexpr ChangeCall<SetInnerSize> set_inner_size{};
inline constexpr ChangeCall<MaximizeWindow> maximize_window{};
inline constexpr ChangeCall<SetDecorations> set_decorations{};
inline constexpr ChangeCall<SetFullscreen> set_fullscreen{};

inline constexpr QueryCall<InnerSize> window_inner_size{};
inline constexpr QueryCall<OuterPosition> window_outer_position{};
inline constexpr QueryCall<IsMaximized> window_is_maximized{};
inline constexpr QueryCall<IsMinimized> window_is_minimized{};
inline constexpr QueryCall<IsVisible> window_is_visible{};
inline constexpr QueryCall<IsDecorated> window_is_decorated{};
inline constexpr QueryCall<IsFullscreen> window_is_fullscreen{};
