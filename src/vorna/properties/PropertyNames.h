#pragma once
// The names that many parts of the program share for the property system.
namespace vorna::tindra {

// The ids of the two standard property managers.
inline constexpr const char* kCommonPropertyManagerId = "common_property_manager_id";
inline constexpr const char* kLangPropertyManagerId = "lang_property_manager_id";

// Property names of rectangles and colours.
inline constexpr const char* kColorProperty = "color";
inline constexpr const char* kPositionProperty = "position";
inline constexpr const char* kDimensionsProperty = "dimensions";
inline constexpr const char* kOffsetProperty = "offset";

}  // namespace vorna::tindra
