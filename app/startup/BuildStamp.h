#pragma once
/// @file BuildStamp.h
/// @brief Reading the compile date and time as the compiler records them
/// ("Mmm dd yyyy" and "hh:mm:ss").

namespace qor::gui {

struct TBuildStamp {
    int year = 0;
    int month = 0; ///< 1..12; 0 when the month abbreviation is not one of Jan..Dec
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// @brief Parses the two texts; fields that cannot be read stay 0. Null texts
/// give an all-zero stamp.
TBuildStamp gParseBuildStamp(const char* date, const char* time);

} // namespace qor::gui
